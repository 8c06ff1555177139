#include "ui/scanner/export/NetworkScanReportExportViewController.h"

#include "model/entities/ZQNetworkScan.h"
#include "scan/export/NetworkScanExport.h"
#include "ui/scanner/export/ExportSavePanel.h"
#include "ui/scanner/export/NetworkScanPlainListExportViewController.h"

#include <QFileDialog>

NetworkScanReportExportViewController::NetworkScanReportExportViewController(QObject *parent)
    : QObject(parent)
{ }

NetworkScanReportExportViewController *
NetworkScanReportExportViewController::startExportOfNetworkScan(
    ZQNetworkScan *scan, QWidget *window)
{
    auto *controller = new NetworkScanReportExportViewController(window);
    controller->setNetworkScan(scan);
    controller->showSavePanelInWindow(window);
    return controller;
}

void NetworkScanReportExportViewController::showSavePanelInWindow(QWidget *window)
{
    m_window = window;
    QFileDialog *panel = ui::exportSavePanel(window, tr("Choose destination for Report"),
        tr("Generate"), tr("PDF files (*.pdf)"), QStringLiteral("pdf"),
        scanexport::proposedFileName(
            tr("Network Scan %1.pdf"), m_networkScan ? m_networkScan->scanDate() : QDateTime()));
    m_savePanel = panel;
    panel->setObjectName(QStringLiteral("reportSavePanel"));
    connect(panel, &QFileDialog::finished, this, [this, panel](int result) {
        const QStringList files = panel->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty())
            startExportAtLocation(files.first());
        deleteLater();
    });
    panel->open();
}

void NetworkScanReportExportViewController::startExportAtLocation(const QString &path)
{
    auto *list = new NetworkScanPlainListExportViewController(m_window, m_window);
    list->setNetworkScan(m_networkScan);
    list->setShowPrintDialoge(false);
    list->setExportPath(path);
    connect(list, &NetworkScanPlainListExportViewController::exportFinished, list,
        &ui::rememberExportFolder);
    list->startExport();
}

QFileDialog *NetworkScanReportExportViewController::savePanel() const
{
    return m_savePanel;
}
