#include "../../model/entities/EntityFixture.h"
#include "PortScanLab.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetworkPort.h"
#include "model/entities/ZQPortScan.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/store/StoreCoordinator.h"
#include "scan/portscan/ZQPortScanManager.h"
#include "scan/portscan/ZQPortScanner.h"
#include "scan/portscan/ZQPortscanPresets.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString &kTimeoutKey = ZQPortScanManager::kTimeoutKey;
const QString &kPresetTypeKey = ZQPortScanManager::kPresetTypeKey;
const QString &kCustomStartKey = ZQPortScanManager::kCustomStartKey;
const QString &kCustomEndKey = ZQPortScanManager::kCustomEndKey;

// Every notification of the queue, in order, with the queue's lists as they stood when it came.
struct Observed
{
    QString name;
    const void *sender;
    int running;
    int waiting;
};

class QueueRecorder
{
public:
    explicit QueueRecorder(ZQPortScanManager *manager)
    {
        for (const QString &name : { ZQPortScanManagerDidStartScanningNotification,
                 ZQPortScanManagerDidUpdateScanningNotification,
                 ZQPortScanManagerDidFindPortNotification,
                 ZQPortScanManagerDidFinishScanningNotification,
                 ZQPortScanManagerDidStopScanningNotification,
                 ZQNetworkScannerNoPortRangeSelected }) {
            platform::NotificationCenter::defaultCenter().addObserver(
                name,
                [this, manager](const platform::Notification &n) {
                    events.append({ n.name, n.sender,
                        int(manager->currentlyScanningPortScannersArray().size()),
                        int(manager->waitingForScanManagerContainerArray().size()) });
                },
                &m_context);
        }
    }
    QList<Observed> named(const QString &name) const
    {
        QList<Observed> out;
        for (const Observed &e : events) {
            if (e.name == name)
                out << e;
        }
        return out;
    }
    QStringList of(const void *sender) const
    {
        QStringList out;
        for (const Observed &e : events) {
            if (e.sender == sender)
                out << QString(e.name).remove(QStringLiteral("ZQPortScanManager"));
        }
        return out;
    }

    QList<Observed> events;

private:
    QObject m_context;
};

QList<int> numbersOf(const ZQPortScan *record)
{
    QList<int> numbers;
    for (const ZQNetworkPort *port : record->sortedPorts())
        numbers << int(port->number());
    return numbers;
}

// What a store holds of its port scans, read through a coordinator of its own, as the next
// start of the program would after a crash.
struct StoredPortScans
{
    int scans = 0;
    int portRows = 0; // every port row, whether it belongs to a scan or not
    QList<int> ports; // of the one scan
    qint64 scanned = -1;
    qint64 total = -1;
    bool finished = false;
    bool scanning = true;
    bool dated = false;
    bool ofAHost = false;
};

// `of`: the one scan to read when the store holds several.
StoredPortScans readAfresh(const EntityFixture &store, const ZQPortScan *of = nullptr)
{
    using namespace platform::store;
    StoreError error;
    auto again = StoreCoordinator::open(
        store.store->sharedModel(), store.dir.filePath(QStringLiteral("storedata")), &error);
    if (!again)
        qFatal("store did not open again: %s", qPrintable(error.description()));
    ManagedObjectContext ctx(ManagedObjectContext::ConcurrencyType::MainQueue, again);
    StoredPortScans stored;
    const QList<ZQPortScan *> scans = ctx.fetch<ZQPortScan>();
    stored.scans = int(scans.size());
    stored.portRows = int(ctx.fetch<ZQNetworkPort>().size());
    const ZQPortScan *scan = of
        ? qobject_cast<ZQPortScan *>(ctx.objectWithURI(store.ctx->uriForObject(of)))
        : (scans.size() == 1 ? scans.first() : nullptr);
    if (scan) {
        stored.ports = numbersOf(scan);
        stored.scanned = scan->numberOfScannedPorts();
        stored.total = scan->totalNumberOfPortsToScan();
        stored.finished = scan->isFinished();
        stored.scanning = scan->isScanning();
        stored.dated = scan->date().isValid();
        stored.ofAHost = scan->parentNetHostPortScan() != nullptr;
    }
    return stored;
}

} // namespace

class TestZQPortScanManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void selectedAndSortedPorts_data();
    void selectedAndSortedPorts();
    void timeoutRepairAndEmptyList_data();
    void timeoutRepairAndEmptyList();
    void elevenRunTheTwelfthWaits();
    void stopAllScansStopsWaitingFirst();
    void oneRecordNeverHasTwoScanners_data();
    void oneRecordNeverHasTwoScanners();
    void preselectedPortsAreUsedOnceInOrder();
    void resultsAreStoredWhenTheScanEnds();
    void cancelInFlightKeepsWhatWasFound();
    void requestThatNeverRunsIsStored_data();
    void requestThatNeverRunsIsStored();
    void programEndStopsAndStoresEveryScan();
    void recordLeftScanningIsStoppedAtTheStart();

private:
    QList<ZQNetHost *> hosts(EntityFixture &store, int count);
    // Twelve hosts, each scanned for the lab host's dropped port, so each scan lasts 0.4 s.
    // `last`, when given, is the twelfth.
    QList<ZQNetHost *> requestTwelveScans(
        EntityFixture &store, ZQPortScanManager &manager, ZQNetHost *last = nullptr);

    QTemporaryDir m_config;
};

void TestZQPortScanManager::initTestCase()
{
    // Settings of this test only: the suite's other tests share the home folder.
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    QVERIFY(platform::UserDefaults::standard().registerBundledDefaults());
}

void TestZQPortScanManager::init()
{
    auto &defaults = platform::UserDefaults::standard();
    for (const QString &key : { kTimeoutKey, kPresetTypeKey, kCustomStartKey, kCustomEndKey })
        defaults.remove(key);
}

QList<ZQNetHost *> TestZQPortScanManager::requestTwelveScans(
    EntityFixture &store, ZQPortScanManager &manager, ZQNetHost *last)
{
    auto &defaults = platform::UserDefaults::standard();
    const int dropped = portscanlab::droppedPorts().first();
    defaults.setValue(kTimeoutKey, 0.4);
    defaults.setValue(kPresetTypeKey, 16);
    defaults.setValue(kCustomStartKey, dropped);
    defaults.setValue(kCustomEndKey, dropped);
    const QList<ZQNetHost *> twelve
        = last ? hosts(store, 11) + QList<ZQNetHost *> { last } : hosts(store, 12);
    for (ZQNetHost *host : twelve)
        manager.portScanIPOfNetHost(lab::Lab::host("h4").ip, host);
    return twelve;
}

QList<ZQNetHost *> TestZQPortScanManager::hosts(EntityFixture &store, int count)
{
    QList<ZQNetHost *> out;
    for (int i = 0; i < count; ++i)
        out << store.ctx->insertNewObject<ZQNetHost>();
    return out;
}

void TestZQPortScanManager::selectedAndSortedPorts_data()
{
    const QList<int> common
        = ZQPortscanPresets::filterDoubleEntriesAndSort(ZQPortscanPresets::commonPorts());
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QList<int>>("ports");
    QTest::newRow("nothing") << 0 << 1 << 1024 << QList<int>();
    QTest::newRow("common") << 1 << 1 << 1024 << common;
    QTest::newRow("common and a range") << 17 << 8000 << 8010
                                        << ZQPortscanPresets::filterDoubleEntriesAndSort(common
                                               + ZQPortscanPresets::customPortsInRange(8000, 10));
    QTest::newRow("range of one port") << 16 << 82 << 82 << QList<int> { 82 };
    QTest::newRow("range ending below its start") << 16 << 100 << 99 << QList<int>();
    QTest::newRow("range from 0") << 16 << 0 << 10 << QList<int>();
    QTest::newRow("range beyond 65535") << 16 << 65530 << 65536 << QList<int>();
}

