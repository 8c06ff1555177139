/*
 * Tests NetworkScanMerger against a store from EntityFixture. Each test builds a ScanRun and fills
 * its NetworkScanInputs with neighbour-table, ping, name, service and gateway data, written in
 * short "suffix=mac" notation. It then runs merger phases and reads back hosts, devices, networks
 * and display rows. ScanRun fixes the scan range and the machine environment, so every test starts
 * from the same own address. Tests that span several scans use one ScanRun per scan over one
 * store. Each run is saved before the next, so later merges see earlier records.
 */
#include "model/entities/EntityFixture.h"
#include "model/entities/ZQHostDisplayFormatter.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetService.h"
#include "model/entities/ZQNetwork.h"
#include "model/entities/ZQNetworkInterface.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/entities/ZQPortScan.h"
#include "model/entities/ZQUniqueHostInstance.h"
#include "model/entities/ZQWiFiNetwork.h"
#include "model/env/IconThemeMap.h"
#include "model/env/ZQIconInterface.h"
#include "scan/location/ZQWiFiInfoGatherer.h"
#include "scan/params/NetworkScanContainer.h"
#include "scan/scanner/NetworkScanMerger.h"

#include <QImage>
#include <QtTest>

using namespace platform::store;

namespace {

// ip() appends each short host suffix to this prefix, which puts all test hosts inside the scanned
// range 1 to 254.
const QString kNet = QStringLiteral("192.168.1.");
// The machine's own address is used both by container() and by ScanRun's environment, so a host at
// suffix 10 is the own device.
const QString kOwnIP = QStringLiteral("192.168.1.10");
const QString kOwnMAC = QStringLiteral("00:25:00:00:00:10");
// The expectations below treat this MAC as none: hosts carrying it get neither a MAC record nor a
// device.
const QString kHidden = QStringLiteral("02:00:00:00:00:00");
const QString kAppleMAC = QStringLiteral("00:03:93:00:00:01");
const QString kXeroxMAC = QStringLiteral("00:00:aa:00:00:02");

// "20" -> "192.168.1.20"; whole addresses stay as they are.
QString ip(const QString &text)
{
    return text.contains(QLatin1Char('.')) ? text : kNet + text;
}

// "20=aa:bb:..." pairs.
QMap<QString, QString> pairs(const QStringList &list)
{
    QMap<QString, QString> out;
    for (const QString &item : list)
        out.insert(ip(item.section(QLatin1Char('='), 0, 0)), item.section(QLatin1Char('='), 1));
    return out;
}

ARPTableInterface::Table arpTable(const QStringList &list)
{
    ARPTableInterface::Table table;
    const QMap<QString, QString> entries = pairs(list);
    for (auto it = entries.begin(); it != entries.end(); ++it)
        table.insert(it.key(), ARPEntry { it.key(), it.value() });
    return table;
}

NetworkScanInputs::PingTable pingTable(const QStringList &list)
{
    NetworkScanInputs::PingTable table;
    for (const QString &item : list) {
        auto reply = std::make_shared<ZQPingScanReplyItem>();
        reply->hostIP = ip(item);
        // Every reply gets the same round-trip time, 1.0. hostsFromNeighbourTableAndReplies
        // expects that value on every visible host.
        reply->rtt = QStringLiteral("1.0");
        // The entry is keyed by the reply's own address. ownDevice later changes hostIP after
        // insertion, so key and address can differ.
        table.insert(reply->hostIP, reply);
    }
    return table;
}

std::shared_ptr<NetworkScanContainer> container()
{
    // Fixes the scanned range at 1 to 254, with broadcast .255 and own address kOwnIP. The flags
    // turn on the internet and known-network checks and mark the link as no personal hotspot;
    // single tests override them.
    std::shared_ptr<NetworkScanContainer> c = NetworkScanContainer::initScanContainer(
        { { "StartIP", kNet + "1" }, { "EndIP", kNet + "254" },
            { "BroadcastAddress", kNet + "255" }, { "NetworkAddress", kNet + "0" } },
        kOwnIP);
    c->setCheckForInternet(true);
    c->setCheckIfNetworkKnown(true);
    c->setIsPersonalHotspot(false);
    return c;
}

ZQNetHost *hostAt(ZQNetworkScan *scan, const QString &address)
{
    // Matches on the primary address after expanding the suffix, and returns nullptr when no host
    // of this scan has that address.
    for (ZQNetHost *host : scan->hosts())
        if (host->primaryIPAddressString() == ip(address))
            return host;
    return nullptr;
}

ZQNetService *service(ManagedObjectContext &ctx, const QString &type, const QStringList &addresses,
    const QByteArray &txt = {})
{
    auto *s = ctx.insertNewObject<ZQNetService>();
    s->setType(type);
    s->setName(type + QStringLiteral(" service"));
    // Each address becomes its own ZQIPAddress record on the service. Addresses with no host in
    // the scan, such as 99, let tests see how services are matched to hosts.
    for (const QString &a : addresses) {
        auto *record = ctx.insertNewObject<ZQIPAddress>();
        record->setIp(ip(a));
        s->addAddressesObject(record);
    }
    // An empty TXT argument leaves the record unset rather than storing an empty one.
    if (!txt.isEmpty())
        s->setTXTRecordData(txt);
    return s;
}

// One TXT string: its length byte, then "key=value".
QByteArray txtEntry(const QByteArray &entry)
{
    // For example, "model=AppleTV5,3" is 16 bytes long, so the result is the byte 16 followed by
    // those 16 bytes.
    return char(entry.size()) + entry;
}

} // namespace

