// Whole scans of the lab, from the interface's parameters to the stored records, beside what
// nmap and arp-scan find on the same network in the same run; then the same for each variant
// of the lab's network.
#include "LabNameService.h"
#include "lab/Lab.h"
#include "model/entities/TarvikDataModel.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetService.h"
#include "model/entities/ZQNetwork.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/entities/ZQPortScan.h"
#include "model/entities/ZQUniqueHostInstance.h"
#include "model/env/ZQDeviceInfoAggregator.h"
#include "model/env/ZQSystemOSXNetworkInterface.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreStack.h"
#include "scan/params/NetworkScanContainer.h"
#include "scan/probes/ZQNetbiosScanner.h"
#include "scan/probes/ZQPingScanner.h"
#include "scan/scanner/NetworkScanner.h"
#include "scan/scanner/NetworkScannerDelegate.h"

#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using lab::Lab;
using platform::store::ManagedObjectContext;
using platform::store::StoreStack;

namespace {

constexpr int kScanPatienceMs = 60000;

using AddressPairs = QSet<QPair<QString, QString>>; // (IP, MAC)

class Outcome : public NetworkScannerDelegate
{
public:
    int cancels = 0;
    int finishes = 0;
    void networkScannerDidCancelScan(NetworkScanner *) override { ++cancels; }
    void networkScannerDidFinishScan(NetworkScanner *scanner, ZQNetworkScan *) override
    {
        // As the network-scanner mode does: the owner saves what the scanner handed over.
        if (scanner->saveScanDataToPersistentStore())
            ++finishes;
    }
};

// The hosts of one stored scan, read back from the file.
struct StoredScan
{
    QMap<QString, ZQNetHost *> hostsByIP;
    ZQNetworkScan *scan = nullptr;
};

// The (IP, MAC) pairs a peer tool reports on the lab's network.
AddressPairs nmapPairs(const QByteArray &xml)
{
    AddressPairs pairs;
    QXmlStreamReader reader(xml);
    QString ip;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("host"))
            ip.clear();
        if (reader.isStartElement() && reader.name() == QLatin1String("address")) {
            const auto attributes = reader.attributes();
            const QString type = attributes.value(QLatin1String("addrtype")).toString();
            const QString address = attributes.value(QLatin1String("addr")).toString();
            if (type == QLatin1String("ipv4"))
                ip = address;
            else if (type == QLatin1String("mac") && !ip.isEmpty())
                pairs.insert({ ip, address.toLower() });
        }
    }
    return pairs;
}

AddressPairs arpScanPairs(const QByteArray &text)
{
    AddressPairs pairs;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> columns = line.split('\t');
        if (columns.size() >= 2)
            pairs.insert(
                { QString::fromLatin1(columns[0]), QString::fromLatin1(columns[1]).toLower() });
    }
    return pairs;
}

} // namespace

class TestNetworkScanEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void firstScanStoresExactlyTheLab();
    void eachHostIsIdentified_data();
    void eachHostIsIdentified();
    void ownDeviceIsMarked();
    void servicesLandOnTheirHosts();
    void addressPairsMatchThePeerTools();
    void secondScanFindsTheKnownNetworkAndItsDevices();
    void cancelledScanStoresNothing();
    void noInternetWhenTheWanServerIsGone();
    void lateHostAtTheRangeEnd();
    void eachNetworkVariant_data();
    void eachNetworkVariant();
    void gatewayFoundByTheDefaultRoute_data();
    void gatewayFoundByTheDefaultRoute();

private:
    std::shared_ptr<NetworkScanContainer> labParameters(const QString &lastAddress = {});
    // Runs one scan to its end; false when it did not finish in time.
    bool runScan(std::shared_ptr<NetworkScanContainer> container, Outcome *outcome);
    StoredScan newestStoredScan();
    // What nmap's ping scan and arp-scan see now: the scan's (IP, MAC) pairs but its own.
    void peerToolsSeeTheSameDevices(const StoredScan &stored);

    QTemporaryDir m_dir;
    std::unique_ptr<StoreStack> m_stack;
    std::unique_ptr<ManagedObjectContext> m_reader;
    StoredScan m_first;
};

