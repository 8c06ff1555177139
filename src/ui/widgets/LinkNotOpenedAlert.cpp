#include "ui/widgets/LinkNotOpenedAlert.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QUrl>

namespace ui {

QMessageBox *showLinkNotOpenedAlert(
    QWidget *window, const QString &title, const QUrl &url, const QString &informativeText)
{
    auto *alert = new QMessageBox(QMessageBox::Warning, title,
        QCoreApplication::translate(
            "LinkNotOpenedAlert", "No application on this computer opens the link “%1”.")
            .arg(url.toString()),
        QMessageBox::Ok, window);
    alert->setObjectName(QStringLiteral("linkNotOpenedAlert"));
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(informativeText);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    alert->open();
    return alert;
}

} // namespace ui