// One scanner's context over a shared store: a scan record as the scanner prepares it and the
// merger working on it, with the machine's own facts pinned.
struct ScanRun
{
    // Each run opens its own context on the shared store, so its changes reach other runs only
    // after save().
    ScanRun(EntityFixture &store, const QDateTime &date = QDateTime::currentDateTime())
        : ctx(store.newContext())
    {
        scan = ctx->insertNewObject<ZQNetworkScan>();
        scan->setScanDate(date);
        auto *start = ctx->insertNewObject<ZQIPAddress>();
        start->setIp(kNet + "1");
        scan->setStartIP(start);
        auto *end = ctx->insertNewObject<ZQIPAddress>();
        end->setIp(kNet + "254");
        scan->setEndIP(end);
        // The merger is built after the scan and its range exist. Inputs and environment are set
        // on it afterwards, before any phase runs.
        merger = std::make_unique<NetworkScanMerger>(ctx.get(), scan);
        merger->inputs().networkScanContainer = container();
        merger->setEnvironment({ { { "eth0", kOwnIP, "255.255.255.0", true, false },
                                     { "eth1", "10.9.9.9", "255.255.255.0", true, false } },
            QStringLiteral("Workstation"), {}, { { kOwnIP, kOwnMAC } } });
    }
    NetworkScanInputs &inputs() { return merger->inputs(); }
    // Runs the three phases in the order the merger uses. Tests that only check host creation call
    // the first phase alone.
    void runAll()
    {
        merger->processInitialPingAndBonjourData();
        merger->gatherAdditionalVariousBonjourData();
        merger->scanFinished();
    }
    // Records a test failure if the store refuses the save.
    void save() { QVERIFY(ctx->save()); }

    // The context is declared before scan and merger, so it is destroyed last, after the merger
    // that was given a raw pointer to it.
    std::unique_ptr<ManagedObjectContext> ctx;
    ZQNetworkScan *scan = nullptr;
    std::unique_ptr<NetworkScanMerger> merger;
};

class TestNetworkScanMerger : public QObject
{
    Q_OBJECT

private slots:
    void hostsFromNeighbourTableAndReplies_data();
    void hostsFromNeighbourTableAndReplies();
    void macRecordsAndDevicesAcrossScans();
    void namePrecedence_data();
    void namePrecedence();
    void servicesGatewayAndRouter();
    void ownDevice_data();
    void ownDevice();
    void vendorTypeAndModel();
    void displayRowsAndFormatters();
    void fallbackIcons_data();
    void fallbackIcons();
    void knownNetworkFollowsTheGatewayDevice();
    void personalHotspotNamesItsNetwork();
    void networkCountsOnlyDevicesWithMAC();
    void aliveProof_data();
    void aliveProof();
    void internetFlag_data();
    void internetFlag();
    void subnetOnlyWhenTheScanLiesInside();
    void portScanMovesToTheNewestHost();
};

void TestNetworkScanMerger::hostsFromNeighbourTableAndReplies_data()
{
    QTest::addColumn<QStringList>("arp");
    QTest::addColumn<QStringList>("pings");
    QTest::addColumn<QStringList>("cache");
    QTest::addColumn<QString>("broadcast");
    // "ip=mac/hidden"; an empty MAC: an interface without MAC record.
    QTest::addColumn<QStringList>("expected");

    // Host 20 answered the ping, so it is visible (/0). Host 30 only sits in the table and is
    // hidden (/1).
    QTest::newRow("replied and silent entries")
        << QStringList { "20=" + kAppleMAC, "30=" + kXeroxMAC } << QStringList { "20" }
        << QStringList {} << kNet + "255"
        << QStringList { "20=" + kAppleMAC + "/0", "30=" + kXeroxMAC + "/1" };
    QTest::newRow("broadcast and out of range left out")
        << QStringList { "255=" + kAppleMAC, "192.168.2.5=" + kXeroxMAC, "40=00:11:22:33:44:55" }
        << QStringList {} << QStringList {} << kNet + "255"
        << QStringList { "40=00:11:22:33:44:55/1" };
    // Replies 50 and 60 have no table entry. 50 takes its MAC from the cache; 60 becomes a host
    // without a MAC.
    QTest::newRow("reply without entry: cached MAC or none")
        << QStringList {} << QStringList { "50", "60" } << QStringList { "50=" + kAppleMAC }
        << kNet + "255" << QStringList { "50=" + kAppleMAC + "/0", "60=/0" };
    // With no broadcast address, table entry 30 yields nothing and only the replying 20 becomes a
    // host.
    QTest::newRow("link-local: hosts from replies only")
        << QStringList { "20=" + kAppleMAC, "30=" + kXeroxMAC } << QStringList { "20" }
        << QStringList { "20=" + kAppleMAC } << QString()
        << QStringList { "20=" + kAppleMAC + "/0" };
    // kHidden appears both in the table (70, silent) and in the cache (80, replied), and in both
    // cases the host ends up without a MAC.
    QTest::newRow("hidden MAC is none")
        << QStringList { "70=" + kHidden } << QStringList { "80" }
        << QStringList { "80=" + kHidden } << kNet + "255" << QStringList { "70=/1", "80=/0" };
}

