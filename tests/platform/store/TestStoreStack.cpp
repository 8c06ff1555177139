/*
 * Tests how StoreStack opens, replaces, keeps, deletes and checks its store file, each test in a
 * temporary folder. The folder is first seeded with a file that cannot be read, is locked,
 * damaged, sits on a read-only bind mount, or is missing. The test then asks the stack for its
 * context or coordinator, which is when the store is opened. Tests then check which files were
 * left, moved aside or deleted, and the StoreError values emitted through errorPresented or
 * damageFound, and how often. They also check which notices reach the default NotificationCenter.
 * The damage tests call fillStore and then damageAScanPage, in that order, before any stack opens
 * the file.
 */
#include "StoreTestModel.h"
#include "platform/NotificationCenter.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreCoordinator.h"
#include "platform/store/StoreStack.h"

#include <sqlite3.h>

#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform::store;

// Qt Test runs each private slot as one test, in declared order; a slot ending in _data supplies
// the rows for the slot of the same name.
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
    void readOnlyFolderShowsTheStoreWithoutWriting_data();
    void readOnlyFolderShowsTheStoreWithoutWriting();
    void integrityCheckFindsDamageTheOpenDoesNotRead();
    void damagedStoreIsMovedAsideForANewOne();
    void newRowsOfATableThatCannotBeReadFailAsDamage();
};

namespace {

// A missing or unreadable file gives an empty array, so a file that is absent compares equal to an
// empty one; the journal checks rely on this.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Waits at most ten seconds and counts as success only on a normal exit with code 0.
bool mount(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("mount"), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The store's notices (by name) posted while it lives.
class StoreNotices
{
public:
    StoreNotices()
        : m_token(platform::NotificationCenter::defaultCenter().addObserver(
              QString(), [this](const auto &n) {
                  // Keeps only the store's own notices, so other observers' traffic on the shared
                  // center does not show up in the list.
                  if (n.name.startsWith("TarvikNotification"))
                      seen << n.name;
              }))
    { }
    ~StoreNotices() { platform::NotificationCenter::defaultCenter().removeObserver(m_token); }
    // The observer's lambda captures this, so a copy would record into the original and its
    // destructor would remove the original's token.
    StoreNotices(const StoreNotices &) = delete;
    StoreNotices &operator=(const StoreNotices &) = delete;

    // Notice names in the order they were posted.
    QStringList seen;

private:
    // Token from addObserver; the destructor needs it to unregister before the object's memory
    // goes.
    platform::NotificationCenter::Token m_token;
};

// Runs one or more statements with no row callback and reports only whether all of them succeeded.
bool exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A store of `scans` scans, closed cleanly (its log folded into the file and gone).
void fillStore(const QString &folder, int scans)
{
    // The stack is destroyed when this function returns, which is what closes the store.
    StoreStack stack([] { return makeStoreTestModel(); }, folder);
    ManagedObjectContext *ctx = stack.managedObjectContext();
    QVERIFY(ctx);
    // Each name is a short text repeated 20 times ("scan 0 " gives 140 characters), so 300 rows
    // fill several leaf pages of the table.
    for (int i = 0; i < scans; ++i)
        ctx->insertNewObject<Scan>()->setName(QStringLiteral("scan %1 ").arg(i).repeated(20));
    QVERIFY(ctx->save());
}

// Overwrites one page of the scans' table past its first with junk, the way a failing disk
// would: the table's root (and so an open, and a look at its first rows) still reads.
void damageAScanPage(const QString &path)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    sqlite3_stmt *s = nullptr;
    // dbstat lists every page of the file. This picks the highest-numbered leaf page of the scans'
    // table and returns it together with the page size in one row.
    QCOMPARE(sqlite3_prepare_v2(db,
                 "SELECT pageno, (SELECT page_size FROM pragma_page_size) FROM dbstat "
                 "WHERE name = 'e_Scan' AND pagetype = 'leaf' ORDER BY pageno DESC LIMIT 1",
                 -1, &s, nullptr),
        SQLITE_OK);
    QCOMPARE(sqlite3_step(s), SQLITE_ROW);
    const qint64 page = sqlite3_column_int64(s, 0);
    const qint64 size = sqlite3_column_int64(s, 1);
    // The reading connection is closed before the raw write, so no SQLite handle remains open on
    // the file while it is overwritten.
    sqlite3_finalize(s);
    sqlite3_close(db);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // SQLite numbers pages from 1, so page 7 of 4096-byte pages starts at byte (7 - 1) * 4096 =
    // 24576.
    QVERIFY(f.seek((page - 1) * size));
    // Fills exactly one page with a constant byte, writing around SQLite, so its page headers no
    // longer parse.
    f.write(QByteArray(int(size), char(0x5a)));
}

// A store of 300 scans with one damaged page (damageAScanPage); answers the damaged file.
QByteArray makeDamagedStore(const QString &folder)
{
    fillStore(folder, 300);
    damageAScanPage(folder + "/storedata");
    // The damaged bytes are returned so callers can later prove the file was kept or left exactly
    // as it was.
    return contents(folder + "/storedata");
}

} // namespace

