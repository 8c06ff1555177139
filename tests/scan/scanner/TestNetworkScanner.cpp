// The scanner's steps, sweep, look-ups and cancel against the lab network.
#include "LabNameService.h"
#include "lab/Lab.h"
#include "lab/NoFreeDescriptors.h"
#include "lab/NoPingPermission.h"
#include "model/entities/TarvikDataModel.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetworkScan.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreStack.h"
#include "scan/params/NetworkScanContainer.h"
#include "scan/probes/ZQPingScanReplyItem.h"
#include "scan/scanner/NetworkScanner.h"
#include "scan/scanner/NetworkScannerDelegate.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using lab::Lab;
using platform::store::ManagedObjectContext;
using platform::store::StoreStack;
using State = NetworkScanner::State;

namespace {

// Reverse names the test's hosts table gives two lab machines: one just short of the length
// at which names are cut, one well beyond it.
const QString kName29 = QStringLiteral("twenty-nine-characters.local");
const QString kName40 = QStringLiteral("a-name-of-forty-characters.example.test");

QString labIp(int last)
{
    return QStringLiteral("198.51.100.%1").arg(last);
}

std::shared_ptr<NetworkScanContainer> labRange(int first, int last)
{
    auto container = std::make_shared<NetworkScanContainer>();
    container->setNetworkAddress(Lab::networkAddress());
    container->setBroadcastAddress(Lab::broadcastAddress());
    container->setStartIP(labIp(first));
    container->setEndIP(labIp(last));
    container->setTimeout(0.03);
    container->setCheckForInternet(false);
    container->setCheckIfNetworkKnown(true);
    return container;
}

// Every report of a scan, and the tables as the merge finds them.
class ScanLog : public NetworkScannerDelegate
{
public:
    QList<QVariantMap> statuses;
    QStringList willScan; // "index/total ip"
    QStringList cannotPing; // what the user is told
    QList<int> cannotPingCodes;
    int cancels = 0;
    int finishes = 0;
    ZQNetworkScan *finishedScan = nullptr;

    void networkScannerScanStatusChanged(NetworkScanner *, const QVariantMap &status) override
    {
        statuses << status;
    }
    void networkScannerWillScanIPWithIndex(
        NetworkScanner *, qint32 index, qint32 total, const QString &ip) override
    {
        willScan << QStringLiteral("%1/%2 %3").arg(index).arg(total).arg(ip);
    }
    void networkScannerCannotPing(NetworkScanner *, const platform::Error &failure) override
    {
        cannotPing << failure.userInfo.value(QStringLiteral("NSLocalizedDescription")).toString();
        cannotPingCodes << failure.code;
    }
    void networkScannerDidCancelScan(NetworkScanner *) override { ++cancels; }
    void networkScannerDidFinishScan(NetworkScanner *, ZQNetworkScan *scan) override
    {
        ++finishes;
        finishedScan = scan;
    }
};

// What the sweep gathered, copied as the merge step begins (clean-up empties some tables).
struct Gathered
{
    QMap<QString, QString> macs;
    QMap<QString, QString> dnsNames;
    QHash<QString, QString> netbiosNames;
    QHash<QString, QString> mDNSNames;
    QSet<QString> walked;
    QStringList replied;
    int pendingDNSLookups = -1;
};

class ScanRun
{
public:
    explicit ScanRun(std::shared_ptr<NetworkScanContainer> container)
        : stack([] { return model::entities::tarvikDataModel(); }, dir.filePath("Tarvik"))
    {
        scanner = NetworkScanner::initWithNetworkAndCoreDataPersistentStore(
            std::move(container), stack.persistentStoreCoordinator());
        scanner->setDelegate(&log);
        QObject::connect(scanner.get(), &NetworkScanner::scannerStateChanged, scanner.get(),
            [this](qint64 state) {
                if (state == qint64(State::ProcessInitialPingAndBonjourData))
                    gather();
            });
    }

