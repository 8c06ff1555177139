#pragma once

#include "platform/Error.h"
#include "scan/bonjour/ZQBonjourScannerDelegate.h"
#include "scan/bonjour/ZQmDNSDelegate.h"
#include "scan/probes/ZQBroadcastPingScannerDelegate.h"
#include "scan/probes/ZQNetbiosScannerDelegate.h"
#include "scan/probes/ZQPingScannerDelegate.h"

#include <functional>
#include <memory>
#include <vector>

#include <QDateTime>
#include <QLocale>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariantMap>

class ARPTableInterface;
class NetworkScanContainer;
class NetworkScanMerger;
class NetworkScannerDelegate;
class ZQBonjourScanner;
class ZQBroadcastPingScanner;
class ZQGatewayDetector;
class ZQGeoLocationScanner;
class ZQInternetAccessDetector;
class ZQMacDeviceModelDetector;
class ZQNetbiosScanner;
class ZQNetworkScan;
class ZQPingScanReplyItem;
class ZQPingScanner;
class ZQReverseLookups;
class ZQWiFiInfoGatherer;
class ZQmDNS;

namespace platform::store {
class ManagedObjectContext;
class StoreCoordinator;
struct StoreError;
} // namespace platform::store

// Drives one scan of one IPv4 range through thirteen steps on the main event loop: it starts
// the probes, sweeps the range one address at a time while it collects hardware addresses and
// names into tables, then merges everything into a new scan record in a context of its own and
// hands the scan to its delegate, which saves it. One scanner runs one scan; make a new one for
// the next. Main thread only.
class NetworkScanner : public QObject,
                       private ZQPingScannerDelegate,
                       private ZQBroadcastPingScannerDelegate,
                       private ZQBonjourScannerDelegate,
                       private ZQmDNSDelegate,
                       private ZQNetbiosScannerDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(NetworkScanner)
    Q_PROPERTY(float scanProgress READ scanProgress NOTIFY scanProgressChanged)
    Q_PROPERTY(QString mainStatus READ mainStatus NOTIFY mainStatusChanged)
    Q_PROPERTY(bool isInScanMode READ isInScanMode NOTIFY isInScanModeChanged)