void TestStoreStack::firstUseCreatesFolderAndStore()
{
    QTemporaryDir dir;
    // Neither folder level exists yet, so the stack must create parent folders as well.
    const QString folder = dir.filePath("deep/Tarvik");
    StoreStack stack([] { return makeStoreTestModel(); }, folder);
    QCOMPARE(stack.storePath(), folder + "/storedata");
    ManagedObjectContext *ctx = stack.managedObjectContext();
    QVERIFY(ctx);
    // A second request returns the same context rather than opening the store again.
    QCOMPARE(stack.managedObjectContext(), ctx);
    QVERIFY(QFileInfo(folder + "/storedata").isFile());
    QCOMPARE(ctx->countForFetchRequest(FetchRequest("Scan")), 0);
}

void TestStoreStack::unreadableStoreIsMovedAsideAndReplaced_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("suffix"); // of the name the old file is kept under
    QTest::addColumn<QString>("headline");
    // Columns: the kind of file to plant, the suffix expected after the store's name on the kept
    // copy, and the headline the user is shown.
    QTest::newRow("not a database")
        << "garbage" << ".unreadable-" << "The scan database could not be read.";
    // The only row whose file SQLite can read as this model's store; it gets its own suffix and
    // headline.
    QTest::newRow("newer model") << "newer" << ".newer-version-"
                                 << "The scan database was written by a newer version of TarvikX.";
    QTest::newRow("foreign schema")
        << "foreign" << ".unreadable-" << "The scan database could not be read.";
    QTest::newRow("foreign, its writer stopped halfway")
        << "unfinished" << ".unreadable-" << "The scan database could not be read.";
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
        // Built with a model argument higher than the one the stack below is given, so the stack
        // sees a store from a newer model.
        auto store = StoreCoordinator::open(makeStoreTestModel(5), path);
        QVERIFY(store);
        store->close();
    } else if (kind == "foreign") {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        // A valid SQLite file whose only table is not one of the model's.
        QCOMPARE(sqlite3_exec(db, "CREATE TABLE other (x)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    } else {
        // Another program's database as its writer left it when it stopped in the middle of
        // a change: pages of the change in the file, the old pages in its journal.
        const QString other = dir.filePath("other.db");
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(other.toUtf8().constData(), &db), SQLITE_OK);
        // A one-page cache makes SQLite spill changed pages into the file before commit, so
        // mid-transaction the file holds new pages and the journal holds the old ones.
        QVERIFY(exec(db,
            "PRAGMA cache_size = 1; CREATE TABLE other (x); INSERT INTO other VALUES (1); "
            "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
            "WHERE i < 2000) INSERT INTO other SELECT randomblob(500) FROM n"));
        // Copying while the transaction is open captures the file together with the journal that
        // SQLite would play back on open.
        QVERIFY(QFile::copy(other, path));
        QVERIFY(QFile::copy(other + "-journal", path + "-journal"));
        // Rolls back only the original; the copies keep the half-written state.
        exec(db, "ROLLBACK");
        sqlite3_close(db);
    }
    const QByteArray before = contents(path);
    const QByteArray journalBefore = contents(path + "-journal");
    // Only the unfinished row leaves a journal; for the others, contents of the missing journal is
    // empty.
    QCOMPARE(journalBefore.isEmpty(), kind != "unfinished");

    StoreStack stack([] { return makeStoreTestModel(1); }, dir.path());
    // The spy is made before the first request, so the error must come from that request and not
    // from the constructor.
    QSignalSpy presented(&stack, &StoreStack::errorPresented);
    ManagedObjectContext *ctx = stack.managedObjectContext();
    QVERIFY(ctx);
    // Kept, under a time-stamped name, byte for byte: nothing was written to it first.
    const QString aside = stack.lastMovedAsidePath();
    QVERIFY2(aside.startsWith(path + suffix), qPrintable(aside));
    QCOMPARE(contents(aside), before);
    // A journal left by another program's writer goes with its file.
    QCOMPARE(contents(aside + "-journal"), journalBefore);
    // A journal left beside the new file could be taken by SQLite as belonging to it.
    QVERIFY(!QFileInfo::exists(path + "-journal"));
    // The user hears once what happened and where the old file is.
    QCOMPARE(presented.count(), 1);
    // First emission, first argument, unwrapped from its QVariant.
    const StoreError notice = presented.first().first().value<StoreError>();
    QCOMPARE(notice.message, headline);
    // The path is checked in native form because the text is meant for the user.
    QVERIFY2(notice.failureReason.contains(QDir::toNativeSeparators(aside)),
        qPrintable(notice.failureReason));
    QVERIFY(notice.failureReason.contains("new, empty"));
    ctx->insertNewObject<Scan>()->setName("new");
    // The replacement store takes a save. Asking again afterwards adds no second notice.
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
    // Eight failing requests, yet the user is told only once.
    QCOMPARE(presented.count(), 1);
    const StoreError error = presented.first().first().value<StoreError>();
    QCOMPARE(error.code, int(StoreError::CannotOpen));
    QCOMPARE(error.message, QString("The scan database cannot be opened."));
    QVERIFY2(error.failureReason.contains(QDir::toNativeSeparators(path)),
        qPrintable(error.failureReason));
    QVERIFY(error.failureReason.contains("left as it is"));
    QVERIFY(stack.lastMovedAsidePath().isEmpty());
    // The blocking directory and its contents are untouched.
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
    // Keeps the stack's wait for the lock short so the failure comes quickly.
    stack.setBusyTimeoutForTests(50);
    QSignalSpy presented(&stack, &StoreStack::errorPresented);
    QCOMPARE(stack.persistentStoreCoordinator(), nullptr);
    QCOMPARE(presented.count(), 1);
    QCOMPARE(presented.first().first().value<StoreError>().code, int(StoreError::BusyOrLocked));
    QVERIFY(stack.lastMovedAsidePath().isEmpty());
    // No file was renamed, copied or added; the locked file and its journal are all the folder
    // holds.
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::Files), QStringList({ "storedata", "storedata-journal" }));
    // Releases the lock before the temporary folder is removed.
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
    // Records whether the context still exists when the will-delete notice is delivered.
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
    // Observers of the will-delete notice can still reach the old context.
    QVERIFY(contextAliveAtWill);
    QCOMPARE(released.count(), 1);
    // The whole store folder goes, not just the file.
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!stack.hasManagedObjectContext());
    // The next request builds a new, empty store in a recreated folder.
    ManagedObjectContext *fresh = stack.managedObjectContext();
    QVERIFY(fresh);
    QCOMPARE(fresh->countForFetchRequest(FetchRequest("Scan")), 0);
}