void TestNetworkScanEndToEnd::initTestCase()
{
    TARVIK_REQUIRE_LAB();
    // The internet check asks the lab's own "internet" server.
    platform::UserDefaults::standard().setValue(
        QStringLiteral("pInternetAccessCheckURL"), QStringLiteral("http://%1/").arg(Lab::wanIp()));
    m_stack = std::make_unique<StoreStack>(
        [] { return model::entities::tarvikDataModel(); }, m_dir.filePath("Tarvik"));
    Outcome outcome;
    QVERIFY(runScan(labParameters(), &outcome));
    m_first = newestStoredScan();
    QVERIFY(m_first.scan);
}

void TestNetworkScanEndToEnd::cleanupTestCase()
{
    m_reader.reset();
    m_stack.reset();
}

std::shared_ptr<NetworkScanContainer> TestNetworkScanEndToEnd::labParameters(
    const QString &lastAddress)
{
    // As the network-scanner mode makes them: from the primary interface.
    const auto interface = ZQDeviceInfoAggregator::primaryNetworkInterface();
    if (!interface)
        return nullptr;
    std::shared_ptr<NetworkScanContainer> container
        = NetworkScanContainer::initScanContainerWithOSXInterfaces(interface.get());
    if (container && !lastAddress.isEmpty())
        container->setEndIP(lastAddress);
    return container;
}

bool TestNetworkScanEndToEnd::runScan(
    std::shared_ptr<NetworkScanContainer> container, Outcome *outcome)
{
    if (!container)
        return false;
    auto scanner = NetworkScanner::initWithNetworkAndCoreDataPersistentStore(
        container, m_stack->persistentStoreCoordinator());
    scanner->setDelegate(outcome);
    scanner->start();
    return QTest::qWaitFor(
               [&] { return outcome->finishes + outcome->cancels > 0; }, kScanPatienceMs)
        && outcome->finishes == 1;
}

StoredScan TestNetworkScanEndToEnd::newestStoredScan()
{
    // A fresh reader each time, so that what it sees comes from the file.
    m_reader = std::make_unique<ManagedObjectContext>(
        ManagedObjectContext::ConcurrencyType::MainQueue, m_stack->persistentStoreCoordinator());
    StoredScan stored;
    const QList<ZQNetworkScan *> scans = m_reader->fetch<ZQNetworkScan>(
        {}, { platform::store::SortDescriptor::desc(QStringLiteral("scanDate")) }, 1);
    if (scans.isEmpty())
        return stored;
    stored.scan = scans.first();
    for (ZQNetHost *host : stored.scan->hosts())
        stored.hostsByIP.insert(host->primaryIPAddressString(), host);
    return stored;
}

void TestNetworkScanEndToEnd::firstScanStoresExactlyTheLab()
{
    QStringList expected { Lab::gatewayIp(), Lab::clientIp() };
    for (const lab::LabHost &host : Lab::hosts())
        expected << host.ip;
    QStringList found = m_first.hostsByIP.keys();
    expected.sort();
    found.sort();
    QCOMPARE(found, expected);
    QVERIFY(m_first.scan->hasInternetAccess());
    QVERIFY(m_first.scan->gateway());
    QCOMPARE(m_first.scan->gateway()->primaryIPAddressString(), Lab::gatewayIp());
    QVERIFY(m_first.scan->parentNetwork());
}