public:
    // The steps; scannerState() is 0 before the first and stays past the last at the end.
    enum class State : qint64
    {
        NotStarted = 0,
        PrepareScanner,
        StartBonjourScan,
        StartGatewayDetection,
        SearchForRouter,
        StartInternetAccessDetection,
        PingSubnet,
        PauseAfterPing,
        CheckBonjourResolverState,
        ProcessInitialPingAndBonjourData,
        GatherAdditionalVariousBonjourData,
        ScanFinished,
        CleanupRemainingScanComponents,
        NotifyDelegateOfScanCompletion,
    };

    // The pause after the sweep, for late echo replies and the name look-ups it started.
    static constexpr int kPauseAfterPingMs = 1500;
    // The one wait for Bonjour services that were found but not yet resolved.
    static constexpr int kBonjourResolverWaitMs = 2000;
    // Reverse-DNS names still unanswered when the pause ends get this much longer; later ones
    // are dropped, so a resolver that does not answer never holds the scan up to its own
    // time-outs.
    static constexpr int kLateNameLookupGraceMs = 2000;
    // Asks of the neighbour table per swept address while it has no (or the hidden) address.
    static constexpr int kMacLookupAttempts = 12;
    // Reverse-DNS names of this length or more keep their first kDnsNameKeptLength characters.
    static constexpr int kDnsNameCutLength = 30;
    static constexpr int kDnsNameKeptLength = 29;

    using PingItem = std::shared_ptr<ZQPingScanReplyItem>;
    using MacLookup = std::function<QString(const QString &ip)>;

    // initWithNetwork:andCoreDataPersistentStore: — null without a coordinator.
    static std::unique_ptr<NetworkScanner> initWithNetworkAndCoreDataPersistentStore(
        std::shared_ptr<NetworkScanContainer> container,
        std::shared_ptr<platform::store::StoreCoordinator> coordinator);
    ~NetworkScanner() override;

    // How a scan is named in every list of scans: its start in the medium date style with the
    // short time, in the user's locale.
    static QString scanNameForDate(const QDateTime &date, const QLocale &locale = QLocale());

    void start();
    // Ends the scan where it stands: nothing is merged or stored, the delegate hears
    // networkScannerDidCancelScan once.
    void cancel();
    void advanceToNextScannerState();
    // Saves the scan's context; a failure is logged and, with `error`, told why.
    bool saveScanDataToPersistentStore(platform::store::StoreError *error = nullptr);

    NetworkScannerDelegate *delegate() const { return m_delegate; }
    void setDelegate(NetworkScannerDelegate *delegate) { m_delegate = delegate; }
    std::shared_ptr<NetworkScanContainer> networkScanContainer() const { return m_container; }
    std::shared_ptr<platform::store::StoreCoordinator> persistentStoreCoordinator() const
    {
        return m_coordinator;
    }
    platform::store::ManagedObjectContext *scanMOC() const { return m_scanMOC.get(); }
    ZQNetworkScan *currentNetworkScan() const { return m_currentNetworkScan; }

    bool isInScanMode() const { return m_isInScanMode; }
    bool shouldBeScanning() const { return m_shouldBeScanning; }
    qint64 scannerState() const { return m_scannerState; }
    float scanProgress() const { return m_scanProgress; }
    QString mainStatus() const { return m_mainStatus; }

    // What the sweep gathered, read by the merge.
    const QMap<QString, QVariantMap> &mDNSReplyDict() const { return m_mDNSReplyDict; }
    const QMap<QString, QString> &dnsReplyDict() const { return m_dnsReplyDict; }
    const QMap<QString, ZQNetbiosScannerReplyItem> &netbiosReplyDict() const
    {
        return m_netbiosReplyDict;
    }
    const QMap<QString, QString> &arpResultsCache() const { return m_arpResultsCache; }
    const QSet<QString> &scannedIPList() const { return m_scannedIPList; }
    // The sweep's replies, or in broadcast-only mode the broadcast ping's; empty without either.
    QMap<QString, PingItem> pingResults() const;

    // The components, null when not (or no longer) running.
    ZQBonjourScanner *bonjourScanner() const { return m_bonjourScanner.get(); }
    ZQPingScanner *pingScanner() const { return m_pingScanner.get(); }
    ZQBroadcastPingScanner *broadcastPingScanner() const { return m_broadcastPingScanner.get(); }
    ZQBroadcastPingScanner *routerScanner() const { return m_routerScanner.get(); }
    ZQGatewayDetector *gatewayDetector() const { return m_gatewayDetector.get(); }
    ZQInternetAccessDetector *internetAccessDetector() const
    {
        return m_internetAccessDetector.get();
    }
    ZQMacDeviceModelDetector *deviceModelDetector() const { return m_deviceModelDetector.get(); }
    ZQGeoLocationScanner *locationScanner() const { return m_locationScanner.get(); }
    ZQWiFiInfoGatherer *wifiInfoGatherer() const { return m_wifiInfoGatherer.get(); }
    ARPTableInterface *arpTableInterface() const { return m_arpTableInterface.get(); }
    int runningNetbiosQueries() const { return int(m_netbiosScannerArray.size()); }
    int runningMDNSLookups() const { return int(m_mDNSScannerArray.size()); }
    // Reverse-DNS look-ups not answered (still running, or abandoned at the merge).
    int pendingDNSLookups() const { return m_pendingDNSLookups; }
    // False when this process may not send ICMP echoes; the scan then finds only what the
    // neighbour table already holds and what announces itself.
    bool canPing() const { return !m_pingRefusal; }

    // Tests answer the single-address hardware-address asks themselves.
    void setMacLookupForTesting(MacLookup lookup) { m_macLookup = std::move(lookup); }

signals:
    void scanProgressChanged(float progress);
    void mainStatusChanged(const QString &status);
    void isInScanModeChanged(bool inScanMode);
    // Entering a step, before it runs.
    void scannerStateChanged(qint64 state);

