/*
 * Checks how a network entity merges scans into its device, row and last-scan sets, and how those
 * sets react when hosts, scans or the network itself are deleted. Each test builds objects in the
 * fixture's context with addScan, which creates for each host a network interface, a shared MAC
 * record and a host, then hands the finished scan to the network. Several tests save and read the
 * result back through a fresh context, so the assertions cover what the store keeps and not only
 * the in-memory relations. Devices are matched through MAC records, and the tests expect hosts
 * without a MAC address to get no device.
 */
#include "EntityFixture.h"
#include "model/entities/ZQCoreDataDefaults.h"
#include "model/entities/ZQHostDisplayFormatter.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQLocation.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetHostNote.h"
#include "model/entities/ZQNetwork.h"
#include "model/entities/ZQNetworkInterface.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/entities/ZQUniqueHostInstance.h"

#include <QtTest>

using namespace platform::store;

// Scans are written as "A1=a B1=b X1=": host A1 with MAC address a, host X1 without one.
class TestZQNetwork : public QObject
{
    Q_OBJECT

private slots:
    void mergingScans_data();
    void mergingScans();
    void deletingAHostFromHistory_data();
    void deletingAHostFromHistory();
    void knownDeviceWhoseRowWentWithItsScan();
    void lastScanOfNetwork();
    void deletingTheNetworkKeepsListedScans();
    void scanFindsItsHostOfADevice();

private:
    ZQNetworkScan *addScan(ManagedObjectContext &ctx, ZQNetwork *network, const QString &hosts);
    static QString macText(const QString &letter);
    static QStringList hostNames(const QList<ZQNetHost *> &hosts);
    static QStringList deviceLetters(const QList<ZQUniqueHostInstance *> &devices);

    // Counts the scans made by addScan on this test object, and each call dates its scan one
    // minute after the previous one, so later calls always give newer scans. QtTest uses one
    // object for all test functions, so the count carries over between them, which only moves the
    // dates further on.
    int m_scanCount = 0;
};

// Turns a letter into a MAC text made of a fixed prefix with the letter last, so deviceLetters can
// recover the letter with right(1). An empty letter gives an empty text, which is the form stored
// for hosts without a MAC address.
QString TestZQNetwork::macText(const QString &letter)
{
    return letter.isEmpty() ? QString("") : QStringLiteral("00:00:5e:00:53:0") + letter;
}

ZQNetworkScan *TestZQNetwork::addScan(
    ManagedObjectContext &ctx, ZQNetwork *network, const QString &hosts)
{
    auto *scan = ctx.insertNewObject<ZQNetworkScan>();
    // Scan n is dated n minutes after a fixed start, so the third call gives three minutes past
    // it. lastScanOfNetwork's test relies on this order.
    scan->setScanDate(QDateTime(QDate(2026, 1, 1), QTime(10, 0)).addSecs(60 * ++m_scanCount));
    for (const QString &item : hosts.split(' ', Qt::SkipEmptyParts)) {
        // For "X1=" section gives the name X1 and an empty letter, so that host gets the empty MAC
        // text.
        const QString name = item.section('=', 0, 0);
        const QString mac = macText(item.section('=', 1));
        // As the scanner does: one MAC record per text, the empty text included.
        ZQMACAddress *record = ctx.fetch<ZQMACAddress>(Key("addressString") == mac).value(0);
        if (!record) {
            record = ctx.insertNewObject<ZQMACAddress>();
            record->setAddressString(mac);
        }
        // Every host gets its own interface, while hosts with equal MAC text share the one record
        // found above. This sharing is what lets the network map them to one device.
        auto *interface = ctx.insertNewObject<ZQNetworkInterface>();
        interface->setMacAddress(record);
        auto *host = ctx.insertNewObject<ZQNetHost>();
        host->setPlainName(name);
        host->addInterfacesObject(interface);
        scan->addHostsObject(host);
    }
    // A null network leaves the scan in no network; scanFindsItsHostOfADevice uses this for a
    // standalone scan.
    if (network)
        network->addNewScanToNetworkData(scan);
    return scan;
}

// Sorted so comparisons do not depend on the order in which relations return hosts.
QStringList TestZQNetwork::hostNames(const QList<ZQNetHost *> &hosts)
{
    QStringList names;
    for (ZQNetHost *host : hosts)
        names << host->plainName();
    names.sort();
    return names;
}

