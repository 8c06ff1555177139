#include "scan/portscan/ZQPortScanManager.h"

#include "model/entities/SaveContext.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQPortScan.h"
#include "platform/Logging.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"
#include "platform/store/UndoManager.h"
#include "scan/portscan/ZQPortScanner.h"
#include "scan/portscan/ZQPortscanPresets.h"

#include <utility>

namespace {

constexpr double kDefaultTimeout = 0.02;
// A stored time-out below this is taken for a missing or broken setting and repaired.
constexpr double kShortestTimeout = 0.00005;

enum PresetBit
{
    CommonPorts = 1,
    WellKnownPorts = 2,
    FileSharingPorts = 4,
    PrivatePorts = 8,
    CustomRange = 16,
};

} // namespace

ZQPortScanManager *ZQPortScanManager::sharedInstance()
{
    static auto *instance = new ZQPortScanManager;
    return instance;
}

ZQPortScanManager::ZQPortScanManager(QObject *parent)
    : QObject(parent)
{
    m_running.reserve(kMaxRunningScanners);
    m_waiting.reserve(100);
}

ZQPortScanManager::~ZQPortScanManager()
{
    // Every worker is told to stop before the first one is waited for.
    for (ZQPortScanner *scanner : findChildren<ZQPortScanner *>(Qt::FindDirectChildrenOnly))
        scanner->setShouldBeScanning(false);
}

void ZQPortScanManager::post(const QString &name, const void *sender)
{
    platform::NotificationCenter::defaultCenter().post(name, sender);
}

void ZQPortScanManager::portScanIPOfNetHost(const QString &ip, ZQNetHost *netHost)
{
    if (!netHost || !netHost->managedObjectContext())
        return;
    // A scan's results are no step the user could take back.
    const platform::store::UnrecordedChanges quiet(netHost->managedObjectContext());
    ZQPortScan *record = netHost->portScan();
    if (record) {
        // Two scanners writing one record would mix their counts and ports.
        stopScansOf(record);
        record->reset();
    } else {
        record = netHost->managedObjectContext()->insertNewObject<ZQPortScan>();
        netHost->setPortScan(record);
    }

    ZQPortScanManagerContainer container;
    container.ipAddress = ip;
    container.netHost = netHost;
    container.timeOut = kDefaultTimeout;

    auto &defaults = platform::UserDefaults::standard();
    const float stored = defaults.value(kTimeoutKey).toFloat();
    // Written as "not at least" so that a setting that is no number is repaired too.
    if (!(stored >= kShortestTimeout)) {
        defaults.setValue(kTimeoutKey, kDefaultTimeout);
        defaults.sync();
    }
    container.timeOut = defaults.value(kTimeoutKey).toFloat();
    container.portScan = record;
    addPortscanToQueue(container);
    post(ZQPortScanManagerDidStartScanningNotification, record);
}

void ZQPortScanManager::stopScansOf(ZQPortScan *record)
{
    for (qsizetype i = m_waiting.size() - 1; i >= 0; --i) {
        if (m_waiting.at(i).portScan == record) {
            m_waiting.removeAt(i);
            post(ZQPortScanManagerDidStopScanningNotification, record);
        }
    }
    // Scanners stopped by stopAllScans are in no list but may still be busy with a last probe;
    // they lose the record as well, so neither their last port nor their finish lands in the
    // new run.
    for (ZQPortScanner *scanner : findChildren<ZQPortScanner *>(Qt::FindDirectChildrenOnly)) {
        if (scanner->portScan() != record)
            continue;
        if (m_running.removeOne(scanner)) {
            scanner->stopScan();
            post(ZQPortScanManagerDidStopScanningNotification, record);
        }
        scanner->setPortScan(nullptr);
    }
}

