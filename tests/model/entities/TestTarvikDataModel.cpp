/*
 * Checks the program's data model as a whole: every entity is declared once, each entity's class
 * has a property with a change signal for every attribute, and every relationship has an inverse.
 * It also checks chosen defaults, transient flags and delete rules. The last test restores a store
 * from an SQL dump and opens it three times, reading old and new rows each time. It then checks
 * that the opens dropped exactly the indexes on the owning side of one-to-one relationships and
 * added none.
 */
#include "model/entities/TarvikDataModel.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetwork.h"
#include "model/entities/ZQNetworkInterface.h"
#include "model/entities/ZQNetworkScan.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreCoordinator.h"

#include <sqlite3.h>

#include <QMetaProperty>
#include <QtTest>

using namespace platform::store;

class TestTarvikDataModel : public QObject
{
    Q_OBJECT

private slots:
    void everyEntityIsDeclaredOnce();
    void classesMatchTheSchema();
    void defaultsAndTransients();
    void storeOfTheEarlierSchemaOpens();
};

void TestTarvikDataModel::everyEntityIsDeclaredOnce()
{
    auto model = model::entities::tarvikDataModel();
    QString error;
    // finish checks the model; on failure its message is printed.
    QVERIFY2(model->finish(&error), qPrintable(error));
    const QStringList expected { "ZQNetworkScan", "ZQNetHost", "ZQNetworkInterface", "ZQIPAddress",
        "ZQMACAddress", "ZQHostDisplayFormatter", "ZQNetHostNote",
        "ZQNetworkOverviewHostDisplayContainer", "ZQNetbiosScan", "ZQLocation", "IconForModelStore",
        "ZQNetwork", "ZQUniqueHostInstance", "ZQWiFiNetwork", "ZQCoreDataDefaults",
        "ZQFavoriteContainer", "ZQFavoriteWOL", "ZQWSScanResult", "ZQWSScanResultEntry",
        "ZQWSAntenna", "ZQWSNetwork", "ZQNetService", "ZQPortScan", "ZQNetworkPort" };
    QStringList names = model->entityNames();
    // A name declared twice would appear twice in the list and fail the comparison; the lists are
    // sorted first, so declaration order does not matter.
    QCOMPARE(names.size(), 24);
    names.sort();
    QStringList sorted = expected;
    sorted.sort();
    QCOMPARE(names, sorted);
}

// Each entity's objects are of the class of the same name, and every attribute is a property
// of that class with a change signal.
void TestTarvikDataModel::classesMatchTheSchema()
{
    auto model = model::entities::tarvikDataModel();
    QVERIFY(model->finish());
    for (int i = 0; i < model->entityCount(); ++i) {
        const EntityDescription *e = model->entityAt(i);
        // factory makes an object outside any context; the unique_ptr deletes it after the checks.
        std::unique_ptr<ManagedObject> object(e->factory());
        QCOMPARE(QString::fromLatin1(object->metaObject()->className()), e->name);
        for (const AttributeDescription &a : e->attributes) {
            const int p = object->metaObject()->indexOfProperty(a.name.toLatin1().constData());
            QVERIFY2(p >= 0, qPrintable(e->name + "." + a.name));
            QVERIFY2(a.notifySignal.isValid(), qPrintable(e->name + "." + a.name));
        }
        for (const RelationshipDescription &r : e->relationships)
            QVERIFY2(r.inverse && r.inverse->inverse == &r, qPrintable(e->name + "." + r.name));
    }
}

void TestTarvikDataModel::defaultsAndTransients()
{
    auto model = model::entities::tarvikDataModel();
    QVERIFY(model->finish());
    QCOMPARE(model->entityNamed("ZQNetHost")->attribute("hidden")->defaultValue.toBool(), true);
    const EntityDescription *wol = model->entityNamed("ZQFavoriteWOL");
    // These busy flags are transient, so they are never written to the store.
    for (const char *busy : { "isPerformingWOL", "isPerformingSleep", "isPerformingRestart",
             "isPerformingCustomCommand", "isPerformingShutdown", "remoteLoginActivity" })
        QVERIFY(wol->attribute(busy)->transient);
    QCOMPARE(wol->attribute("remoteLoginActivity")->defaultValue.toString(), QString(""));
    QVERIFY(model->entityNamed("ZQNetwork")->relationship("uniqueHostsInNetwork")->isManyToMany());
    // Deleting a host deletes its interfaces, deleting an interface only clears its MAC address
    // link, and deleting a favourite container deletes its children.
    QCOMPARE(model->entityNamed("ZQNetHost")->relationship("interfaces")->deleteRule,
        DeleteRule::Cascade);
    QCOMPARE(model->entityNamed("ZQNetworkInterface")->relationship("macAddress")->deleteRule,
        DeleteRule::Nullify);
    QCOMPARE(model->entityNamed("ZQFavoriteContainer")->relationship("children")->deleteRule,
        DeleteRule::Cascade);
}

namespace {

// Lists the names of a database's indexes, sorted; an empty list if the file cannot be opened.
QStringList indexesOf(const QString &path)
{
    sqlite3 *db = nullptr;
    QStringList names;
    if (sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        // SQLite keeps indexes it makes for UNIQUE and PRIMARY KEY constraints with a NULL sql
        // column, so only explicitly created indexes are listed.
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL",
            -1, &s, nullptr);
        while (s && sqlite3_step(s) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
    }
    // Called even when the open fails, because sqlite3_open can still return a handle that needs
    // closing; closing a null handle does nothing.
    sqlite3_close(db);
    names.sort();
    return names;
}

} // namespace