void TestNetworkScanEndToEnd::eachHostIsIdentified_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("maker"); // a word of the vendor text
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("flags"); // gateway, router, own, hidden
    const QString domain = QLatin1Char('.') + Lab::value(QStringLiteral("LAB_DOMAIN"));
    const auto dnsName = [&](const QString &role) { return Lab::hostWithRole(role).name + domain; };
    const lab::LabHost nas = Lab::hostWithRole(QStringLiteral("netbios"));
    const lab::LabHost avahi = Lab::hostWithRole(QStringLiteral("avahi"));
    const lab::LabHost zeroconf = Lab::hostWithRole(QStringLiteral("zeroconf"));
    const lab::LabHost ports = Lab::hostWithRole(QStringLiteral("ports"));
    const lab::LabHost silent = Lab::hostWithRole(QStringLiteral("silent"));
    const lab::LabHost slow = Lab::hostWithRole(QStringLiteral("slow"));

    QTest::newRow("router: DNS name, gateway and router")
        << Lab::gatewayIp() << Lab::gatewayMac() << "Ubiquiti"
        << "router" + domain << "gateway router";
    QTest::newRow("NetBIOS name over DNS name")
        << nas.ip << nas.mac << "Synology"
        << ZQNetbiosScanner::reformatNetbiosName(Lab::value(QStringLiteral("H1_NETBIOS_NAME")))
        << "";
    QTest::newRow("multicast-DNS name over DNS name")
        << avahi.ip << avahi.mac << "Apple" << avahi.name << "";
    QTest::newRow("DNS name") << zeroconf.ip << zeroconf.mac << "Raspberry"
                              << dnsName(QStringLiteral("zeroconf")) << "";
    QTest::newRow("ports host") << ports.ip << ports.mac << "VMware"
                                << dnsName(QStringLiteral("ports")) << "";
    QTest::newRow("silent host: neighbour table only")
        << silent.ip << silent.mac << "Sonos" << dnsName(QStringLiteral("silent")) << "hidden";
    QTest::newRow("slow host: a late reply still counts")
        << slow.ip << slow.mac << "Google" << dnsName(QStringLiteral("slow")) << "";
}

void TestNetworkScanEndToEnd::eachHostIsIdentified()
{
    QFETCH(QString, ip);
    QFETCH(QString, mac);
    QFETCH(QString, maker);
    QFETCH(QString, name);
    QFETCH(QString, flags);
    ZQNetHost *host = m_first.hostsByIP.value(ip);
    QVERIFY(host);
    QCOMPARE(host->primaryMACAddressString(), mac);
    QVERIFY(host->primaryMACAddress());
    QVERIFY2(host->primaryMACAddress()->vendor().contains(maker, Qt::CaseInsensitive),
        qPrintable(host->primaryMACAddress()->vendor()));
    QVERIFY(host->uniqueHostInstance());
    QCOMPARE(host->plainName(), name);
    QStringList have;
    if (host->isGateway())
        have << QStringLiteral("gateway");
    if (host->isRouter())
        have << QStringLiteral("router");
    if (host->isOwnDevice())
        have << QStringLiteral("own");
    if (host->hidden())
        have << QStringLiteral("hidden");
    QCOMPARE(have.join(QLatin1Char(' ')), flags);
}

// The own device answered its own echo; it has no neighbour entry, so its name and hardware
// address come from the machine itself.
void TestNetworkScanEndToEnd::ownDeviceIsMarked()
{
    ZQNetHost *own = m_first.hostsByIP.value(Lab::clientIp());
    QVERIFY(own);
    QVERIFY(own->isOwnDevice());
    QVERIFY(!own->hidden());
    QCOMPARE(own->primaryMACAddressString(), Lab::clientMac().toLower());
    QVERIFY(own->uniqueHostInstance());
    QCOMPARE(own->plainName(), ZQDeviceInfoAggregator().deviceName());
}

