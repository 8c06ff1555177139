/*
 * Makes real kernel network changes with ip inside the private namespace and checks what
 * DynamicStore reports. It covers link state, IPv4 addresses with masks and broadcast, the primary
 * interface chosen from default routes, and RouteLookup's path to a target. init creates two veth
 * pairs: tvx0/tvx1 are under test and tvxm/tvxn serve as a marker link. It builds a fresh store
 * and waits until the store sees tvx0 active before attaching KeyLog, so start-up reports are
 * never counted. cleanup destroys the log before the store, then deletes one end of each pair,
 * which also removes its peer.
 */
#include "platform/netlink/DynamicStore.h"
#include "platform/netlink/PrivateNetwork.h"
#include "platform/netlink/RouteLookup.h"

#include <QSignalSpy>
#include <QtTest>

using platform::DynamicStore;
using platform::RouteLookup;
using testing::ip;

namespace {

// These are store keys for tvx0's link and IPv4 state, the global IPv4 entry, and tvxm's IPv4
// entry, which flushWithMarker watches.
const QString kLink0 = QStringLiteral("State:/Network/Interface/tvx0/Link");
const QString kIPv40 = QStringLiteral("State:/Network/Interface/tvx0/IPv4");
const QString kGlobal = QStringLiteral("State:/Network/Global/IPv4");
const QString kMarker = QStringLiteral("State:/Network/Interface/tvxm/IPv4");

// Counts how often each key was reported.
class KeyLog : public QObject
{
public:
    explicit KeyLog(DynamicStore &store)
    {
        // A single keysChanged may carry several keys, and each is counted on its own. A key
        // reported twice for one change therefore shows a count of two.
        connect(&store, &DynamicStore::keysChanged, this, [this](const QStringList &keys) {
            for (const QString &key : keys)
                ++m_counts[key];
        });
    }
    int count(const QString &key) const { return m_counts.value(key); }
    void clear() { m_counts.clear(); }

private:
    QHash<QString, int> m_counts;
};

} // namespace

class TestDynamicStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void linkDownAndUpAreEachReportedOnce();
    void addressAddAndDeleteAreEachReportedOnce();
    void broadcastAddressOfTheSubnet_data();
    void broadcastAddressOfTheSubnet();
    void primaryInterfaceFollowsTheDefaultRoute();
    void routeLookupTellsThePath_data();
    void routeLookupTellsThePath();

private:
    // Kernel events arrive in order: once a later marker change is seen, every report of
    // the change before it has been seen too, so a second report would already be counted.
    void flushWithMarker();

    std::unique_ptr<DynamicStore> m_store;
    std::unique_ptr<KeyLog> m_log;
    // Holds the last host number used for a marker address, so each flush adds a new /32 rather
    // than repeating one that already exists.
    int m_marker = 0;
};

void TestDynamicStore::init()
{
    TARVIK_REQUIRE_PRIVATE_NETWORK();
    QVERIFY(ip({ "link", "add", "tvx0", "type", "veth", "peer", "name", "tvx1" }));
    QVERIFY(ip({ "link", "add", "tvxm", "type", "veth", "peer", "name", "tvxn" }));
    for (const char *name : { "tvx0", "tvx1", "tvxm", "tvxn" })
        QVERIFY(ip({ "link", "set", name, "up" }));
    m_store = std::make_unique<DynamicStore>();
    QVERIFY(m_store->isListening());
    // QTRY_VERIFY polls while running the event loop, which is how store updates arrive. Waiting
    // here keeps the initial link-up reports out of the log created next.
    QTRY_VERIFY(m_store->value(kLink0).toMap().value("Active").toBool());
    m_log = std::make_unique<KeyLog>(*m_store);
}

void TestDynamicStore::cleanup()
{
    m_log.reset();
    m_store.reset();
    ip({ "link", "del", "tvx0" });
    ip({ "link", "del", "tvxm" });
}

void TestDynamicStore::flushWithMarker()
{
    const QString address = QStringLiteral("10.250.0.%1/32").arg(++m_marker);
    const int before = m_log->count(kMarker);
    QVERIFY(ip({ "addr", "add", address, "dev", "tvxm" }));
    // The wait compares against the count read before the add, so reports from earlier markers
    // cannot satisfy it.
    QTRY_VERIFY(m_log->count(kMarker) > before);
}

void TestDynamicStore::linkDownAndUpAreEachReportedOnce()
{
    // Taking the peer down takes the carrier away from tvx0, as a pulled cable would.
    QVERIFY(ip({ "link", "set", "tvx1", "down" }));
    // Carrier loss shows as Active false. The count after the flush proves the change was reported
    // exactly once, not merely at least once.
    QTRY_COMPARE(m_store->value(kLink0).toMap().value("Active").toBool(), false);
    flushWithMarker();
    QCOMPARE(m_log->count(kLink0), 1);

    m_log->clear();
    QVERIFY(ip({ "link", "set", "tvx1", "up" }));
    QTRY_COMPARE(m_store->value(kLink0).toMap().value("Active").toBool(), true);
    flushWithMarker();
    QCOMPARE(m_log->count(kLink0), 1);
}

