#include "platform/dnssd/MdnsLabServices.h"
#include "platform/dnssd/NetService.h"
#include "scan/bonjour/ZQBonjourScanner.h"
#include "scan/bonjour/ZQBonjourScannerDelegate.h"
#include "scan/bonjour/ZQMacDeviceModelDetector.h"

#include <QtTest>

using platform::dnssd::NetService;

namespace {

// Plays the network scanner: hands Mac-type services to a model detector.
class ScanDriver : public ZQBonjourScannerDelegate
{
public:
    void zqBonjourScannerPossibleDeviceInfoVia(ZQBonjourScanner *, NetService *service) override
    {
        deviceInfoTypes.append(service->type());
        if (detector)
            detector->searchForModelOfNetService(service);
    }
    void zqBonjourScannerResolvedNewService(ZQBonjourScanner *, NetService *service) override
    {
        resolved.append(service->type() + QLatin1Char('|') + service->name());
        if (deleteScannerOnFirst) {
            deleteScannerOnFirst = false;
            delete scanner;
        }
    }

    QStringList deviceInfoTypes;
    QStringList resolved;
    ZQMacDeviceModelDetector *detector = nullptr;
    bool deleteScannerOnFirst = false;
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

private:
    QList<MdnsLabService> m_expected;
};

void TestZQBonjourScanner::initTestCase()
{
    m_expected = mdnsLabServices();
}

void TestZQBonjourScanner::sweepsEveryServiceAndLearnsTheModel()
{
    TARVIK_REQUIRE_LAB();
    ZQBonjourScanner scanner;
    ZQMacDeviceModelDetector detector;
    detector.setScanRange(QStringLiteral("198.51.100.1"), QStringLiteral("198.51.100.254"));
    ScanDriver driver;
    driver.detector = &detector;
    scanner.setDelegate(&driver);
    QCOMPARE(scanner.browseDomain(), QString());
    QVERIFY(scanner.initBonjourScan());
    scanner.startScan();

    QTRY_COMPARE_WITH_TIMEOUT(
        scanner.numberOfBonjourServicesResolved(), qint32(m_expected.size()), 15000);
    QCOMPARE(scanner.numberOfBonjourServicesFound(), qint32(m_expected.size()));
    QVERIFY(scanner.servicesBeeingResolved().isEmpty());
    QSet<QString> types;
    for (const MdnsLabService &service : std::as_const(m_expected))
        types.insert(service.type);
    QCOMPARE(scanner.detailBBrowserArray().size(), types.size()); // one per announced type

    // Only the three Mac types hint at a model; the afp and rfb services of the same Mac
    // start one watch for its address.
    QStringList hints = driver.deviceInfoTypes;
    hints.sort();
    QCOMPARE(hints, QStringList({ "_afpovertcp._tcp.", "_airport._tcp.", "_rfb._tcp." }));
    const lab::LabHost mac = lab::Lab::hostWithRole(QStringLiteral("avahi"));
    const lab::LabHost pi = lab::Lab::hostWithRole(QStringLiteral("zeroconf"));
    QCOMPARE(detector.scannerDictKeys(), QList<QString>({ mac.ip, pi.ip }));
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
        for (const ZQBonjourAddress &address : service.addresses)
            QCOMPARE(address.isV6, address.ip.contains(QLatin1Char(':')));
    }

    // A second initBonjourScan keeps what the first sweep found.
    QVERIFY(scanner.initBonjourScan());
    QCOMPARE(scanner.numberOfBonjourServicesResolved(), qint32(m_expected.size()));
    QCOMPARE(scanner.bonjourResolvedServices().size(), m_expected.size());
    scanner.stopBonjourScan();
    detector.stopScanning();
    QVERIFY(!detector.watchForIP(pi.ip)->isMonitoring());
}

void TestZQBonjourScanner::addressesOutsideTheRangeStartNoWatch()
{
    TARVIK_REQUIRE_LAB();
    ZQBonjourScanner scanner;
    ZQMacDeviceModelDetector detector;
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
    driver.deleteScannerOnFirst = true;
    driver.scanner = new ZQBonjourScanner;
    driver.scanner->setDelegate(&driver);
    QVERIFY(driver.scanner->initBonjourScan());
    driver.scanner->startScan();
    QTRY_VERIFY_WITH_TIMEOUT(driver.scanner.isNull(), 15000);
    QCOMPARE(driver.resolved.size(), 1);
}

void TestZQBonjourScanner::extractsAddressTexts()
{
    const auto v4 = ZQBonjourScanner::extractAddress(QHostAddress(QStringLiteral("198.51.100.22")));
    QVERIFY(v4);
    QCOMPARE(v4->ip, QStringLiteral("198.51.100.22"));
    QVERIFY(!v4->isV6);
    QHostAddress scoped(QStringLiteral("fe80::21b:63ff:fe00:22"));
    scoped.setScopeId(QStringLiteral("lan0"));
    const auto v6 = ZQBonjourScanner::extractAddress(scoped);
    QVERIFY(v6);
    QCOMPARE(v6->ip, QStringLiteral("fe80::21b:63ff:fe00:22"));
    QVERIFY(v6->isV6);
    QVERIFY(!ZQBonjourScanner::extractAddress(QHostAddress()));
    QCOMPARE(
        ZQMacDeviceModelDetector::extractAddress(scoped), QStringLiteral("fe80::21b:63ff:fe00:22"));
}

QTEST_GUILESS_MAIN(TestZQBonjourScanner)
#include "TestZQBonjourScanner.moc"