// Reads back the letter that macText appended, sorted for the same reason; every device passed in
// must have a MAC record.
QStringList TestZQNetwork::deviceLetters(const QList<ZQUniqueHostInstance *> &devices)
{
    QStringList letters;
    for (ZQUniqueHostInstance *device : devices)
        letters << device->macAddress()->addressString().right(1);
    letters.sort();
    return letters;
}

// Each row lists its scans oldest first, followed by the sets expected after all of them. In the
// third row device a keeps A2 as its row because the third scan misses a, B3 replaces B1, and C3
// is new. Only b and c are in the last scan, so online holds every host of b or c: B1, B3 and C3.
void TestZQNetwork::mergingScans_data()
{
    QTest::addColumn<QStringList>("scans");
    QTest::addColumn<QStringList>("devices"); // uniqueHostsInNetwork
    QTest::addColumn<QStringList>("rows"); // netHostsInNetwork
    QTest::addColumn<QStringList>("lastScan"); // uniqueHostsInLastScan
    QTest::addColumn<QStringList>("online"); // hosts of every scan for which isHostOnline is YES

    QTest::newRow("first scan; a host without MAC is in no set")
        << QStringList { "A1=a B1=b X1=" } << QStringList { "a", "b" } << QStringList { "A1", "B1" }
        << QStringList { "a", "b" } << QStringList { "A1", "B1" };
    QTest::newRow("second scan replaces the row of a seen device only")
        << QStringList { "A1=a B1=b X1=", "A2=a" } << QStringList { "a", "b" }
        << QStringList { "A2", "B1" } << QStringList { "a" } << QStringList { "A1", "A2" };
    QTest::newRow("third scan brings a new device and misses an old one")
        << QStringList { "A1=a B1=b X1=", "A2=a", "B3=b C3=c X3=" } << QStringList { "a", "b", "c" }
        << QStringList { "A2", "B3", "C3" } << QStringList { "b", "c" }
        << QStringList { "B1", "B3", "C3" };
    QTest::newRow("two hosts with one MAC: the later one is the row")
        << QStringList { "A1=a A2=a" } << QStringList { "a" } << QStringList { "A2" }
        << QStringList { "a" } << QStringList { "A1", "A2" };
    QTest::newRow("a scan of hosts without MAC empties the last scan")
        << QStringList { "A1=a", "X2= Y2=" } << QStringList { "a" } << QStringList { "A1" }
        << QStringList {} << QStringList {};
}

void TestZQNetwork::mergingScans()
{
    QFETCH(QStringList, scans);
    QFETCH(QStringList, devices);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, lastScan);
    QFETCH(QStringList, online);

    EntityFixture f;
    auto *network = f.ctx->insertNewObject<ZQNetwork>();
    for (const QString &scan : scans)
        addScan(*f.ctx, network, scan);
    QVERIFY(f.ctx->save());

    // The sets as the next launch reads them from the store.
    auto ctx = f.newContext();
    ZQNetwork *stored = ctx->fetch<ZQNetwork>().value(0);
    QVERIFY(stored);
    QCOMPARE(stored->scans().size(), scans.size());
    QCOMPARE(deviceLetters(stored->uniqueHostsInNetwork()), devices);
    QCOMPARE(hostNames(stored->netHostsInNetwork()), rows);
    QCOMPARE(deviceLetters(stored->uniqueHostsInLastScan()), lastScan);
    QStringList seenOnline;
    // Every host of every scan is checked, so online hosts from older scans, such as A1 in the
    // second row, must be reported as well.
    for (ZQNetHost *host : ctx->fetch<ZQNetHost>())
        if (stored->isHostOnline(host))
            seenOnline << host->plainName();
    seenOnline.sort();
    QCOMPARE(seenOnline, online);
    // One device per MAC address, none for the empty one.
    QCOMPARE(ctx->fetch<ZQUniqueHostInstance>().size(), devices.size());
    // X hosts have no known MAC address, so the check covers both directions: no device without a
    // known MAC, and a device for each known one.
    for (ZQNetHost *host : ctx->fetch<ZQNetHost>())
        QCOMPARE(host->uniqueHostInstance() != nullptr, host->macAddressIsKnown());
}