// A store written before the owning side of one-to-one pairs went without an index (the
// fixture, made by that code): it opens and reads back, loses exactly those indexes on its
// first open, keeps every other one, and takes new rows, open after open.
void TestTarvikDataModel::storeOfTheEarlierSchemaOpens()
{
    // The dump is read from the source tree found through the TARVIK_SOURCE_DIR environment
    // variable.
    QFile dump(qEnvironmentVariable("TARVIK_SOURCE_DIR")
        + QStringLiteral("/tests/model/entities/fixtures/store-e88341e.sql"));
    QVERIFY(dump.open(QIODevice::ReadOnly));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("storedata"));
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        // sqlite3_exec runs every statement in the dump, which rebuilds the old store in a new
        // file.
        const int rc = sqlite3_exec(db, dump.readAll().constData(), nullptr, nullptr, nullptr);
        // Closed before the result is compared, so a failing QCOMPARE does not leave the handle
        // open.
        sqlite3_close(db);
        QCOMPARE(rc, SQLITE_OK);
    }
    const QStringList before = indexesOf(path);
    // 62 explicit indexes before the first open.
    QCOMPARE(before.size(), 62);

    auto model = model::entities::tarvikDataModel();
    QVERIFY(model->finish());
    // Each round reopens the store, so round r finds the fixture's scan plus one scan added by
    // each earlier round: 1 + r in all.
    for (int round = 0; round < 3; ++round) {
        StoreError error;
        auto store = StoreCoordinator::open(model, path, &error);
        QVERIFY2(store, qPrintable(error.description()));
        ManagedObjectContext ctx(ManagedObjectContext::ConcurrencyType::MainQueue, store);
        const QList<ZQNetworkScan *> scans = ctx.fetch<ZQNetworkScan>();
        QCOMPARE(scans.size(), 1 + round);
        // The fixture's "evening" scan is expected first, with its own IP, network and three
        // hosts.
        ZQNetworkScan *scan = scans.first();
        QCOMPARE(scan->name(), QStringLiteral("evening"));
        QCOMPARE(scan->ownIP()->ip(), QStringLiteral("10.0.0.9"));
        QCOMPARE(scan->parentNetwork()->name(), QStringLiteral("home"));
        QStringList hosts;
        for (ZQNetHost *host : scan->hosts())
            hosts << host->getDisplayName() + QLatin1Char(' ') + host->primaryIPAddressString()
                    + QLatin1Char(' ') + host->primaryMACAddressString();
        QCOMPARE(hosts,
            QStringList({ "host-0 10.0.0.1 aa:bb:cc:00:00:01", "host-1 10.0.0.2 aa:bb:cc:00:00:02",
                "host-2 10.0.0.3 aa:bb:cc:00:00:03" }));
        // Each round's new scan reads back through both sides of its one-to-one pairs.
        for (qsizetype i = 1; i < scans.size(); ++i) {
            ZQNetHost *host = scans[i]->hosts().value(0);
            QVERIFY(host);
            QCOMPARE(host->primaryIPAddressString(), QStringLiteral("10.1.0.%1").arg(i));
            ZQIPAddress *ip = host->primaryNetworkInterface()->ipAddress();
            // Reads from the owned side back through its inverse to the host, so both sides of the
            // one-to-one pair must be stored.
            QCOMPARE(ip->parentInterface()->parentHost(), host);
        }
        auto *added = ctx.insertNewObject<ZQNetworkScan>();
        added->setName(QStringLiteral("round %1").arg(round));
        added->setParentNetwork(scan->parentNetwork());
        auto *host = ctx.insertNewObject<ZQNetHost>();
        host->setParentScan(added);
        auto *interface = ctx.insertNewObject<ZQNetworkInterface>();
        auto *ip = ctx.insertNewObject<ZQIPAddress>();
        ip->setIp(QStringLiteral("10.1.0.%1").arg(round + 1));
        // The interface owns the one-to-one link to the IP, the side whose index goes away.
        interface->setIpAddress(ip);
        interface->setParentHost(host);
        QVERIFY2(ctx.save(&error), qPrintable(error.description()));
    }

    // Gone: the owning side of each one-to-one pair (the owned side's index finds the pair).
    const QStringList after = indexesOf(path);
    QStringList gone;
    // gone keeps before's sorted order, so the expected names are listed sorted.
    for (const QString &name : before)
        if (!after.contains(name))
            gone << name;
    QCOMPARE(gone,
        QStringList({ "n_ZQFavoriteContainer_wolFavorite", "n_ZQMACAddress_note",
            "n_ZQMACAddress_userFormatter", "n_ZQNetHost_netbiosScan",
            "n_ZQNetHost_networkOverViewDisplayContainer", "n_ZQNetHost_portScan",
            "n_ZQNetworkInterface_ipAddress", "n_ZQNetworkScan_broadcastAddress",
            "n_ZQNetworkScan_endIP", "n_ZQNetworkScan_locationOfScan",
            "n_ZQNetworkScan_networkAddress", "n_ZQNetworkScan_ownIP", "n_ZQNetworkScan_startIP",
            "n_ZQNetwork_calculatedLocation", "n_ZQNetwork_endIP", "n_ZQNetwork_note",
            "n_ZQNetwork_startIP", "n_ZQNetwork_userAssignedLocation",
            "n_ZQNetwork_wifiNetwork" }));
    // gone comes from before, so equal sizes mean no index was added; 62 - 19 leaves 43 after.
    QCOMPARE(after.size() + gone.size(), before.size());
}

QTEST_MAIN(TestTarvikDataModel)
#include "TestTarvikDataModel.moc"