void ZQPortScanManager::addPortscanToQueue(const ZQPortScanManagerContainer &container)
{
    if (m_running.size() >= kMaxRunningScanners) {
        m_waiting.append(container);
        return;
    }
    if (!container.portScan)
        return; // the host went away while the request waited

    const platform::store::UnrecordedChanges quiet(container.portScan.data());
    container.portScan->setPortscanPresetType(
        platform::UserDefaults::standard().intValue(kPresetTypeKey));
    QList<int> ports;
    if (!m_preselectedPorts.isEmpty()) {
        ports = m_preselectedPorts;
        m_preselectedPorts.clear();
    } else {
        ports = selectedAndSortedPorts();
    }
    if (ports.isEmpty()) {
        // The request reset its record when it was made: the store learns that, too.
        saveResultsOf({ container.portScan.data() });
        post(ZQNetworkScannerNoPortRangeSelected, this);
        return;
    }
    auto *scanner = new ZQPortScanner(container.timeOut, this);
    scanner->setDelegate(this);
    scanner->setPortScan(container.portScan);
    scanner->asynchronousPortscanIPAtPorts(container.ipAddress, ports);
    m_running.append(scanner);
}

void ZQPortScanManager::updateQueueWithFinishedPortscan(ZQPortScanner *scanner)
{
    m_running.removeOne(scanner);
    // A scanner stopped by stopAllScans is in no list when it ends; the requests parked since
    // then start only as far as the limit allows, so the limit holds and they keep their order.
    while (!m_waiting.isEmpty() && m_running.size() < kMaxRunningScanners)
        addPortscanToQueue(m_waiting.takeFirst());
}

void ZQPortScanManager::stopAllScans()
{
    const QList<ZQPortScanner *> running = m_running;
    const QList<ZQPortScanManagerContainer> waiting = m_waiting;
    for (ZQPortScanner *scanner : running)
        scanner->stopScan();
    for (const ZQPortScanManagerContainer &container : waiting)
        post(ZQPortScanManagerDidStopScanningNotification, container.portScan.data());
    for (ZQPortScanner *scanner : running)
        post(ZQPortScanManagerDidStopScanningNotification, scanner->portScan());
    m_running.clear();
    m_waiting.clear();
    // A waiting request reset its record when it was made and never reaches a finish that
    // would save it; the stopped running ones save when their workers end.
    QList<ZQPortScan *> parked;
    for (const ZQPortScanManagerContainer &container : waiting)
        parked << container.portScan.data();
    saveResultsOf(parked);
}

void ZQPortScanManager::stopScansOfRecord(ZQPortScan *record)
{
    if (!record)
        return;
    bool parked = false;
    for (qsizetype i = m_waiting.size() - 1; i >= 0; --i) {
        if (m_waiting.at(i).portScan == record) {
            m_waiting.removeAt(i);
            parked = true;
        }
    }
    const QList<ZQPortScanner *> running = m_running;
    bool stopped = false;
    for (ZQPortScanner *scanner : running) {
        if (scanner->portScan() != record)
            continue;
        scanner->stopScan();
        m_running.removeOne(scanner);
        stopped = true;
    }
    if (parked || stopped)
        post(ZQPortScanManagerDidStopScanningNotification, record);
    // As in stopAllScans: a parked request's record is saved now, a stopped scanner's when its
    // worker ends.
    if (parked)
        saveResultsOf({ record });
    // The stopped scanners are in no list: the requests that wait for their places start.
    while (!m_waiting.isEmpty() && m_running.size() < kMaxRunningScanners)
        addPortscanToQueue(m_waiting.takeFirst());
}

void ZQPortScanManager::stopAllScansAndWait()
{
    // Nothing may start in the place of a stopped scan.
    const QList<ZQPortScanManagerContainer> waiting = std::exchange(m_waiting, {});
    m_running.clear();
    // Scanners stopped earlier may still be busy with a last probe, and are waited for too.
    const QList<ZQPortScanner *> scanners
        = findChildren<ZQPortScanner *>(Qt::FindDirectChildrenOnly);
    // Every worker is told first, so the waits below overlap: the whole end takes about one
    // time-out, not one per scanner.
    for (ZQPortScanner *scanner : scanners)
        scanner->setShouldBeScanning(false);
    for (ZQPortScanner *scanner : scanners) {
        // Its finish saves its record, as at any end of a scan.
        scanner->stopScanAndWait();
        delete scanner;
    }
    QList<ZQPortScan *> parked;
    for (const ZQPortScanManagerContainer &container : waiting) {
        post(ZQPortScanManagerDidStopScanningNotification, container.portScan.data());
        parked << container.portScan.data();
    }
    saveResultsOf(parked);
}

bool ZQPortScanManager::hasRequestFor(const ZQPortScan *record) const
{
    for (const ZQPortScanManagerContainer &container : m_waiting) {
        if (container.portScan == record)
            return true;
    }
    for (const ZQPortScanner *scanner : findChildren<ZQPortScanner *>(Qt::FindDirectChildrenOnly)) {
        if (scanner->portScan() == record)
            return true;
    }
    return false;
}

int ZQPortScanManager::stopRecordsLeftScanning(platform::store::ManagedObjectContext *context)
{
    if (!context)
        return 0;
    QList<ZQPortScan *> left;
    for (ZQPortScan *record :
        context->fetch<ZQPortScan>(platform::store::Key(QStringLiteral("isScanning")) == true)) {
        if (hasRequestFor(record))
            continue;
        // Setting the record right is no step the user could take back.
        const platform::store::UnrecordedChanges quiet(record);
        record->setIsScanning(false);
        record->setIsFinished(true);
        left << record;
    }
    if (!left.isEmpty())
        qCInfo(lcScan) << left.size() << "port scans were left scanning; marked stopped";
    saveResultsOf(left);
    return int(left.size());
}

void ZQPortScanManager::saveResultsOf(const QList<ZQPortScan *> &records)
{
    // Every context once: a failure is told once, not once per record.
    QList<platform::store::ManagedObjectContext *> contexts;
    for (ZQPortScan *record : records) {
        platform::store::ManagedObjectContext *context
            = record ? record->managedObjectContext() : nullptr;
        if (context && !contexts.contains(context))
            contexts << context;
    }
    for (platform::store::ManagedObjectContext *context : contexts) {
        platform::store::StoreError error;
        if (!model::saveContextOrLog(context, lcScan, "addSavedScanToCoreData", &error))
            emit saveFailed(error, context);
    }
}

void ZQPortScanManager::portScannerDidFindPort(ZQPortScanner *scanner, int)
{
    if (ZQPortScan *record = scanner->portScan())
        post(ZQPortScanManagerDidFindPortNotification, record);
}

void ZQPortScanManager::portScannerDidUpdateScanning(ZQPortScanner *scanner)
{
    if (ZQPortScan *record = scanner->portScan())
        post(ZQPortScanManagerDidUpdateScanningNotification, record);
}

void ZQPortScanManager::portScannerDidFinishScanning(ZQPortScanner *scanner)
{
    updateQueueWithFinishedPortscan(scanner);
    if (ZQPortScan *record = scanner->portScan()) {
        // The results go to the store as soon as the scan ends, stopped or not: a crash or a
        // kill later on loses none of them.
        saveResultsOf({ record });
        post(ZQPortScanManagerDidFinishScanningNotification, record);
    }
    // Its worker has ended; it goes once this callback has returned.
    scanner->deleteLater();
}

QList<int> ZQPortScanManager::filterDoubleEntriesAndSort(const QList<int> &ports)
{
    return ZQPortscanPresets::filterDoubleEntriesAndSort(ports);
}

QList<int> ZQPortScanManager::portsOfPresetBits()
{
    auto &defaults = platform::UserDefaults::standard();
    const int bits = defaults.intValue(kPresetTypeKey);
    QList<int> ports;
    if (bits & CommonPorts)
        ports += ZQPortscanPresets::commonPorts();
    if (bits & WellKnownPorts)
        ports += ZQPortscanPresets::wellKnownPorts();
    if (bits & FileSharingPorts)
        ports += ZQPortscanPresets::fileSharingPorts();
    if (bits & PrivatePorts)
        ports += ZQPortscanPresets::privatePorts();
    if (bits & CustomRange) {
        const int start = defaults.intValue(kCustomStartKey);
        const int end = defaults.intValue(kCustomEndKey);
        if (end >= start && start >= 1 && start <= 65535 && end <= 65535)
            ports += ZQPortscanPresets::customPortsInRange(start, end - start);
    }
    return ports;
}

QList<int> ZQPortScanManager::selectedAndSortedPorts()
{
    return filterDoubleEntriesAndSort(portsOfPresetBits());
}

qint64 ZQPortScanManager::numberOfSelectedPorts()
{
    return portsOfPresetBits().size();
}