void TestNetworkScanMerger::hostsFromNeighbourTableAndReplies()
{
    QFETCH(QStringList, arp);
    QFETCH(QStringList, pings);
    QFETCH(QStringList, cache);
    QFETCH(QString, broadcast);
    QFETCH(QStringList, expected);

    EntityFixture store;
    ScanRun run(store);
    run.inputs().networkScanContainer->setBroadcastAddress(broadcast);
    run.inputs().arpTable = arpTable(arp);
    run.inputs().pingResults = pingTable(pings);
    run.inputs().arpResultsCache = pairs(cache);
    run.merger->processInitialPingAndBonjourData();

    QStringList found;
    for (ZQNetHost *host : run.scan->hosts()) {
        // Each host must have exactly one interface, whether or not it has a MAC.
        QCOMPARE(host->interfaces().size(), 1);
        ZQMACAddress *mac = host->primaryMACAddress();
        // Builds the same "suffix=mac/hidden" string the rows use, with an empty MAC part for
        // hosts without one.
        found << host->primaryIPAddressString().section('.', 3) + "="
                + (mac ? mac->addressString() : "") + "/" + QString::number(host->hidden());
        // A device record exists exactly when a MAC does, and it points back to that same MAC
        // record.
        QCOMPARE(host->uniqueHostInstance() != nullptr, mac != nullptr);
        if (mac)
            QCOMPARE(host->uniqueHostInstance()->macAddress(), mac);
        // Only hosts that replied carry the fixed 1.0 round-trip time; hidden ones have none.
        QCOMPARE(host->rtt(), host->hidden() ? QString() : QStringLiteral("1.0"));
    }
    // Expected keys pass through ip() and back to their last octet, so they compare by suffix just
    // like the found entries.
    for (QString &e : expected)
        e = ip(e.section('=', 0, 0)).section('.', 3) + "=" + e.section('=', 1);
    // Both lists are sorted so that the comparison does not depend on the order of scan->hosts().
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
    // No record ever stands for "no MAC".
    QCOMPARE(run.ctx->fetch<ZQMACAddress>(Key("addressString") == QString()).size(), 0);
    // No record is made for the placeholder MAC either.
    QCOMPARE(run.ctx->fetch<ZQMACAddress>(Key("addressString") == kHidden).size(), 0);
}

void TestNetworkScanMerger::macRecordsAndDevicesAcrossScans()
{
    EntityFixture store;
    // Hosts 20 and 21 share one MAC, 40 uses the placeholder, and 50 answers without a table
    // entry. The first scan is dated a minute earlier, so the second is the newer.
    const QStringList arp { "20=" + kAppleMAC, "21=" + kAppleMAC, "30=" + kXeroxMAC,
        "40=" + kHidden };
    {
        ScanRun first(store, QDateTime::currentDateTime().addSecs(-60));
        first.inputs().arpTable = arpTable(arp);
        first.inputs().pingResults = pingTable({ "50" });
        first.runAll();
        ZQNetHost *a = hostAt(first.scan, "20");
        ZQNetHost *b = hostAt(first.scan, "21");
        // Two addresses with one MAC share both the MAC record and the device.
        QCOMPARE(a->primaryMACAddress(), b->primaryMACAddress());
        QCOMPARE(a->uniqueHostInstance(), b->uniqueHostInstance());
        first.save();
    }
    // This run's context sees the first scan only because that scan was saved.
    ScanRun second(store);
    second.inputs().arpTable = arpTable({ "20=" + kAppleMAC, "40=" + kHidden });
    second.inputs().pingResults = pingTable({ "50" });
    second.runAll();
    second.save();

    auto check = store.newContext();
    // Across both scans there are only two MAC records and two devices, one each for kAppleMAC and
    // kXeroxMAC; repeats are reused, not duplicated.
    QCOMPARE(check->fetch<ZQMACAddress>().size(), 2);
    QCOMPARE(check->fetch<ZQUniqueHostInstance>().size(), 2);
    const QList<ZQMACAddress *> apple
        = check->fetch<ZQMACAddress>(Key("addressString") == kAppleMAC);
    QCOMPARE(apple.size(), 1);
    // Both hosts of the first scan and the one of the second are the same device.
    QCOMPARE(apple.first()->parentUniqueHostInstance()->netHostInstances().size(), 3);
    // Hosts without a MAC stay hosts of their scan only.
    const QList<ZQNetHost *> macless = check->fetch<ZQNetHost>(Key("uniqueHostInstance").isNil());
    // Hosts 40 and 50 in each of the two scans make four hosts without a device.
    QCOMPARE(macless.size(), 4);
    for (ZQNetHost *host : macless)
        QVERIFY(!host->primaryMACAddress());
}

void TestNetworkScanMerger::namePrecedence_data()
{
    QTest::addColumn<QString>("dns");
    QTest::addColumn<QString>("netbios");
    QTest::addColumn<QString>("mdns");
    QTest::addColumn<QString>("expected");

    QTest::newRow("address only") << QString() << QString() << QString() << kNet + "20";
    QTest::newRow("DNS") << "printer" << QString() << QString() << "printer";
    // The NetBIOS name beats DNS and comes out with only its first letter capitalised: PRN01
    // becomes Prn01.
    QTest::newRow("NetBIOS over DNS") << "printer"
                                      << "PRN01" << QString() << "Prn01";
    // The multicast name wins over both. Surrounding whitespace is trimmed, and '-' and '_' become
    // spaces.
    QTest::newRow("multicast over all") << "printer"
                                        << "PRN01"
                                        << " Office-Mac_2\n"
                                        << "Office Mac 2";
    // A 40-character name is cut to its first 29 characters.
    QTest::newRow("long name cut to 29")
        << QString(40, 'd') << QString() << QString() << QString(29, 'd');
}

