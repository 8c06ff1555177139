/*
 * Tests the Bonjour scanner against the services the lab announces and against fixed inputs. A
 * ScanDriver delegate records the service types the scanner offers as device-info hints and the
 * services it reports resolved. It passes those hints to a Mac model detector and can delete the
 * scanner from inside its own callback. The lab tests start a sweep, wait for every expected
 * service to resolve, then check the counts, the detector's watches, the found-service fields and
 * the stored ZQNetService records. The remaining tests need no network: they check address
 * extraction and how a hand-built found service becomes a stored record.
 */
#include "../../model/entities/EntityFixture.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQNetService.h"
#include "model/entities/ZQNetworkScan.h"
#include "platform/dnssd/MdnsLabServices.h"
#include "platform/dnssd/NetService.h"
#include "scan/bonjour/ZQBonjourScanner.h"
#include "scan/bonjour/ZQBonjourScannerDelegate.h"
#include "scan/ident/ZQMacDeviceModelDetector.h"

#include <QtTest>

using platform::dnssd::NetService;
using platform::store::ManagedObjectContext;

// QTest::addColumn and QFETCH need the type registered with the meta-type system, so
// ZQBonjourFoundService can serve as a data column.
Q_DECLARE_METATYPE(ZQBonjourFoundService)

namespace {

// Plays the network scanner: hands Mac-type services to a model detector.
class ScanDriver : public ZQBonjourScannerDelegate
{
public:
    // Every hint is recorded, but it goes on to the detector only when one is set; the deletion
    // test leaves it null.
    void zqBonjourScannerPossibleDeviceInfoVia(ZQBonjourScanner *, NetService *service) override
    {
        deviceInfoTypes.append(service->type());
        if (detector)
            detector->searchForModelOfNetService(service);
    }
    void zqBonjourScannerResolvedNewService(ZQBonjourScanner *, NetService *service) override
    {
        // Each entry is "type|name", so one string identifies a resolved service.
        resolved.append(service->type() + QLatin1Char('|') + service->name());
        // The flag is cleared before the delete so that a later callback cannot delete again. The
        // QPointer then reads null, which the test polls for.
        if (deleteScannerOnFirst) {
            deleteScannerOnFirst = false;
            delete scanner;
        }
    }

    QStringList deviceInfoTypes;
    QStringList resolved;
    ZQMacDeviceModelDetector *detector = nullptr;
    bool deleteScannerOnFirst = false;
    // This is a QPointer, so the test can see that the scanner was destroyed without touching
    // freed memory.
    QPointer<ZQBonjourScanner> scanner;
};

} // namespace

class TestZQBonjourScanner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sweepsEveryServiceAndLearnsTheModel();
    void addressesOutsideTheRangeStartNoWatch();
    void deletingTheScannerInsideItsCallback();
    void extractsAddressTexts();
    void foundServiceBecomesARecord_data();
    void foundServiceBecomesARecord();

private:
    // Filled once in initTestCase and shared by every lab test as the list of services that must
    // be resolved.
    QList<MdnsLabService> m_expected;
};

void TestZQBonjourScanner::initTestCase()
{
    m_expected = mdnsLabServices();
}