// Each published service is stored on the host that announced it, and the model the
// device-info record names is learnt.
void TestNetworkScanEndToEnd::servicesLandOnTheirHosts()
{
    QFile list(Lab::scriptsDir() + QStringLiteral("/fixtures/mdns/services.txt"));
    QVERIFY(list.open(QIODevice::ReadOnly));
    QMap<QString, QSet<QString>> expected; // <IP, "type|name">
    while (!list.atEnd()) {
        const QString line = QString::fromUtf8(list.readLine()).trimmed();
        const QStringList parts = line.split(QLatin1Char('|'));
        if (line.startsWith(QLatin1Char('#')) || parts.size() != 5)
            continue;
        // Records keep the first label of the type.
        expected[Lab::host(parts[0]).ip].insert(
            parts[1].section(QLatin1Char('.'), 0, 0) + QLatin1Char('|') + parts[2]);
    }
    for (auto it = m_first.hostsByIP.cbegin(); it != m_first.hostsByIP.cend(); ++it) {
        QSet<QString> have;
        for (const ZQNetService *service : it.value()->bonjourServices())
            have.insert(service->type() + QLatin1Char('|') + service->name());
        QCOMPARE(have, expected.value(it.key()));
    }
    ZQNetHost *avahi = m_first.hostsByIP.value(Lab::hostWithRole(QStringLiteral("avahi")).ip);
    QCOMPARE(avahi->bonjourName(), Lab::hostWithRole(QStringLiteral("avahi")).name);
    QCOMPARE(avahi->macModelIdentifier(), QStringLiteral("MacBookPro18,3"));
}

// Every device the peers see, the scan stored with the same hardware address; only the own
// device is the scan's alone.
void TestNetworkScanEndToEnd::addressPairsMatchThePeerTools()
{
    peerToolsSeeTheSameDevices(m_first);
}

void TestNetworkScanEndToEnd::peerToolsSeeTheSameDevices(const StoredScan &stored)
{
    AddressPairs scanned;
    for (ZQNetHost *host : stored.hostsByIP) {
        if (!host->isOwnDevice())
            scanned.insert({ host->primaryIPAddressString(), host->primaryMACAddressString() });
    }
    const QString subnet
        = Lab::networkAddress() + QLatin1Char('/') + Lab::value(QStringLiteral("LAB_PREFIX"));
    const lab::LabRun nmap = Lab::runIn({},
        { QStringLiteral("nmap"), QStringLiteral("-sn"), QStringLiteral("-n"),
            QStringLiteral("-oX"), QStringLiteral("-"), subnet },
        60000);
    QVERIFY2(nmap.finished && nmap.exitCode == 0, nmap.err.constData());
    const lab::LabRun arpScan = Lab::runIn({},
        { QStringLiteral("arp-scan"), QStringLiteral("-I"), Lab::clientInterface(),
            QStringLiteral("--localnet"), QStringLiteral("-q"), QStringLiteral("-x") },
        60000);
    QVERIFY2(arpScan.finished && arpScan.exitCode == 0, arpScan.err.constData());
    QCOMPARE(nmapPairs(nmap.out), scanned);
    QCOMPARE(arpScanPairs(arpScan.out), scanned);
}

void TestNetworkScanEndToEnd::secondScanFindsTheKnownNetworkAndItsDevices()
{
    // An earlier port scan of the ports host, made on the first scan's host record.
    const QString portsIP = Lab::hostWithRole(QStringLiteral("ports")).ip;
    {
        ManagedObjectContext writer(ManagedObjectContext::ConcurrencyType::MainQueue,
            m_stack->persistentStoreCoordinator());
        ZQNetworkScan *first = writer.fetch<ZQNetworkScan>().value(0);
        QVERIFY(first);
        ZQNetHost *host = nullptr;
        for (ZQNetHost *candidate : first->hosts()) {
            if (candidate->primaryIPAddressString() == portsIP)
                host = candidate;
        }
        QVERIFY(host);
        auto *portScan = writer.insertNewObject<ZQPortScan>();
        portScan->setDate(QDateTime::currentDateTime());
        host->setPortScan(portScan);
        QVERIFY(writer.save());
    }
    const StoredScan before = newestStoredScan();
    QMap<QString, QString> devicesBefore; // <MAC, device object URI>
    for (ZQNetHost *host : before.hostsByIP) {
        if (host->uniqueHostInstance())
            devicesBefore.insert(host->primaryMACAddressString(),
                m_reader->uriForObject(host->uniqueHostInstance()).toString());
    }
    const QString networkBefore = m_reader->uriForObject(before.scan->parentNetwork()).toString();
    const int deviceCountBefore = int(m_reader->fetch<ZQUniqueHostInstance>().size());

    Outcome outcome;
    QVERIFY(runScan(labParameters(), &outcome));
    const StoredScan second = newestStoredScan();
    QVERIFY(second.scan);
    QVERIFY(second.scan->parentNetwork());
    QCOMPARE(m_reader->uriForObject(second.scan->parentNetwork()).toString(), networkBefore);
    QCOMPARE(m_reader->fetch<ZQNetwork>().size(), 1);
    QCOMPARE(int(m_reader->fetch<ZQUniqueHostInstance>().size()), deviceCountBefore);
    for (ZQNetHost *host : second.hostsByIP) {
        const QString mac = host->primaryMACAddressString();
        if (!devicesBefore.contains(mac))
            continue;
        QVERIFY(host->uniqueHostInstance());
        QCOMPARE(m_reader->uriForObject(host->uniqueHostInstance()).toString(),
            devicesBefore.value(mac));
    }
    // The port scan moved on to the device's newest host record.
    QVERIFY(second.hostsByIP.value(portsIP)->portScan());
    int portScans = 0;
    for (ZQPortScan *scan : m_reader->fetch<ZQPortScan>())
        portScans += scan->parentNetHostPortScan() ? 1 : 0;
    QCOMPARE(portScans, 1);
}

