#include "scan/scanner/NetworkScanner.h"

#include "model/entities/SaveContext.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/net/ZQNetTools.h"
#include "model/net/ZQReverseLookups.h"
#include "platform/DateFormats.h"
#include "platform/Dispatch.h"
#include "platform/Logging.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreCoordinator.h"
#include "scan/bonjour/ZQBonjourScanner.h"
#include "scan/bonjour/ZQmDNS.h"
#include "scan/ident/ZQMacDeviceModelDetector.h"
#include "scan/location/ZQGeoLocationScanner.h"
#include "scan/location/ZQWiFiInfoGatherer.h"
#include "scan/params/NetworkScanContainer.h"
#include "scan/probes/ARPTableInterface.h"
#include "scan/probes/ARPTableInterfaceFallback.h"
#include "scan/probes/ZQBroadcastPingScanner.h"
#include "scan/probes/ZQGatewayDetector.h"
#include "scan/probes/ZQInternetAccessDetector.h"
#include "scan/probes/ZQNetbiosScanner.h"
#include "scan/probes/ZQPingInterface.h"
#include "scan/probes/ZQPingScanner.h"
#include "scan/scanner/NetworkScanMerger.h"
#include "scan/scanner/NetworkScannerDelegate.h"

#include <algorithm>

#include <QDateTime>
#include <QLocale>

using platform::store::ManagedObjectContext;
using platform::store::StoreCoordinator;

namespace {

const QString kHiddenMacAddress = QStringLiteral("02:00:00:00:00:00");

// The kernel takes entries out of its neighbour table when the table grows past its limits,
// the longest unconfirmed first, counting every network namespace of the machine together
// (from 512 entries on, by default): a wide range, or other scans on the machine at the same
// time, can take a device the sweep met out of the table before the final read, and with it
// a device known only from there (one that ignores echoes). The addresses and MACs the sweep
// saw (<IP, MAC>) stand in for those; what the table holds now comes first, and a MAC already
// taken in the range is not taken again.
void keepNeighboursSeenDuringTheSweep(ARPTableInterface::Table &table,
    const NetworkScanContainer &container,
    std::initializer_list<const QMap<QString, QString> *> seen)
{
    QSet<QString> macsInRange;
    for (const ARPEntry &entry : std::as_const(table)) {
        if (container.ipIsInScanRange(entry.hostIP))
            macsInRange.insert(entry.hostMAC);
    }
    for (const QMap<QString, QString> *macs : seen) {
        for (auto it = macs->cbegin(); it != macs->cend(); ++it) {
            const QString &ip = it.key();
            const QString &mac = it.value();
            if (ip.isEmpty() || mac.isEmpty() || mac == kHiddenMacAddress || table.contains(ip)
                || macsInRange.contains(mac) || !container.ipIsInScanRange(ip))
                continue;
            table.insert(ip, ARPEntry { ip, mac });
            macsInRange.insert(mac);
        }
    }
}

const QString kMainStatusKey = QStringLiteral("mainStatus");

template<typename T> void eraseOwned(std::vector<std::unique_ptr<T>> &owned, const T *item)
{
    const auto it = std::find_if(
        owned.begin(), owned.end(), [item](const auto &entry) { return entry.get() == item; });
    if (it != owned.end())
        owned.erase(it);
}

} // namespace

QString NetworkScanner::scanNameForDate(const QDateTime &date, const QLocale &locale)
{
    return platform::mediumDateShortTime(date, locale);
}

std::unique_ptr<NetworkScanner> NetworkScanner::initWithNetworkAndCoreDataPersistentStore(
    std::shared_ptr<NetworkScanContainer> container, std::shared_ptr<StoreCoordinator> coordinator)
{
    if (!coordinator)
        return nullptr;
    return std::unique_ptr<NetworkScanner>(
        new NetworkScanner(std::move(container), std::move(coordinator)));
}