void TestStoreStack::deleteWithoutStoreFileStillReleases()
{
    QTemporaryDir dir;
    // The folder is never created, so there is no file to delete.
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
    // Both notices are posted, even though nothing was on disk.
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
    // Makes folder removal fail so the stack's failure path runs.
    stack.setFolderRemoverForTests([](const QString &) { return false; });
    QStringList seen;
    auto &center = platform::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(QString(), [&](const auto &n) {
        if (n.name.startsWith("TarvikNotification"))
            seen << n.name;
    });
    QSignalSpy released(&stack, &StoreStack::stackReleased);
    // A failed removal is reported as false.
    QVERIFY(!stack.deleteCoreDataStore());
    center.removeObserver(token);
    // The will-delete notice has already gone out, but did-delete and the release never follow.
    QCOMPARE(seen, QStringList({ StoreStack::WillDeleteStoreNotification }));
    QCOMPARE(released.count(), 0);
    // The old stack stays in service with its saved data.
    QCOMPARE(stack.managedObjectContext(), ctx);
    QCOMPARE(ctx->fetch<Scan>().first()->name(), QString("kept"));
}

void TestStoreStack::noModelMeansNoStore()
{
    QTemporaryDir dir;
    // The factory yields an empty pointer, so no coordinator can be built.
    StoreStack stack([] { return std::shared_ptr<ManagedObjectModel>(); }, dir.path());
    QSignalSpy presented(&stack, &StoreStack::errorPresented);
    QCOMPARE(stack.persistentStoreCoordinator(), nullptr);
    QCOMPARE(stack.managedObjectContext(), nullptr);
    QCOMPARE(presented.count(), 1);
    const StoreError error = presented.first().first().value<StoreError>();
    // The test expects exactly these domain, code and text values.
    QCOMPARE(error.domain, QString("YOUR_ERROR_DOMAIN"));
    QCOMPARE(error.code, 9999);
    QCOMPARE(error.message, QString("Failed to initialize the store"));
    QCOMPARE(error.failureReason, QString("There was an error building up the data file."));
}

