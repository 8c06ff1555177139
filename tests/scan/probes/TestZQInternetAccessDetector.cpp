/*
 * Checks that the internet access detector counts as access only an HTTP 200 answer from its check
 * URL, using the lab's WAN web server, a fixture there that answers 302, and a port where nothing
 * listens. Each row writes its URL under the detector's check-URL setting, runs a fresh detector
 * with no scan container, and waits for one probeEnded signal before reading the result flags.
 * Bundled defaults are registered once, so that with the setting removed the check URL still falls
 * back to a valid http address.
 */
#include "lab/Lab.h"
#include "platform/UserDefaults.h"
#include "scan/probes/ZQInternetAccessDetector.h"

#include <QtTest>

class TestZQInternetAccessDetector : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void accessOnlyForStatus200_data();
    void accessOnlyForStatus200();
    void checkAddressIsASetting();

private:
    // Started on the first row and kept for the whole test case, so the 302 fixture serves all
    // later rows; it ends when the test object is destroyed.
    std::unique_ptr<QProcess> m_redirecting;
};

void TestZQInternetAccessDetector::initTestCase()
{
    platform::UserDefaults::standard().registerBundledDefaults();
}

void TestZQInternetAccessDetector::accessOnlyForStatus200_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("access");
    // The lab's internet web server answers 200; a server of our own there answers 302;
    // nothing listens on the third port.
    const QString wan = QStringLiteral("203.0.113.80");
    QTest::newRow("200") << QStringLiteral("http://%1/").arg(wan) << true;
    QTest::newRow("302") << QStringLiteral("http://%1:8302/").arg(wan) << false;
    QTest::newRow("server stopped") << QStringLiteral("http://%1:8303/").arg(wan) << false;
}

void TestZQInternetAccessDetector::accessOnlyForStatus200()
{
    QFETCH(QString, url);
    QFETCH(bool, access);
    TARVIK_REQUIRE_LAB();
    // The rows use this address as a literal, so the lab must match it.
    QCOMPARE(lab::Lab::wanIp(), QStringLiteral("203.0.113.80"));
    if (!m_redirecting) {
        // Starts the fixture inside the WAN namespace, answering status 302 on port 8302.
        m_redirecting = lab::Lab::startIn(lab::Lab::wanNs(),
            { QStringLiteral("/usr/bin/python3"),
                lab::Lab::scriptsDir() + QStringLiteral("/fixtures/http_status.py"),
                QStringLiteral("--address"), lab::Lab::wanIp(), QStringLiteral("--port"),
                QStringLiteral("8302"), QStringLiteral("--status"), QStringLiteral("302") });
        QVERIFY(m_redirecting);
        QByteArray output; // QTRY evaluates its condition once more at the end: keep what was read
        QTRY_VERIFY_WITH_TIMEOUT(
            (output += m_redirecting->readAllStandardOutput()).contains("ready"), 10000);
    }
    // The detector reads its check URL from this setting, so each row only changes the setting.
    platform::UserDefaults::standard().setValue(
        QLatin1String(ZQInternetAccessDetector::kCheckURLKey), url);

    ZQInternetAccessDetector detector;
    QSignalSpy ended(&detector, &ZQInternetAccessDetector::probeEnded);
    detector.checkInternetConnectionForNetworkScanContainer(nullptr);
    QVERIFY(detector.hasRouteToInternet()); // the lab's default route leads to its internet
    QVERIFY(detector.wifiAvailable());
    // Exactly one probeEnded per check.
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
    QCOMPARE(detector.connectionSucceded(), access);
    QCOMPARE(detector.hasInternetAccess(), access);
    // After the probe ends, the detector is no longer probing.
    QVERIFY(!detector.isProbing());
}

void TestZQInternetAccessDetector::checkAddressIsASetting()
{
    // Without the setting, checkURL falls back to the registered bundled default.
    platform::UserDefaults::standard().remove(
        QLatin1String(ZQInternetAccessDetector::kCheckURLKey));
    const QUrl url = ZQInternetAccessDetector::checkURL();
    QVERIFY(url.isValid());
    QCOMPARE(url.scheme(), QStringLiteral("http"));
}

QTEST_GUILESS_MAIN(TestZQInternetAccessDetector)
#include "TestZQInternetAccessDetector.moc"
