/*
 * Logs an export failure and shows it as a warning sheet on the window, with one OK button.
 */
#include "ui/scanner/export/ExportAlerts.h"

#include "ui/widgets/ZQAlert.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcExport, "tarvik.export")

namespace ui {

void showExportFailure(QWidget *window, const QString &message, const QString &reason)
{
    qCWarning(lcExport).noquote() << message << reason;
    // The box is named so it can be found later.
    QMessageBox *box = ZQAlert::showSheetModalForWindow(
        window, message, reason, QMessageBox::Warning, QString(), { QObject::tr("OK") }, {}, {});
    box->setObjectName(QStringLiteral("exportFailedAlert"));
}

} // namespace ui