    void gather()
    {
        gathered.macs = scanner->arpResultsCache();
        gathered.dnsNames = scanner->dnsReplyDict();
        for (const auto &reply : scanner->netbiosReplyDict())
            gathered.netbiosNames.insert(reply.ip, reply.name);
        for (auto it = scanner->mDNSReplyDict().cbegin(); it != scanner->mDNSReplyDict().cend();
             ++it)
            gathered.mDNSNames.insert(
                it.key(), it->value(QStringLiteral("mDNSQueryName")).toString());
        gathered.walked = scanner->scannedIPList();
        gathered.replied = scanner->pingResults().keys();
        gathered.pendingDNSLookups = scanner->pendingDNSLookups();
    }

    // Scans stored in the file, seen through a context of its own.
    int storedScans()
    {
        ManagedObjectContext reader(
            ManagedObjectContext::ConcurrencyType::MainQueue, stack.persistentStoreCoordinator());
        return int(reader.fetch<ZQNetworkScan>().size());
    }

    QTemporaryDir dir;
    StoreStack stack;
    ScanLog log;
    Gathered gathered;
    std::unique_ptr<NetworkScanner> scanner;
};

constexpr int kScanPatienceMs = 30000;

} // namespace

class TestNetworkScanner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void sweepPassesEveryStepInOrder();
    void sweepLearnsEachNeighboursMac_data();
    void sweepLearnsEachNeighboursMac();
    void namesOfEachNewAddress_data();
    void namesOfEachNewAddress();

    void rangeWithoutRepliesStillFinishes();
    void broadcastOnlyModePingsEachResponder();
    void macLookupAsksAtMostTwelveTimes_data();
    void macLookupAsksAtMostTwelveTimes();
    void cancelStoresNothingAndReportsOnce_data();
    void cancelStoresNothingAndReportsOnce();

    void namesLateForTheMergeAreDropped();
    void neighboursDroppedBeforeTheMergeAreKept();
    void withoutPingPermissionTheKnownNeighboursStillCount();
    void socketThatFailsOtherwiseIsNoRefusal();
    void withoutCoordinatorThereIsNoScanner();
    void scanNameInTheUsersLocale_data();
    void scanNameInTheUsersLocale();

private:
    // One sweep of the lab's first thirty addresses, shared by the checks that read it.
    std::unique_ptr<ScanRun> m_labScan;
    QList<float> m_progress;
    QStringList m_mainStatuses;
    QList<qint64> m_states;
    QList<bool> m_scanModes;
};

void TestNetworkScanner::initTestCase()
{
    TARVIK_REQUIRE_LAB();
    m_labScan = std::make_unique<ScanRun>(labRange(1, 30));
    NetworkScanner *scanner = m_labScan->scanner.get();
    QCOMPARE(scanner->scanProgress(), 0.5f);
    connect(scanner, &NetworkScanner::scanProgressChanged, this,
        [this](float progress) { m_progress << progress; });
    connect(scanner, &NetworkScanner::mainStatusChanged, this,
        [this](const QString &status) { m_mainStatuses << status; });
    connect(scanner, &NetworkScanner::scannerStateChanged, this,
        [this](qint64 state) { m_states << state; });
    connect(scanner, &NetworkScanner::isInScanModeChanged, this,
        [this](bool on) { m_scanModes << on; });
    scanner->start();
    QTRY_COMPARE_WITH_TIMEOUT(m_labScan->log.finishes, 1, kScanPatienceMs);
}