// Both rows expect the same result: deleting any host of device a, whether its current row or an
// older one, drops a from all three network sets.
void TestZQNetwork::deletingAHostFromHistory_data()
{
    QTest::addColumn<QString>("deleted");
    QTest::newRow("the device's row") << "A2";
    QTest::newRow("an older host of the device") << "A1";
}

void TestZQNetwork::deletingAHostFromHistory()
{
    QFETCH(QString, deleted);

    EntityFixture f;
    auto *network = f.ctx->insertNewObject<ZQNetwork>();
    addScan(*f.ctx, network, "A1=a B1=b");
    ZQNetworkScan *second = addScan(*f.ctx, network, "A2=a B2=b");
    // The first host of the second scan gets a display name and a note on its MAC record; the
    // assertions after the deletion expect both to be gone.
    ZQNetHost *a2 = second->hosts().value(0);
    a2->setDisplayName("Kitchen");
    auto *note = f.ctx->insertNewObject<ZQNetHostNote>();
    note->setText("behind the fridge");
    a2->primaryMACAddress()->setNote(note);
    QVERIFY(f.ctx->save());
    // Taken after saving so the same objects can be compared after the deletion and after the
    // later scan.
    ZQUniqueHostInstance *deviceA = a2->uniqueHostInstance();
    ZQMACAddress *macA = a2->primaryMACAddress();

    ZQNetHost *victim = f.ctx->fetch<ZQNetHost>(Key("plainName") == deleted).value(0);
    // The deletion acts on the whole device: for A1 as for A2, the device leaves the network sets
    // while its device and MAC objects stay in the context.
    network->deleteNetHostFromNetwork(victim);
    QVERIFY(f.ctx->save());

    QCOMPARE(deviceLetters(network->uniqueHostsInNetwork()), QStringList { "b" });
    QCOMPARE(hostNames(network->netHostsInNetwork()), QStringList { "B2" });
    QCOMPARE(deviceLetters(network->uniqueHostsInLastScan()), QStringList { "b" });
    QCOMPARE(f.ctx->fetch<ZQNetHost>(Key("plainName") == deleted).size(), 0);
    // Name, icon and note of the MAC address are gone for every scan; its records stay.
    QVERIFY(f.ctx->fetch<ZQHostDisplayFormatter>().isEmpty());
    QVERIFY(f.ctx->fetch<ZQNetHostNote>().isEmpty());
    QVERIFY(!deviceA->isDeleted() && !macA->isDeleted());
    QCOMPARE(deviceA->macAddress(), macA);

    // A later scan that sees the device counts it as new to the network again.
    ZQNetworkScan *third = addScan(*f.ctx, network, "A3=a");
    // The host of the new scan is matched to the existing device through the shared MAC record, so
    // no new device is made.
    QCOMPARE(third->hosts().value(0)->uniqueHostInstance(), deviceA);
    QCOMPARE(deviceLetters(network->uniqueHostsInNetwork()), (QStringList { "a", "b" }));
    QCOMPARE(hostNames(network->netHostsInNetwork()), (QStringList { "A3", "B2" }));
    QVERIFY(f.ctx->save());
}

void TestZQNetwork::knownDeviceWhoseRowWentWithItsScan()
{
    EntityFixture f;
    auto *network = f.ctx->insertNewObject<ZQNetwork>();
    ZQNetworkScan *first = addScan(*f.ctx, network, "A1=a");
    QVERIFY(f.ctx->save());
    // Deleting a scan removes its hosts from the row set but keeps their devices in the network,
    // so a device can be known with no row until a later scan provides one.
    f.ctx->deleteObject(first);
    QVERIFY(network->netHostsInNetwork().isEmpty());
    QCOMPARE(deviceLetters(network->uniqueHostsInNetwork()), QStringList { "a" });

    addScan(*f.ctx, network, "A2=a");
    QCOMPARE(hostNames(network->netHostsInNetwork()), QStringList { "A2" });
    QVERIFY(f.ctx->save());
}