void TestZQPortScanManager::selectedAndSortedPorts()
{
    QFETCH(int, bits);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QList<int>, ports);
    auto &defaults = platform::UserDefaults::standard();
    defaults.setValue(kPresetTypeKey, bits);
    defaults.setValue(kCustomStartKey, start);
    defaults.setValue(kCustomEndKey, end);
    QCOMPARE(ZQPortScanManager::selectedAndSortedPorts(), ports);

    // The counts the preset tables are sized for.
    defaults.setValue(kPresetTypeKey, 1 | 2 | 4 | 8);
    QCOMPARE(ZQPortScanManager::numberOfSelectedPorts(), qint64(36 + 1024 + 27 + 16384));
}

void TestZQPortScanManager::timeoutRepairAndEmptyList_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<double>("used");
    QTest::newRow("too short") << QVariant(0.00001) << 0.02;
    QTest::newRow("zero") << QVariant(0) << 0.02;
    QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << 0.02;
    QTest::newRow("negative") << QVariant(-1.0) << 0.02;
    QTest::newRow("kept") << QVariant(0.5) << 0.5;
}

void TestZQPortScanManager::timeoutRepairAndEmptyList()
{
    QFETCH(QVariant, stored);
    QFETCH(double, used);
    auto &defaults = platform::UserDefaults::standard();
    defaults.setValue(kTimeoutKey, stored);
    defaults.setValue(kPresetTypeKey, 0);

    EntityFixture store;
    ZQNetHost *host = hosts(store, 1).first();
    auto *record = store.ctx->insertNewObject<ZQPortScan>();
    host->setPortScan(record);
    record->setNumberOfScannedPorts(5);
    record->setDate(QDateTime::currentDateTime());

    ZQPortScanManager manager;
    QueueRecorder recorder(&manager);
    manager.portScanIPOfNetHost(QStringLiteral("192.0.2.1"), host);
    QCOMPARE(defaults.value(kTimeoutKey).toFloat(), float(used));

    // No port to try: the request is dropped, the record stays reset.
    QCOMPARE(recorder.named(ZQNetworkScannerNoPortRangeSelected).size(), 1);
    QCOMPARE(recorder.named(ZQNetworkScannerNoPortRangeSelected).first().sender,
        static_cast<const void *>(&manager));
    QCOMPARE(recorder.of(record), QStringList({ "DidStartScanningNotification" }));
    QVERIFY(manager.currentlyScanningPortScannersArray().isEmpty());
    QVERIFY(!record->date().isValid());
    QCOMPARE(record->numberOfScannedPorts(), qint64(5));
}

void TestZQPortScanManager::elevenRunTheTwelfthWaits()
{
    TARVIK_REQUIRE_LAB();
    EntityFixture store;
    ZQPortScanManager manager;
    QueueRecorder recorder(&manager);
    const QList<ZQNetHost *> twelve = requestTwelveScans(store, manager);

    QCOMPARE(manager.currentlyScanningPortScannersArray().size(), 11);
    QCOMPARE(manager.waitingForScanManagerContainerArray().size(), 1);
    QCOMPARE(manager.waitingForScanManagerContainerArray().first().portScan.data(),
        twelve.last()->portScan());
    const QList<Observed> starts = recorder.named(ZQPortScanManagerDidStartScanningNotification);
    QCOMPARE(starts.size(), 12);
    for (int i = 0; i < 12; ++i)
        QCOMPARE(starts.at(i).sender, static_cast<const void *>(twelve.at(i)->portScan()));

    QTRY_COMPARE_WITH_TIMEOUT(
        recorder.named(ZQPortScanManagerDidFinishScanningNotification).size(), 12, 10000);
    const QList<Observed> finishes = recorder.named(ZQPortScanManagerDidFinishScanningNotification);
    // The first finish made room for the twelfth at once.
    QCOMPARE(finishes.first().running, 11);
    QCOMPARE(finishes.first().waiting, 0);
    for (const Observed &e : recorder.events)
        QVERIFY(e.running <= 11);
    for (ZQNetHost *host : twelve) {
        QCOMPARE(recorder.of(host->portScan()),
            QStringList({ "DidStartScanningNotification", "DidUpdateScanningNotification",
                "DidFinishScanningNotification" }));
        QVERIFY(host->portScan()->isFinished());
        QCOMPARE(host->portScan()->numberOfScannedPorts(), qint64(1));
    }
    QVERIFY(manager.currentlyScanningPortScannersArray().isEmpty());
}