void TestNetworkScanEndToEnd::cancelledScanStoresNothing()
{
    const int scansBefore
        = int(newestStoredScan().scan ? m_reader->fetch<ZQNetworkScan>().size() : 0);
    auto scanner = NetworkScanner::initWithNetworkAndCoreDataPersistentStore(
        labParameters(), m_stack->persistentStoreCoordinator());
    Outcome outcome;
    scanner->setDelegate(&outcome);
    connect(scanner.get(), &NetworkScanner::scanProgressChanged, scanner.get(), [&scanner](float) {
        QTimer::singleShot(0, scanner.get(), [&scanner] { scanner->cancel(); });
    });
    scanner->start();
    QTRY_COMPARE_WITH_TIMEOUT(outcome.cancels, 1, kScanPatienceMs);
    QCOMPARE(outcome.finishes, 0);
    scanner->saveScanDataToPersistentStore();
    scanner.reset();
    newestStoredScan();
    QCOMPARE(int(m_reader->fetch<ZQNetworkScan>().size()), scansBefore);
}

void TestNetworkScanEndToEnd::noInternetWhenTheWanServerIsGone()
{
    // The internet's server vanishes with its link; the router still answers for the way.
    const QStringList link { QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("set"),
        QStringLiteral("eth0") };
    QCOMPARE(Lab::runIn(Lab::wanNs(), link + QStringList { QStringLiteral("down") }).exitCode, 0);
    Outcome outcome;
    const bool finished = runScan(labParameters(Lab::gatewayIp()), &outcome);
    const lab::LabRun up = Lab::runIn(Lab::wanNs(), link + QStringList { QStringLiteral("up") });
    QVERIFY(finished);
    QCOMPARE(up.exitCode, 0);
    const StoredScan stored = newestStoredScan();
    QVERIFY(stored.scan);
    QVERIFY(!stored.scan->hasInternetAccess());
}