NetworkScanner::NetworkScanner(
    std::shared_ptr<NetworkScanContainer> container, std::shared_ptr<StoreCoordinator> coordinator)
    : m_container(std::move(container))
    , m_coordinator(std::move(coordinator))
    , m_wifiInfoGatherer(std::make_unique<ZQWiFiInfoGatherer>())
{
    m_arpTableInterface = std::make_unique<ARPTableInterface>(m_container);
    m_scanMOC = std::make_unique<ManagedObjectContext>(
        ManagedObjectContext::ConcurrencyType::MainQueue, m_coordinator);
    m_pauseAfterPingTimer.setSingleShot(true);
    m_pauseAfterPingTimer.setInterval(kPauseAfterPingMs);
    connect(
        &m_pauseAfterPingTimer, &QTimer::timeout, this, &NetworkScanner::advanceToNextScannerState);
    m_bonjourResolverTimer.setSingleShot(true);
    m_bonjourResolverTimer.setInterval(kBonjourResolverWaitMs);
    connect(&m_bonjourResolverTimer, &QTimer::timeout, this,
        &NetworkScanner::proceedWhenNameLookupsAnswered);
    m_nameLookupGraceTimer.setSingleShot(true);
    m_nameLookupGraceTimer.setInterval(kLateNameLookupGraceMs);
    connect(&m_nameLookupGraceTimer, &QTimer::timeout, this, [this] {
        if (m_waitingForDNSLookups)
            proceedWhenNameLookupsAnswered();
    });
}

NetworkScanner::~NetworkScanner()
{
    m_pauseAfterPingTimer.stop();
    m_bonjourResolverTimer.stop();
    m_nameLookupGraceTimer.stop();
    m_delegate = nullptr;
    blockSignals(true);
    // The components first: none of them may report into a half-destroyed scanner.
    m_shouldBeScanning = false;
    cleanupRemainingScanComponents();
    m_deviceModelDetector.reset();
    m_merger.reset();
    m_currentNetworkScan = nullptr;
    m_scanMOC.reset();
}

void NetworkScanner::start()
{
    if (m_scannerState != 0) {
        qCWarning(lcScan) << "A network scanner runs one scan; this one already ran";
        return;
    }
    setIsInScanMode(true);
    m_shouldBeScanning = true;
    setMainStatus(tr("Scanning network..."));
    advanceToNextScannerState();
}

void NetworkScanner::cancel()
{
    if (m_cancelled || m_scannerState > qint64(State::CleanupRemainingScanComponents))
        return;
    m_cancelled = true;
    m_shouldBeScanning = false;
    m_pauseAfterPingTimer.stop();
    m_bonjourResolverTimer.stop();
    m_nameLookupGraceTimer.stop();
    m_waitingForDNSLookups = false;
    cleanupRemainingScanComponents();
    // A cancelled scan stores nothing, even when its owner saves the context afterwards.
    m_currentNetworkScan = nullptr;
    m_scanMOC->rollback();
    if (m_delegate)
        m_delegate->networkScannerDidCancelScan(this);
}

void NetworkScanner::advanceToNextScannerState()
{
    // A cancelled scan stays where it stood; so does one that has not been started.
    if (m_cancelled || !m_shouldBeScanning)
        return;
    ++m_scannerState;
    if (m_scannerState < qint64(State::PrepareScanner)
        || m_scannerState > qint64(State::NotifyDelegateOfScanCompletion))
        return;
    emit scannerStateChanged(m_scannerState);
    if (!m_cancelled)
        runStep(State(m_scannerState));
}

// Every step's transitions in one place: most steps only start something and move on at once;
// the sweep, the pause and the Bonjour wait move on from their own callbacks.
void NetworkScanner::runStep(State state)
{
    bool advancesAtOnce = true;
    switch (state) {
    case State::NotStarted:
        return;
    case State::PrepareScanner:
        prepareScanner(); // advances itself once the scan record exists
        advancesAtOnce = false;
        break;
    case State::StartBonjourScan:
        startBonjourScan();
        break;
    case State::StartGatewayDetection:
        startGatewayDetection();
        break;
    case State::SearchForRouter:
        searchForRouter();
        break;
    case State::StartInternetAccessDetection:
        startInternetAccessDetection();
        break;
    case State::PingSubnet:
        pingSubnet();
        advancesAtOnce = false;
        break;
    case State::PauseAfterPing:
        presentScanStatusChangedToDelegate(
            { { kMainStatusKey, QStringLiteral("Analyzing data...") } });
        setMainStatus(tr("Analyzing data..."));
        startPauseAfterPing();
        advancesAtOnce = false;
        break;
    case State::CheckBonjourResolverState:
        checkBonjourResolverState();
        advancesAtOnce = false;
        break;
    case State::ProcessInitialPingAndBonjourData:
        processInitialPingAndBonjourData();
        break;
    case State::GatherAdditionalVariousBonjourData:
        gatherAdditionalVariousBonjourData();
        break;
    case State::ScanFinished:
        scanFinished();
        break;
    case State::CleanupRemainingScanComponents:
        cleanupRemainingScanComponents();
        break;
    case State::NotifyDelegateOfScanCompletion:
        notifyDelegateOfScanCompletion();
        advancesAtOnce = false;
        break;
    }
    if (advancesAtOnce)
        advanceToNextScannerState();
}