void TestNetworkScanMerger::namePrecedence()
{
    QFETCH(QString, dns);
    QFETCH(QString, netbios);
    QFETCH(QString, mdns);
    QFETCH(QString, expected);

    EntityFixture store;
    ScanRun run(store);
    const QString at = kNet + "20";
    run.inputs().arpTable = arpTable({ "20=" + kXeroxMAC });
    // A null column means that source gave no reply, so its dictionary gets no entry for the
    // address.
    if (!dns.isNull())
        run.inputs().dnsReplyDict.insert(at, dns);
    if (!netbios.isNull())
        run.inputs().netbiosReplyDict.insert(at, { at, netbios });
    if (!mdns.isNull())
        run.inputs().mDNSReplyDict.insert(at, { { "mDNSQueryIP", at }, { "mDNSQueryName", mdns } });
    run.merger->processInitialPingAndBonjourData();

    ZQNetHost *host = hostAt(run.scan, "20");
    QCOMPARE(host->plainName(), expected);
    // The raw name from each source is kept unchanged alongside the chosen plainName.
    QCOMPARE(host->plainDNSName(), dns);
    QCOMPARE(host->netbiosName(), netbios);
    QCOMPARE(host->bonjourName(), mdns);
}

void TestNetworkScanMerger::servicesGatewayAndRouter()
{
    EntityFixture store;
    ScanRun run(store);
    run.inputs().arpTable
        = arpTable({ "1=" + kXeroxMAC, "20=" + kAppleMAC, "30=00:11:22:33:44:55" });
    run.inputs().gatewayIP = kNet + "1";
    // The gateway also answered the router probe, which marks it as a router as well.
    run.inputs().routerReplies = pingTable({ "1" });
    ZQNetService *printer = service(*run.ctx, "_ipp", { "20" });
    // This service also lists an IPv6 address besides 20, and it still attaches to host 20.
    ZQNetService *shared = service(*run.ctx, "_http", { "fe80::1", "20" });
    // Address 99 has no host in this scan.
    ZQNetService *stray = service(*run.ctx, "_ssh", { "99" });
    run.inputs().services = { printer, shared, stray };
    run.merger->processInitialPingAndBonjourData();

    ZQNetHost *gateway = hostAt(run.scan, "1");
    ZQNetHost *mac = hostAt(run.scan, "20");
    // Host 20 collects both the _ipp and the _http service.
    QCOMPARE(mac->bonjourServices().size(), 2);
    QCOMPARE(hostAt(run.scan, "30")->bonjourServices().size(), 0);
    QCOMPARE(printer->parentHost(), mac);
    // Of the three services, only the two attached to a host remain in the context.
    QCOMPARE(run.ctx->fetch<ZQNetService>().size(), 2); // the unmatched one is gone
    QVERIFY(gateway->isGateway());
    QVERIFY(gateway->isRouter());
    QCOMPARE(run.scan->gateway(), gateway);
    QVERIFY(!mac->isGateway());
    QVERIFY(!mac->isRouter());
}

void TestNetworkScanMerger::ownDevice_data()
{
    QTest::addColumn<QStringList>("arp");
    QTest::addColumn<QStringList>("pings");
    QTest::addColumn<int>("ownHosts");
    QTest::addColumn<QString>("ownName");
    QTest::addColumn<QString>("ownMAC");

    // The own address 10 is in the table but did not reply. It still counts as the own device,
    // keeps its address as its name and takes the table's MAC.
    QTest::newRow("silent host at the own address")
        << QStringList { "10=" + kAppleMAC, "20=" + kXeroxMAC } << QStringList {} << 1 << kOwnIP
        << kAppleMAC;
    // Replying from the own address gives the host the machine's name, Workstation, from the
    // environment.
    QTest::newRow("replied from a local address")
        << QStringList { "10=" + kAppleMAC } << QStringList { "10" } << 1 << "Workstation"
        << kAppleMAC;
    // The kernel keeps no neighbour entry for the machine itself.
    QTest::newRow("own echo without a neighbour entry")
        << QStringList { "20=" + kXeroxMAC } << QStringList { "10", "20" } << 1 << "Workstation"
        << kOwnMAC;
    // The "own-echo" reply is later rewritten to kOwnIP next to table entry 10. Two hosts then
    // claim the own address, and the expectation is that none is marked own.
    QTest::newRow("two hosts at the own address")
        << QStringList { "10=" + kAppleMAC } << QStringList { "own-echo" } << 0 << QString()
        << QString();
}

void TestNetworkScanMerger::ownDevice()
{
    QFETCH(QStringList, arp);
    QFETCH(QStringList, pings);
    QFETCH(int, ownHosts);
    QFETCH(QString, ownName);
    QFETCH(QString, ownMAC);

    EntityFixture store;
    ScanRun run(store);
    run.inputs().arpTable = arpTable(arp);
    NetworkScanInputs::PingTable table = pingTable(pings);
    // pingTable keyed this entry as "192.168.1.own-echo", which no real address matches.
    if (table.contains(ip("own-echo"))) {
        // A stray reply filed under another key that carries the own address as well.
        table.first()->hostIP = kOwnIP;
    }
    run.inputs().pingResults = table;
    run.merger->processInitialPingAndBonjourData();

    QList<ZQNetHost *> own;
    for (ZQNetHost *host : run.scan->hosts())
        if (host->isOwnDevice())
            own << host;
    QCOMPARE(own.size(), ownHosts);
    if (ownHosts) {
        QCOMPARE(own.first()->plainName(), ownName);
        QCOMPARE(own.first()->primaryMACAddressString(), ownMAC);
        // The own device also gets a device record.
        QVERIFY(own.first()->uniqueHostInstance());
    }
}

