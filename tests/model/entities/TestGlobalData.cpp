/*
 * Runs GlobalData against a StoreStack in a temporary folder, after clearing the two user-defaults
 * keys it remembers records by. init and cleanup run around every test, so each test starts as a
 * first launch on a new store. The tests check several things: that the defaults record and the
 * last saved scan are found again through URIs kept in user defaults, that a scratch context's
 * saves reach the main context, and that a failed save is logged while the program goes on. They
 * also check that a favourite tree clones with one copy per object and that the bundled tables
 * load.
 */
#include "model/entities/GlobalData.h"
#include "model/entities/TarvikDataModel.h"
#include "model/entities/ZQCoreDataDefaults.h"
#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQFavoriteWOL.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/env/IconThemeMap.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreCoordinator.h"
#include "platform/store/StoreStack.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform::store;

class TestGlobalData : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstLaunchMakesAndRemembersTheRecord();
    void replacedStoreMakesANewRecord();
    void lastSavedScan();
    void scratchContextSavesReachTheMainContext();
    void failedSaveIsReportedAndTheProgramGoesOn();
    void cloneOfAFavouriteTree();
    void tables();

private:
    ZQNetworkScan *addScan(ManagedObjectContext *ctx, const QString &name, int day);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StoreStack> m_stack;
};

void TestGlobalData::init()
{
    auto &defaults = platform::UserDefaults::standard();
    defaults.remove("pCoreDataDefaultsAppInstance");
    defaults.remove("pLastNetworkScanID");
    m_dir = std::make_unique<QTemporaryDir>();
    // The stack gets a factory for the model rather than a model, and keeps its files under the
    // temporary folder.
    m_stack = std::make_unique<StoreStack>(
        [] { return model::entities::tarvikDataModel(); }, m_dir->filePath("Tarvik"));
    // GlobalData uses this pointer without owning it, so cleanup clears it before m_stack is
    // destroyed.
    GlobalData::setStoreStack(m_stack.get());
}

void TestGlobalData::cleanup()
{
    // Order matters: detach GlobalData, drop the stack and its store, and only then remove the
    // folder that holds the store's files.
    GlobalData::setStoreStack(nullptr);
    m_stack.reset();
    m_dir.reset();
}

ZQNetworkScan *TestGlobalData::addScan(ManagedObjectContext *ctx, const QString &name, int day)
{
    auto *scan = ctx->insertNewObject<ZQNetworkScan>();
    scan->setName(name);
    // Days are in January at noon UTC, so a larger day is always a later scan date; lastSavedScan
    // relies on this to pick the newest.
    scan->setScanDate(QDateTime(QDate(2024, 1, day), QTime(12, 0), Qt::UTC));
    return scan;
}

void TestGlobalData::firstLaunchMakesAndRemembersTheRecord()
{
    GlobalData *g = GlobalData::sharedInstance();
    QVERIFY(g->managedObjectContext());
    ZQCoreDataDefaults *record = g->coreDataDefaults();
    QVERIFY(record);
    QVERIFY(!record->objectID().isTemporaryID()); // saved
    // The first lookup saves the record and writes its URI under this key; the URI must be the
    // permanent one from the saved object.
    const QUrl uri
        = platform::UserDefaults::standard().value("pCoreDataDefaultsAppInstance").toUrl();
    QCOMPARE(uri, g->managedObjectContext()->uriForObject(record));
    // The spy is made after the record exists, so it counts only writes from later lookups; both
    // zero counts show that neither a second lookup nor a new instance rewrites the key.
    QSignalSpy defaultsChanged(
        &platform::UserDefaults::standard(), &platform::UserDefaults::changed);
    QCOMPARE(g->coreDataDefaults(), record);
    QCOMPARE(defaultsChanged.count(), 0);
    // A new instance finds the same record through the remembered URI.
    GlobalData::releaseSharedInstance();
    ZQCoreDataDefaults *again = GlobalData::sharedInstance()->coreDataDefaults();
    QCOMPARE(again->objectID(), record->objectID());
    QCOMPARE(defaultsChanged.count(), 0);
}