void TestNetworkScanner::sweepPassesEveryStepInOrder()
{
    const ScanLog &log = m_labScan->log;
    NetworkScanner *scanner = m_labScan->scanner.get();

    QList<qint64> allSteps;
    for (qint64 s = 1; s <= 13; ++s)
        allSteps << s;
    QCOMPARE(m_states, allSteps);
    QCOMPARE(scanner->scannerState(), qint64(State::NotifyDelegateOfScanCompletion));
    QCOMPARE(log.cancels, 0);
    QCOMPARE(m_scanModes, QList<bool>({ true, false }));
    QVERIFY(!scanner->isInScanMode());
    QVERIFY(!scanner->shouldBeScanning());

    // One report per address, the own address included, before it is pinged.
    QCOMPARE(log.willScan.size(), 30);
    QCOMPARE(log.willScan.first(), QStringLiteral("1/30 198.51.100.1"));
    QCOMPARE(log.willScan.at(14), QStringLiteral("15/30 198.51.100.15"));
    QCOMPARE(log.willScan.last(), QStringLiteral("30/30 198.51.100.30"));
    QCOMPARE(m_progress.size(), 30);
    QCOMPARE(m_progress.at(14), 0.5f);
    QCOMPARE(m_progress.last(), 1.0f);

    QCOMPARE(m_mainStatuses,
        QStringList(
            { QStringLiteral("Scanning network..."), QStringLiteral("Analyzing data...") }));
    QCOMPARE(log.statuses,
        QList<QVariantMap>(
            { { { QStringLiteral("mainStatus"), QStringLiteral("Analyzing data...") } } }));

    // The scan record waits in the scanner's context for its owner to save it.
    ZQNetworkScan *scan = log.finishedScan;
    QVERIFY(scan);
    QCOMPARE(scan, scanner->currentNetworkScan());
    QCOMPARE(scan->managedObjectContext(), scanner->scanMOC());
    QCOMPARE(scan->startIP()->ip(), labIp(1));
    QCOMPARE(scan->endIP()->ip(), labIp(30));
    QCOMPARE(scan->ownIP()->ip(), Lab::clientIp());
    QCOMPARE(scanner->networkScanContainer()->ownIP(), Lab::clientIp());
    QVERIFY(scan->includeSelfToScan());
    QVERIFY(scan->scanDate().isValid());
    QCOMPARE(scan->name(), NetworkScanner::scanNameForDate(scan->scanDate()));
    QCOMPARE(m_labScan->storedScans(), 0);
    QVERIFY(scanner->saveScanDataToPersistentStore());
    QCOMPARE(m_labScan->storedScans(), 1);

    // Clean-up let go of every probe.
    QVERIFY(!scanner->pingScanner());
    QVERIFY(!scanner->bonjourScanner());
    QVERIFY(!scanner->routerScanner());
    QVERIFY(!scanner->gatewayDetector());
    QCOMPARE(scanner->runningNetbiosQueries(), 0);
    QCOMPARE(scanner->runningMDNSLookups(), 0);
}

void TestNetworkScanner::sweepLearnsEachNeighboursMac_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<bool>("replied");
    QTest::newRow("router") << Lab::gatewayIp() << Lab::gatewayMac() << true;
    for (const lab::LabHost &host : Lab::hosts()) {
        // The silent host drops echoes but answers ARP; the slow one answers too late for
        // its own slot and is still counted.
        QTest::newRow(qPrintable(host.role)) << host.ip << host.mac << (host.role != "silent");
    }
}

void TestNetworkScanner::sweepLearnsEachNeighboursMac()
{
    QFETCH(QString, ip);
    QFETCH(QString, mac);
    QFETCH(bool, replied);
    const Gathered &g = m_labScan->gathered;
    QCOMPARE(g.macs.value(ip), mac);
    QVERIFY(g.walked.contains(ip));
    QCOMPARE(g.replied.contains(ip), replied);
    // The own address is swept, but the kernel keeps no neighbour entry for itself.
    QVERIFY(!g.macs.contains(Lab::clientIp()));
    QVERIFY(!g.walked.contains(Lab::clientIp()));
}

void TestNetworkScanner::namesOfEachNewAddress_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("dnsName");
    QTest::addColumn<QString>("netbiosName");
    QTest::addColumn<QString>("mDNSName");
    const QString domain = QLatin1Char('.') + Lab::value(QStringLiteral("LAB_DOMAIN"));
    const lab::LabHost nas = Lab::hostWithRole(QStringLiteral("netbios"));
    const lab::LabHost avahi = Lab::hostWithRole(QStringLiteral("avahi"));
    const lab::LabHost zeroconf = Lab::hostWithRole(QStringLiteral("zeroconf"));
    const lab::LabHost ports = Lab::hostWithRole(QStringLiteral("ports"));
    QTest::newRow("router: DNS only") << Lab::gatewayIp() << "router" + domain << ""
                                      << "";
    QTest::newRow("nmbd host") << nas.ip << nas.name + domain
                               << Lab::value(QStringLiteral("H1_NETBIOS_NAME")) << "";
    QTest::newRow("avahi host") << avahi.ip << avahi.name + domain << "" << avahi.name;
    QTest::newRow("29 characters stay whole") << zeroconf.ip << kName29 << ""
                                              << "";
    QTest::newRow("40 characters are cut to 29") << ports.ip << kName40.left(29) << ""
                                                 << "";
}