void NetworkScanner::prepareScanner()
{
    // Without parameters there is nothing to sweep; the scan stands still.
    if (!m_container)
        return;
    setIsInScanMode(true);
    if (m_container->scanGeoPosition()) {
        m_locationScanner = std::make_unique<ZQGeoLocationScanner>();
        m_locationScanner->startLocating();
    }
    const QString localIP = ZQNetTools::getLocalIP();
    m_container->setOwnIP(localIP);

    auto *scan = m_scanMOC->insertNewObject<ZQNetworkScan>();
    const auto addressRecord = [this](const QString &ip) {
        auto *record = m_scanMOC->insertNewObject<ZQIPAddress>();
        record->setIp(ip);
        return record;
    };
    scan->setOwnIP(addressRecord(localIP));
    scan->setStartIP(addressRecord(m_container->startIP()));
    scan->setEndIP(addressRecord(m_container->endIP()));
    // "kCurrentScannerTimeout" is only recorded with the scan; the sweep itself runs with the
    // container's time-out.
    const QVariant timeout
        = platform::UserDefaults::standard().value(QStringLiteral("kCurrentScannerTimeout"));
    if (timeout.isValid())
        scan->setTimeout(timeout.toDouble());
    scan->setIncludeSelfToScan(true);
    m_currentNetworkScan = scan;
    const QDateTime now = QDateTime::currentDateTime();
    scan->setScanDate(now);
    scan->setName(scanNameForDate(now));
    // Asked once, before any probe: the sweep, the gateway search and the router ping all
    // need an ICMP socket, and the user should hear once why there is none, not find a scan
    // of almost nothing.
    m_pingRefusal = ZQPingInterface::pingPermissionError();
    if (m_pingRefusal) {
        qCWarning(lcScan) << "No ICMP socket; scanning without ping:"
                          << m_pingRefusal.description();
        setMainStatus(tr("Scanning network without ping..."));
        if (m_delegate)
            m_delegate->networkScannerCannotPing(this, m_pingRefusal);
        if (m_cancelled)
            return;
    }
    advanceToNextScannerState();
}

void NetworkScanner::startBonjourScan()
{
    m_bonjourScanner = std::make_unique<ZQBonjourScanner>();
    m_bonjourScanner->setDelegate(this);
    if (!m_bonjourScanner->initBonjourScan()) {
        qCInfo(lcScan) << "Bonjour browsing could not start; the scan goes on without services";
        return;
    }
    m_deviceModelDetector = std::make_unique<ZQMacDeviceModelDetector>();
    m_deviceModelDetector->setNetworkScan(m_currentNetworkScan);
    m_bonjourScanner->startScan();
}

void NetworkScanner::startGatewayDetection()
{
    if (m_pingRefusal)
        return;
    m_gatewayDetector = std::make_unique<ZQGatewayDetector>();
    m_gatewayDetector->setScannedSubnet(
        m_container->networkAddress(), m_container->broadcastAddress());
    m_gatewayDetector->start();
}

void NetworkScanner::searchForRouter()
{
    if (m_pingRefusal)
        return;
    // A router that marks itself answers the echo to the network address. This ping has no
    // end of its own: its replies collect until the merge reads them.
    m_routerScanner = ZQBroadcastPingScanner::initWithNetwork(m_container);
    if (!m_routerScanner)
        return;
    m_routerScanner->setDelegate(this);
    m_routerScanner->broadcastPingAddress(m_container->networkAddress());
}

void NetworkScanner::startInternetAccessDetection()
{
    if (!m_container->checkForInternet())
        return;
    m_internetAccessDetector = std::make_unique<ZQInternetAccessDetector>();
    m_internetAccessDetector->checkInternetConnectionForNetworkScanContainer(m_container.get());
}

