#include "StoreTestModel.h"
#include "platform/NotificationCenter.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreCoordinator.h"
#include "platform/store/StoreStack.h"

#include <sqlite3.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform::store;

class TestStoreStack : public QObject
{
    Q_OBJECT

private slots:
    void firstUseCreatesFolderAndStore();
    void unreadableStoreIsMovedAsideAndReplaced_data();
    void unreadableStoreIsMovedAsideAndReplaced();
    void closedStoreIsPresentedOnce();
    void lockedStoreIsNeverMoved();
    void deleteStorePostsNoticesAndStartsEmpty();
    void deleteWithoutStoreFileStillReleases();
    void folderThatWillNotGoKeepsTheStack();
    void noModelMeansNoStore();
};

void TestStoreStack::firstUseCreatesFolderAndStore()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("deep/Tarvik");
    StoreStack stack([] { return makeStoreTestModel(); }, folder);
    QCOMPARE(stack.storePath(), folder + "/storedata");
    ManagedObjectContext *ctx = stack.managedObjectContext();
    QVERIFY(ctx);
    QCOMPARE(stack.managedObjectContext(), ctx);
    QVERIFY(QFileInfo(folder + "/storedata").isFile());
    QCOMPARE(ctx->countForFetchRequest(FetchRequest("Scan")), 0);
}

void TestStoreStack::unreadableStoreIsMovedAsideAndReplaced_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("suffix"); // of the name the old file is kept under
    QTest::addColumn<QString>("headline");
    QTest::newRow("not a database")
        << "garbage" << ".unreadable-" << "The scan database could not be read.";
    QTest::newRow("newer model") << "newer" << ".newer-version-"
                                 << "The scan database was written by a newer version of TarvikX.";
    QTest::newRow("foreign schema")
        << "foreign" << ".unreadable-" << "The scan database could not be read.";
}

void TestStoreStack::unreadableStoreIsMovedAsideAndReplaced()
{
    QFETCH(QString, kind);
    QFETCH(QString, suffix);
    QFETCH(QString, headline);
    QTemporaryDir dir;
    const QString path = dir.filePath("storedata");
    if (kind == "garbage") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    } else if (kind == "newer") {
        auto store = StoreCoordinator::open(makeStoreTestModel(5), path);
        QVERIFY(store);
        store->close();
    } else {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "CREATE TABLE other (x)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();

    StoreStack stack([] { return makeStoreTestModel(1); }, dir.path());
    QSignalSpy presented(&stack, &StoreStack::errorPresented);
    ManagedObjectContext *ctx = stack.managedObjectContext();
    QVERIFY(ctx);
    // Kept, under a time-stamped name, byte for byte (a foreign database is switched to
    // write-ahead logging by the attempt to open it).
    const QString aside = stack.lastMovedAsidePath();
    QVERIFY2(aside.startsWith(path + suffix), qPrintable(aside));
    QFile moved(aside);
    QVERIFY(moved.open(QIODevice::ReadOnly));
    if (kind != "foreign")
        QCOMPARE(moved.readAll(), before);
    // The user hears once what happened and where the old file is.
    QCOMPARE(presented.count(), 1);
    const StoreError notice = presented.first().first().value<StoreError>();
    QCOMPARE(notice.message, headline);
    QVERIFY2(notice.failureReason.contains(QDir::toNativeSeparators(aside)),
        qPrintable(notice.failureReason));
    QVERIFY(notice.failureReason.contains("new, empty"));
    ctx->insertNewObject<Scan>()->setName("new");
    QVERIFY(ctx->save());
    QVERIFY(stack.managedObjectContext());
    QCOMPARE(presented.count(), 1);
}

void TestStoreStack::closedStoreIsPresentedOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("storedata");
    // A folder where the file should be: no database can be opened there, and it is not the
    // program's to move.
    QVERIFY(QDir().mkpath(path + "/inside"));
    StoreStack stack([] { return makeStoreTestModel(); }, dir.path());
    QSignalSpy presented(&stack, &StoreStack::errorPresented);
    // Every view of a window asks in turn.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(stack.managedObjectContext(), nullptr);
        QCOMPARE(stack.persistentStoreCoordinator(), nullptr);
    }
    QCOMPARE(presented.count(), 1);
    const StoreError error = presented.first().first().value<StoreError>();
    QCOMPARE(error.code, int(StoreError::CannotOpen));
    QCOMPARE(error.message, QString("The scan database cannot be opened."));
    QVERIFY2(error.failureReason.contains(QDir::toNativeSeparators(path)),
        qPrintable(error.failureReason));
    QVERIFY(error.failureReason.contains("left as it is"));
    QVERIFY(stack.lastMovedAsidePath().isEmpty());
    QVERIFY(QFileInfo(path + "/inside").isDir());

    // Once the way is clear the store opens; a later failure is shown again.
    QVERIFY(QDir(path).removeRecursively());
    QVERIFY(stack.managedObjectContext());
    QVERIFY(stack.deleteCoreDataStore());
    QVERIFY(QDir().mkpath(path));
    QCOMPARE(stack.managedObjectContext(), nullptr);
    QCOMPARE(presented.count(), 2);
}