void TestNetworkScanner::namesOfEachNewAddress()
{
    QFETCH(QString, ip);
    QFETCH(QString, dnsName);
    QFETCH(QString, netbiosName);
    QFETCH(QString, mDNSName);
    const Gathered &g = m_labScan->gathered;
    // Every reverse look-up answered before the merge began.
    QCOMPARE(g.pendingDNSLookups, 0);
    QCOMPARE(g.dnsNames.value(ip), dnsName);
    // The node-status name comes as the host padded it to 15 characters.
    QCOMPARE(g.netbiosNames.value(ip).trimmed(), netbiosName);
    QCOMPARE(g.mDNSNames.value(ip), mDNSName);
}

// No machine in the range: every step still runs and a scan is handed over.
void TestNetworkScanner::rangeWithoutRepliesStillFinishes()
{
    ScanRun run(labRange(40, 44));
    run.scanner->start();
    QTRY_COMPARE_WITH_TIMEOUT(run.log.finishes, 1, kScanPatienceMs);
    QCOMPARE(run.log.willScan.size(), 5);
    QVERIFY(run.gathered.replied.isEmpty());
    QVERIFY(run.gathered.macs.isEmpty());
    // The walk still files the neighbours below the range that earlier sweeps left in the
    // kernel's table, but looks up names only inside the range.
    for (const QString &ip : run.gathered.walked)
        QVERIFY2(!run.scanner->networkScanContainer()->ipIsInScanRange(ip), qPrintable(ip));
    QVERIFY(run.gathered.dnsNames.isEmpty());
    QVERIFY(run.log.finishedScan);
}

// One echo to the broadcast address; each responder is then pinged on its own, and the
// broadcast ping's end (not the single pings') moves the scan on.
void TestNetworkScanner::broadcastOnlyModePingsEachResponder()
{
    auto container = labRange(1, 254);
    container->setBroadcastPingOnly(true);
    ScanRun run(container);
    QSignalSpy progress(run.scanner.get(), &NetworkScanner::scanProgressChanged);
    run.scanner->start();
    QTRY_COMPARE_WITH_TIMEOUT(run.log.finishes, 1, kScanPatienceMs);
    QVERIFY(run.gathered.replied.contains(Lab::gatewayIp()));
    QCOMPARE(run.gathered.macs.value(Lab::gatewayIp()), Lab::gatewayMac());
    QVERIFY(run.log.willScan.isEmpty());
    QCOMPARE(progress.count(), 0);
}

void TestNetworkScanner::macLookupAsksAtMostTwelveTimes_data()
{
    QTest::addColumn<QStringList>("answers"); // "null" for no answer; the last one repeats
    QTest::addColumn<int>("asks");
    QTest::addColumn<QString>("cached"); // "none" for no entry
    const QString hidden = QStringLiteral("02:00:00:00:00:00");
    const QString mac = QStringLiteral("00:11:32:00:00:21");
    QTest::newRow("hidden every time: cached after the last ask")
        << QStringList { hidden } << 12 << hidden;
    QTest::newRow("no answer: nothing cached") << QStringList { "null" } << 12 << "none";
    QTest::newRow("known at the third ask") << QStringList { "null", hidden, mac } << 3 << mac;
    QTest::newRow("empty text ends the asking, nothing cached")
        << QStringList { "" } << 1 << "none";
}