void TestGlobalData::replacedStoreMakesANewRecord()
{
    const ObjectID first = GlobalData::sharedInstance()->coreDataDefaults()->objectID();
    // Deleting the store leaves the remembered URI pointing at nothing.
    QVERIFY(m_stack->deleteCoreDataStore());
    // The stack's release dropped the instance: the next one looks everything up again.
    QTest::ignoreMessage(QtWarningMsg, "CDD entity lost, creating a new one...");
    ZQCoreDataDefaults *record = GlobalData::sharedInstance()->coreDataDefaults();
    QVERIFY(record);
    // Exactly one record in the new store: the lookup made one and did not duplicate it.
    QCOMPARE(GlobalData::sharedInstance()->managedObjectContext()->countForFetchRequest(
                 FetchRequest("ZQCoreDataDefaults")),
        1);
    // A second lookup returns the cached record instead of fetching again.
    QVERIFY(GlobalData::sharedInstance()->coreDataDefaults() == record);
    Q_UNUSED(first);
}

void TestGlobalData::lastSavedScan()
{
    GlobalData *g = GlobalData::sharedInstance();
    ManagedObjectContext *ctx = g->managedObjectContext();
    // older is dated the 1st and newer the 2nd, so the fallback by date must pick newer.
    ZQNetworkScan *older = addScan(ctx, "older", 1);
    ZQNetworkScan *newer = addScan(ctx, "newer", 2);
    QVERIFY(ctx->save());
    // Nothing remembered: nil, even with scans in the store.
    QCOMPARE(g->lastSavedNetworkScanInContex(ctx), nullptr);
    // The URI of a saved object, so it resolves in this context.
    platform::UserDefaults::standard().setValue("pLastNetworkScanID", ctx->uriForObject(older));
    QCOMPARE(g->lastSavedNetworkScanInContex(ctx), older);
    // Remembered scan deleted: the newest by date.
    ctx->deleteObject(older);
    QVERIFY(ctx->save());
    QCOMPARE(g->lastSavedNetworkScanInContex(ctx), newer);
    // A second context on the same coordinator gets its own object for the scan, so the check
    // compares by name rather than by pointer.
    auto other = std::make_unique<ManagedObjectContext>(
        ManagedObjectContext::ConcurrencyType::MainQueue, g->persistentStoreCoordinator());
    QCOMPARE(g->lastSavedNetworkScanInContex(other.get())->name(), QString("newer"));
    // Recording newer as the saved scan turns canScanBeDeleted from true to false for it.
    QVERIFY(g->canScanBeDeleted(newer));
    g->addSavedScanToCoreData(newer);
    QVERIFY(!g->canScanBeDeleted(newer));
}

void TestGlobalData::scratchContextSavesReachTheMainContext()
{
    GlobalData *g = GlobalData::sharedInstance();
    ManagedObjectContext *main = g->managedObjectContext();
    ZQNetworkScan *scan = addScan(main, "scan", 3);
    QVERIFY(main->save());
    // Made on the first call and returned again after that, as the next comparison checks.
    ManagedObjectContext *scratch = g->editNameIconTemporaryContext();
    QVERIFY(scratch);
    QCOMPARE(g->editNameIconTemporaryContext(), scratch);
    // Moves the saved scan into the scratch context by its URI; the copy is a different object
    // from scan.
    auto *copy = qobject_cast<ZQNetworkScan *>(scratch->objectWithURI(main->uriForObject(scan)));
    QVERIFY(copy);
    copy->setName("renamed in the editor");
    QVERIFY(scratch->save());
    // QTRY_COMPARE keeps running the event loop until the values match or it times out, so the
    // rename may reach the main context after save has returned.
    QTRY_COMPARE(scan->name(), QString("renamed in the editor"));
}