void TestStoreStack::lockedStoreIsNeverMoved()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("storedata");
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    QCOMPARE(
        sqlite3_exec(db, "CREATE TABLE other (x); BEGIN EXCLUSIVE; INSERT INTO other VALUES (1)",
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    StoreStack stack([] { return makeStoreTestModel(); }, dir.path());
    stack.setBusyTimeoutForTests(50);
    QSignalSpy presented(&stack, &StoreStack::errorPresented);
    QCOMPARE(stack.persistentStoreCoordinator(), nullptr);
    QCOMPARE(presented.count(), 1);
    QCOMPARE(presented.first().first().value<StoreError>().code, int(StoreError::BusyOrLocked));
    QVERIFY(stack.lastMovedAsidePath().isEmpty());
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::Files), QStringList({ "storedata", "storedata-journal" }));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void TestStoreStack::deleteStorePostsNoticesAndStartsEmpty()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("Tarvik");
    StoreStack stack([] { return makeStoreTestModel(); }, folder);
    ManagedObjectContext *ctx = stack.managedObjectContext();
    ctx->insertNewObject<Scan>()->setName("old");
    QVERIFY(ctx->save());
    QStringList seen;
    auto &center = platform::NotificationCenter::defaultCenter();
    bool contextAliveAtWill = false;
    const auto will
        = center.addObserver(StoreStack::WillDeleteStoreNotification, [&](const auto &n) {
              seen << n.name;
              contextAliveAtWill = stack.hasManagedObjectContext();
          });
    const auto did = center.addObserver(
        StoreStack::DidDeleteStoreNotification, [&](const auto &n) { seen << n.name; });
    QSignalSpy released(&stack, &StoreStack::stackReleased);
    QVERIFY(stack.deleteCoreDataStore());
    center.removeObserver(will);
    center.removeObserver(did);
    QCOMPARE(seen,
        QStringList(
            { StoreStack::WillDeleteStoreNotification, StoreStack::DidDeleteStoreNotification }));
    QVERIFY(contextAliveAtWill);
    QCOMPARE(released.count(), 1);
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!stack.hasManagedObjectContext());
    ManagedObjectContext *fresh = stack.managedObjectContext();
    QVERIFY(fresh);
    QCOMPARE(fresh->countForFetchRequest(FetchRequest("Scan")), 0);
}

void TestStoreStack::deleteWithoutStoreFileStillReleases()
{
    QTemporaryDir dir;
    StoreStack stack([] { return makeStoreTestModel(); }, dir.filePath("never-made"));
    QStringList seen;
    auto &center = platform::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(QString(), [&](const auto &n) {
        if (n.name.startsWith("TarvikNotification"))
            seen << n.name;
    });
    QSignalSpy released(&stack, &StoreStack::stackReleased);
    QVERIFY(stack.deleteCoreDataStore());
    center.removeObserver(token);
    QCOMPARE(seen.size(), 2);
    QCOMPARE(released.count(), 1);
}

void TestStoreStack::folderThatWillNotGoKeepsTheStack()
{
    QTemporaryDir dir;
    StoreStack stack([] { return makeStoreTestModel(); }, dir.path());
    ManagedObjectContext *ctx = stack.managedObjectContext();
    ctx->insertNewObject<Scan>()->setName("kept");
    QVERIFY(ctx->save());
    stack.setFolderRemoverForTests([](const QString &) { return false; });
    QStringList seen;
    auto &center = platform::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(QString(), [&](const auto &n) {
        if (n.name.startsWith("TarvikNotification"))
            seen << n.name;
    });
    QSignalSpy released(&stack, &StoreStack::stackReleased);
    QVERIFY(!stack.deleteCoreDataStore());
    center.removeObserver(token);
    QCOMPARE(seen, QStringList({ StoreStack::WillDeleteStoreNotification }));
    QCOMPARE(released.count(), 0);
    QCOMPARE(stack.managedObjectContext(), ctx);
    QCOMPARE(ctx->fetch<Scan>().first()->name(), QString("kept"));
}

void TestStoreStack::noModelMeansNoStore()
{
    QTemporaryDir dir;
    StoreStack stack([] { return std::shared_ptr<ManagedObjectModel>(); }, dir.path());
    QSignalSpy presented(&stack, &StoreStack::errorPresented);
    QCOMPARE(stack.persistentStoreCoordinator(), nullptr);
    QCOMPARE(stack.managedObjectContext(), nullptr);
    QCOMPARE(presented.count(), 1);
    const StoreError error = presented.first().first().value<StoreError>();
    QCOMPARE(error.domain, QString("YOUR_ERROR_DOMAIN"));
    QCOMPARE(error.code, 9999);
    QCOMPARE(error.message, QString("Failed to initialize the store"));
    QCOMPARE(error.failureReason, QString("There was an error building up the data file."));
}

QTEST_MAIN(TestStoreStack)
#include "TestStoreStack.moc"