void TestNetworkScanner::macLookupAsksAtMostTwelveTimes()
{
    QFETCH(QStringList, answers);
    QFETCH(int, asks);
    QFETCH(QString, cached);
    const QString target = Lab::hostWithRole(QStringLiteral("netbios")).ip;
    const int last = target.section(QLatin1Char('.'), 3).toInt();
    ScanRun run(labRange(last, last));
    int asked = 0;
    run.scanner->setMacLookupForTesting([&](const QString &ip) {
        if (ip != target)
            return QString();
        const QString answer = answers.value(std::min<qsizetype>(asked++, answers.size() - 1));
        return answer == QLatin1String("null") ? QString() : answer;
    });
    run.scanner->start();
    QTRY_COMPARE_WITH_TIMEOUT(run.log.finishes, 1, kScanPatienceMs);
    QCOMPARE(asked, asks);
    QCOMPARE(run.scanner->arpResultsCache().value(target, QStringLiteral("none")), cached);
}

void TestNetworkScanner::cancelStoresNothingAndReportsOnce_data()
{
    QTest::addColumn<qint64>("cancelInState");
    QTest::newRow("during the sweep") << qint64(State::PingSubnet);
    QTest::newRow("during the pause after the sweep") << qint64(State::PauseAfterPing);
}

void TestNetworkScanner::cancelStoresNothingAndReportsOnce()
{
    QFETCH(qint64, cancelInState);
    ScanRun run(labRange(1, 30));
    NetworkScanner *scanner = run.scanner.get();
    // From the event loop, as the user's stop button would.
    connect(scanner, &NetworkScanner::scannerStateChanged, scanner, [&](qint64 state) {
        if (state == cancelInState)
            QTimer::singleShot(0, scanner, [scanner] { scanner->cancel(); });
    });
    scanner->start();
    QTRY_COMPARE_WITH_TIMEOUT(run.log.cancels, 1, kScanPatienceMs);
    QCOMPARE(scanner->scannerState(), cancelInState);
    QVERIFY(!scanner->isInScanMode());
    QVERIFY(!scanner->shouldBeScanning());
    QVERIFY(!scanner->currentNetworkScan());
    QVERIFY(!scanner->pingScanner());

    // An owner that saves anyway stores nothing.
    QVERIFY(scanner->saveScanDataToPersistentStore());
    QCOMPARE(run.storedScans(), 0);

    // Outlive the pause and the Bonjour wait: no step runs any more.
    QTimer beyondTheWaits;
    beyondTheWaits.setSingleShot(true);
    QSignalSpy waited(&beyondTheWaits, &QTimer::timeout);
    beyondTheWaits.start(
        NetworkScanner::kPauseAfterPingMs + NetworkScanner::kBonjourResolverWaitMs);
    QVERIFY(waited.wait(10000));
    QCOMPARE(scanner->scannerState(), cancelInState);
    QCOMPARE(run.log.finishes, 0);
    scanner->cancel();
    QCOMPARE(run.log.cancels, 1);
}

// A name server that drops every packet: the resolver waits far longer than the pause and the
// grace together, so the merge starts with look-ups still pending and without their names,
// while the names from other sources still arrive.
void TestNetworkScanner::namesLateForTheMergeAreDropped()
{
    const QStringList dropDns { QStringLiteral("nft"),
        QStringLiteral("add table inet tx_dns_drop; add chain inet tx_dns_drop input { type "
                       "filter hook input priority 0; policy accept; }; add rule inet "
                       "tx_dns_drop input meta l4proto { tcp, udp } th dport 53 drop") };
    QCOMPARE(Lab::runIn(Lab::gatewayNs(), dropDns).exitCode, 0);
    QVERIFY(setLabResolverConf("timeout:8 attempts:1"));
    const auto restore = qScopeGuard([] {
        setLabResolverConf();
        Lab::runIn(Lab::gatewayNs(),
            { QStringLiteral("nft"), QStringLiteral("delete table inet tx_dns_drop") });
    });

    ScanRun run(labRange(1, 30));
    run.scanner->start();
    QTRY_COMPARE_WITH_TIMEOUT(run.log.finishes, 1, kScanPatienceMs);
    QVERIFY(run.gathered.pendingDNSLookups > 0);
    // Only the names the hosts table answers at once.
    const QMap<QString, QString> fromHostsTable {
        { Lab::hostWithRole(QStringLiteral("zeroconf")).ip, kName29 },
        { Lab::hostWithRole(QStringLiteral("ports")).ip, kName40.left(29) }
    };
    QCOMPARE(run.gathered.dnsNames, fromHostsTable);
    const lab::LabHost nas = Lab::hostWithRole(QStringLiteral("netbios"));
    QCOMPARE(run.gathered.netbiosNames.value(nas.ip).trimmed(),
        Lab::value(QStringLiteral("H1_NETBIOS_NAME")));
    const lab::LabHost avahi = Lab::hostWithRole(QStringLiteral("avahi"));
    QCOMPARE(run.gathered.mDNSNames.value(avahi.ip), avahi.name);
}

