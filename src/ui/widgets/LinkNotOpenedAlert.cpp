#include "ui/widgets/LinkNotOpenedAlert.h"

#include "model/entities/NameText.h"
#include "ui/widgets/ZQAlert.h"

#include <QCoreApplication>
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
    auto *alert = new QMessageBox(
        QMessageBox::Warning, title, message.arg(linkForDisplay(url)), QMessageBox::Ok, window);
    alert->setObjectName(QStringLiteral("linkNotOpenedAlert"));
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(noApplication
            ? setUpText
            : tr("The application for “%1:” links could not open it.").arg(url.scheme()));
    // A link has no spaces: one wider than the alert wraps anywhere inside it.
    ZQAlert::wrapLongWords(alert);
    ZQAlert::fitInformativeText(alert);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    alert->open();
    return alert;
}

} // namespace ui