// The range ends at the slow host, whose answer comes only once the sweep is over: it lands
// during the pause after the sweep and does not end that pause. The steps run in order, each
// once, and the slow host and the names of the others are stored.
void TestNetworkScanEndToEnd::lateHostAtTheRangeEnd()
{
    const lab::LabHost slow = Lab::hostWithRole(QStringLiteral("slow"));
    auto scanner = NetworkScanner::initWithNetworkAndCoreDataPersistentStore(
        labParameters(slow.ip), m_stack->persistentStoreCoordinator());
    Outcome outcome;
    scanner->setDelegate(&outcome);
    QList<qint64> states;
    connect(scanner.get(), &NetworkScanner::scannerStateChanged, this,
        [&states](qint64 state) { states << state; });
    scanner->start();
    const auto pausingWithTheLateAnswer = [&] {
        return scanner->scannerState() == qint64(NetworkScanner::State::PauseAfterPing)
            && scanner->pingScanner() && scanner->pingScanner()->pingResults().contains(slow.ip);
    };
    QTRY_VERIFY_WITH_TIMEOUT(pausingWithTheLateAnswer(), kScanPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(outcome.finishes, 1, kScanPatienceMs);
    QList<qint64> inOrder;
    for (qint64 state = 1; state <= qint64(NetworkScanner::State::NotifyDelegateOfScanCompletion);
         ++state)
        inOrder << state;
    QCOMPARE(states, inOrder);

    const StoredScan stored = newestStoredScan();
    QVERIFY(stored.scan);
    const QString domain = QLatin1Char('.') + Lab::value(QStringLiteral("LAB_DOMAIN"));
    QMap<QString, QString> names { { Lab::gatewayIp(), QStringLiteral("router") + domain },
        { slow.ip, slow.name + domain } };
    const lab::LabHost nas = Lab::hostWithRole(QStringLiteral("netbios"));
    names.insert(nas.ip,
        ZQNetbiosScanner::reformatNetbiosName(Lab::value(QStringLiteral("H1_NETBIOS_NAME"))));
    const lab::LabHost avahi = Lab::hostWithRole(QStringLiteral("avahi"));
    names.insert(avahi.ip, avahi.name);
    for (const QString &role :
        { QStringLiteral("zeroconf"), QStringLiteral("ports"), QStringLiteral("silent") }) {
        const lab::LabHost host = Lab::hostWithRole(role);
        names.insert(host.ip, host.name + domain);
    }
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        ZQNetHost *host = stored.hostsByIP.value(it.key());
        QVERIFY2(host, qPrintable(it.key()));
        QCOMPARE(host->plainName(), it.value());
    }
    QVERIFY(!stored.hostsByIP.value(slow.ip)->hidden());
}

void TestNetworkScanEndToEnd::eachNetworkVariant_data()
{
    QTest::addColumn<QString>("variant"); // scripts/lab/variants/<name>.env
    QTest::newRow("client address without a broadcast address") << "no-broadcast";
    QTest::newRow("client at the top of the range") << "client-top";
    QTest::newRow("client at the bottom of the range") << "client-bottom";
    QTest::newRow("a /23 network") << "net-23";
    QTest::newRow("a /25 network") << "net-25";
    QTest::newRow("name server dropping its packets") << "dns-drop";
    QTest::newRow("name server refusing") << "dns-refuse";
    QTest::newRow("no way to the internet") << "no-internet";
    QTest::newRow("client with a locally administered MAC") << "random-mac";
    QTest::newRow("gateway that is no router") << "gateway-only";
}

