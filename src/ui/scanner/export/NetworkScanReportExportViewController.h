#pragma once

#include "model/entities/ZQNetworkScan.h"

#include <QObject>
#include <QPointer>

class QFileDialog;
class QWidget;

// The PDF report of one scan: asks for the destination, then has the printable host list
// written there without further questions. It deletes itself when the dialog closes.
class NetworkScanReportExportViewController : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(NetworkScanReportExportViewController)

public:
    explicit NetworkScanReportExportViewController(QObject *parent = nullptr);

    static NetworkScanReportExportViewController *startExportOfNetworkScan(
        ZQNetworkScan *scan, QWidget *window);

    ZQNetworkScan *networkScan() const { return m_networkScan; }
    void setNetworkScan(ZQNetworkScan *scan) { m_networkScan = scan; }

    // The save dialog, proposing "Network Scan <date>.pdf".
    void showSavePanelInWindow(QWidget *window);
    void startExportAtLocation(const QString &path);
    QFileDialog *savePanel() const;

private:
    // Null once the whole database is deleted; a scan deleted alone stays behind, detached
    // (scanexport::scanStillExists tells).
    QPointer<ZQNetworkScan> m_networkScan;
    QPointer<QWidget> m_window;
    QPointer<QFileDialog> m_savePanel;
};
