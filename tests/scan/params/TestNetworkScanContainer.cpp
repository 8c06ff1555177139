#include "platform/UserDefaults.h"
#include "scan/params/NetworkScanContainer.h"

#include <QtTest>

namespace {

QVariantMap subnet(
    const QString &start, const QString &end, const QString &network, const QString &broadcast)
{
    return { { "StartIP", start }, { "EndIP", end }, { "NetworkAddress", network },
        { "BroadcastAddress", broadcast } };
}

} // namespace

class TestNetworkScanContainer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void hostCount_data();
    void hostCount();
    void defaultsFromASubnet();
    void linkLocalHasNoBroadcast();
    void registeredTimeoutIsUsed();
    void noStoredTimeoutMeansZero();
    void rangeTooLargeIsRefused_data();
    void rangeTooLargeIsRefused();
    void settingEndRecountsStartDoesNot();
    void copyKeepsTheSourcesCount();
    void scanRange_data();
    void scanRange();
};

void TestNetworkScanContainer::init()
{
    auto &defaults = platform::UserDefaults::standard();
    defaults.remove("kCurrentScannerTimeoutOSX");
    defaults.remove("pNSshouldShowItself");
}

void TestNetworkScanContainer::hostCount_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("count");
    QTest::newRow("/24") << "192.168.1.1"
                         << "192.168.1.254" << 254;
    QTest::newRow("one address") << "10.0.0.7"
                                 << "10.0.0.7" << 1;
    QTest::newRow("end below start") << "10.0.0.9"
                                     << "10.0.0.7" << -1;
    QTest::newRow("unparsable end") << "10.0.0.1"
                                    << "10.0.0" << 0;
    QTest::newRow("missing start") << QString() << "10.0.0.1" << 0;
}

void TestNetworkScanContainer::hostCount()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, count);
    QCOMPARE(NetworkScanContainer::maxNumbersOfHostsInRange(start, end), count);
}

void TestNetworkScanContainer::defaultsFromASubnet()
{
    platform::UserDefaults::standard().setValue("pNSshouldShowItself", true);
    auto scan = NetworkScanContainer::initScanContainer(
        subnet("192.168.1.1", "192.168.1.254", "192.168.1.0", "192.168.1.255"), "192.168.1.20");
    QVERIFY(scan);
    QCOMPARE(scan->startIP(), "192.168.1.1");
    QCOMPARE(scan->endIP(), "192.168.1.254");
    QCOMPARE(scan->ownIP(), "192.168.1.20");
    QCOMPARE(scan->networkAddress(), "192.168.1.0");
    QCOMPARE(scan->broadcastAddress(), "192.168.1.255");
    QCOMPARE(scan->maxHostCount(), 254);
    QVERIFY(!scan->isAdHocNetwork());
    QVERIFY(!scan->broadcastPingOnly());
    QVERIFY(scan->resolveHostsViaDNS());
    QVERIFY(scan->includeSelfToScan());
    QVERIFY(scan->checkForInternet());
    QVERIFY(scan->checkIfNetworkKnown());
    QVERIFY(!scan->isPersonalHotspot());
    QVERIFY(!scan->scanGeoPosition());
    QCOMPARE(scan->desiredInterface(), 0);
}

void TestNetworkScanContainer::linkLocalHasNoBroadcast()
{
    auto scan = NetworkScanContainer::initScanContainer(
        subnet("169.254.0.1", "169.254.255.254", "169.254.0.0", "169.254.255.255"), "169.254.7.7");
    QVERIFY(scan);
    QCOMPARE(scan->broadcastAddress(), QString(""));
    QVERIFY(!scan->broadcastAddress().isNull());
    QVERIFY(scan->isAdHocNetwork());
}

void TestNetworkScanContainer::registeredTimeoutIsUsed()
{
    auto &defaults = platform::UserDefaults::standard();
    QVERIFY(defaults.registerBundledDefaults());
    auto scan = NetworkScanContainer::initScanContainer(
        subnet("10.0.0.1", "10.0.0.254", "10.0.0.0", "10.0.0.255"), "10.0.0.2");
    QVERIFY(scan->hasTimeout());
    QCOMPARE(scan->timeout(), 0.03);
    defaults.setValue("kCurrentScannerTimeoutOSX", 0.5);
    QCOMPARE(NetworkScanContainer::initScanContainer(
                 subnet("10.0.0.1", "10.0.0.254", "10.0.0.0", "10.0.0.255"), "10.0.0.2")
                 ->timeout(),
        0.5);
}