// The kernel takes entries out of its neighbour table when the table grows past its limits,
// which count every namespace of the machine together: other scans at the same time can empty
// it before the merge reads it. Every machine the sweep met is still stored with its MAC, the
// silent one, known from the table alone, too.
void TestNetworkScanner::neighboursDroppedBeforeTheMergeAreKept()
{
    ScanRun run(labRange(1, 30));
    NetworkScanner *scanner = run.scanner.get();
    int flushed = -1;
    connect(scanner, &NetworkScanner::scannerStateChanged, scanner, [&](qint64 state) {
        if (state == qint64(State::ProcessInitialPingAndBonjourData))
            flushed = Lab::runIn({},
                { QStringLiteral("ip"), QStringLiteral("neigh"), QStringLiteral("flush"),
                    QStringLiteral("dev"), Lab::clientInterface() })
                          .exitCode;
    });
    scanner->start();
    QTRY_COMPARE_WITH_TIMEOUT(run.log.finishes, 1, kScanPatienceMs);
    QCOMPARE(flushed, 0);
    QMap<QString, QString> stored; // <IP, MAC>
    for (ZQNetHost *host : run.log.finishedScan->hosts())
        stored.insert(host->primaryIPAddressString(), host->primaryMACAddressString());
    QCOMPARE(stored.value(Lab::gatewayIp()), Lab::gatewayMac());
    for (const lab::LabHost &host : Lab::hosts())
        QVERIFY2(stored.value(host.ip) == host.mac, qPrintable(host.role));
}

// A user who may neither open a ping socket nor a raw one: the scan says so once, with what
// to change, sends nothing it cannot, and still stores the devices the neighbour table knows,
// with the names NetBIOS, multicast DNS and DNS give them.
void TestNetworkScanner::withoutPingPermissionTheKnownNeighboursStillCount()
{
    const lab::LabHost nas = Lab::hostWithRole(QStringLiteral("netbios"));
    const lab::LabHost avahi = Lab::hostWithRole(QStringLiteral("avahi"));
    // Talked to before, by another program: the kernel knows their hardware addresses.
    for (const lab::LabHost &host : { nas, avahi }) {
        QCOMPARE(
            Lab::runIn({},
                { QStringLiteral("ping"), QStringLiteral("-c1"), QStringLiteral("-W2"), host.ip })
                .exitCode,
            0);
    }

    const lab::NoPingPermission noPing;
    QVERIFY(noPing.active());
    ScanRun run(labRange(1, 30));
    QStringList statuses;
    connect(run.scanner.get(), &NetworkScanner::mainStatusChanged, this,
        [&](const QString &status) { statuses << status; });
    run.scanner->start();
    QTRY_COMPARE_WITH_TIMEOUT(run.log.finishes, 1, kScanPatienceMs);

    QVERIFY(!run.scanner->canPing());
    QCOMPARE(run.log.cannotPing.size(), 1);
    const QString &advice = run.log.cannotPing.first();
    QVERIFY2(advice.contains(QLatin1String("net.ipv4.ping_group_range")), qPrintable(advice));
    QVERIFY2(advice.contains(QLatin1String("setcap cap_net_raw+ep")), qPrintable(advice));
    QCOMPARE(statuses.value(1), QStringLiteral("Scanning network without ping..."));
    QVERIFY(run.log.willScan.isEmpty());
    QVERIFY(run.gathered.replied.isEmpty());

    QCOMPARE(run.gathered.netbiosNames.value(nas.ip).trimmed(),
        Lab::value(QStringLiteral("H1_NETBIOS_NAME")));
    QCOMPARE(run.gathered.mDNSNames.value(avahi.ip), avahi.name);
    const QString domain = QLatin1Char('.') + Lab::value(QStringLiteral("LAB_DOMAIN"));
    QCOMPARE(run.gathered.dnsNames.value(nas.ip), nas.name + domain);
    QMap<QString, QString> stored; // <IP, MAC>
    for (ZQNetHost *host : run.log.finishedScan->hosts())
        stored.insert(host->primaryIPAddressString(), host->primaryMACAddressString());
    QCOMPARE(stored.value(nas.ip), nas.mac);
    QCOMPARE(stored.value(avahi.ip), avahi.mac);
}