void TestStoreStack::readOnlyFolderShowsTheStoreWithoutWriting_data()
{
    // readable says whether the stack can show the store at all from a folder it may not write.
    QTest::addColumn<QString>("left"); // how the last run left the store
    QTest::addColumn<bool>("readable");
    QTest::newRow("closed cleanly") << "closed" << true;
    QTest::newRow("log left with its index") << "log and index" << true;
    // Reading the log's changes would need an index written beside it.
    QTest::newRow("log left without its index") << "log" << false;
}

// A home on a read-only file system: the scans it holds are shown, saves say why they fail,
// and not one byte of the folder changes.
void TestStoreStack::readOnlyFolderShowsTheStoreWithoutWriting()
{
    QFETCH(QString, left);
    QFETCH(bool, readable);
    QTemporaryDir dir;
    const QString folder = dir.filePath("Tarvik");
    const QString path = folder + "/storedata";
    if (left == "closed") {
        fillStore(folder, 2);
        // A clean close leaves no write-ahead log beside the file.
        QVERIFY(!QFileInfo::exists(path + "-wal"));
    } else {
        // The files as a run that ended without closing the store leaves them.
        const QString live = dir.filePath("live");
        // This stack stays open while its files are copied, so the copies are what a run that
        // never closed its store leaves behind.
        StoreStack stack([] { return makeStoreTestModel(); }, live);
        ManagedObjectContext *ctx = stack.managedObjectContext();
        QVERIFY(ctx);
        for (int i = 0; i < 2; ++i)
            ctx->insertNewObject<Scan>()->setName("scan");
        QVERIFY(ctx->save());
        QVERIFY(QDir().mkpath(folder));
        QStringList files { "storedata", "storedata-wal" };
        if (left == "log and index")
            files << "storedata-shm";
        for (const QString &name : files)
            QVERIFY(QFile::copy(live + "/" + name, folder + "/" + name));
        // The log must hold the saved rows, or the rows would not depend on it.
        QVERIFY(QFileInfo(path + "-wal").size() > 0);
    }
    // Snapshot of every file, so any change, addition or removal can be caught afterwards.
    QMap<QString, QByteArray> before;
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        before.insert(name, contents(folder + "/" + name));

    // Binds the folder onto itself, then remounts that bind read-only; both need the mount command
    // to be allowed to run.
    QVERIFY(mount({ "--bind", folder, folder }));
    QVERIFY(mount({ "-o", "remount,bind,ro", folder }));
    // Declared after dir and before the stack, so the stack closes first, then the lazy unmount
    // runs, then the temporary folder is removed.
    auto unmount = qScopeGuard([&] { QProcess::execute("umount", { "-l", folder }); });

    StoreStack stack([] { return makeStoreTestModel(); }, folder);
    QSignalSpy presented(&stack, &StoreStack::errorPresented);
    ManagedObjectContext *ctx = stack.managedObjectContext();
    // A missing index with a non-empty log leaves no context at all.
    QCOMPARE(ctx != nullptr, readable);
    QCOMPARE(presented.count(), 1);
    const StoreError notice = presented.first().first().value<StoreError>();
    if (readable) {
        QCOMPARE(notice.code, int(StoreError::ReadOnly));
        QCOMPARE(notice.message, QString("Scans cannot be saved."));
        QVERIFY2(notice.failureReason.contains(QDir::toNativeSeparators(folder)),
            qPrintable(notice.failureReason));
        QVERIFY(notice.failureReason.contains("Earlier scans are shown"));
        // The coordinator itself reports read-only, not just the notice.
        QVERIFY(stack.persistentStoreCoordinator()->isReadOnly());
        QCOMPARE(ctx->countForFetchRequest(FetchRequest("Scan")), 2);
        ctx->insertNewObject<Scan>()->setName("new");
        StoreError error;
        // The save fails with the read-only code rather than writing.
        QVERIFY(!ctx->save(&error));
        QCOMPARE(error.code, int(StoreError::ReadOnly));
    } else {
        QCOMPARE(notice.code, int(StoreError::CannotOpen));
        QVERIFY(notice.failureReason.contains("left as it is"));
    }
    // Asking again returns the same answer and presents nothing new.
    QCOMPARE(stack.managedObjectContext(), ctx);
    QCOMPARE(presented.count(), 1);
    QVERIFY(stack.lastMovedAsidePath().isEmpty());
    // No file was added, and each snapshotted file is unchanged byte for byte.
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        QVERIFY2(before.contains(name), qPrintable(name));
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY2(contents(folder + "/" + it.key()) == it.value(), qPrintable(it.key()));
}