void TestZQPortScanManager::stopAllScansStopsWaitingFirst()
{
    TARVIK_REQUIRE_LAB();
    EntityFixture store;
    ZQPortScanManager manager;
    QueueRecorder recorder(&manager);
    const QList<ZQNetHost *> twelve = requestTwelveScans(store, manager);
    manager.stopAllScans();

    const QList<Observed> stops = recorder.named(ZQPortScanManagerDidStopScanningNotification);
    QCOMPARE(stops.size(), 12);
    QCOMPARE(stops.first().sender, static_cast<const void *>(twelve.last()->portScan()));
    for (int i = 0; i < 11; ++i)
        QCOMPARE(stops.at(i + 1).sender, static_cast<const void *>(twelve.at(i)->portScan()));
    QVERIFY(manager.currentlyScanningPortScannersArray().isEmpty());
    QVERIFY(manager.waitingForScanManagerContainerArray().isEmpty());
    for (ZQNetHost *host : twelve)
        QVERIFY(!host->portScan()->isScanning());

    // Each stopped worker still ends its probe in hand and finishes; the parked one never ran.
    QTRY_COMPARE_WITH_TIMEOUT(
        recorder.named(ZQPortScanManagerDidFinishScanningNotification).size(), 11, 10000);
    QTRY_VERIFY(manager.findChildren<ZQPortScanner *>().isEmpty());
    QCOMPARE(recorder.of(twelve.last()->portScan()),
        QStringList({ "DidStartScanningNotification", "DidStopScanningNotification" }));
    QCOMPARE(recorder.named(ZQPortScanManagerDidFinishScanningNotification).size(), 11);
}

void TestZQPortScanManager::oneRecordNeverHasTwoScanners_data()
{
    QTest::addColumn<bool>("stopAllFirst");
    QTest::newRow("second request while running") << false;
    QTest::newRow("stop all, then a new request") << true;
}

void TestZQPortScanManager::oneRecordNeverHasTwoScanners()
{
    QFETCH(bool, stopAllFirst);
    TARVIK_REQUIRE_LAB();
    const int dropped = portscanlab::droppedPorts().first();
    platform::UserDefaults::standard().setValue(kTimeoutKey, 0.4);
    EntityFixture store;
    ZQNetHost *host = hosts(store, 1).first();
    const QString ip = lab::Lab::host("h4").ip;
    ZQPortScanManager manager;
    QueueRecorder recorder(&manager);

    manager.setPreselectedPorts({ dropped, dropped, dropped });
    manager.portScanIPOfNetHost(ip, host);
    ZQPortScan *record = host->portScan();
    if (stopAllFirst)
        manager.stopAllScans();
    manager.setPreselectedPorts({ 80 });
    manager.portScanIPOfNetHost(ip, host);
    QCOMPARE(host->portScan(), record);

    // Both scanners have ended and gone, so every step either queued has run.
    QTRY_VERIFY_WITH_TIMEOUT(manager.findChildren<ZQPortScanner *>().isEmpty(), 10000);
    QCOMPARE(numbersOf(record), QList<int>({ 80 }));
    QCOMPARE(record->numberOfScannedPorts(), qint64(1));
    QCOMPARE(record->numberOfResponses(), qint64(1));
    QCOMPARE(record->totalNumberOfPortsToScan(), qint64(1));
    QVERIFY(record->isFinished());
    QVERIFY(!record->isScanning());
    QCOMPARE(recorder.of(record),
        QStringList({ "DidStartScanningNotification", "DidStopScanningNotification",
            "DidStartScanningNotification", "DidFindPortNotification",
            "DidFinishScanningNotification" }));
}

