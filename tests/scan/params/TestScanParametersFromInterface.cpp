#include "model/env/ZQDeviceInfoAggregator.h"
#include "model/env/ZQSystemOSXNetworkInterface.h"
#include "platform/netlink/PrivateNetwork.h"
#include "platform/netlink/Sysfs.h"
#include "scan/params/NetworkScanContainer.h"

#include <QtTest>

using testing::ip;

class TestScanParametersFromInterface : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fromTheInterfaceSubnet_data();
    void fromTheInterfaceSubnet();
    void noInterfaceNoParameters();
};

void TestScanParametersFromInterface::init()
{
    TARVIK_REQUIRE_PRIVATE_NETWORK();
    QVERIFY(ip({ "link", "add", "tvx0", "type", "veth", "peer", "name", "tvx1" }));
    QVERIFY(ip({ "link", "set", "tvx0", "up" }));
    QVERIFY(ip({ "link", "set", "tvx1", "up" }));
}

void TestScanParametersFromInterface::cleanup()
{
    if (testing::privateNetworkProblem().isEmpty())
        ip({ "link", "del", "tvx0" });
}

void TestScanParametersFromInterface::fromTheInterfaceSubnet_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("brd"); // how the address gets its broadcast address
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("broadcast");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("error");
    const QStringList standard { "brd", "+" };
    QTest::newRow("/24") << "192.0.2.10/24" << standard << "192.0.2.1"
                         << "192.0.2.254"
                         << "192.0.2.255" << 254 << "";
    QTest::newRow("/16") << "10.20.30.40/16" << standard << "10.20.0.1"
                         << "10.20.255.254"
                         << "10.20.255.255" << 65534 << "";
    QTest::newRow("link-local") << "169.254.7.7/16" << standard << "169.254.0.1"
                                << "169.254.255.254"
                                << "" << 65534 << "";
    QTest::newRow("/15") << "10.20.30.40/15" << standard << ""
                         << ""
                         << "" << 0 << "range too large";
    // Without one the interface list reports the own address in its place: the range must
    // still reach the end of the subnet, past the own address.
    QTest::newRow("/24 without a broadcast address")
        << "203.0.113.10/24" << QStringList() << "203.0.113.1"
        << "203.0.113.254"
        << "203.0.113.255" << 254 << "";
    QTest::newRow("own address at the top, no broadcast address")
        << "203.0.113.254/24" << QStringList() << "203.0.113.1"
        << "203.0.113.254"
        << "203.0.113.255" << 254 << "";
    QTest::newRow("/25 without a broadcast address")
        << "203.0.113.10/25" << QStringList() << "203.0.113.1"
        << "203.0.113.126"
        << "203.0.113.127" << 126 << "";
    QTest::newRow("broadcast address outside the subnet")
        << "203.0.113.10/24" << QStringList { "brd", "198.51.100.255" } << "203.0.113.1"
        << "203.0.113.254"
        << "203.0.113.255" << 254 << "";
}

void TestScanParametersFromInterface::fromTheInterfaceSubnet()
{
    QFETCH(QString, address);
    QFETCH(QStringList, brd);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, broadcast);
    QFETCH(int, count);
    QFETCH(QString, error);
    QVERIFY(ip(QStringList { "addr", "add", address } + brd + QStringList { "dev", "tvx0" }));
    QVERIFY(ip({ "route", "add", "default", "dev", "tvx0" }));
    QTRY_COMPARE(ZQDeviceInfoAggregator::primaryNetworkInterfaceBSDName(), "tvx0");
    const auto interface = ZQDeviceInfoAggregator::bestFittingInterfaceForScanContainer(nullptr);
    QVERIFY(interface);

    QString reason;
    const auto scan
        = NetworkScanContainer::initScanContainerWithOSXInterfaces(interface.get(), &reason);
    QCOMPARE(reason, error);
    if (!error.isEmpty()) {
        QVERIFY(!scan);
        return;
    }
    QVERIFY(scan);
    QCOMPARE(scan->startIP(), start);
    QCOMPARE(scan->endIP(), end);
    QCOMPARE(scan->ownIP(), address.section('/', 0, 0));
    QCOMPARE(scan->broadcastAddress(), broadcast);
    // The interface record itself says the same, for its other readers.
    if (!broadcast.isEmpty())
        QCOMPARE(interface->broadcastAddress, broadcast);
    QCOMPARE(scan->networkAddress(), interface->networkAddress);
    QCOMPARE(scan->maxHostCount(), count);
    QVERIFY(scan->ipIsInScanRange(scan->ownIP()));
}

void TestScanParametersFromInterface::noInterfaceNoParameters()
{
    QVERIFY(!NetworkScanContainer::initScanContainerWithOSXInterfaces(nullptr));
}

TARVIK_PRIVATE_NETWORK_TEST_MAIN(TestScanParametersFromInterface)
#include "TestScanParametersFromInterface.moc"