void TestNetworkScanMerger::vendorTypeAndModel()
{
    EntityFixture store;
    ScanRun run(store);
    // 10 is the own address, 40 carries a string that is not a MAC, and 50 and 60 share
    // kAppleMAC's first three bytes and are matched with the two _airplay services.
    run.inputs().arpTable = arpTable({ "10=00:11:22:33:44:55", "20=" + kAppleMAC, "30=" + kXeroxMAC,
        "40=not-a-mac", "50=00:03:93:00:00:50", "60=00:03:93:00:00:60" });
    run.inputs().foundModels = { { kNet + "20", "MacBookPro11,1" }, { "10.9.9.9", "Macmini8,1" } };
    run.inputs().services = {
        service(*run.ctx, "_airplay", { "50" }, txtEntry("model=AppleTV5,3")),
        service(*run.ctx, "_airplay", { "60" }, txtEntry("model=AudioAccessory1,1")),
    };
    run.merger->processInitialPingAndBonjourData();
    run.merger->gatherAdditionalVariousBonjourData();

    ZQNetHost *mac = hostAt(run.scan, "20");
    QVERIFY(mac->primaryMACAddress()->vendor().contains("Apple", Qt::CaseInsensitive));
    QCOMPARE(mac->hostType(), qint64(1));
    QCOMPARE(mac->macModelIdentifier(), "MacBookPro11,1");
    ZQNetHost *printer = hostAt(run.scan, "30");
    QVERIFY(printer->primaryMACAddress()->vendor().contains("Xerox", Qt::CaseInsensitive));
    QCOMPARE(printer->hostType(), qint64(3));
    // A string that is not a MAC still gets a MAC record, whose vendor text reads MAC Address
    // Unknown.
    QCOMPARE(hostAt(run.scan, "40")->primaryMACAddress()->vendor(), "MAC Address Unknown");
    QCOMPARE(hostAt(run.scan, "40")->hostType(), qint64(0));
    // The own device finds its model under any of the machine's addresses.
    QCOMPARE(hostAt(run.scan, "10")->macModelIdentifier(), "Macmini8,1");
    QCOMPARE(hostAt(run.scan, "50")->macModelIdentifier(), "AppleTV5,3");
    QCOMPARE(hostAt(run.scan, "60")->macModelIdentifier(), QString());
}

void TestNetworkScanMerger::displayRowsAndFormatters()
{
    EntityFixture store;
    {
        ScanRun first(store, QDateTime::currentDateTime().addSecs(-60));
        first.inputs().arpTable = arpTable({ "20=" + kXeroxMAC, "30=" + kAppleMAC });
        first.inputs().pingResults = pingTable({ "60" });
        first.inputs().dnsReplyDict.insert(kNet + "20", "printer");
        first.inputs().dnsReplyDict.insert(kNet + "60", "nomac");
        first.inputs().services = { service(*first.ctx, "_ipp", { "20" }) };
        // The user named and pictured the Apple MAC before.
        auto *mac = first.ctx->insertNewObject<ZQMACAddress>();
        mac->setAddressString(kAppleMAC);
        auto *formatter = first.ctx->insertNewObject<ZQHostDisplayFormatter>();
        formatter->setDisplayName("Kitchen");
        formatter->setIconString("com.apple.ipad");
        mac->setUserFormatter(formatter);
        first.runAll();

        ZQNetworkOverviewHostDisplayContainer *row
            = hostAt(first.scan, "20")->networkOverViewDisplayContainer();
        QCOMPARE(row->hostIP(), kNet + "20");
        QCOMPARE(row->macAddress(), kXeroxMAC);
        QVERIFY(row->vendor().contains("Xerox", Qt::CaseInsensitive));
        QCOMPARE(row->sortKey(), qint64(0xC0A80114));
        QCOMPARE(row->numberOfServices(), qint64(1));
        QCOMPARE(row->name(), "printer");
        QCOMPARE(row->icon(), "pc_default_type");
        // The merger creates a formatter for kXeroxMAC that holds the name shown in this scan.
        QCOMPARE(hostAt(first.scan, "20")->primaryMACAddress()->userFormatter()->displayName(),
            "printer");

        row = hostAt(first.scan, "30")->networkOverViewDisplayContainer();
        // The formatter stored beforehand on kAppleMAC supplies both the name and the icon for
        // host 30.
        QCOMPARE(row->name(), "Kitchen");
        QCOMPARE(row->icon(), "com.apple.ipad");

        row = hostAt(first.scan, "60")->networkOverViewDisplayContainer();
        // Host 60 came from a reply without a table entry, so its MAC and vendor show (Unknown).
        QCOMPARE(row->macAddress(), "(Unknown)");
        QCOMPARE(row->vendor(), "(Unknown)");
        QCOMPARE(row->name(), "nomac");
        QCOMPARE(row->icon(), "pc_default_type");
        // There are two formatters: the one stored beforehand and the one created for kXeroxMAC.
        // Host 60 has no MAC and gets none.
        QCOMPARE(first.ctx->fetch<ZQHostDisplayFormatter>().size(), 2);
        first.save();
    }
    // The first name a MAC showed stays its name.
    ScanRun second(store);
    second.inputs().arpTable = arpTable({ "20=" + kXeroxMAC });
    second.inputs().dnsReplyDict.insert(kNet + "20", "renamed");
    second.runAll();
    QCOMPARE(hostAt(second.scan, "20")->plainName(), "renamed");
    // plainName follows the new DNS reply, while getDisplayName still reads the formatter saved in
    // the first scan.
    QCOMPARE(hostAt(second.scan, "20")->getDisplayName(), "printer");
}