void TestDynamicStore::addressAddAndDeleteAreEachReportedOnce()
{
    QVERIFY(ip({ "addr", "add", "192.0.2.10/24", "brd", "+", "dev", "tvx0" }));
    QTRY_VERIFY(m_store->value(kIPv40).isValid());
    flushWithMarker();
    QCOMPARE(m_log->count(kIPv40), 1);
    const QVariantMap value = m_store->value(kIPv40).toMap();
    QCOMPARE(value.value("Addresses").toStringList(), QStringList { "192.0.2.10" });
    QCOMPARE(value.value("SubnetMasks").toStringList(), QStringList { "255.255.255.0" });
    QCOMPARE(value.value("BroadcastAddresses").toStringList(), QStringList { "192.0.2.255" });

    m_log->clear();
    QVERIFY(ip({ "addr", "del", "192.0.2.10/24", "dev", "tvx0" }));
    // Removing the only address makes the key disappear instead of holding an empty map.
    QTRY_VERIFY(!m_store->value(kIPv40).isValid());
    flushWithMarker();
    QCOMPARE(m_log->count(kIPv40), 1);
}

void TestDynamicStore::broadcastAddressOfTheSubnet_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("brd");
    QTest::addColumn<QString>("broadcast");
    // A /24 leaves eight host bits, so the broadcast ends in .255. A /25 leaves seven, and .10
    // lies in 0–127, so it ends in .127. The store must derive this from the subnet even when no
    // broadcast or a foreign one is given, and must report an empty string for a /32.
    QTest::newRow("given") << "203.0.113.10/24" << QStringList { "brd", "+" } << "203.0.113.255";
    QTest::newRow("none given") << "203.0.113.10/24" << QStringList() << "203.0.113.255";
    QTest::newRow("none given, /25") << "203.0.113.10/25" << QStringList() << "203.0.113.127";
    QTest::newRow("given outside the subnet")
        << "203.0.113.10/24" << QStringList { "brd", "198.51.100.255" } << "203.0.113.255";
    QTest::newRow("point-to-point /32 has none") << "203.0.113.10/32" << QStringList() << "";
}

void TestDynamicStore::broadcastAddressOfTheSubnet()
{
    QFETCH(QString, address);
    QFETCH(QStringList, brd);
    QFETCH(QString, broadcast);
    QVERIFY(ip(QStringList { "addr", "add", address } + brd + QStringList { "dev", "tvx0" }));
    QTRY_VERIFY(m_store->value(kIPv40).isValid());
    QCOMPARE(m_store->value(kIPv40).toMap().value("BroadcastAddresses").toStringList(),
        QStringList { broadcast });
}

void TestDynamicStore::primaryInterfaceFollowsTheDefaultRoute()
{
    QVERIFY(ip({ "addr", "add", "192.0.2.10/24", "dev", "tvx0" }));
    QVERIFY(ip({ "addr", "add", "198.18.0.10/24", "dev", "tvxm" }));
    // Addresses alone do not make a primary interface; the global key appears only once a default
    // route exists.
    QVERIFY(!m_store->value(kGlobal).isValid());

    QVERIFY(ip({ "route", "add", "default", "via", "192.0.2.1", "dev", "tvx0", "metric", "100" }));
    QTRY_COMPARE(m_store->value(kGlobal).toMap().value("PrimaryInterface").toString(), "tvx0");
    QCOMPARE(m_store->value(kGlobal).toMap().value("Router").toString(), "192.0.2.1");

    // A second default route with a lower metric takes over; removing it hands back.
    QVERIFY(ip({ "route", "add", "default", "via", "198.18.0.1", "dev", "tvxm", "metric", "50" }));
    QTRY_COMPARE(m_store->value(kGlobal).toMap().value("PrimaryInterface").toString(), "tvxm");
    QVERIFY(ip({ "route", "del", "default", "via", "198.18.0.1", "dev", "tvxm", "metric", "50" }));
    QTRY_COMPARE(m_store->value(kGlobal).toMap().value("PrimaryInterface").toString(), "tvx0");

    QVERIFY(ip({ "route", "del", "default" }));
    QTRY_VERIFY(!m_store->value(kGlobal).isValid());
}

void TestDynamicStore::routeLookupTellsThePath_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("path");
    QTest::addColumn<QString>("gateway");
    QTest::newRow("own address") << "192.0.2.10" << int(RouteLookup::Path::Local) << "";
    QTest::newRow("same link") << "192.0.2.77" << int(RouteLookup::Path::Direct) << "";
    QTest::newRow("through the router")
        << "203.0.113.80" << int(RouteLookup::Path::Gateway) << "192.0.2.1";
    QTest::newRow("no route") << "198.18.5.5" << int(RouteLookup::Path::None) << "";
}

void TestDynamicStore::routeLookupTellsThePath()
{
    QFETCH(QString, target);
    QFETCH(int, path);
    QFETCH(QString, gateway);
    QVERIFY(ip({ "addr", "add", "192.0.2.10/24", "dev", "tvx0" }));
    QVERIFY(ip({ "route", "add", "203.0.113.0/24", "via", "192.0.2.1" }));
    const RouteLookup route = RouteLookup::lookup(QHostAddress(target));
    QCOMPARE(int(route.path), path);
    QCOMPARE(route.gateway, gateway);
    // A lookup of one's own address goes out through lo rather than the interface holding it;
    // every other path uses tvx0.
    if (route.path != RouteLookup::Path::None)
        QCOMPARE(route.interface, path == int(RouteLookup::Path::Local) ? "lo" : "tvx0");
}

TARVIK_PRIVATE_NETWORK_TEST_MAIN(TestDynamicStore)
#include "TestDynamicStore.moc"
