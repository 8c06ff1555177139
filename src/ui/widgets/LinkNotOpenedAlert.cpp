#include "ui/widgets/LinkNotOpenedAlert.h"

#include "model/entities/NameText.h"
#include "ui/widgets/ZQAlert.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QUrl>

namespace ui {

namespace {

// The link as a person reads it: every escape decoded (a mail subject's "%26" is its "&"),
// except characters that would change how the line reads (line breaks, other control and
// direction characters), which keep their escapes.
QString linkForDisplay(const QUrl &url)
{
    return model::escapedForDisplay(
        QUrl::fromPercentEncoding(url.toEncoded()), model::EscapeForm::Percent);
}

// A link has no spaces, so Qt could only cut it at the alert's edge: a zero-width space after
// each character lets a link wider than the alert's line wrap anywhere inside it.
QString wrappableAnywhere(const QString &text)
{
    QString wrappable;
    wrappable.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        wrappable += text.at(i);
        // A surrogate pair is one character.
        if (!text.at(i).isHighSurrogate() || i + 1 == text.size())
            wrappable += QChar(0x200b);
    }
    return wrappable;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("LinkNotOpenedAlert", text);
}

} // namespace

QMessageBox *showLinkNotOpenedAlert(QWidget *window, const QString &title, const QUrl &url,
    LinkNotOpened why, const QString &setUpText)
{
    const bool noApplication = why == LinkNotOpened::NoApplication;
    const QString message = noApplication
        ? tr("No application on this computer opens the link “%1”.")
        : tr("The link “%1” could not be opened.");
    const QString link = linkForDisplay(url);
    auto *alert = new QMessageBox(
        QMessageBox::Warning, title, message.arg(link), QMessageBox::Ok, window);
    alert->setObjectName(QStringLiteral("linkNotOpenedAlert"));
    alert->setTextFormat(Qt::PlainText);
    if (auto *label = alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        label->ensurePolished();
        if (QFontMetrics(label->font()).horizontalAdvance(link) > ZQAlert::oneLineWidth(alert))
            alert->setText(message.arg(wrappableAnywhere(link)));
    }
    alert->setInformativeText(noApplication
            ? setUpText
            : tr("The application for “%1:” links could not open it.").arg(url.scheme()));
    ZQAlert::fitInformativeText(alert);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    alert->open();
    return alert;
}

} // namespace ui