void TestNetworkScanMerger::fallbackIcons_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("bonjourName");
    QTest::addColumn<QString>("dnsName");
    QTest::addColumn<QStringList>("serviceTypes");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("gateway");
    QTest::addColumn<QString>("icon");
    // remembered says whether the chosen icon is also written to the formatter of the host's MAC.
    QTest::addColumn<bool>("remembered");

    const QStringList none;
    QTest::newRow("iPhone 6 by name") << kXeroxMAC << "Office-iPhone-6" << QString() << none
                                      << QString() << false << "com.apple.iphone6silver" << true;
    QTest::newRow("Apple TV by its services")
        << kXeroxMAC << "Kitchen Apple TV" << QString() << QStringList { "_appletv-v3" }
        << QString() << false << "com.apple.apple-tv-black" << true;
    // The Apple TV name without a matching service does not pick that icon, and the host ends on
    // the default.
    QTest::newRow("Apple TV name alone falls through")
        << kXeroxMAC << "Kitchen Apple TV" << QString() << none << QString() << false
        << "pc_default_type" << false;
    // The DNS name livingroom-appletv.local picks com.apple.apple-tv but does not store it in a
    // formatter.
    QTest::newRow("Apple TV by DNS name")
        << kXeroxMAC << QString() << "livingroom-appletv.local" << none << QString() << false
        << "com.apple.apple-tv" << false;
    QTest::newRow("gateway") << kXeroxMAC << QString() << QString() << none << QString() << true
                             << "cibw_Gateway" << false;
    // A model identifier wins over the gateway flag.
    QTest::newRow("model before gateway")
        << kXeroxMAC << QString() << QString() << none << "MacBookPro11,1" << true
        << "com.apple.macbookpro-13" << true;
    // The _raop service with no name gives ci_computer_search, not the speaker icon of a later
    // row.
    QTest::newRow("services need a name")
        << kAppleMAC << QString() << QString() << QStringList { "_raop" } << QString() << false
        << "ci_computer_search" << false;
    QTest::newRow("mobile device service")
        << kXeroxMAC << "phone" << QString() << QStringList { "_apple-mobdev2" } << QString()
        << false << "cibw_GenericIPhone" << true;
    QTest::newRow("speaker") << kXeroxMAC << "speaker" << QString() << QStringList { "_raop" }
                             << QString() << false << "cibw_Radio" << true;
    // Formatters hang on MAC records, so without a MAC nothing is remembered. The next row shows
    // that a name alone still picks an icon.
    QTest::newRow("no MAC") << QString() << QString() << QString() << none << QString() << false
                            << "pc_default_type" << false;
    QTest::newRow("named without MAC remembers nothing")
        << QString() << "iMac-Office" << QString() << none << QString() << false
        << "com.apple.imac-unibody-27" << false;
}

void TestNetworkScanMerger::fallbackIcons()
{
    QFETCH(QString, mac);
    QFETCH(QString, bonjourName);
    QFETCH(QString, dnsName);
    QFETCH(QStringList, serviceTypes);
    QFETCH(QString, model);
    QFETCH(bool, gateway);
    QFETCH(QString, icon);
    QFETCH(bool, remembered);

    EntityFixture store;
    ScanRun run(store);
    // Builds a host straight from one ARPEntry, so only the fallback chooser runs in this test and
    // no merger phase.
    ZQNetHost *host = run.merger->createNewNetHostInContext(
        run.ctx.get(), ARPEntry { kNet + "20", mac }, nullptr);
    host->setBonjourName(bonjourName);
    host->setPlainDNSName(dnsName);
    for (const QString &type : serviceTypes)
        host->addBonjourServicesObject(service(*run.ctx, type, { "20" }));
    host->setMacModelIdentifier(model);
    host->setIsGateway(gateway);
    run.merger->assignCorrectFallbackIconToHost(host);

    QCOMPARE(host->fallbackIcon(), icon);
    ZQHostDisplayFormatter *formatter = run.merger->displayFormatterForHost(host);
    // When displayFormatterForHost returns null, the result compares as an empty icon string.
    QCOMPARE(formatter ? formatter->iconString() : QString(), remembered ? icon : QString());
    const QString file = IconThemeMap::shared().themeFileForIconName(icon);
    // Every expected icon name must map to a theme file that loads as an image.
    QVERIFY2(!file.isEmpty() && !QImage(file).isNull(), qPrintable(icon));
}

