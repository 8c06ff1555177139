#include "ui/widgets/ZQAlert.h"

#include "ui/widgets/LongWords.h"

#include <algorithm>

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>

namespace ZQAlert {

namespace {
constexpr const char *kAnsweredByButton = "zqAlertAnsweredByButton";
constexpr const char *kCopiedWithoutBreaks = "zqAlertCopiedWithoutBreaks";
} // namespace

bool answeredByButton(const QMessageBox *alert)
{
    return alert && alert->property(kAnsweredByButton).toBool();
}

namespace {

// The width up to which Qt leaves an alert's message on one line; a longer one is wrapped
// between words.
int oneLineWidth(const QMessageBox *box)
{
    const QScreen *screen = box->screen() ? box->screen() : QGuiApplication::primaryScreen();
    return screen ? std::min(screen->availableGeometry().width() / 2, 500) : 500;
}

// A style that lets the user select an alert's text (some desktops' do) would copy the breaks
// with it, and a name pasted elsewhere would hold invisible characters: what is copied or
// selected while the alert is the active window is taken back without them.
void copyWithoutBreaks(QMessageBox *box)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const auto clean = [box, clipboard](QClipboard::Mode mode) {
        if (!box->isActiveWindow())
            return;
        const QMimeData *data = clipboard->mimeData(mode);
        if (!data || !data->hasText() || !data->text().contains(ui::kWrapPoint))
            return;
        // Changing it tells again, then without a break.
        clipboard->setText(data->text().remove(ui::kWrapPoint), mode);
    };
    QObject::connect(
        clipboard, &QClipboard::dataChanged, box, [clean] { clean(QClipboard::Clipboard); });
    QObject::connect(
        clipboard, &QClipboard::selectionChanged, box, [clean] { clean(QClipboard::Selection); });
}

} // namespace

void wrapLongWords(QMessageBox *box)
{
    const int width = oneLineWidth(box);
    bool broken = false;
    const auto wrap = [&](const char *labelName, const QString &text, auto set) {
        auto *label = box->findChild<QLabel *>(QLatin1String(labelName));
        if (!label)
            return;
        label->ensurePolished();
        const QString wrapped = ui::breakableLongWords(text, QFontMetrics(label->font()), width);
        broken = broken || wrapped != text;
        (box->*set)(wrapped);
    };
    wrap("qt_msgbox_label", box->text(), &QMessageBox::setText);
    wrap("qt_msgbox_informativelabel", box->informativeText(), &QMessageBox::setInformativeText);
    if (broken && !box->property(kCopiedWithoutBreaks).toBool()) {
        box->setProperty(kCopiedWithoutBreaks, true);
        copyWithoutBreaks(box);
    }
}

void fitInformativeText(QMessageBox *box)
{
    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!label)
        return;
    label->ensurePolished();
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString &line : box->informativeText().split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // One pixel more: a label exactly as wide as its text may still break its last word.
    label->setMinimumWidth(std::min(widest + 1, oneLineWidth(box)));
}

QMessageBox *showSheetModalForWindow(QWidget *window, const QString &message,
    const QString &informativeText, QMessageBox::Icon style, const QString &cancelButtonTitle,
    const QStringList &otherButtonTitles, std::function<void(int)> onDismiss,
    std::function<void()> onCancel, DefaultButton defaultButton)
{
    auto *box = new QMessageBox(style, QString(), message, QMessageBox::NoButton, window);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(informativeText);
    // Qt's labels guess rich text and open links; these texts may carry names that came from
    // the network.
    for (const char *name : { "qt_msgbox_label", "qt_msgbox_informativelabel" }) {
        if (auto *label = box->findChild<QLabel *>(QLatin1String(name))) {
            label->setTextFormat(Qt::PlainText);
            label->setOpenExternalLinks(false);
        }
    }
    // A long name or path has no place to wrap: it would be cut at the alert's edge.
    wrapLongWords(box);
    fitInformativeText(box);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QList<QAbstractButton *> others;
    for (const QString &title : otherButtonTitles)
        others << box->addButton(
            title, others.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::ActionRole);
    QAbstractButton *cancel = nullptr;
    if (!cancelButtonTitle.isEmpty()) {
        cancel = box->addButton(cancelButtonTitle, QMessageBox::RejectRole);
        box->setEscapeButton(cancel);
    } else if (others.size() == 1) {
        // A notice: closing it in any way is taking note of it.
        box->setEscapeButton(others.first());
    }
    // An alert without an escape answer refuses to close: Escape does nothing, and neither
    // does quitting, which stops at it. A question needs a cancel button.
    Q_ASSERT_X(box->escapeButton(), "ZQAlert", "an alert asking a question has no cancel button");
    if (defaultButton == DefaultButton::Cancel && cancel)
        box->setDefaultButton(qobject_cast<QPushButton *>(cancel));
    else if (!others.isEmpty())
        box->setDefaultButton(qobject_cast<QPushButton *>(others.first()));
    // Reported when the box is done, however it ends: a box closed through the window frame
    // or Escape counts as its escape button, so the owner always hears back once.
    QObject::connect(box, &QDialog::finished, box,
        [box, others, cancel, onDismiss = std::move(onDismiss), onCancel = std::move(onCancel)] {
            QAbstractButton *clicked = box->clickedButton();
            box->setProperty(kAnsweredByButton, clicked != nullptr);
            if (!clicked)
                clicked = box->escapeButton();
            if (clicked && clicked == cancel) {
                if (onCancel)
                    onCancel();
                return;
            }
            const int index = int(others.indexOf(clicked));
            if (onDismiss)
                onDismiss(FirstButtonReturn + std::max(index, 0));
        });
    box->open();
    return box;
}

} // namespace ZQAlert
