/*
 * Builds the save dialog used by the exports. It also stores the folder of each written export
 * under one settings key, and the next dialog starts there through scanexport::saveFolder.
 */
#include "ui/scanner/export/ExportSavePanel.h"

#include "platform/UserDefaults.h"
#include "scan/export/NetworkScanExport.h"

#include <QFileDialog>
#include <QFileInfo>

namespace ui {

namespace {

// Shared by the CSV and the PDF export: either opens where the other last saved.
const QString kLastExportFolder = QStringLiteral("pNetworkScanExportLastFolder");

} // namespace

QFileDialog *exportSavePanel(QWidget *window, const QString &title, const QString &prompt,
    const QString &nameFilter, const QString &suffix, const QString &proposedName)
{
    auto *panel = new QFileDialog(window, title);
    // The panel deletes itself on close, so a caller should hold it only through a guard.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setLabelText(QFileDialog::Accept, prompt);
    panel->setNameFilter(nameFilter);
    panel->setDefaultSuffix(suffix);
    // The stored folder is passed through saveFolder rather than used directly, so a missing or
    // empty value still gives a start folder.
    panel->setDirectory(
        scanexport::saveFolder(platform::UserDefaults::standard().stringValue(kLastExportFolder)));
    // Proposes the name in the chosen folder; the default suffix is added when the user types a
    // name without one.
    panel->selectFile(proposedName);
    panel->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    return panel;
}

void rememberExportFolder(const QString &writtenFile)
{
    // Only the folder is kept: "/x/scan.csv" stores "/x".
    platform::UserDefaults::standard().setValue(
        kLastExportFolder, QFileInfo(writtenFile).absolutePath());
}

} // namespace ui