void TestNetworkScanMerger::knownNetworkFollowsTheGatewayDevice()
{
    EntityFixture store;
    const QString gatewayB = QStringLiteral("00:11:22:33:44:55");
    // <gateway MAC or none, expected network index, expected sortKey>
    const struct
    {
        QString gatewayMAC;
        int network;
        qint64 sortKey;
    } scans[] = { { kXeroxMAC, 0, 2 }, { kXeroxMAC, 0, 2 }, { gatewayB, 1, 3 }, { QString(), 2, 4 },
        { QString(), 2, 4 } };
    QList<ObjectID> networks;
    int n = 0;
    for (const auto &s : scans) {
        // Dates rise by one second per scan, so the scans have a fixed order.
        ScanRun run(store, QDateTime::currentDateTime().addSecs(-100 + n++));
        // As the scanner hands it on: the Wi-Fi identity learns no network name here, so
        // networks go by their gateway and keep its name.
        ZQWiFiInfoGatherer gatherer;
        run.inputs().wifiInfoGatherer = &gatherer;
        run.inputs().arpTable = arpTable({ "20=" + kAppleMAC });
        if (!s.gatewayMAC.isEmpty()) {
            // The gateway entry at .1 is added only in rows with a gateway MAC, so the other rows
            // have no gateway host.
            run.inputs().arpTable.insert(kNet + "1", { kNet + "1", s.gatewayMAC });
            run.inputs().gatewayIP = kNet + "1";
            // The DNS name ends with the gateway MAC's last two characters, for example router02
            // or router55. The expectations require it to become the network name.
            run.inputs().dnsReplyDict.insert(kNet + "1", "router" + s.gatewayMAC.right(2));
        }
        run.runAll();
        ZQNetwork *network = run.scan->parentNetwork();
        QVERIFY(network);
        run.save();
        // The first time a network index appears, its object id is recorded; later scans with that
        // index must reuse it.
        if (networks.size() == s.network)
            networks << network->objectID();
        QVERIFY(network->objectID() == networks.value(s.network));
        QCOMPARE(network->sortKey(), s.sortKey);
        QCOMPARE(network->iconName(), "cibw_Network");
        ZQNetHost *gateway = run.scan->gateway();
        // The network's gateway device is the device record of the scan's gateway host, or null
        // when the scan has no gateway.
        QCOMPARE(network->gatewayHost(), gateway ? gateway->uniqueHostInstance() : nullptr);
        QCOMPARE(
            network->name(), s.gatewayMAC.isEmpty() ? QString() : "router" + s.gatewayMAC.right(2));
        QCOMPARE(network->wifiNetwork(), nullptr);
    }
    auto check = store.newContext();
    QCOMPARE(check->fetch<ZQNetwork>().size(), 3);
    // The first network holds the two scans made behind kXeroxMAC.
    QCOMPARE(static_cast<ZQNetwork *>(check->objectWithID(networks.first()))->scans().size(), 2);
}

void TestNetworkScanMerger::personalHotspotNamesItsNetwork()
{
    EntityFixture store;
    ScanRun run(store);
    // With the hotspot flag set, both the network and its Wi-Fi record are named Personal Hotspot.
    // In knownNetworkFollowsTheGatewayDevice, no Wi-Fi record appears.
    run.inputs().networkScanContainer->setIsPersonalHotspot(true);
    run.inputs().arpTable = arpTable({ "1=" + kXeroxMAC });
    run.inputs().gatewayIP = kNet + "1";
    run.runAll();
    ZQNetwork *network = run.scan->parentNetwork();
    QVERIFY(network);
    QCOMPARE(network->name(), "Personal Hotspot");
    QCOMPARE(network->wifiNetwork()->ssid(), "Personal Hotspot");
    QCOMPARE(network->wifiNetwork()->bssid(), "Personal Hotspot");
}

void TestNetworkScanMerger::networkCountsOnlyDevicesWithMAC()
{
    EntityFixture store;
    for (int n = 0; n < 3; ++n) {
        ScanRun run(store, QDateTime::currentDateTime().addSecs(-100 + n));
        // Each run has gateway 1 and host 20 with MACs, 40 with the placeholder, and 50 replying
        // without an entry.
        run.inputs().arpTable = arpTable({ "1=" + kXeroxMAC, "20=" + kAppleMAC, "40=" + kHidden });
        run.inputs().pingResults = pingTable({ "50" });
        run.inputs().gatewayIP = kNet + "1";
        run.runAll();
        run.save();
        // Hosts without MAC (the hidden one and the reply without entry) never grow the
        // network's devices, however often it is scanned.
        ZQNetwork *network = run.scan->parentNetwork();
        QCOMPARE(network->scans().size(), n + 1);
        // There are only two devices, 1 and 20, because the other two hosts have no MAC.
        QCOMPARE(network->uniqueHostsInNetwork().size(), 2);
        QCOMPARE(network->uniqueHostsInLastScan().size(), 2);
        // The network's hosts are only those of the newest scan, one per device.
        const QList<ZQNetHost *> newest = network->netHostsInNetwork();
        QCOMPARE(newest.size(), 2);
        for (ZQNetHost *host : newest)
            QCOMPARE(host->parentScan(), run.scan);
    }
}

void TestNetworkScanMerger::aliveProof_data()
{
    QTest::addColumn<bool>("replied");
    QTest::addColumn<QString>("proof");
    QTest::addColumn<bool>("alive");

    QTest::newRow("answered the ping") << true << QString() << true;
    QTest::newRow("table entry only") << false << QString() << false;
    QTest::newRow("NetBIOS name") << false << "netbios" << true;
    QTest::newRow("Bonjour name") << false << "bonjour" << true;
    // A DNS name alone does not count as proof that the host is alive, unlike the NetBIOS and
    // multicast names.
    QTest::newRow("DNS name is no proof") << false << "dns" << false;
    QTest::newRow("router") << false << "router" << true;
    QTest::newRow("gateway") << false << "gateway" << true;
    QTest::newRow("own device") << false << "own" << true;
    QTest::newRow("service") << false << "service" << true;
}