void TestGlobalData::failedSaveIsReportedAndTheProgramGoesOn()
{
    GlobalData *g = GlobalData::sharedInstance();
    QVERIFY(g->managedObjectContext());
    // With the coordinator closed, every later save fails.
    g->persistentStoreCoordinator()->close();
    // Each place keeps its own words in the log.
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(
            QStringLiteral("^Core Data Unresolved error .+, .+ in HistoryInterface$")));
    // The second expected warning; each pattern must be logged once during the lookup below.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("^Unresolved error .+, .+$")));
    // The lookup still makes the record, but cannot save it.
    ZQCoreDataDefaults *record = g->coreDataDefaults();
    QVERIFY(record); // the record exists in memory; the process did not end
    // The key is written only after a successful save, so it stays unset here.
    QVERIFY(!platform::UserDefaults::standard().value("pCoreDataDefaultsAppInstance").isValid());
    // saveChangesToMOC reports the failure by returning false.
    QVERIFY(!g->saveChangesToMOC());
}

void TestGlobalData::cloneOfAFavouriteTree()
{
    GlobalData *g = GlobalData::sharedInstance();
    ManagedObjectContext *main = g->managedObjectContext();
    auto *root = main->insertNewObject<ZQFavoriteContainer>();
    root->setName("Favorites");
    // Builds root with two leaf containers, each with its own WOL settings object.
    for (const char *name : { "one", "two" }) {
        auto *leaf = main->insertNewObject<ZQFavoriteContainer>();
        leaf->setName(name);
        leaf->setParentContainer(root);
        auto *wol = main->insertNewObject<ZQFavoriteWOL>();
        wol->setMacAddress("aa:bb:cc:dd:ee:ff");
        // A transient attribute, so it is not stored; the clone is checked only on stored values.
        wol->setIsPerformingWOL(true);
        leaf->setWolFavorite(wol);
    }
    QVERIFY(main->save());
    // A separate context on the same coordinator to receive the clones.
    ManagedObjectContext target(
        ManagedObjectContext::ConcurrencyType::MainQueue, g->persistentStoreCoordinator());
    auto *clone
        = qobject_cast<ZQFavoriteContainer *>(root->cloneInContext(&target, { "sshPasswordKey" }));
    QVERIFY(clone);
    // parent <-> children and container <-> settings are cycles: one clone per object.
    QCOMPARE(target.insertedObjects().size(), 5);
    QCOMPARE(clone->children().size(), 2);
    QCOMPARE(clone->children().first()->parentContainer(), clone);
    QCOMPARE(clone->children().first()->wolFavorite()->macAddress(), QString("aa:bb:cc:dd:ee:ff"));
    auto *noSettings
        = qobject_cast<ZQFavoriteContainer *>(root->cloneInContext(&target, { "ZQFavoriteWOL" }));
    QCOMPARE(noSettings->children().first()->wolFavorite(), nullptr);
}

void TestGlobalData::tables()
{
    GlobalData *g = GlobalData::sharedInstance();
    // The port table is keyed by the port number as a string: "80" gives "http".
    QCOMPARE(g->portTypesData().value("80").toString(), QString("http"));
    QCOMPARE(g->servicesData().value("_http").toMap().value("Description").toString(),
        QString("Web Server (HTTP)"));
    QVERIFY(g->modelAndVendorLookup());
    // The same object is returned on every call, not built anew.
    QCOMPARE(g->modelAndVendorLookup(), g->modelAndVendorLookup());

    // The icon chooser's sets: each has a name and items, and every item names an icon the
    // icon table knows (an unknown name would show the drawn stand-in in the chooser).
    const QVariantList sets = g->iconPickerData();
    QVERIFY(!sets.isEmpty());
    for (const QVariant &set : sets) {
        const QVariantMap map = set.toMap();
        QVERIFY(!map.value("SetName").toString().isEmpty());
        const QVariantList items = map.value("Data").toList();
        QVERIFY(!items.isEmpty());
        for (const QVariant &item : items) {
            const QString iconName = item.toMap().value("IconName").toString();
            QVERIFY(!item.toMap().value("Label").toString().isEmpty());
            // QVERIFY2 prints the failing icon name.
            QVERIFY2(IconThemeMap::shared().mappedNames().contains(iconName), qPrintable(iconName));
        }
    }
}

QTEST_MAIN(TestGlobalData)
#include "TestGlobalData.moc"
