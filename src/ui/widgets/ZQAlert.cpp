#include "ui/widgets/ZQAlert.h"

#include <algorithm>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace ZQAlert {

namespace {
constexpr const char *kAnsweredByButton = "zqAlertAnsweredByButton";
}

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

// `text` with a zero-width space after each character of every word wider than `width`: such
// a word (a link) gets places to wrap, where Qt would only cut it at the alert's edge.
QString breakableLongWords(const QString &text, const QFontMetrics &metrics, int width)
{
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        const bool space = text.at(start).isSpace();
        while (end < text.size() && text.at(end).isSpace() == space)
            ++end;
        const QString run = text.mid(start, end - start);
        if (space || metrics.horizontalAdvance(run) <= width) {
            out += run;
        } else {
            for (qsizetype i = 0; i < run.size(); ++i) {
                out += run.at(i);
                // A surrogate pair is one character.
                if (!run.at(i).isHighSurrogate() || i + 1 == run.size())
                    out += QChar(0x200b);
            }
        }
        start = end;
    }
    return out;
}

} // namespace

void wrapLongWords(QMessageBox *box)
{
    const int width = oneLineWidth(box);
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        label->ensurePolished();
        box->setText(breakableLongWords(box->text(), QFontMetrics(label->font()), width));
    }
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->ensurePolished();
        box->setInformativeText(
            breakableLongWords(box->informativeText(), QFontMetrics(label->font()), width));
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