void NetworkScanner::pingSubnet()
{
    if (m_pingRefusal) {
        walkNeighbourTableWithoutPing();
        advanceToNextScannerState();
        return;
    }
    if (!m_container->broadcastPingOnly()) {
        m_pingScanner = ZQPingScanner::initWithNetwork(m_container);
        if (!m_pingScanner) {
            // No ICMP socket: nothing can be swept, but what the other probes found still
            // makes a scan.
            advanceToNextScannerState();
            return;
        }
        m_pingScanner->setDelegate(this);
        m_pingScanner->pingSubnet();
        return;
    }
    m_broadcastPingScanner = ZQBroadcastPingScanner::initWithNetwork(m_container);
    m_pingScanner = ZQPingScanner::initWithNetwork(m_container);
    if (!m_broadcastPingScanner || !m_pingScanner) {
        advanceToNextScannerState();
        return;
    }
    m_broadcastPingScanner->setDelegate(this);
    m_pingScanner->setDelegate(this);
    m_broadcastPingScanner->broadcastPingAddressWithTimeout(m_container->broadcastAddress(), 2.0);
}

void NetworkScanner::walkNeighbourTableWithoutPing()
{
    // No address bound: the whole table at once, as the sweep would have met it piece by piece.
    checkARPTableForNewEntrysSinceIP(QString());
}

void NetworkScanner::startPauseAfterPing()
{
    // The status notices above may have cancelled the scan.
    if (!m_cancelled)
        m_pauseAfterPingTimer.start();
}

void NetworkScanner::checkBonjourResolverState()
{
    // The pause is over: from now on the name look-ups run against the grace.
    m_nameLookupGraceTimer.start();
    if (m_bonjourScanner
        && m_bonjourScanner->numberOfBonjourServicesResolved()
            != m_bonjourScanner->numberOfBonjourServicesFound()) {
        m_bonjourResolverTimer.start();
        return;
    }
    proceedWhenNameLookupsAnswered();
}

// The merge reads the reverse-DNS names, so it waits for the last look-up to answer, but no
// longer than the grace: a resolver that drops its packets would keep each look-up for its
// own time-outs, several seconds per try. Names that answer later are dropped.
void NetworkScanner::proceedWhenNameLookupsAnswered()
{
    if (m_pendingDNSLookups > 0 && m_nameLookupGraceTimer.isActive()) {
        m_waitingForDNSLookups = true;
        return;
    }
    if (m_pendingDNSLookups > 0) {
        qCInfo(lcScan) << m_pendingDNSLookups
                       << "reverse-DNS look-ups did not answer in time; their names are dropped";
        // Nobody waits for them any more: neither this scan's end, nor the program's, nor
        // the next scan's look-ups.
        if (m_reverseLookups)
            m_reverseLookups->cancelAll();
    }
    m_waitingForDNSLookups = false;
    m_nameLookupGraceTimer.stop();
    advanceToNextScannerState();
}

void NetworkScanner::processInitialPingAndBonjourData()
{
    NetworkScanInputs inputs;
    // The whole neighbour table as it stands after the sweep and the pause.
    ARPTableInterface finalRead(m_container);
    inputs.arpTable = finalRead.getARPTable();
    keepNeighboursSeenDuringTheSweep(
        inputs.arpTable, *m_container, { &m_neighboursSeen, &m_arpResultsCache });
    inputs.pingResults = pingResults();
    inputs.arpResultsCache = m_arpResultsCache;
    inputs.dnsReplyDict = m_dnsReplyDict;
    inputs.netbiosReplyDict = m_netbiosReplyDict;
    inputs.mDNSReplyDict = m_mDNSReplyDict;
    if (m_routerScanner)
        inputs.routerReplies = m_routerScanner->pingResults();
    if (m_gatewayDetector)
        inputs.gatewayIP = m_gatewayDetector->gatewayIP();
    // Routers that drop expired packets silently (a firewall's default, or a limit on ICMP
    // errors) never answer the probe, and behind a VPN that carries everything the probe's
    // first hop is the tunnel's far end, off this network; the default route on the scanned
    // subnet still names the gateway. An answer to the probe, when one came, goes first.
    if (inputs.gatewayIP.isEmpty())
        inputs.gatewayIP = ZQNetTools::defaultGatewayInSubnet(
            m_container->networkAddress(), m_container->broadcastAddress());
    if (m_bonjourScanner) {
        m_bonjourScanner->stopBonjourScan();
        inputs.services = m_bonjourScanner->getAllFoundServicesInContext(m_scanMOC.get());
    }
    if (m_deviceModelDetector) {
        m_deviceModelDetector->stopScanning();
        inputs.foundModels = m_deviceModelDetector->foundModels();
    }
    inputs.networkScanContainer = m_container;
    inputs.wifiInfoGatherer = m_wifiInfoGatherer.get();
    m_merger = std::make_unique<NetworkScanMerger>(m_scanMOC.get(), m_currentNetworkScan);
    m_merger->setInputs(std::move(inputs));
    m_merger->processInitialPingAndBonjourData();
}

void NetworkScanner::gatherAdditionalVariousBonjourData()
{
    if (m_merger)
        m_merger->gatherAdditionalVariousBonjourData();
}

void NetworkScanner::scanFinished()
{
    if (!m_merger)
        return;
    // The internet check ran on while the sweep went on; its answer counts as it stands now.
    m_merger->inputs().hasInternetAccess
        = m_internetAccessDetector && m_internetAccessDetector->hasInternetAccess();
    m_merger->scanFinished();
}

void NetworkScanner::cleanupRemainingScanComponents()
{
    m_bonjourScanner.reset();
    if (m_pingScanner)
        m_pingScanner->stop();
    m_pingScanner.reset();
    m_mDNSReplyDict.clear();
    m_reverseLookups.reset();
    m_netbiosScannerArray.clear();
    m_mDNSScannerArray.clear();
    m_netbiosReplyDict.clear();
    m_gatewayDetector.reset();
    m_routerScanner.reset();
    m_broadcastPingScanner.reset();
    m_arpTableInterface.reset();
    setIsInScanMode(false);
    m_internetAccessDetector.reset();
    m_locationScanner.reset();
    m_wifiInfoGatherer.reset();
}

void NetworkScanner::notifyDelegateOfScanCompletion()
{
    if (m_delegate)
        m_delegate->networkScannerDidFinishScan(this, m_currentNetworkScan);
    setIsInScanMode(false);
    m_shouldBeScanning = false;
}

bool NetworkScanner::saveScanDataToPersistentStore(platform::store::StoreError *error)
{
    return model::saveContextOrLog(m_scanMOC.get(), lcScan, "saveScan", error);
}

QMap<QString, NetworkScanner::PingItem> NetworkScanner::pingResults() const
{
    if (m_container && m_container->broadcastPingOnly())
        return m_broadcastPingScanner ? m_broadcastPingScanner->pingResults()
                                      : QMap<QString, PingItem>();
    return m_pingScanner ? m_pingScanner->pingResults() : QMap<QString, PingItem>();
}

void NetworkScanner::presentScanStatusChangedToDelegate(const QVariantMap &status)
{
    if (!platform::isMainThread()) {
        platform::runOnMainAndWait([this, status] { presentScanStatusChangedToDelegate(status); });
        return;
    }
    if (m_delegate)
        m_delegate->networkScannerScanStatusChanged(this, status);
}

void NetworkScanner::setScanProgress(float progress)
{
    if (progress == m_scanProgress)
        return;
    m_scanProgress = progress;
    emit scanProgressChanged(progress);
}

void NetworkScanner::setMainStatus(const QString &status)
{
    if (status == m_mainStatus)
        return;
    m_mainStatus = status;
    emit mainStatusChanged(status);
}

void NetworkScanner::setIsInScanMode(bool on)
{
    if (on == m_isInScanMode)
        return;
    m_isInScanMode = on;
    emit isInScanModeChanged(on);
}

QString NetworkScanner::lookUpMacAddress(const QString &ip) const
{
    return m_macLookup ? m_macLookup(ip) : ARPTableInterfaceFallback::macAddressForIP(ip);
}

void NetworkScanner::checkARPTableForNewEntrysSinceIP(const QString &ip)
{
    if (!m_arpTableInterface)
        return;
    const ARPTableInterface::Table entries
        = m_arpTableInterface->getARPTableWithFilter(m_scannedIPList, ip);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const QString &address = it.key();
        if (address.isEmpty())
            continue;
        m_scannedIPList.insert(address);
        if (m_container->ipIsInScanRange(address)) {
            m_neighboursSeen.insert(address, it->hostMAC);
            doNameResolutionForIP(address);
        }
    }
}

void NetworkScanner::doNameResolutionForIP(const QString &ip)
{
    auto netbios = ZQNetbiosScanner::scannerWithTarget(ip);
    netbios->setDelegate(this);
    netbios->start();
    m_netbiosScannerArray.push_back(std::move(netbios));

    // Without blocking: a slow resolver must not stall the sweep or the window.
    if (!m_reverseLookups)
        m_reverseLookups = std::make_unique<ZQReverseLookups>();
    ++m_pendingDNSLookups;
    m_reverseLookups->lookUpHostnamesForAddress(
        ip, [this, ip](const QStringList &names) { dnsLookupAnswered(ip, names); });

    auto lookup = std::make_unique<ZQmDNS>();
    lookup->setDelegate(this);
    lookup->mDNSReverseLookup(ip, true);
    m_mDNSScannerArray.push_back(std::move(lookup));
}

