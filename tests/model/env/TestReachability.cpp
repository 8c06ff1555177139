/*
 * Checks a reachability object: how its flags map to a status, which host names it rejects, and
 * how it follows a default route that the tests add and remove on a virtual Ethernet pair. The
 * flag and name test groups run without a network; the other tests need the private-network setup
 * that init builds before each test and that cleanup removes afterwards. Route changes are awaited
 * with QTRY macros because the object learns of them asynchronously.
 */
#include "model/env/Reachability.h"
#include "platform/NotificationCenter.h"
#include "platform/netlink/PrivateNetwork.h"

#include <QtTest>

using testing::ip;

class TestReachability : public QObject
{
    Q_OBJECT

private slots:
    void statusForFlags_data();
    void statusForFlags();
    void refusesMalformedNames_data();
    void refusesMalformedNames();
    void init();
    void cleanup();
    void changesWhenTheRouteGoes();
    void flagsTellTheKindOfPath_data();
    void flagsTellTheKindOfPath();
    void aNameFollowsTheDefaultRoute();
};

// The rows show the rule: Reachable is required, and ConnectionRequired makes the status 0 unless
// the connection is made on demand or on traffic without user intervention.
void TestReachability::statusForFlags_data()
{
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<int>("status");
    QTest::newRow("nothing") << quint32(0) << 0;
    QTest::newRow("reachable") << quint32(Reachability::Reachable) << 1;
    QTest::newRow("connection required")
        << quint32(Reachability::Reachable | Reachability::ConnectionRequired) << 0;
    QTest::newRow("on demand") << quint32(
        Reachability::Reachable | Reachability::ConnectionOnDemand)
                               << 1;
    QTest::newRow("on demand, intervention, connection required") << quint32(Reachability::Reachable
        | Reachability::ConnectionOnDemand | Reachability::InterventionRequired
        | Reachability::ConnectionRequired) << 0;
    QTest::newRow("on traffic, connection required") << quint32(Reachability::Reachable
        | Reachability::ConnectionOnTraffic | Reachability::ConnectionRequired)
                                                     << 1;
    QTest::newRow("not reachable, direct") << quint32(Reachability::IsDirect) << 0;
}

void TestReachability::statusForFlags()
{
    QFETCH(quint32, flags);
    QFETCH(int, status);
    QCOMPARE(int(Reachability::networkStatusForFlags(flags)), status);
}

void TestReachability::refusesMalformedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("address") << "203.0.113.80" << true;
    QTest::newRow("name") << "www.example.org" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("space") << "bad name" << false;
    // A 64-character label is longer than the 63 characters DNS allows for one label.
    QTest::newRow("label too long") << QString(64, 'a') + ".org" << false;
}

void TestReachability::refusesMalformedNames()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QCOMPARE(Reachability::reachabilityWithHostName(name) != nullptr, accepted);
}

void TestReachability::init()
{
    // The flag and name checks need no network, so setup is skipped for them.
    if (QByteArray(QTest::currentTestFunction()).startsWith("statusForFlags")
        || QByteArray(QTest::currentTestFunction()).startsWith("refuses"))
        return;
    TARVIK_REQUIRE_PRIVATE_NETWORK();
    // A veth pair with an address on one end and a default route through a gateway in the same /24
    // makes outside addresses reachable.
    QVERIFY(ip({ "link", "add", "tvx0", "type", "veth", "peer", "name", "tvx1" }));
    QVERIFY(ip({ "link", "set", "tvx0", "up" }));
    QVERIFY(ip({ "link", "set", "tvx1", "up" }));
    QVERIFY(ip({ "addr", "add", "192.0.2.10/24", "dev", "tvx0" }));
    QVERIFY(ip({ "route", "add", "default", "via", "192.0.2.1" }));
}

void TestReachability::cleanup()
{
    // Deleting one end of a veth pair also removes its peer, its address and its route; skipped
    // when the private network is unavailable.
    if (testing::privateNetworkProblem().isEmpty())
        ip({ "link", "del", "tvx0" });
}

void TestReachability::changesWhenTheRouteGoes()
{
    auto reach = Reachability::reachabilityWithHostName("203.0.113.80");
    QVERIFY(reach);
    QCOMPARE(reach->currentReachabilityStatus(), Reachability::ReachableViaWiFi);
    int posted = 0;
    // The observer counts only notifications posted for this reachability object.
    platform::NotificationCenter::defaultCenter().addObserver(
        kNetworkReachabilityChangedNotification, reach.get(),
        [&](const platform::Notification &) { ++posted; }, reach.get());
    QVERIFY(reach->startNotifier());

    QVERIFY(ip({ "route", "del", "default" }));
    QTRY_COMPARE(posted, 1);
    QCOMPARE(reach->currentReachabilityStatus(), Reachability::NotReachable);

    // An address change that leaves the route alone posts nothing; the route coming back does.
    QVERIFY(ip({ "addr", "add", "192.0.2.11/24", "dev", "tvx0" }));
    QVERIFY(ip({ "route", "add", "default", "via", "192.0.2.1" }));
    QTRY_COMPARE(posted, 2);
    QCOMPARE(reach->currentReachabilityStatus(), Reachability::ReachableViaWiFi);

    // After stopNotifier the status is still worked out on request, but no more notifications are
    // posted.
    reach->stopNotifier();
    QVERIFY(ip({ "route", "del", "default" }));
    QVERIFY(ip({ "addr", "add", "192.0.2.12/24", "dev", "tvx0" }));
    QTRY_COMPARE(reach->currentReachabilityStatus(), Reachability::NotReachable);
    QCOMPARE(posted, 2);
}

void TestReachability::flagsTellTheKindOfPath_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<quint32>("flags");
    // The flags are compared exactly: an outside target is reached only through the gateway, an
    // address on the link adds IsDirect, and the own address adds IsLocalAddress as well.
    QTest::newRow("internet") << "203.0.113.80" << quint32(Reachability::Reachable);
    QTest::newRow("same link") << "192.0.2.77"
                               << quint32(Reachability::Reachable | Reachability::IsDirect);
    QTest::newRow("own address") << "192.0.2.10"
                                 << quint32(Reachability::Reachable | Reachability::IsDirect
                                        | Reachability::IsLocalAddress);
}

void TestReachability::flagsTellTheKindOfPath()
{
    QFETCH(QString, target);
    QFETCH(quint32, flags);
    QCOMPARE(Reachability::reachabilityWithHostName(target)->currentFlags(), flags);
}

void TestReachability::aNameFollowsTheDefaultRoute()
{
    auto reach = Reachability::reachabilityWithHostName("www.example.org");
    // The first status of a name is polled rather than read once, so it has time to settle.
    QTRY_COMPARE(reach->currentReachabilityStatus(), Reachability::ReachableViaWiFi);
    QVERIFY(ip({ "route", "del", "default" }));
    QTRY_COMPARE(reach->currentReachabilityStatus(), Reachability::NotReachable);
}

TARVIK_PRIVATE_NETWORK_TEST_MAIN(TestReachability)
#include "TestReachability.moc"