// Each variant is a fresh lab, scanned as the network-scanner mode scans it: every machine is
// stored with its MAC, the own device with the machine's own, and the peers see the same.
void TestNetworkScanEndToEnd::eachNetworkVariant()
{
    QFETCH(QString, variant);
    // The per-address time-out the program starts with, as a new user's scans have it.
    platform::UserDefaults::standard().registerBundledDefaults();
    QString error;
    QVERIFY2(Lab::useVariant(variant, &error), qPrintable(error));
    // The variant's router answers names (or does not).
    QVERIFY(setLabResolverConf());
    Outcome outcome;
    QVERIFY(runScan(labParameters(), &outcome));
    const StoredScan stored = newestStoredScan();
    QVERIFY(stored.scan);

    QStringList expected { Lab::gatewayIp(), Lab::clientIp() };
    for (const lab::LabHost &host : Lab::hosts())
        expected << host.ip;
    QStringList found = stored.hostsByIP.keys();
    expected.sort();
    found.sort();
    QCOMPARE(found, expected);

    const bool names = Lab::value(QStringLiteral("LAB_DNS")) == QLatin1String("answer");
    const bool router = Lab::value(QStringLiteral("LAB_GW_NET_ECHO")) == QLatin1String("yes");
    const QString domain = QLatin1Char('.') + Lab::value(QStringLiteral("LAB_DOMAIN"));
    QMap<QString, QString> dnsNames { { Lab::gatewayIp(), QStringLiteral("router") + domain } };
    for (const lab::LabHost &host : Lab::hosts())
        dnsNames.insert(host.ip, host.name + domain);
    const QString silent = Lab::hostWithRole(QStringLiteral("silent")).ip;
    for (ZQNetHost *host : stored.hostsByIP) {
        const QString ip = host->primaryIPAddressString();
        QCOMPARE(host->isOwnDevice(), ip == Lab::clientIp());
        QCOMPARE(host->hidden(), ip == silent);
        QCOMPARE(host->isGateway(), ip == Lab::gatewayIp());
        QCOMPARE(host->isRouter(), router && ip == Lab::gatewayIp());
        if (!host->isOwnDevice())
            QCOMPARE(host->plainDNSName(), names ? dnsNames.value(ip) : QString());
    }
    ZQNetHost *own = stored.hostsByIP.value(Lab::clientIp());
    QCOMPARE(own->primaryMACAddressString(), Lab::clientMac().toLower());
    QVERIFY(stored.scan->gateway());
    QCOMPARE(stored.scan->gateway()->primaryIPAddressString(), Lab::gatewayIp());
    QCOMPARE(stored.scan->hasInternetAccess(),
        Lab::value(QStringLiteral("LAB_INTERNET")) == QLatin1String("yes"));
    peerToolsSeeTheSameDevices(stored);
}

void TestNetworkScanEndToEnd::gatewayFoundByTheDefaultRoute_data()
{
    QTest::addColumn<QString>("variant"); // scripts/lab/variants/<name>.env
    QTest::addColumn<bool>("internet");
    // It drops expired packets without a word, so nothing answers the probe for the gateway.
    QTest::newRow("router that stays silent") << "no-forwarding" << false;
    // The probe's expired packet dies at the tunnel's far end, which answers from off the LAN.
    QTest::newRow("full-tunnel VPN") << "full-tunnel" << true;
}

// When the probe for the gateway hears nothing from the LAN, the default route on the scanned
// subnet still names its gateway. The scan marks it as the gateway, and a store that has not
// met the network before names it after that gateway.
void TestNetworkScanEndToEnd::gatewayFoundByTheDefaultRoute()
{
    QFETCH(QString, variant);
    QFETCH(bool, internet);
    platform::UserDefaults::standard().registerBundledDefaults();
    QString error;
    QVERIFY2(Lab::useVariant(variant, &error), qPrintable(error));
    QVERIFY(setLabResolverConf());
    m_reader.reset();
    m_stack = std::make_unique<StoreStack>(
        [] { return model::entities::tarvikDataModel(); }, m_dir.filePath(variant));
    Outcome outcome;
    QVERIFY(runScan(labParameters(), &outcome));
    const StoredScan stored = newestStoredScan();
    QVERIFY(stored.scan);
    QCOMPARE(stored.scan->hasInternetAccess(), internet);
    for (ZQNetHost *host : stored.hostsByIP)
        QCOMPARE(host->isGateway(), host->primaryIPAddressString() == Lab::gatewayIp());
    ZQNetHost *gateway = stored.scan->gateway();
    QVERIFY(gateway);
    QCOMPARE(gateway->primaryIPAddressString(), Lab::gatewayIp());
    ZQNetwork *network = stored.scan->parentNetwork();
    QVERIFY(network);
    QVERIFY(gateway->uniqueHostInstance());
    QCOMPARE(network->gatewayHost(), gateway->uniqueHostInstance());
    QVERIFY(!gateway->getDisplayName().isEmpty());
    QCOMPARE(network->name(), gateway->getDisplayName());
}

int main(int argc, char **argv)
{
    // Before Qt starts any thread.
    useLabNameServiceInThisProcess();
    QApplication app(argc, argv);
    TestNetworkScanEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestNetworkScanEndToEnd.moc"
