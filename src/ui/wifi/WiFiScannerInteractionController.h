#pragma once

#include "ui/shell/ZQViewController.h"
#include "wifi/WiFiScannerDelegate.h"

#include <QPointer>

class MainWindowController;
class QPushButton;
class ScanEntrysTableView;
class WiFiNetworkListModel;
class WiFiScanEntryNameCell;
class WiFiScanEntrySignalCell;
class WiFiScannerDetailController;
class WiFiScannerInteractionController;
class ZQWSNetwork;

class WiFiScannerInteractionControllerDelegate
{
public:
    virtual ~WiFiScannerInteractionControllerDelegate() = default;
    virtual void wifiScannerInteractionControllerDidStartScan(WiFiScannerInteractionController *) {
    }
    virtual void wifiScannerInteractionControllerDidEndScan(WiFiScannerInteractionController *) { }
};

// Mode 4, the Wi-Fi scanner (no mode-bar button leads here): the stored networks sorted by
// name or strongest signal, with their bars, the count under the list, the Scan toggle, and
// the detail pane of the selected network. Scanning is process-wide and goes on when the mode
// is left, until Scan is pressed again.
class WiFiScannerInteractionController : public ZQViewController, public WiFiScannerDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(WiFiScannerInteractionController)

public:
    enum SortTag
    {
        SortByName = 0,
        SortBySignal = 1
    };

    explicit WiFiScannerInteractionController(QWidget *parent = nullptr);
    ~WiFiScannerInteractionController() override;

    void setWindowControllerReference(MainWindowController *controller) { m_window = controller; }
    WiFiScanner *wifiScanner() const;
    WiFiScannerInteractionControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(WiFiScannerInteractionControllerDelegate *d) { m_delegate = d; }

    void zqViewWillAppear(bool animated) override;
    void zqViewWillDisappear(bool animated) override;
    QWidget *zqInitialFirstResponder() override;

    // The window's Scan item in this mode: starts scanning, or stops it while it runs.
    virtual void scanButtonPressed();
    void scanForNetworks();
    // Tag 1 sorts by strongest signal, tag 0 by name; any other tag does nothing.
    void sortTableButtonPressed(int tag);
    void updateMainTableViewCountString();
    // "%1 network(s) found"; empty without rows.
    QString mainTableViewCountString() const;

    void wifiScannerDidStartScan(WiFiScanner *scanner) override;
    void wifiScannerDidEndScan(WiFiScanner *scanner) override;
    void wifiScannerDidFinishScanRound(
        WiFiScanner *scanner, const QList<ZQWSAntenna *> &antennas) override;
    void wifiScannerDidFailScanRound(WiFiScanner *scanner, const platform::Error &error) override;

    WiFiNetworkListModel *tableArrayController() const { return m_tableArrayController; }
    ScanEntrysTableView *wifiScanEntrysTable() const { return m_wifiScanEntrysTable; }
    WiFiScannerDetailController *wifiScannerDetailController() const
    {
        return m_wifiScannerDetailController;
    }
    QPushButton *sortButtonSignal() const { return m_sortButtonSignal; }
    QPushButton *sortButtonName() const { return m_sortButtonName; }
    WiFiScanEntryNameCell *nameCell() const { return m_nameCell; }
    WiFiScanEntrySignalCell *signalCell() const { return m_signalCell; }

signals:
    // A message the user must see (no interface, a failed round); shown on the window.
    void alertShown(const QString &message, const QString &informativeText);

private:
    void refetch();
    void showAlert(const QString &message, const QString &informativeText);
    ZQWSNetwork *selectedNetwork() const;

    WiFiNetworkListModel *m_tableArrayController;
    ScanEntrysTableView *m_wifiScanEntrysTable;
    WiFiScanEntryNameCell *m_nameCell;
    WiFiScanEntrySignalCell *m_signalCell;
    WiFiScannerDetailController *m_wifiScannerDetailController;
    QPushButton *m_sortButtonSignal;
    QPushButton *m_sortButtonName;
    QPointer<MainWindowController> m_window;
    WiFiScannerInteractionControllerDelegate *m_delegate = nullptr;
    bool m_refetching = false;
};