void TestZQBonjourScanner::sweepsEveryServiceAndLearnsTheModel()
{
    TARVIK_REQUIRE_LAB();
    EntityFixture store;
    ZQBonjourScanner scanner;
    ZQMacDeviceModelDetector detector;
    auto *scan = store.ctx->insertNewObject<ZQNetworkScan>();
    scan->setStartIP(store.ctx->insertNewObject<ZQIPAddress>());
    scan->startIP()->setIp(QStringLiteral("198.51.100.1"));
    scan->setEndIP(store.ctx->insertNewObject<ZQIPAddress>());
    scan->endIP()->setIp(QStringLiteral("198.51.100.254"));
    detector.setNetworkScan(scan);
    QCOMPARE(detector.networkScan(), scan);
    ScanDriver driver;
    driver.detector = &detector;
    scanner.setDelegate(&driver);
    // Before any scan the browse domain is an empty QString.
    QCOMPARE(scanner.browseDomain(), QString());
    QVERIFY(scanner.initBonjourScan());
    scanner.startScan();

    // QTRY spins the event loop until the resolved count reaches the lab's total or 15 s pass.
    // Afterwards the found count must match and no resolve may still be pending.
    QTRY_COMPARE_WITH_TIMEOUT(
        scanner.numberOfBonjourServicesResolved(), qint32(m_expected.size()), 15000);
    QCOMPARE(scanner.numberOfBonjourServicesFound(), qint32(m_expected.size()));
    QVERIFY(scanner.servicesBeeingResolved().isEmpty());
    QSet<QString> types;
    for (const MdnsLabService &service : std::as_const(m_expected))
        types.insert(service.type);
    // Several hosts can announce the same type, so the set removes duplicates before comparing
    // with the number of detail browsers.
    QCOMPARE(scanner.detailBBrowserArray().size(), types.size()); // one per announced type

    // Only the three Mac types hint at a model; the afp and rfb services of the same Mac
    // start one watch for its address. The router (the emulated base station) announces an
    // airport and an afp service too.
    QStringList hints = driver.deviceInfoTypes;
    // Hints arrive in network order, so they are sorted before the comparison.
    hints.sort();
    QCOMPARE(hints,
        QStringList({ "_afpovertcp._tcp.", "_afpovertcp._tcp.", "_airport._tcp.",
            "_airport._tcp.", "_rfb._tcp." }));
    const lab::LabHost mac = lab::Lab::hostWithRole(QStringLiteral("avahi"));
    const lab::LabHost pi = lab::Lab::hostWithRole(QStringLiteral("zeroconf"));
    // Watches are keyed by IP. One is expected for the avahi Mac, one for the zeroconf host and
    // one for the gateway.
    QList<QString> watched = detector.scannerDictKeys();
    std::sort(watched.begin(), watched.end());
    QList<QString> expectedWatches { mac.ip, pi.ip, lab::Lab::gatewayIp() };
    std::sort(expectedWatches.begin(), expectedWatches.end());
    QCOMPARE(watched, expectedWatches);
    // The model comes in asynchronously after the watch starts, so this waits up to 5 s.
    QTRY_COMPARE_WITH_TIMEOUT(
        detector.foundModels().value(mac.ip), QStringLiteral("MacBookPro18,3"), 5000);
    // The base station's host has no device-info record: no model, and its watch stays.
    QVERIFY(!detector.foundModels().contains(pi.ip));
    QVERIFY(detector.watchForIP(pi.ip)->isMonitoring());
    QVERIFY(!detector.watchForIP(mac.ip)->isMonitoring()); // ended by its first update

    // What the service records will hold.
    const QList<ZQBonjourFoundService> found = scanner.foundServices();
    QCOMPARE(found.size(), m_expected.size());
    for (const ZQBonjourFoundService &service : found) {
        // Lab types carry the transport and trailing dots; the found service splits them. For
        // example, "_afpovertcp" + "." + "_tcp" + "." gives "_afpovertcp._tcp.".
        const auto want = std::find_if(
            m_expected.begin(), m_expected.end(), [&service](const MdnsLabService &s) {
                return s.name == service.name
                    && s.type
                    == service.type + QLatin1Char('.') + service.transportType + QLatin1Char('.');
            });
        QVERIFY2(want != m_expected.end(), qPrintable(service.name));
        QCOMPARE(service.port, want->port);
        QCOMPARE(service.domain, QStringLiteral("local."));
        QCOMPARE(service.hostName, want->host().name + QStringLiteral(".local."));
        QVERIFY(service.addresses.contains(ZQBonjourAddress { want->host().ip, false }));
        // Every address is flagged IPv6 exactly when its text contains a colon.
        for (const ZQBonjourAddress &address : service.addresses)
            QCOMPARE(address.isV6, address.ip.contains(QLatin1Char(':')));
    }

    // The records the scan keeps, after a save and in a fresh context: one per resolved
    // service, each with its lab address and its TXT entries.
    const QList<ZQNetService *> records = scanner.getAllFoundServicesInContext(store.ctx.get());
    QCOMPARE(records.size(), m_expected.size());
    QVERIFY(store.ctx->save());
    auto reopened = store.newContext();
    const QList<ZQNetService *> stored = reopened->fetch<ZQNetService>();
    QCOMPARE(stored.size(), m_expected.size());
    for (const MdnsLabService &want : std::as_const(m_expected)) {
        const auto record = std::find_if(stored.begin(), stored.end(), [&want](ZQNetService *r) {
            // dnssdName has no trailing dot, and type holds no dot at all (checked below).
            return r->name() == want.name && r->dnssdName() + QLatin1Char('.') == want.type;
        });
        QVERIFY2(record != stored.end(), qPrintable(want.name));
        QCOMPARE((*record)->port(), want.port);
        QVERIFY(!(*record)->type().contains(QLatin1Char('.')));
        QStringList ips;
        for (const ZQIPAddress *address : (*record)->addresses())
            ips.append(address->ip());
        QVERIFY2(ips.contains(want.host().ip), qPrintable(ips.join(QLatin1Char(' '))));
        const QVariantMap txt = (*record)->TXTRecordDataDictionary();
        // TXT values are compared as raw bytes, key by key.
        for (const auto &[key, value] : want.txt)
            QCOMPARE(txt.value(key).toByteArray(), value);
        // Records built from a sweep are not attached to any host.
        QVERIFY(!(*record)->parentHost());
    }

    // A second initBonjourScan keeps what the first sweep found.
    QVERIFY(scanner.initBonjourScan());
    QCOMPARE(scanner.numberOfBonjourServicesResolved(), qint32(m_expected.size()));
    QCOMPARE(scanner.bonjourResolvedServices().size(), m_expected.size());
    scanner.stopBonjourScan();
    // Stopping the detector ends the watch that no model update had closed.
    detector.stopScanning();
    QVERIFY(!detector.watchForIP(pi.ip)->isMonitoring());
}