void TestStoreStack::integrityCheckFindsDamageTheOpenDoesNotRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("storedata");
    fillStore(dir.path(), 300);
    {
        // A sound store: the check ends without a word.
        StoreStack stack([] { return makeStoreTestModel(); }, dir.path());
        QVERIFY(stack.managedObjectContext());
        QSignalSpy damage(&stack, &StoreStack::damageFound);
        QSignalSpy finished(&stack, &StoreStack::integrityCheckFinished);
        stack.startIntegrityCheck();
        // The check finishes asynchronously; wait spins the event loop for up to twenty seconds.
        QVERIFY(finished.wait(20000));
        QCOMPARE(damage.count(), 0);
    }
    damageAScanPage(path);
    const QByteArray before = contents(path);

    StoreStack stack([] { return makeStoreTestModel(); }, dir.path());
    QSignalSpy presented(&stack, &StoreStack::errorPresented);
    QSignalSpy damage(&stack, &StoreStack::damageFound);
    QSignalSpy finished(&stack, &StoreStack::integrityCheckFinished);
    // The open and the first look at the scans do not meet the damaged page.
    ManagedObjectContext *ctx = stack.managedObjectContext();
    QVERIFY(ctx);
    FetchRequest first("Scan");
    // A one-row fetch reads only the first rows, which sit away from the damaged page.
    first.fetchLimit = 1;
    QCOMPARE(ctx->executeFetchRequest(first).size(), 1);
    // The check's warning is expected, so Qt Test does not count it as unexpected output.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the store is damaged"));
    stack.startIntegrityCheck();
    QVERIFY(finished.wait(20000));
    QCOMPARE(damage.count(), 1);
    const StoreError error = damage.first().first().value<StoreError>();
    QCOMPARE(error.code, int(StoreError::Damaged));
    QVERIFY(!error.message.isEmpty());
    // Damage goes out through damageFound only; errorPresented stays silent.
    QCOMPARE(presented.count(), 0);
    // Looking did not change the file, and the store stays in use.
    QCOMPARE(contents(path), before);
    QCOMPARE(stack.managedObjectContext(), ctx);
}