private:
    NetworkScanner(std::shared_ptr<NetworkScanContainer> container,
        std::shared_ptr<platform::store::StoreCoordinator> coordinator);

    void runStep(State state);
    void prepareScanner();
    void startBonjourScan();
    void startGatewayDetection();
    void searchForRouter();
    void startInternetAccessDetection();
    void pingSubnet();
    // Without echoes: every in-range entry of the neighbour table, with its names.
    void walkNeighbourTableWithoutPing();
    void startPauseAfterPing();
    void checkBonjourResolverState();
    void proceedWhenNameLookupsAnswered();
    void processInitialPingAndBonjourData();
    void gatherAdditionalVariousBonjourData();
    void scanFinished();
    void cleanupRemainingScanComponents();
    void notifyDelegateOfScanCompletion();

    void presentScanStatusChangedToDelegate(const QVariantMap &status);
    void setScanProgress(float progress);
    void setMainStatus(const QString &status);
    void setIsInScanMode(bool on);

    QString lookUpMacAddress(const QString &ip) const;
    void checkARPTableForNewEntrysSinceIP(const QString &ip);
    void doNameResolutionForIP(const QString &ip);
    void dnsLookupAnswered(const QString &ip, const QStringList &names);

    // ZQPingScannerDelegate
    void zqPingScannerWillScanIPWithIndex(
        ZQPingScanner *, int index, int total, const QString &ip) override;
    void zqPingScannerDidScanIP(ZQPingScanner *, const QString &ip) override;
    void zqPingScannerDidFinishJobWithResults(
        ZQPingScanner *, const QMap<QString, PingItem> &results) override;
    // ZQBroadcastPingScannerDelegate
    void zqBroadcastPingScannerDidFindDevice(
        ZQBroadcastPingScanner *sender, const PingItem &item) override;
    void zqBroadcastPingScannerDidFinishJobWithResults(
        ZQBroadcastPingScanner *sender, const QMap<QString, PingItem> &results) override;
    // ZQBonjourScannerDelegate
    void zqBonjourScannerPossibleDeviceInfoVia(
        ZQBonjourScanner *scanner, platform::dnssd::NetService *service) override;
    // ZQmDNSDelegate
    void zqmDNSFoundNameForIPViaMulticastDNS(
        ZQmDNS *lookup, const QString &name, const QString &ip, bool viaMulticastDNS) override;
    // ZQNetbiosScannerDelegate
    void zqNetbiosScannerGotReply(
        ZQNetbiosScanner *query, const ZQNetbiosScannerReplyItem &reply) override;

    NetworkScannerDelegate *m_delegate = nullptr; // not owned
    std::shared_ptr<NetworkScanContainer> m_container;
    std::shared_ptr<platform::store::StoreCoordinator> m_coordinator;
    std::unique_ptr<platform::store::ManagedObjectContext> m_scanMOC;
    ZQNetworkScan *m_currentNetworkScan = nullptr; // owned by m_scanMOC

    QMap<QString, QVariantMap> m_mDNSReplyDict; // <IP, {"mDNSQueryIP", "mDNSQueryName"}>
    QMap<QString, QString> m_dnsReplyDict; // <IP, reverse-DNS name>
    QMap<QString, ZQNetbiosScannerReplyItem> m_netbiosReplyDict; // <IP, reply>
    QMap<QString, QString> m_arpResultsCache; // <IP, MAC> asked right after each address
    QSet<QString> m_scannedIPList; // addresses the neighbour walk already brought in
    QMap<QString, QString> m_neighboursSeen; // <IP, MAC> in-range entries the walk met

    std::unique_ptr<ZQBonjourScanner> m_bonjourScanner;
    std::unique_ptr<ZQMacDeviceModelDetector> m_deviceModelDetector;
    std::unique_ptr<ZQPingScanner> m_pingScanner;
    std::unique_ptr<ZQBroadcastPingScanner> m_broadcastPingScanner;
    std::unique_ptr<ZQBroadcastPingScanner> m_routerScanner;
    std::unique_ptr<ZQGatewayDetector> m_gatewayDetector;
    std::unique_ptr<ZQInternetAccessDetector> m_internetAccessDetector;
    std::unique_ptr<ZQGeoLocationScanner> m_locationScanner;
    std::unique_ptr<ZQWiFiInfoGatherer> m_wifiInfoGatherer;
    std::unique_ptr<ARPTableInterface> m_arpTableInterface;
    std::unique_ptr<NetworkScanMerger> m_merger; // states 9 to 11
    std::vector<std::unique_ptr<ZQNetbiosScanner>> m_netbiosScannerArray;
    std::vector<std::unique_ptr<ZQmDNS>> m_mDNSScannerArray;
    // Reverse-DNS look-ups run beside the sweep; the merge waits until every one answered,
    // or until the grace after the pause is over, when the rest are abandoned.
    std::unique_ptr<ZQReverseLookups> m_reverseLookups;
    int m_pendingDNSLookups = 0;
    bool m_waitingForDNSLookups = false;
    QTimer m_nameLookupGraceTimer;
    MacLookup m_macLookup;

    QTimer m_pauseAfterPingTimer;
    QTimer m_bonjourResolverTimer;

    qint64 m_scannerState = 0;
    bool m_isInScanMode = false;
    bool m_shouldBeScanning = false;
    bool m_cancelled = false;
    float m_scanProgress = 0.5f;
    QString m_mainStatus;
    platform::Error m_pingRefusal; // null while ICMP echoes may be sent
};