void TestZQBonjourScanner::addressesOutsideTheRangeStartNoWatch()
{
    TARVIK_REQUIRE_LAB();
    ZQBonjourScanner scanner;
    ZQMacDeviceModelDetector detector;
    // No hinting host falls inside this range. Hints still arrive, but the detector must start no
    // watch.
    detector.setScanRange(QStringLiteral("198.51.100.100"), QStringLiteral("198.51.100.150"));
    ScanDriver driver;
    driver.detector = &detector;
    scanner.setDelegate(&driver);
    QVERIFY(scanner.initBonjourScan());
    scanner.startScan();
    QTRY_COMPARE_WITH_TIMEOUT(
        scanner.numberOfBonjourServicesResolved(), qint32(m_expected.size()), 15000);
    QVERIFY(!driver.deviceInfoTypes.isEmpty());
    QVERIFY(detector.scannerDictKeys().isEmpty());
}

void TestZQBonjourScanner::deletingTheScannerInsideItsCallback()
{
    TARVIK_REQUIRE_LAB();
    ScanDriver driver;
    // The first resolved callback deletes the scanner.
    driver.deleteScannerOnFirst = true;
    driver.scanner = new ZQBonjourScanner;
    driver.scanner->setDelegate(&driver);
    QVERIFY(driver.scanner->initBonjourScan());
    driver.scanner->startScan();
    // The wait ends once the QPointer clears; exactly one resolved entry then shows that no
    // callback ran after the deletion.
    QTRY_VERIFY_WITH_TIMEOUT(driver.scanner.isNull(), 15000);
    QCOMPARE(driver.resolved.size(), 1);
}

void TestZQBonjourScanner::extractsAddressTexts()
{
    // For a valid address the result holds the text and the family flag; a null QHostAddress
    // yields an empty result.
    const auto v4 = ZQBonjourScanner::extractAddress(QHostAddress(QStringLiteral("198.51.100.22")));
    QVERIFY(v4);
    QCOMPARE(v4->ip, QStringLiteral("198.51.100.22"));
    QVERIFY(!v4->isV6);
    QHostAddress scoped(QStringLiteral("fe80::21b:63ff:fe00:22"));
    scoped.setScopeId(QStringLiteral("lan0"));
    // The scope id "lan0" is dropped from the text, and the detector's own extractAddress gives
    // the same bare string.
    const auto v6 = ZQBonjourScanner::extractAddress(scoped);
    QVERIFY(v6);
    QCOMPARE(v6->ip, QStringLiteral("fe80::21b:63ff:fe00:22"));
    QVERIFY(v6->isV6);
    QVERIFY(!ZQBonjourScanner::extractAddress(QHostAddress()));
    QCOMPARE(
        ZQMacDeviceModelDetector::extractAddress(scoped), QStringLiteral("fe80::21b:63ff:fe00:22"));
}

