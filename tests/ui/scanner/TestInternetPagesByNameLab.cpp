// The internet check and the external-address page when their page is named by a host name:
// every address of the name is tried in turn within the probe's time limit (a first address
// that drops or refuses the connection does not decide the answer), and a name server that
// never answers costs no more than that limit.
#include "lab/Lab.h"
#include "platform/UserDefaults.h"
#include "scan/probes/ZQInternetAccessDetector.h"
#include "scan/scanner/LabNameService.h"
#include "ui/scanner/ExternalAddressLookup.h"

#include <QTemporaryDir>
#include <QtTest>

using lab::Lab;

namespace {

// Listed twice in this process's hosts table: the ports host first, the internet's web host
// second. A name in no table: the name server is asked, and it never answers here.
constexpr const char *kTwoAddressName = "two.lab.example";
constexpr const char *kUnansweredName = "unanswered.lab.example";
// What the server on the internet host states as the caller's address.
constexpr const char *kStatedAddress = "203.0.113.47";

} // namespace

class TestInternetPagesByNameLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void secondAddressAnswers_data();
    void secondAddressAnswers();
    void silentNameServerCostsOnlyTheLimit_data();
    void silentNameServerCostsOnlyTheLimit();

private:
    // A web server on the internet host at `port` that states kStatedAddress.
    std::unique_ptr<QProcess> startServer(const QString &port);
};

void TestInternetPagesByNameLab::initTestCase()
{
    TARVIK_REQUIRE_LAB();
    QString error;
    QVERIFY2(Lab::useVariant(QStringLiteral("dns-drop"), &error), qPrintable(error));
    // Far beyond every limit below: a look-up that is waited for shows as a hang.
    QVERIFY(setLabResolverConf("timeout:30 attempts:5"));
    platform::UserDefaults::standard().registerBundledDefaults();
}

void TestInternetPagesByNameLab::cleanupTestCase()
{
    setLabResolverConf();
}

std::unique_ptr<QProcess> TestInternetPagesByNameLab::startServer(const QString &port)
{
    auto server = Lab::startIn(Lab::wanNs(),
        { QStringLiteral("/usr/bin/python3"),
            Lab::scriptsDir() + QStringLiteral("/fixtures/http_slow.py"),
            QStringLiteral("--address"), Lab::wanIp(), QStringLiteral("--port"), port,
            QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("--body"),
            QString::fromLatin1(kStatedAddress) });
    QByteArray output;
    while (server && !output.contains("ready") && server->waitForReadyRead(10000))
        output += server->readAllStandardOutput();
    return output.contains("ready") ? std::move(server) : nullptr;
}

void TestInternetPagesByNameLab::secondAddressAnswers_data()
{
    QTest::addColumn<bool>("internetCheck"); // else the external-address page
    QTest::addColumn<QString>("port"); // of the page; the first address treats it as the row says
    const QString dropped = Lab::value(QStringLiteral("H4_DROPPED_PORTS")).section(' ', 0, 0);
    const QString closed = Lab::value(QStringLiteral("H4_CLOSED_PORTS")).section(' ', -1);
    QTest::newRow("internet check, first address drops") << true << dropped;
    QTest::newRow("internet check, first address refuses") << true << closed;
    QTest::newRow("external address, first address drops") << false << dropped;
    QTest::newRow("external address, first address refuses") << false << closed;
}

void TestInternetPagesByNameLab::secondAddressAnswers()
{
    QFETCH(bool, internetCheck);
    QFETCH(QString, port);
    QVERIFY(!port.isEmpty());
    auto server = startServer(port);
    QVERIFY(server);
    const QString url = QStringLiteral("http://%1:%2/").arg(QLatin1String(kTwoAddressName), port);

    if (internetCheck) {
        platform::UserDefaults::standard().setValue(
            QLatin1String(ZQInternetAccessDetector::kCheckURLKey), url);
        ZQInternetAccessDetector detector;
        QSignalSpy ended(&detector, &ZQInternetAccessDetector::probeEnded);
        detector.checkInternetConnectionForNetworkScanContainer(nullptr);
        QVERIFY(detector.hasRouteToInternet());
        // Half the probe's limit goes to the first address when it drops the connection.
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, ZQInternetAccessDetector::kProbeTimeoutMs);
        QVERIFY(detector.hasInternetAccess());
    } else {
        ExternalAddressLookup lookup;
        QSignalSpy finished(&lookup, &ExternalAddressLookup::finished);
        lookup.fetch(QUrl(url));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 2 * ExternalAddressLookup::kTimeLimitMs);
        QCOMPARE(finished.first().first().toString(), QString::fromLatin1(kStatedAddress));
    }
}

void TestInternetPagesByNameLab::silentNameServerCostsOnlyTheLimit_data()
{
    QTest::addColumn<bool>("internetCheck"); // else the external-address page
    QTest::newRow("internet check") << true;
    QTest::newRow("external address") << false;
}

// The page's name waits on a name server that never answers (for minutes at this resolver's
// settings): the probe ends without access, and the fetch without an address, once their own
// limit has run out, the look-up being part of it.
void TestInternetPagesByNameLab::silentNameServerCostsOnlyTheLimit()
{
    QFETCH(bool, internetCheck);
    const QString url = QStringLiteral("http://%1/").arg(QLatin1String(kUnansweredName));
    if (internetCheck) {
        platform::UserDefaults::standard().setValue(
            QLatin1String(ZQInternetAccessDetector::kCheckURLKey), url);
        ZQInternetAccessDetector detector;
        QSignalSpy ended(&detector, &ZQInternetAccessDetector::probeEnded);
        detector.checkInternetConnectionForNetworkScanContainer(nullptr);
        QVERIFY(detector.isProbing());
        QTRY_COMPARE_WITH_TIMEOUT(
            ended.size(), 1, ZQInternetAccessDetector::kProbeTimeoutMs + 10000);
        QVERIFY(!detector.hasInternetAccess());
        QVERIFY(!detector.isProbing());
    } else {
        ExternalAddressLookup lookup;
        QSignalSpy finished(&lookup, &ExternalAddressLookup::finished);
        lookup.fetch(QUrl(url));
        QVERIFY(lookup.isFetching());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 3 * ExternalAddressLookup::kTimeLimitMs);
        QCOMPARE(finished.first().first().toString(), QString());
        QVERIFY(!lookup.isFetching());
    }
}

int main(int argc, char **argv)
{
    // Before Qt starts any thread: this process's own hosts table and resolver.
    const QString ports = Lab::value(QStringLiteral("H4_IP"));
    useLabNameServiceInThisProcess({ { ports, QString::fromLatin1(kTwoAddressName) },
        { Lab::wanIp(), QString::fromLatin1(kTwoAddressName) } });
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
    QCoreApplication app(argc, argv);
    TestInternetPagesByNameLab test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestInternetPagesByNameLab.moc"