void TestStoreStack::damagedStoreIsMovedAsideForANewOne()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("storedata");
    const QByteArray before = makeDamagedStore(dir.path());
    StoreStack stack([] { return makeStoreTestModel(); }, dir.path());
    QVERIFY(stack.managedObjectContext());
    QSignalSpy released(&stack, &StoreStack::stackReleased);
    // Created after the store is open, so only the notices of the move are recorded.
    StoreNotices notices;
    QVERIFY(stack.moveDamagedStoreAside());
    QCOMPARE(notices.seen,
        QStringList(
            { StoreStack::WillDeleteStoreNotification, StoreStack::DidDeleteStoreNotification }));
    QCOMPARE(released.count(), 1);
    // Kept as it was; the next use starts an empty store in its place.
    const QString aside = stack.lastMovedAsidePath();
    // A damaged store is kept under its own suffix, apart from unreadable or newer files.
    QVERIFY2(aside.startsWith(path + ".damaged-"), qPrintable(aside));
    QCOMPARE(contents(aside), before);
    ManagedObjectContext *fresh = stack.managedObjectContext();
    QVERIFY(fresh);
    // The next request starts an empty store in the old place.
    QCOMPARE(fresh->countForFetchRequest(FetchRequest("Scan")), 0);
}

void TestStoreStack::newRowsOfATableThatCannotBeReadFailAsDamage()
{
    // The scans' last page is where the store looks for the highest row when the first new
    // scan is made.
    QTemporaryDir dir;
    const QString path = dir.filePath("storedata");
    const QByteArray before = makeDamagedStore(dir.path());
    StoreStack stack([] { return makeStoreTestModel(); }, dir.path());
    ManagedObjectContext *ctx = stack.managedObjectContext();
    QVERIFY(ctx);
    // Inserting a scan already reads the table's damaged last page and warns.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot read the rows of \"Scan\""));
    ctx->insertNewObject<Scan>()->setName("new");

    // The save is refused for the damage, not for a row number the file already holds.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^save failed:"));
    StoreError error;
    // The save fails as damage. The change stays pending, and the file is not written.
    QVERIFY(!ctx->save(&error));
    QVERIFY2(error.isDamage(), qPrintable(error.description()));
    QVERIFY(ctx->hasChanges());
    QCOMPARE(contents(path), before);

    // Other tables still take new rows.
    ctx->rollback();
    ctx->insertNewObject("Tag")->setValue("label", "red");
    QVERIFY(ctx->save());
    // Only the scans' table is affected; a tag saves and counts normally.
    QCOMPARE(ctx->countForFetchRequest(FetchRequest("Tag")), 1);
}

// Builds the application object and runs every private slot of the class.
QTEST_MAIN(TestStoreStack)
#include "TestStoreStack.moc"