void TestZQBonjourScanner::foundServiceBecomesARecord_data()
{
    QTest::addColumn<ZQBonjourFoundService>("found");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("transportType");
    QTest::addColumn<QVariantMap>("txt");

    // The TXT data is length-prefixed: 8 bytes "rp=queue", 4 bytes "pdl=", 5 bytes "color". The
    // literal is split after \x05 so that the hex escape does not swallow the 'c'.
    ZQBonjourFoundService printer { QStringLiteral("Office Printer"), 631,
        QStringLiteral("printer.local."), QStringLiteral("_ipp"), QStringLiteral("_tcp"),
        QStringLiteral("local."),
        { { QStringLiteral("198.51.100.30"), false }, { QStringLiteral("fe80::30"), true } },
        QByteArray("\x08rp=queue\x04pdl=\x05"
                   "color") };
    // "pdl=" gives an empty value and "color", which has no '=', gives a null QVariant. The type
    // "_ipp._tcp" style pair splits into "_ipp" and "_tcp".
    QTest::newRow("two labels, both families, TXT")
        << printer << "_ipp" << QVariant(QStringLiteral("_tcp"))
        << QVariantMap { { "rp", QByteArray("queue") }, { "pdl", QByteArray("") },
               { "color", QVariant() } };
    // A type of one label keeps its whole text and leaves the transport unset.
    ZQBonjourFoundService bare { QStringLiteral("Odd"), 9, QStringLiteral("odd.local."),
        QStringLiteral("_odd"), QString(), QStringLiteral("local."), {}, QByteArray() };
    // An unset transport is expected as an invalid QVariant, not as an empty string.
    QTest::newRow("one label, no addresses, no TXT")
        << bare << "_odd" << QVariant() << QVariantMap();
}

void TestZQBonjourScanner::foundServiceBecomesARecord()
{
    QFETCH(ZQBonjourFoundService, found);
    QFETCH(QString, type);
    QFETCH(QVariant, transportType);
    QFETCH(QVariantMap, txt);

    EntityFixture store;
    // Saving and reading through a new context makes every check below apply to the stored data.
    QVERIFY(ZQBonjourScanner::insertNetService(found, store.ctx.get()));
    QVERIFY(store.ctx->save());
    auto reopened = store.newContext();
    const QList<ZQNetService *> records = reopened->fetch<ZQNetService>();
    QCOMPARE(records.size(), 1);
    ZQNetService *record = records.first();
    QCOMPARE(record->name(), found.name);
    QCOMPARE(record->port(), found.port);
    QCOMPARE(record->hostName(), found.hostName);
    QCOMPARE(record->domain(), found.domain);
    QCOMPARE(record->type(), type);
    // value() reads the raw attribute, so an unset transport can be told apart from an empty one.
    QCOMPARE(record->value(QStringLiteral("transportType")), transportType);
    QCOMPARE(record->hasTXTRecordData(), !found.txtRecordData.isNull());
    QCOMPARE(record->TXTRecordDataDictionary(), txt);
    const QList<ZQIPAddress *> addresses = record->sortedAddresses(); // the rows list IPv4 first
    QCOMPARE(addresses.size(), found.addresses.size());
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        // The fixture lists IPv4 before IPv6, so its order lines up with the sorted rows.
        QCOMPARE(addresses[i]->ip(), found.addresses[i].ip);
        // IPv6 is marked; IPv4 leaves the flag unset.
        QCOMPARE(addresses[i]->value(QStringLiteral("isV6")),
            found.addresses[i].isV6 ? QVariant(true) : QVariant());
        QCOMPARE(addresses[i]->parentNetService(), record);
    }
    // No address rows exist beyond those of this one service.
    QCOMPARE(reopened->fetch<ZQIPAddress>().size(), found.addresses.size());
    // Address records only for the two internet families.
    QVERIFY(!ZQBonjourScanner::extractAddress(QHostAddress(), store.ctx.get()));
}

// A core application without a GUI supplies the event loop that the QTRY waits spin.
QTEST_GUILESS_MAIN(TestZQBonjourScanner)
#include "TestZQBonjourScanner.moc"