void TestZQPortScanManager::preselectedPortsAreUsedOnceInOrder()
{
    TARVIK_REQUIRE_LAB();
    platform::UserDefaults::standard().setValue(kTimeoutKey, 0.4);
    EntityFixture store;
    ZQNetHost *host = hosts(store, 1).first();
    ZQPortScanManager manager;
    QList<int> found;
    QObject context;
    platform::NotificationCenter::defaultCenter().addObserver(
        ZQPortScanManagerDidFindPortNotification,
        [&](const platform::Notification &n) {
            const auto *record = static_cast<const ZQPortScan *>(n.sender);
            for (int port : numbersOf(record)) {
                if (!found.contains(port))
                    found << port;
            }
        },
        &context);
    manager.setPreselectedPorts({ 80, 22 });
    manager.portScanIPOfNetHost(lab::Lab::host("h4").ip, host);
    QVERIFY(manager.preselectedPorts().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(host->portScan()->isFinished(), 10000);
    QCOMPARE(found, QList<int>({ 80, 22 }));
}

void TestZQPortScanManager::resultsAreStoredWhenTheScanEnds()
{
    TARVIK_REQUIRE_LAB();
    platform::UserDefaults::standard().setValue(kTimeoutKey, 0.4);
    const QList<int> open = portscanlab::openPorts();
    const int closed = portscanlab::closedPorts().first();
    EntityFixture store;
    ZQNetHost *host = hosts(store, 1).first();
    const QString ip = lab::Lab::host("h4").ip;
    ZQPortScanManager manager;
    QueueRecorder recorder(&manager);

    // Nothing quits or saves here but the queue.
    manager.setPreselectedPorts(open + QList<int> { closed });
    manager.portScanIPOfNetHost(ip, host);
    QTRY_COMPARE_WITH_TIMEOUT(
        recorder.named(ZQPortScanManagerDidFinishScanningNotification).size(), 1, 10000);
    StoredPortScans stored = readAfresh(store);
    QCOMPARE(stored.scans, 1);
    QCOMPARE(stored.ports, open);
    QCOMPARE(stored.portRows, int(open.size()));
    QCOMPARE(stored.scanned, qint64(open.size() + 1));
    QCOMPARE(stored.total, qint64(open.size() + 1));
    QVERIFY(stored.finished);
    QVERIFY(!stored.scanning);
    QVERIFY(stored.dated);
    QVERIFY(stored.ofAHost);

    // A rescan of the host replaces the results in the same record; the old ports go.
    manager.setPreselectedPorts({ 80, closed });
    manager.portScanIPOfNetHost(ip, host);
    QTRY_COMPARE_WITH_TIMEOUT(
        recorder.named(ZQPortScanManagerDidFinishScanningNotification).size(), 2, 10000);
    stored = readAfresh(store);
    QCOMPARE(stored.scans, 1);
    QCOMPARE(stored.ports, QList<int>({ 80 }));
    QCOMPARE(stored.portRows, 1);
    QCOMPARE(stored.scanned, qint64(2));
    QCOMPARE(stored.total, qint64(2));
    QVERIFY(stored.finished);
}

void TestZQPortScanManager::cancelInFlightKeepsWhatWasFound()
{
    TARVIK_REQUIRE_LAB();
    platform::UserDefaults::standard().setValue(kTimeoutKey, 0.3);
    const QList<int> open = portscanlab::openPorts();
    const int closed = portscanlab::closedPorts().first();
    // The open ports answer at once; then each dropped port costs the whole time-out, so the
    // scan would run for about 12 s.
    QList<int> ports = open;
    for (int i = 0; i < 40; ++i)
        ports << portscanlab::droppedPorts().at(i % 2);
    EntityFixture store;
    ZQNetHost *host = hosts(store, 1).first();
    const QString ip = lab::Lab::host("h4").ip;
    ZQPortScanManager manager;
    QueueRecorder recorder(&manager);

    manager.setPreselectedPorts(ports);
    manager.portScanIPOfNetHost(ip, host);
    ZQPortScan *record = host->portScan();
    QTRY_VERIFY_WITH_TIMEOUT(
        !recorder.named(ZQPortScanManagerDidUpdateScanningNotification).isEmpty(), 10000);
    QVERIFY(record->isScanning());
    manager.stopAllScans();

    // At once: the scan is told as stopped and no longer scanning.
    QCOMPARE(recorder.of(record).count(QStringLiteral("DidStopScanningNotification")), 1);
    QVERIFY(!record->isScanning());
    QVERIFY(manager.currentlyScanningPortScannersArray().isEmpty());
    // The worker ends the probe in hand and finishes: what was found stays.
    QTRY_COMPARE_WITH_TIMEOUT(
        recorder.named(ZQPortScanManagerDidFinishScanningNotification).size(), 1, 10000);
    QTRY_VERIFY(manager.findChildren<ZQPortScanner *>().isEmpty());
    const qint64 tried = record->numberOfScannedPorts();
    QVERIFY2(
        tried == open.size() + 1 || tried == open.size() + 2, qPrintable(QString::number(tried)));
    QCOMPARE(numbersOf(record), open);
    QCOMPARE(record->numberOfResponses(), qint64(open.size()));
    QCOMPARE(record->totalNumberOfPortsToScan(), qint64(ports.size()));
    QVERIFY(record->isFinished());
    QVERIFY(!record->isScanning());
    QVERIFY(record->date().isValid());
    StoredPortScans stored = readAfresh(store);
    QCOMPARE(stored.ports, open);
    QCOMPARE(stored.scanned, tried);
    QCOMPARE(stored.total, qint64(ports.size()));
    QVERIFY(stored.finished);
    QVERIFY(!stored.scanning);

    // The next scan of the host runs in full.
    manager.setPreselectedPorts({ 80, closed });
    manager.portScanIPOfNetHost(ip, host);
    QCOMPARE(host->portScan(), record);
    QTRY_COMPARE_WITH_TIMEOUT(
        recorder.named(ZQPortScanManagerDidFinishScanningNotification).size(), 2, 10000);
    QCOMPARE(numbersOf(record), QList<int>({ 80 }));
    QCOMPARE(record->numberOfScannedPorts(), qint64(2));
    QVERIFY(record->isFinished());
    stored = readAfresh(store);
    QCOMPARE(stored.ports, QList<int>({ 80 }));
    QCOMPARE(stored.portRows, 1);
}

void TestZQPortScanManager::requestThatNeverRunsIsStored_data()
{
    QTest::addColumn<bool>("parked");
    QTest::newRow("no port to try") << false;
    QTest::newRow("parked, then stopped") << true;
}

void TestZQPortScanManager::requestThatNeverRunsIsStored()
{
    QFETCH(bool, parked);
    if (parked)
        TARVIK_REQUIRE_LAB();
    // The host's stored results of an earlier scan.
    EntityFixture store;
    ZQNetHost *host = hosts(store, 1).first();
    auto *record = store.ctx->insertNewObject<ZQPortScan>();
    host->setPortScan(record);
    for (int number : { 22, 80 }) {
        auto *port = store.ctx->insertNewObject<ZQNetworkPort>();
        port->setNumber(number);
        record->addPortsObject(port);
    }
    record->setDate(QDateTime::currentDateTime());
    record->setIsFinished(true);
    record->setNumberOfScannedPorts(2);
    record->setTotalNumberOfPortsToScan(2);
    QVERIFY(store.ctx->save());

    ZQPortScanManager manager;
    QueueRecorder recorder(&manager);
    if (parked) {
        requestTwelveScans(store, manager, host);
        QCOMPARE(manager.waitingForScanManagerContainerArray().size(), 1);
        manager.stopAllScans();
    } else {
        platform::UserDefaults::standard().setValue(kPresetTypeKey, 0);
        manager.portScanIPOfNetHost(QStringLiteral("192.0.2.1"), host);
        QCOMPARE(recorder.named(ZQNetworkScannerNoPortRangeSelected).size(), 1);
    }

    // The request reset the record and never ran: the store says the same, at once, with the
    // earlier scan's counts that the record keeps.
    QCOMPARE(host->portScan(), record);
    QVERIFY(record->ports().isEmpty());
    QVERIFY(!record->date().isValid());
    StoredPortScans stored = readAfresh(store, record);
    QVERIFY(stored.ofAHost);
    QCOMPARE(stored.ports, QList<int>());
    QVERIFY(!stored.dated);
    QCOMPARE(stored.scanned, qint64(2));
    QVERIFY(stored.finished);
    QVERIFY(!stored.scanning);
    if (parked) {
        QTRY_VERIFY_WITH_TIMEOUT(manager.findChildren<ZQPortScanner *>().isEmpty(), 10000);
        QCOMPARE(recorder.of(record),
            QStringList({ "DidStartScanningNotification", "DidStopScanningNotification" }));
    }
    QCOMPARE(readAfresh(store, record).portRows, 0);
}

void TestZQPortScanManager::programEndStopsAndStoresEveryScan()
{
    TARVIK_REQUIRE_LAB();
    EntityFixture store;
    ZQPortScanManager manager;
    QueueRecorder recorder(&manager);
    const QList<ZQNetHost *> twelve = requestTwelveScans(store, manager);
    // One scanner the user stopped earlier, still busy with its probe, is waited for as well;
    // the twelfth request has taken its place, and a thirteenth waits.
    manager.stopScansOfRecord(twelve.first()->portScan());
    ZQNetHost *thirteenth = hosts(store, 1).first();
    manager.portScanIPOfNetHost(lab::Lab::host("h4").ip, thirteenth);
    QCOMPARE(manager.waitingForScanManagerContainerArray().size(), 1);
    QVERIFY(store.ctx->save());

    // No event loop runs after this at the end of the program: all is done when it returns.
    manager.stopAllScansAndWait();
    QVERIFY(manager.findChildren<ZQPortScanner *>().isEmpty());
    QVERIFY(manager.currentlyScanningPortScannersArray().isEmpty());
    QVERIFY(manager.waitingForScanManagerContainerArray().isEmpty());
    for (int i = 0; i < 12; ++i) {
        const ZQPortScan *record = twelve.at(i)->portScan();
        // Left as the Stop button leaves a scan: the probe in hand, if the worker had begun
        // it, counted, then finished.
        QVERIFY(!record->isScanning());
        QVERIFY(record->isFinished());
        QVERIFY(record->numberOfScannedPorts() <= 1);
        QCOMPARE(recorder.of(record).count(QStringLiteral("DidFinishScanningNotification")), 1);
        const StoredPortScans stored = readAfresh(store, record);
        QVERIFY(!stored.scanning);
        QVERIFY(stored.finished);
        QCOMPARE(stored.scanned, record->numberOfScannedPorts());
    }
    // The request that waited never ran.
    QCOMPARE(recorder.of(thirteenth->portScan()),
        QStringList({ "DidStartScanningNotification", "DidStopScanningNotification" }));
    QVERIFY(!store.ctx->hasChanges());
}

void TestZQPortScanManager::recordLeftScanningIsStoppedAtTheStart()
{
    TARVIK_REQUIRE_LAB();
    EntityFixture store;
    const QList<ZQNetHost *> two = hosts(store, 2);
    // What a run killed in the middle of a scan left in the store.
    auto *left = store.ctx->insertNewObject<ZQPortScan>();
    two.first()->setPortScan(left);
    left->setIsScanning(true);
    left->setNumberOfScannedPorts(157);
    left->setTotalNumberOfPortsToScan(17415);
    QVERIFY(store.ctx->save());
    ZQPortScanManager manager;
    auto &defaults = platform::UserDefaults::standard();
    defaults.setValue(kTimeoutKey, 0.4);
    manager.setPreselectedPorts(portscanlab::droppedPorts());
    manager.portScanIPOfNetHost(lab::Lab::host("h4").ip, two.last());
    ZQPortScan *running = two.last()->portScan();
    QVERIFY(running->isScanning());

    QCOMPARE(manager.stopRecordsLeftScanning(store.ctx.get()), 1);
    QVERIFY(!left->isScanning());
    QVERIFY(left->isFinished());
    QCOMPARE(left->numberOfScannedPorts(), qint64(157));
    const StoredPortScans stored = readAfresh(store, left);
    QVERIFY(!stored.scanning);
    QVERIFY(stored.finished);
    QCOMPARE(stored.scanned, qint64(157));
    // A scan with its scanner behind it goes on.
    QVERIFY(running->isScanning());
    QCOMPARE(manager.currentlyScanningPortScannersArray().size(), 1);
    manager.stopAllScansAndWait();
}

QTEST_GUILESS_MAIN(TestZQPortScanManager)
#include "TestZQPortScanManager.moc"