void TestZQNetwork::lastScanOfNetwork()
{
    EntityFixture f;
    auto *network = f.ctx->insertNewObject<ZQNetwork>();
    // With no scans there is no last scan.
    QCOMPARE(network->lastScanOfNetwork(), nullptr);

    ZQNetworkScan *undated = addScan(*f.ctx, network, "");
    // An undated scan is still returned when it is the only one.
    undated->setScanDate({});
    QCOMPARE(network->lastScanOfNetwork(), undated);
    ZQNetworkScan *newest = addScan(*f.ctx, network, "");
    ZQNetworkScan *older = addScan(*f.ctx, network, "");
    // The scan added last is moved to a day before the other, so the result must come from scan
    // dates and not from insertion order, and the undated scan loses to dated ones.
    older->setScanDate(newest->scanDate().addDays(-1));
    QCOMPARE(network->lastScanOfNetwork(), newest);
}

void TestZQNetwork::deletingTheNetworkKeepsListedScans()
{
    EntityFixture f;
    auto *network = f.ctx->insertNewObject<ZQNetwork>();
    auto *defaults = f.ctx->insertNewObject<ZQCoreDataDefaults>();
    ZQNetworkScan *saved = addScan(*f.ctx, network, "A1=a");
    ZQNetworkScan *recent = addScan(*f.ctx, network, "A2=a");
    addScan(*f.ctx, network, "A3=a B3=b");
    // Only the third scan is in neither list, so deleting the network is expected to delete it
    // with its hosts A3 and B3, while the two listed scans and their hosts remain.
    defaults->addSavedScansObject(saved);
    defaults->addRecentScansObject(recent);
    QVERIFY(f.ctx->save());

    f.ctx->deleteObject(network);
    QVERIFY(f.ctx->save());

    auto ctx = f.newContext();
    QVERIFY(ctx->fetch<ZQNetwork>().isEmpty());
    QCOMPARE(ctx->fetch<ZQNetworkScan>().size(), 2);
    QCOMPARE(hostNames(ctx->fetch<ZQNetHost>()), (QStringList { "A1", "A2" }));
    // Devices are never deleted.
    QCOMPARE(ctx->fetch<ZQUniqueHostInstance>().size(), 2);
}

void TestZQNetwork::scanFindsItsHostOfADevice()
{
    EntityFixture f;
    auto *network = f.ctx->insertNewObject<ZQNetwork>();
    // A1 and A9 share MAC a, so the first scan holds two hosts of one device, plus X1 with no
    // device.
    ZQNetworkScan *first = addScan(*f.ctx, network, "A1=a B1=b X1= A9=a");
    ZQNetworkScan *second = addScan(*f.ctx, network, "A2=a");
    QVERIFY(f.ctx->save());

    // Read back as the next launch sees them.
    auto ctx = f.newContext();
    auto *storedFirst = qobject_cast<ZQNetworkScan *>(ctx->objectWithID(first->objectID()));
    auto *storedSecond = qobject_cast<ZQNetworkScan *>(ctx->objectWithID(second->objectID()));
    QVERIFY(storedFirst && storedSecond);
    // Each device appears once per scan, and the host without a MAC address adds none.
    QCOMPARE(deviceLetters(storedFirst->allUniqueHostsInScan()), (QStringList { "a", "b" }));
    QCOMPARE(deviceLetters(storedSecond->allUniqueHostsInScan()), QStringList { "a" });
    // A scan in no network whose hosts all lack MAC addresses has no devices.
    QVERIFY(addScan(*ctx, nullptr, "X3= Y3=")->allUniqueHostsInScan().isEmpty());

    for (ZQUniqueHostInstance *device : storedFirst->allUniqueHostsInScan()) {
        ZQNetHost *host = storedFirst->netHostForUniqueHost(device);
        QVERIFY(host);
        QCOMPARE(host->parentScan(), storedFirst);
        QCOMPARE(host->uniqueHostInstance(), device);
        const bool seenAgain = device->macAddress()->addressString() == macText("a");
        // Only device a appears again in the second scan, so the lookup returns A2 for a and null
        // for b.
        ZQNetHost *later = storedSecond->netHostForUniqueHost(device);
        QCOMPARE(later != nullptr, seenAgain);
        if (later)
            QCOMPARE(later->plainName(), QStringLiteral("A2"));
    }
    // A null device finds no host.
    QCOMPARE(storedFirst->netHostForUniqueHost(nullptr), nullptr);
}

QTEST_GUILESS_MAIN(TestZQNetwork)
#include "TestZQNetwork.moc"