void NetworkScanner::dnsLookupAnswered(const QString &ip, const QStringList &names)
{
    --m_pendingDNSLookups;
    if (m_cancelled || m_scannerState >= qint64(State::ProcessInitialPingAndBonjourData))
        return;
    QString name = names.value(0);
    if (name.size() >= kDnsNameCutLength)
        name.truncate(kDnsNameKeptLength);
    // A failed look-up leaves no entry: an empty name would blank the host's name.
    if (!name.isEmpty())
        m_dnsReplyDict.insert(ip, name);
    if (m_waitingForDNSLookups && m_pendingDNSLookups == 0)
        proceedWhenNameLookupsAnswered();
}

void NetworkScanner::zqPingScannerWillScanIPWithIndex(
    ZQPingScanner *, int index, int total, const QString &ip)
{
    if (m_container->broadcastPingOnly())
        return;
    setScanProgress(total != 0 ? float(index) / float(total) : 0.0f);
    if (m_delegate)
        m_delegate->networkScannerWillScanIPWithIndex(this, index, total, ip);
}

void NetworkScanner::zqPingScannerDidScanIP(ZQPingScanner *, const QString &ip)
{
    // The kernel may still be resolving the address that was just pinged; ask again at once
    // while it has no answer, a bounded number of times.
    QString mac;
    for (int ask = 0; ask < kMacLookupAttempts; ++ask) {
        mac = lookUpMacAddress(ip);
        if (!mac.isNull() && mac != kHiddenMacAddress)
            break;
    }
    if (!mac.isEmpty())
        m_arpResultsCache.insert(ip, mac);
    checkARPTableForNewEntrysSinceIP(ip);
}

// The sweep's end moves the scan on once, from the sweep's own state: a report at any other
// time would jump over the pause after the sweep or the wait for Bonjour.
void NetworkScanner::zqPingScannerDidFinishJobWithResults(
    ZQPingScanner *sender, const QMap<QString, PingItem> &)
{
    if (!m_container->broadcastPingOnly() && sender == m_pingScanner.get()
        && m_scannerState == qint64(State::PingSubnet))
        advanceToNextScannerState();
}

void NetworkScanner::zqBroadcastPingScannerDidFindDevice(
    ZQBroadcastPingScanner *sender, const PingItem &item)
{
    if (sender != m_broadcastPingScanner.get() || !m_pingScanner)
        return;
    m_pingScanner->pingAddress(item->hostIP);
}

void NetworkScanner::zqBroadcastPingScannerDidFinishJobWithResults(
    ZQBroadcastPingScanner *sender, const QMap<QString, PingItem> &)
{
    if (sender == m_broadcastPingScanner.get() && m_scannerState == qint64(State::PingSubnet))
        advanceToNextScannerState();
}

void NetworkScanner::zqBonjourScannerPossibleDeviceInfoVia(
    ZQBonjourScanner *, platform::dnssd::NetService *service)
{
    if (m_deviceModelDetector)
        m_deviceModelDetector->searchForModelOfNetService(service);
}

void NetworkScanner::zqmDNSFoundNameForIPViaMulticastDNS(
    ZQmDNS *lookup, const QString &name, const QString &ip, bool viaMulticastDNS)
{
    // From the merge on, the tables have been read: later answers change nothing.
    if (m_scannerState >= qint64(State::ProcessInitialPingAndBonjourData) || name.isEmpty()
        || ip.isEmpty())
        return;
    if (viaMulticastDNS) {
        m_mDNSReplyDict.insert(ip,
            { { QStringLiteral("mDNSQueryIP"), ip }, { QStringLiteral("mDNSQueryName"), name } });
    } else {
        m_dnsReplyDict.insert(ip, name);
    }
    eraseOwned(m_mDNSScannerArray, lookup);
}

void NetworkScanner::zqNetbiosScannerGotReply(
    ZQNetbiosScanner *query, const ZQNetbiosScannerReplyItem &reply)
{
    m_netbiosReplyDict.insert(reply.ip, reply);
    eraseOwned(m_netbiosScannerArray, query);
}