// A process that has used up its descriptors may ping: the scan says what failed, not that ping
// is forbidden with advice on permissions that would change nothing.
void TestNetworkScanner::socketThatFailsOtherwiseIsNoRefusal()
{
    ScanRun run(labRange(1, 4));
    std::optional<lab::NoFreeDescriptors> noDescriptors;
    // Only the scan's first step runs without descriptors: the one that opens the ICMP socket.
    connect(run.scanner.get(), &NetworkScanner::scannerStateChanged, this, [&](qint64 state) {
        if (state > qint64(State::PrepareScanner))
            noDescriptors.reset();
    });
    noDescriptors.emplace();
    QVERIFY(noDescriptors->active());
    run.scanner->start();
    noDescriptors.reset();
    QTRY_COMPARE_WITH_TIMEOUT(run.log.finishes, 1, kScanPatienceMs);

    QVERIFY(!run.scanner->canPing());
    QCOMPARE(run.log.cannotPing.size(), 1);
    QCOMPARE(run.log.cannotPingCodes.first(), EMFILE);
    const QString &told = run.log.cannotPing.first();
    QVERIFY2(told.contains(QString::fromLocal8Bit(std::strerror(EMFILE))), qPrintable(told));
    QVERIFY2(!told.contains(QLatin1String("ping_group_range")), qPrintable(told));
    QVERIFY2(!told.contains(QLatin1String("not permitted")), qPrintable(told));
}

void TestNetworkScanner::withoutCoordinatorThereIsNoScanner()
{
    QVERIFY(!NetworkScanner::initWithNetworkAndCoreDataPersistentStore(labRange(1, 2), nullptr));
}

void TestNetworkScanner::scanNameInTheUsersLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("name");
    // A medium date (short month, full year, no weekday) and the locale's short time.
    QTest::newRow("American English") << QLocale(QLocale::English, QLocale::UnitedStates)
                                      << QStringLiteral("Mar 7, 2026, 2:05 PM");
    QTest::newRow("British English")
        << QLocale(QLocale::English, QLocale::UnitedKingdom) << QStringLiteral("7 Mar 2026, 14:05");
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                            << QStringLiteral("7. März 2026, 14:05");
}

void TestNetworkScanner::scanNameInTheUsersLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, name);
    const QDateTime moment(QDate(2026, 3, 7), QTime(14, 5));
    QCOMPARE(NetworkScanner::scanNameForDate(moment, locale), name);
    // Without a locale the user's own is taken.
    const QLocale before;
    QLocale::setDefault(locale);
    const QString underDefault = NetworkScanner::scanNameForDate(moment);
    QLocale::setDefault(before);
    QCOMPARE(underDefault, name);
}

int main(int argc, char **argv)
{
    // Before Qt starts any thread.
    useLabNameServiceInThisProcess(
        { { lab::Lab::hostWithRole(QStringLiteral("zeroconf")).ip, kName29 },
            { lab::Lab::hostWithRole(QStringLiteral("ports")).ip, kName40 } });
    QApplication app(argc, argv);
    TestNetworkScanner test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestNetworkScanner.moc"