void TestNetworkScanMerger::aliveProof()
{
    QFETCH(bool, replied);
    QFETCH(QString, proof);
    QFETCH(bool, alive);

    EntityFixture store;
    ScanRun run(store);
    const QString at = kNet + "20";
    run.inputs().arpTable = arpTable({ "20=" + kXeroxMAC });
    // Each row adds exactly one kind of evidence besides the table entry for 20.
    if (replied)
        run.inputs().pingResults = pingTable({ "20" });
    if (proof == "netbios")
        run.inputs().netbiosReplyDict.insert(at, { at, "PRN" });
    if (proof == "bonjour")
        run.inputs().mDNSReplyDict.insert(at, { { "mDNSQueryName", "printer" } });
    if (proof == "dns")
        run.inputs().dnsReplyDict.insert(at, "printer");
    if (proof == "router")
        run.inputs().routerReplies = pingTable({ "20" });
    if (proof == "gateway")
        run.inputs().gatewayIP = at;
    // Moving the own address to 20 makes host 20 the own device.
    if (proof == "own")
        run.inputs().networkScanContainer->setOwnIP(at);
    if (proof == "service")
        run.inputs().services = { service(*run.ctx, "_ipp", { "20" }) };
    run.runAll();
    QCOMPARE(hostAt(run.scan, "20")->gotAliveProof(), alive);
}

void TestNetworkScanMerger::internetFlag_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<bool>("flag");

    QTest::newRow("checked and reachable") << true << true << true;
    QTest::newRow("checked, no access") << true << false << false;
    // A reachable result is ignored when the check was not requested.
    QTest::newRow("not checked") << false << true << false;
}

void TestNetworkScanMerger::internetFlag()
{
    QFETCH(bool, checked);
    QFETCH(bool, reachable);
    QFETCH(bool, flag);

    EntityFixture store;
    ScanRun run(store);
    run.inputs().networkScanContainer->setCheckForInternet(checked);
    run.inputs().hasInternetAccess = reachable;
    run.runAll();
    QCOMPARE(run.scan->hasInternetAccess(), flag);
}

void TestNetworkScanMerger::subnetOnlyWhenTheScanLiesInside()
{
    EntityFixture store;
    const QVariantMap inside { { "IP", kNet + "10" }, { "Netmask", "255.255.255.0" } };
    const QVariantMap elsewhere { { "IP", "10.0.0.5" }, { "Netmask", "255.255.255.0" } };
    // <Wi-Fi link, expected subnet>
    const QList<QPair<QVariantMap, QString>> runs { { elsewhere, QString() },
        { inside, "255.255.255.0" }, { inside, "255.255.255.0" } };
    int n = 0;
    for (const auto &[wifi, subnet] : runs) {
        ScanRun run(store, QDateTime::currentDateTime().addSecs(-100 + n++));
        // Replaces the whole environment: no interfaces, no host name, the row's Wi-Fi link and no
        // MAC mapping.
        run.merger->setEnvironment({ {}, {}, wifi, {} });
        run.inputs().arpTable = arpTable({ "1=" + kXeroxMAC });
        run.inputs().gatewayIP = kNet + "1";
        run.runAll();
        run.save();
        ZQNetwork *network = run.scan->parentNetwork();
        QCOMPARE(network->subnet(), subnet);
        QCOMPARE(network->startIP() ? network->startIP()->ip() : QString(),
            subnet.isEmpty() ? QString() : kNet + "1");
        QCOMPARE(network->endIP() ? network->endIP()->ip() : QString(),
            subnet.isEmpty() ? QString() : kNet + "254");
    }
    // One range per network, however often it was scanned.
    auto check = store.newContext();
    // Three scans of one network leave exactly one start and one end address record linked to it.
    QCOMPARE(check->fetch<ZQIPAddress>(!Key("parentNetworkStartIP").isNil()).size(), 1);
    QCOMPARE(check->fetch<ZQIPAddress>(!Key("parentNetworkEndIP").isNil()).size(), 1);
}

void TestNetworkScanMerger::portScanMovesToTheNewestHost()
{
    EntityFixture store;
    // Each call is a separate scan, one second later than the one before, that sees only host 20.
    // It returns that host's id after saving.
    const auto scanOnce = [&store](int n) {
        ScanRun run(store, QDateTime::currentDateTime().addSecs(-100 + n));
        run.inputs().arpTable = arpTable({ "20=" + kAppleMAC });
        run.runAll();
        run.save();
        return hostAt(run.scan, "20")->objectID();
    };
    // hosts[0] and hosts[1] are the same device, seen in the first two scans.
    QList<ObjectID> hosts { scanOnce(0), scanOnce(1) };
    // The device was port-scanned in both earlier scans.
    QList<ObjectID> portScans;
    {
        auto ctx = store.newContext();
        for (const ObjectID &id : hosts) {
            auto *portScan = ctx->insertNewObject<ZQPortScan>();
            // Each of the first two hosts gets its own port scan record, saved before the third
            // scan runs.
            static_cast<ZQNetHost *>(ctx->objectWithID(id))->setPortScan(portScan);
        }
        QVERIFY(ctx->save());
        for (const ObjectID &id : hosts)
            portScans << static_cast<ZQNetHost *>(ctx->objectWithID(id))->portScan()->objectID();
    }
    // In the third scan the newest port scan, the second host's, moves to the new host, while the
    // first host keeps its own.
    hosts << scanOnce(2);

    auto check = store.newContext();
    const auto portScanOf = [&check](const ObjectID &id) {
        ZQPortScan *p = static_cast<ZQNetHost *>(check->objectWithID(id))->portScan();
        return p ? p->objectID() : ObjectID();
    };
    QVERIFY(portScanOf(hosts[0]) == portScans[0]);
    // After its port scan moved to the third host, the second host is left without one.
    QVERIFY(portScanOf(hosts[1]) == ObjectID());
    QVERIFY(portScanOf(hosts[2]) == portScans[1]);
}

QTEST_MAIN(TestNetworkScanMerger)
#include "TestNetworkScanMerger.moc"