void TestNetworkScanContainer::noStoredTimeoutMeansZero()
{
    platform::UserDefaults store(QDir::temp().filePath("tarvik-no-defaults.conf"));
    NetworkScanContainer scan;
    scan.setTimeout(store.value("kCurrentScannerTimeoutOSX"));
    QVERIFY(!scan.hasTimeout());
    QCOMPARE(scan.timeout(), 0.0);
}

void TestNetworkScanContainer::rangeTooLargeIsRefused_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("refused");
    QTest::newRow("/16") << "10.1.0.1"
                         << "10.1.255.254" << false;
    QTest::newRow("one more") << "10.1.0.1"
                              << "10.1.255.255" << true;
    QTest::newRow("/8") << "10.0.0.1"
                        << "10.255.255.254" << true;
    // Counted in 32 bits this range would wrap to 0 and pass as empty.
    QTest::newRow("everything") << "0.0.0.0"
                                << "255.255.255.255" << true;
}

void TestNetworkScanContainer::rangeTooLargeIsRefused()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, refused);
    QString error;
    auto scan
        = NetworkScanContainer::initScanContainer(subnet(start, end, start, end), start, &error);
    QCOMPARE(scan == nullptr, refused);
    QCOMPARE(error, refused ? QString("range too large") : QString());

    // A range narrowed by hand is checked the same way before a scan starts.
    NetworkScanContainer narrowed;
    narrowed.setStartIP(start);
    narrowed.setEndIP(end);
    QCOMPARE(narrowed.rangeError().isEmpty(), !refused);
}

void TestNetworkScanContainer::settingEndRecountsStartDoesNot()
{
    auto scan = NetworkScanContainer::initScanContainer(
        subnet("192.168.1.1", "192.168.1.254", "192.168.1.0", "192.168.1.255"), "192.168.1.20");
    scan->setStartIP("192.168.1.100");
    QCOMPARE(scan->maxHostCount(), 254);
    scan->setEndIP("192.168.1.199");
    QCOMPARE(scan->maxHostCount(), 100);
}

void TestNetworkScanContainer::copyKeepsTheSourcesCount()
{
    auto scan = NetworkScanContainer::initScanContainer(
        subnet("192.168.1.1", "192.168.1.254", "192.168.1.0", "192.168.1.255"), "192.168.1.20");
    scan->setMaxHostCount(7);
    scan->setCheckForInternet(false);
    scan->setTimeout(0.2);
    auto copy = scan->copy();
    QCOMPARE(copy->maxHostCount(), 7);
    QCOMPARE(copy->endIP(), "192.168.1.254");
    QVERIFY(!copy->checkForInternet());
    QCOMPARE(copy->timeout(), 0.2);
    scan->setOwnIP("192.168.1.21");
    QCOMPARE(copy->ownIP(), "192.168.1.20");
}

void TestNetworkScanContainer::scanRange_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<bool>("inRange");
    QTest::newRow("start") << "10.0.0.10" << true;
    QTest::newRow("end") << "10.0.0.20" << true;
    QTest::newRow("below") << "10.0.0.9" << false;
    QTest::newRow("above") << "10.0.0.21" << false;
    QTest::newRow("nil") << QString() << false;
    QTest::newRow("text") << "abc" << false;
}

void TestNetworkScanContainer::scanRange()
{
    QFETCH(QString, ip);
    QFETCH(bool, inRange);
    NetworkScanContainer scan;
    scan.setStartIP("10.0.0.10");
    scan.setEndIP("10.0.0.20");
    QCOMPARE(scan.ipIsInScanRange(ip), inRange);
}

QTEST_GUILESS_MAIN(TestNetworkScanContainer)
#include "TestNetworkScanContainer.moc"
