#pragma once

#include "platform/store/StoreError.h"
#include "scan/portscan/ZQPortScanManagerContainer.h"
#include "scan/portscan/ZQPortScannerDelegate.h"

#include <QList>
#include <QObject>
#include <QString>

class ZQNetHost;
class ZQPortScan;
class ZQPortScanner;

namespace platform::store {
class ManagedObjectContext;
}

// Posted on the main thread with the ZQPortScan record as sender and no user info.
inline const QString ZQPortScanManagerDidStartScanningNotification
    = QStringLiteral("ZQPortScanManagerDidStartScanningNotification");
inline const QString ZQPortScanManagerDidUpdateScanningNotification
    = QStringLiteral("ZQPortScanManagerDidUpdateScanningNotification");
inline const QString ZQPortScanManagerDidFindPortNotification
    = QStringLiteral("ZQPortScanManagerDidFindPortNotification");
inline const QString ZQPortScanManagerDidFinishScanningNotification
    = QStringLiteral("ZQPortScanManagerDidFinishScanningNotification");
inline const QString ZQPortScanManagerDidStopScanningNotification
    = QStringLiteral("ZQPortScanManagerDidStopScanningNotification");
// Sender: the manager. A scan would have started with no port to try.
inline const QString ZQNetworkScannerNoPortRangeSelected
    = QStringLiteral("ZQNetworkScannerNoPortRangeSelected");

// The process-wide queue of TCP port scans: at most kMaxRunningScanners scanners at once, the
// other requests wait in the order they came. Whenever a request ends, the context of its
// record is saved, so the store holds what the record shows: when its scanner ends (finished
// or stopped), when it is dropped for want of ports and when it is stopped while it waits.
// Main thread only.
class ZQPortScanManager : public QObject, public ZQPortScannerDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQPortScanManager)

public:
    static constexpr int kMaxRunningScanners = 11;
    // Settings: seconds per connect, the preset bit set and the custom range of bit 16.
    static inline const QString kTimeoutKey = QStringLiteral("kCurrentPortscanTimeoutOSX");
    static inline const QString kPresetTypeKey
        = QStringLiteral("pNetworkScannerUserDefaultsKeyPortscanPresetType");
    static inline const QString kCustomStartKey
        = QStringLiteral("pNetworkScannerUserDefaultsKeyPortscanPresetTypeCustomStartPort");
    static inline const QString kCustomEndKey
        = QStringLiteral("pNetworkScannerUserDefaultsKeyPortscanPresetTypeCustomEndPort");

    static ZQPortScanManager *sharedInstance();
    // A queue of its own (the program uses sharedInstance()).
    explicit ZQPortScanManager(QObject *parent = nullptr);
    ~ZQPortScanManager() override;

    // Scans the host at `ip` into its ZQPortScan record (made when it has none, reset when it
    // has one). A scan of the same record that is still running or waiting is stopped first.
    void portScanIPOfNetHost(const QString &ip, ZQNetHost *netHost);
    // Stops every running scan and drops every waiting one, saving the waiting ones' records
    // as their requests left them.
    void stopAllScans();
    // The same for the scans of one record (one host's pane): the scans other windows show
    // go on.
    void stopScansOfRecord(ZQPortScan *record);
    // The program's end: every scan stops at once, each record is left and saved as the Stop
    // button leaves it, and no worker is left running when this returns.
    void stopAllScansAndWait();
    // A record that says it is scanning with no request of this queue behind it was left so
    // by a program that ended (or was killed) before it could stop the scan: each is marked
    // stopped, as the Stop button leaves a scan, and saved. Answers how many there were.
    int stopRecordsLeftScanning(platform::store::ManagedObjectContext *context);

    // The port list of the next scanner that starts; used once.
    QList<int> preselectedPorts() const { return m_preselectedPorts; }
    void setPreselectedPorts(const QList<int> &ports) { m_preselectedPorts = ports; }

    void addPortscanToQueue(const ZQPortScanManagerContainer &container);
    void updateQueueWithFinishedPortscan(ZQPortScanner *scanner);

    QList<ZQPortScanner *> currentlyScanningPortScannersArray() const { return m_running; }
    QList<ZQPortScanManagerContainer> waitingForScanManagerContainerArray() const
    {
        return m_waiting;
    }

    // The ports of the preset bit set in the settings: 1 common, 2 well-known, 4 file sharing,
    // 8 private, 16 the custom range; without repeats, ascending.
    static QList<int> selectedAndSortedPorts();
    static QList<int> filterDoubleEntriesAndSort(const QList<int> &ports);
    // The ports of the bit set counted with their repeats.
    static qint64 numberOfSelectedPorts();

    void portScannerDidFindPort(ZQPortScanner *scanner, int port) override;
    void portScannerDidUpdateScanning(ZQPortScanner *scanner) override;
    void portScannerDidFinishScanning(ZQPortScanner *scanner) override;

signals:
    // Saving what a scan left in `context` failed. It was logged; the changes stay pending in
    // the context, and whoever listens tells the user.
    void saveFailed(
        const platform::store::StoreError &error, platform::store::ManagedObjectContext *context);

private:
    void saveResultsOf(const QList<ZQPortScan *> &records);
    static QList<int> portsOfPresetBits();
    void stopScansOf(ZQPortScan *record);
    bool hasRequestFor(const ZQPortScan *record) const;
    static void post(const QString &name, const void *sender);

    QList<ZQPortScanner *> m_running; // oldest first; the scanners are children of this object
    QList<ZQPortScanManagerContainer> m_waiting; // oldest first
    QList<int> m_preselectedPorts;
};
