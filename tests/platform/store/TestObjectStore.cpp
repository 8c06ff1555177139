/*
 * Exercises the object store end to end against a real SQLite file in a temporary directory. Each
 * test opens a StoreCoordinator on one path, builds the sample graph with makeSample in a context,
 * saves it, and then reads, changes, merges or deletes it through fresh contexts, child contexts,
 * private-queue contexts or raw SQLite access to the same file. Data-driven tests pair a _data
 * function that fills QTest columns with a body that fetches them. Several bodies check one answer
 * twice: in memory over unsaved objects, and from SQL after a save. Two helpers stand apart:
 * FileLock, a second SQLite connection that holds the file exclusively, and KeyTable, probed
 * directly.
 */
#include "StoreTestModel.h"
#include "platform/NotificationCenter.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreCoordinator.h"

#include <sqlite3.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform::store;
using Ctx = ManagedObjectContext;

// Qt Test runs each private slot as a test function, with init before and cleanup after every one;
// a slot ending in _data supplies the rows for the slot of the same name.
class TestObjectStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void savedGraphReadsBackAfterReopen();
    void readsUseTheProcessPagePool();
    void predicatesAgreeInSqlAndInMemory_data();
    void predicatesAgreeInSqlAndInMemory();
    void fetchSeesUnsavedInsertsAndHidesDeletes();
    void sortLimitAndCount();
    void deleteRulesCascadeAndNullify();
    void manyToManyAndOneToOne();
    void privateContextSaveMergesIntoMain();
    void mergedDeletionLeavesTheListsThatHeldIt_data();
    void mergedDeletionLeavesTheListsThatHeldIt();
    void childContextSavesChildThenParent();
    void childOfPrivateContextAndPerformAndWait();
    void urisSurviveReopenButNotAnotherStore();
    void malformedUrisAnswerNil_data();
    void malformedUrisAnswerNil();
    void keysToRowsNoTableHasReadAsNil_data();
    void keysToRowsNoTableHasReadAsNil();
    void cloneCopiesACyclicGraphOnce();
    void changeSignalsAndSilentSetters();
    void failedSaveKeepsChangesAndReportsError();
    void rollbackDropsChanges();
    void changeCountMovesWithEveryChange_data();
    void changeCountMovesWithEveryChange();
    void modelGrowingAtTheSameVersion();
    void textSurvivesSaveAndMatchesInSql_data();
    void textSurvivesSaveAndMatchesInSql();
    void rowsNumberedWhileATableIsBusyRepeatNoStoredRow_data();
    void rowsNumberedWhileATableIsBusyRepeatNoStoredRow();
    void keyTableFindsEachKeyAndNoOther();

private:
    // Every call passes the same file path under m_dir, so a later open sees whatever an earlier
    // context saved there; error, when given, receives the reason an open failed.
    std::shared_ptr<StoreCoordinator> open(StoreError *error = nullptr);
    // Scan "s" with hosts a(1) b(2) c(3); a has a note and two addresses, b one address; tags
    // red on a and b, blue on c.
    QStringList names(const QList<ManagedObject *> &objects);

    // Recreated in init and dropped in cleanup, so no test starts with a store file left by
    // another.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Rebuilt in init; rowsNumberedWhileATableIsBusyRepeatNoStoredRow swaps in a grown model
    // partway through, and the next init puts the usual model back.
    std::shared_ptr<ManagedObjectModel> m_model;
};

void TestObjectStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_model = makeStoreTestModel();
}

void TestObjectStore::cleanup()
{
    // Resetting the QTemporaryDir removes the directory, and the store file with it.
    m_dir.reset();
}

std::shared_ptr<StoreCoordinator> TestObjectStore::open(StoreError *error)
{
    return StoreCoordinator::open(m_model, m_dir->filePath("storedata"), error);
}

QStringList TestObjectStore::names(const QList<ManagedObject *> &objects)
{
    // Names come back in the list's order; an object without a name adds an empty string, since an
    // invalid QVariant converts to an empty QString.
    QStringList out;
    for (ManagedObject *o : objects)
        out << o->value("name").toString();
    return out;
}

void TestObjectStore::readsUseTheProcessPagePool()
{
    {
        auto store = open();
        QVERIFY(store);
        Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
        makeSample(ctx);
        QVERIFY(ctx.save());
    }
    int before = 0, peak = 0;
    // The last argument 1 resets the high-water mark; before is how much of SQLite's page-cache
    // pool is in use once the first store has been destroyed at the end of its block.
    sqlite3_status(SQLITE_STATUS_PAGECACHE_USED, &before, &peak, 1);
    {
        auto store = open();
        QVERIFY(store);
        Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
        const QList<Scan *> scans = ctx.fetch<Scan>();
        QCOMPARE(scans.size(), 1);
        QCOMPARE(scans.first()->toMany("hosts").size(), 3);
        int now = 0;
        sqlite3_status(SQLITE_STATUS_PAGECACHE_USED, &now, &peak, 0);
        // The counter only moves for pages taken from a pool configured for the process, so this
        // check can pass only if SQLite has been given one; the inner store still holds its
        // connection here.
        QVERIFY2(now > before, "the reopened store's pages are not in the pool");
    }
    // Closing hands the buffers back for the next connection.
    int after = 0;
    sqlite3_status(SQLITE_STATUS_PAGECACHE_USED, &after, &peak, 0);
    // Equal to before only if destroying the inner store closed its connection and returned every
    // page it took.
    QCOMPARE(after, before);
}

void TestObjectStore::savedGraphReadsBackAfterReopen()
{
    {
        auto store = open();
        QVERIFY(store);
        Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
        makeSample(ctx);
        StoreError error;
        // QVERIFY2 prints the store's error description if the save fails.
        QVERIFY2(ctx.save(&error), qPrintable(error.description()));
        QVERIFY(!ctx.hasChanges());
    }
    auto store = open();
    QVERIFY(store);
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    const QList<Scan *> scans = ctx.fetch<Scan>();
    QCOMPARE(scans.size(), 1);
    Scan *scan = scans.first();
    // A counter kept by Scan: 1 shows the fetch woke the object once, not once per attribute read.
    QCOMPARE(scan->awakeFromFetchCount, 1);
    QCOMPARE(scan->name(), QString("s"));
    QCOMPARE(
        scan->value("scanDate").toDateTime(), QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    QCOMPARE(scan->value("sortKey").toLongLong(), 7);
    QCOMPARE(scan->value("timeout").toDouble(), 1.5);
    QCOMPARE(scan->value("hidden").toBool(), true); // the default
    QCOMPARE(scan->value("blob").toByteArray(), QByteArray("\x00\x01\x02", 3));
    QCOMPARE(scan->value("busy").toBool(), false); // transient: never stored
    // The typed reads the entity classes use agree with value() for every kind.
    QCOMPARE(scan->scanDate(), QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    QCOMPARE(scan->sortKey(), 7);
    QCOMPARE(scan->timeout(), 1.5);
    QCOMPARE(scan->hidden(), true);
    QCOMPARE(scan->blob(), QByteArray("\x00\x01\x02", 3));
    // Typed reads of keys that hold no stored value are expected to give an empty string and zero.
    QCOMPARE(scan->hostsAsText(), QString());
    QCOMPARE(scan->missingAsNumber(), 0);
    // Unordered sets come in row order: the first is the oldest row.
    QCOMPARE(names(scan->toMany("hosts")), QStringList({ "a", "b", "c" }));
    // a is the oldest host row, so it is first in the scan's hosts.
    ManagedObject *a = scan->toMany("hosts").first();
    QCOMPARE(a->toOne("scan"), scan);
    QCOMPARE(a->toManyCount("addresses"), 2);
    QCOMPARE(a->valueForKeyPath("note.text").toString(), QString("Ünïcode note"));
    QCOMPARE(a->toOne("note")->toOne("host"), a);
    QCOMPARE(a->valueForKeyPath("tags.label").toList(), QVariantList({ "red" }));
    // The key path flattens both to-many steps: a's two addresses plus b's one give three values.
    QCOMPARE(scan->valueForKeyPath("hosts.addresses.ip").toList().size(), 3);
}

void TestObjectStore::predicatesAgreeInSqlAndInMemory_data()
{
    // Each row pairs a predicate over Host with the names it must match, sorted, among a(1), b(2)
    // and c(3).
    QTest::addColumn<Predicate>("predicate");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("equal") << (Key("name") == "b") << QStringList { "b" };
    QTest::newRow("not equal") << (Key("name") != "b") << QStringList { "a", "c" };
    QTest::newRow("number compare") << (Key("number") >= 2) << QStringList { "b", "c" };
    QTest::newRow("and") << ((Key("number") > 1) && (Key("number") < 3)) << QStringList { "b" };
    QTest::newRow("or") << ((Key("name") == "a") || (Key("name") == "c"))
                        << QStringList { "a", "c" };
    QTest::newRow("not") << !(Key("name") == "a") << QStringList { "b", "c" };
    QTest::newRow("in") << Key("number").in({ 1, 3, 9 }) << QStringList { "a", "c" };
    QTest::newRow("empty in") << Key("number").in({}) << QStringList {};
    QTest::newRow("key path to-one") << (Key("scan.name") == "s") << QStringList { "a", "b", "c" };
    // A nil test through a missing to-one counts as nil, so b and c, which have no note, match.
    QTest::newRow("nil to-one") << Key("note").isNil() << QStringList { "b", "c" };
    QTest::newRow("nil through empty step") << Key("note.text").isNil() << QStringList { "b", "c" };
    QTest::newRow("not nil") << Key("note.text").isNotNil() << QStringList { "a" };
    // Negating an equality that meets a nil value still matches, so hosts without a note stay in
    // and all three match.
    QTest::newRow("not over nil") << !(Key("note.text") == "x") << QStringList { "a", "b", "c" };
    // any() matches when at least one of a host's addresses matches; only b holds 10.0.1.0.
    QTest::newRow("any to-many") << (Key("addresses.ip").any() == "10.0.1.0")
                                 << QStringList { "b" };
    QTest::newRow("any many-to-many") << (Key("tags.label") == "red") << QStringList { "a", "b" };
    QTest::newRow("contains ci") << Key("note.text").contains("ÜNÏ", Qt::CaseInsensitive)
                                 << QStringList { "a" };
    // Case-sensitive contains with upper-case accented letters finds nothing, while the row above
    // must fold non-ASCII letters to match a's note.
    QTest::newRow("contains cs") << Key("note.text").contains("ÜNÏ") << QStringList {};
    QTest::newRow("equal ci") << Key("name").equalsIgnoringCase("B") << QStringList { "b" };
    QTest::newRow("begins with") << Key("addresses.ip").beginsWith("10.0.2") << QStringList {};
    // busy is transient and never written to the file; the row expects c both for the unsaved
    // objects and for the fresh context.
    QTest::newRow("transient in memory")
        << ((Key("scan.busy") == false) && (Key("number") == 3)) << QStringList { "c" };
    // A key the entity does not have matches nothing instead of failing the fetch.
    QTest::newRow("unknown key") << (Key("nope") == 1) << QStringList {};
    QTest::newRow("false") << Predicate::falsePredicate() << QStringList {};
}

void TestObjectStore::predicatesAgreeInSqlAndInMemory()
{
    QFETCH(Predicate, predicate);
    QFETCH(QStringList, expected);
    auto store = open();
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    makeSample(ctx);
    FetchRequest request("Host", predicate);
    request.sortedBy(SortDescriptor::asc("name"));
    // Unsaved: evaluated in memory over the context's inserts.
    QCOMPARE(names(ctx.executeFetchRequest(request)), expected);
    QVERIFY(ctx.save());
    // Saved, in a fresh context: answered by SQL.
    Ctx fresh(Ctx::ConcurrencyType::MainQueue, store);
    StoreError error;
    // The fresh context has no objects of its own, so the answer comes from the file; error must
    // stay clear and the count must equal the fetch's length.
    QCOMPARE(names(fresh.executeFetchRequest(request, &error)), expected);
    QVERIFY(!error.isError());
    QCOMPARE(fresh.countForFetchRequest(request), int(expected.size()));
}

void TestObjectStore::fetchSeesUnsavedInsertsAndHidesDeletes()
{
    auto store = open();
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    Scan *scan = makeSample(ctx);
    QVERIFY(ctx.save());
    ManagedObject *d = ctx.insertNewObject("Host");
    d->setValue("name", "d");
    d->setValue("number", 0);
    d->setToOne("scan", scan);
    ManagedObject *b = ctx.executeFetchRequest(FetchRequest("Host", Key("name") == "b")).value(0);
    QVERIFY(b);
    ctx.deleteObject(b);
    ManagedObject *c = ctx.executeFetchRequest(FetchRequest("Host", Key("name") == "c")).value(0);
    // number is changed on c before the fetch runs, so the in-memory filter sees 10 while the file
    // still holds 3.
    c->setValue("number", 10); // no longer matches below in memory, still does in the file
    FetchRequest request("Host", Key("number") < 5);
    request.sortedBy(SortDescriptor::asc("number"));
    // Worked: the file matches a(1), b(2) and c(3); memory drops deleted b and changed c (10) and
    // adds unsaved d (0); sorted by number that gives d, a.
    QCOMPARE(names(ctx.executeFetchRequest(request)), QStringList({ "d", "a" }));
    QCOMPARE(ctx.countForFetchRequest(request), 2);
    // The scan drops deleted b but keeps c, whose number change leaves its relationship alone;
    // unsaved d comes last as the newest.
    QCOMPARE(names(scan->toMany("hosts")), QStringList({ "a", "c", "d" }));
    // Another context sees only what was saved.
    Ctx other(Ctx::ConcurrencyType::MainQueue, store);
    QCOMPARE(names(other.executeFetchRequest(request)), QStringList({ "a", "b", "c" }));
}

void TestObjectStore::sortLimitAndCount()
{
    auto store = open();
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    makeSample(ctx);
    QVERIFY(ctx.save());
    Ctx fresh(Ctx::ConcurrencyType::MainQueue, store);
    FetchRequest request("Host");
    // Descending by number with a limit of two keeps c(3) and b(2).
    request.sortedBy(SortDescriptor::desc("number")).limit(2);
    QCOMPARE(names(fresh.executeFetchRequest(request)), QStringList({ "c", "b" }));
    FetchRequest byScan("Host", Key("scan") == fresh.fetch<Scan>().first());
    // All hosts share one scan, so the first sort key ties and the case-insensitive name order
    // decides.
    byScan.sortedBy(SortDescriptor::desc("scan.name"))
        .sortedBy(SortDescriptor::ascCaseInsensitive("name"));
    QCOMPARE(names(fresh.executeFetchRequest(byScan)), QStringList({ "a", "b", "c" }));
    QCOMPARE(fresh.countForFetchRequest(FetchRequest("Address")), 3);
    StoreError error;
    // An entity the model lacks yields -1 with InvalidRequest, not a count of zero.
    QCOMPARE(fresh.countForFetchRequest(FetchRequest("NoSuchEntity"), &error), -1);
    QCOMPARE(error.code, int(StoreError::InvalidRequest));
}

void TestObjectStore::deleteRulesCascadeAndNullify()
{
    auto store = open();
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    Scan *scan = makeSample(ctx);
    QVERIFY(ctx.save());
    Ctx fresh(Ctx::ConcurrencyType::MainQueue, store);
    ManagedObject *red
        = fresh.executeFetchRequest(FetchRequest("Tag", Key("label") == "red")).first();
    ManagedObject *a = fresh.executeFetchRequest(FetchRequest("Host", Key("name") == "a")).first();
    ManagedObject *freshScan = a->toOne("scan");
    // The delete rules apply at deleteObject, before any save, as the counts below show.
    fresh.deleteObject(a);
    // Nullify: the scan and the tag no longer list it; cascade: its note and addresses go.
    QCOMPARE(names(freshScan->toMany("hosts")), QStringList({ "b", "c" }));
    // red was on a and b; nullifying a leaves one host.
    QCOMPARE(red->toManyCount("hosts"), 1);
    // Of the three addresses, a's two cascade away and b's one stays.
    QCOMPARE(fresh.countForFetchRequest(FetchRequest("Address")), 1);
    QCOMPARE(fresh.countForFetchRequest(FetchRequest("Note")), 0);
    QVERIFY(fresh.save());
    // After the save the deleted object is detached from every context.
    QCOMPARE(a->managedObjectContext(), nullptr);
    Ctx third(Ctx::ConcurrencyType::MainQueue, store);
    QCOMPARE(third.countForFetchRequest(FetchRequest("Address")), 1);
    QCOMPARE(third.countForFetchRequest(FetchRequest("Host", Key("tags.label") == "red")), 1);
    // Deleting the scan cascades to everything it owns; tags stay.
    auto *thirdScan = third.fetch<Scan>().first();
    third.deleteObject(thirdScan);
    // prepareForDeletion runs once on the scan itself, however many objects the cascade reaches.
    QCOMPARE(thirdScan->prepareForDeletionCount, 1);
    QVERIFY(third.save());
    Ctx last(Ctx::ConcurrencyType::MainQueue, store);
    QCOMPARE(last.countForFetchRequest(FetchRequest("Host")), 0);
    QCOMPARE(last.countForFetchRequest(FetchRequest("Address")), 0);
    // The cascade reaches hosts and what they own, not tags, so both tags remain.
    QCOMPARE(last.countForFetchRequest(FetchRequest("Tag")), 2);
    Q_UNUSED(scan);
}

void TestObjectStore::manyToManyAndOneToOne()
{
    auto store = open();
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    makeSample(ctx);
    QVERIFY(ctx.save());
    {
        Ctx edit(Ctx::ConcurrencyType::MainQueue, store);
        ManagedObject *blue
            = edit.executeFetchRequest(FetchRequest("Tag", Key("label") == "blue")).first();
        ManagedObject *a
            = edit.executeFetchRequest(FetchRequest("Host", Key("name") == "a")).first();
        ManagedObject *b
            = edit.executeFetchRequest(FetchRequest("Host", Key("name") == "b")).first();
        blue->addToMany("hosts", a);
        // The inverse side updates at once: a lists blue before any save.
        QVERIFY(a->toManyContains("tags", blue));
        a->removeFromMany(
            "tags", edit.executeFetchRequest(FetchRequest("Tag", Key("label") == "red")).first());
        // One-to-one: giving b the note of a takes it from a.
        b->setToOne("note", a->toOne("note"));
        QCOMPARE(a->toOne("note"), nullptr);
        QVERIFY(edit.save());
    }
    Ctx check(Ctx::ConcurrencyType::MainQueue, store);
    // After the save, blue holds c and newly added a; red lost a and keeps only b; b now owns the
    // note.
    QCOMPARE(names(check.executeFetchRequest(FetchRequest("Host", Key("tags.label") == "blue")
                                                 .sortedBy(SortDescriptor::asc("name")))),
        QStringList({ "a", "c" }));
    QCOMPARE(names(check.executeFetchRequest(FetchRequest("Host", Key("tags.label") == "red"))),
        QStringList({ "b" }));
    QCOMPARE(names(check.executeFetchRequest(FetchRequest("Host", Key("note").isNotNil()))),
        QStringList({ "b" }));
}

void TestObjectStore::privateContextSaveMergesIntoMain()
{
    auto store = open();
    Ctx main(Ctx::ConcurrencyType::MainQueue, store);
    makeSample(main);
    QVERIFY(main.save());
    Scan *scan = main.fetch<Scan>().first();
    QCOMPARE(scan->toManyCount("hosts"), 3);
    QSignalSpy nameSpy(scan, &Scan::nameChanged);
    QSignalSpy changeSpy(&main, &Ctx::objectsDidChange);

    Ctx worker(Ctx::ConcurrencyType::PrivateQueue, store);
    // The observer is tied to worker as sender, so only worker's saves reach main's merge.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        Ctx::DidSaveNotification, &worker, [&main](const platform::Notification &n) {
            main.mergeChangesFromContextDidSaveNotification(n);
        });
    bool saved = false;
    QThread *ranOn = nullptr;
    // perform queues the block on worker's own queue and returns at once; the flags it sets are
    // read only through QTRY_ macros, which spin the event loop until they hold.
    worker.perform([&] {
        ranOn = QThread::currentThread();
        auto *s = worker.fetch<Scan>().first();
        s->setName("renamed");
        ManagedObject *d = worker.insertNewObject("Host");
        d->setValue("name", "d");
        d->setToOne("scan", s);
        worker.deleteObject(
            worker.executeFetchRequest(FetchRequest("Host", Key("name") == "a")).first());
        saved = worker.save();
    });
    QTRY_VERIFY(saved);
    // The block ran on a thread other than the test's.
    QVERIFY(ranOn != QThread::currentThread());
    // The merge can reach main after saved is already true, hence the waiting comparison.
    QTRY_COMPARE(scan->name(), QString("renamed"));
    // The merged rename emits nameChanged exactly once.
    QCOMPARE(nameSpy.count(), 1);
    QCOMPARE(names(scan->toMany("hosts")), QStringList({ "b", "c", "d" }));
    QVERIFY(changeSpy.count() >= 1);
    // Worked: a was deleted and d inserted, leaving b, c and d.
    QCOMPARE(main.countForFetchRequest(FetchRequest("Host")), 3);
    // The observer captures main by reference, so it is removed before main goes out of scope.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

void TestObjectStore::mergedDeletionLeavesTheListsThatHeldIt_data()
{
    // The object deleted (by a key and its value), the relationship from it to the list's
    // owner and the owner's list, and what that list holds after the merge.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("toOwner");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("left");
    // Deleting b leaves a and c of the scan's three hosts.
    QTest::newRow("host of a scan") << "name"
                                    << "b"
                                    << "scan"
                                    << "hosts" << QStringList { "a", "c" };
    QTest::newRow("address of a host") << "ip"
                                       << "10.0.0.1"
                                       << "host"
                                       << "addresses" << QStringList { "10.0.0.0" };
    // tags is a to-many, so the body takes b's first tag, red, whose hosts a and b lose b.
    QTest::newRow("host of a tag") << "name"
                                   << "b"
                                   << "tags"
                                   << "hosts" << QStringList { "a" };
}

// Another context deletes an object without ever reading the list that holds it; this
// context, which shows that list, no longer lists it once the save is merged (a listed member
// that is gone reads as nothing).
void TestObjectStore::mergedDeletionLeavesTheListsThatHeldIt()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, toOwner);
    QFETCH(QString, list);
    QFETCH(QStringList, left);
    // Only the address row uses ip as its key; the other rows name hosts.
    const QString entity = key == "ip" ? "Address" : "Host";
    auto store = open();
    Ctx main(Ctx::ConcurrencyType::MainQueue, store);
    makeSample(main);
    QVERIFY(main.save());
    ManagedObject *doomed
        = main.executeFetchRequest(FetchRequest(entity, Key(key) == value)).first();
    // A to-many path to the owner is followed to its first member; a to-one path is followed
    // directly.
    ManagedObject *holder
        = toOwner == "tags" ? doomed->toMany(toOwner).first() : doomed->toOne(toOwner);
    // Before the delete, the list holds one more member than left, so the check at the end sees a
    // real removal.
    QCOMPARE(holder->toManyCount(list), left.size() + 1);

    Ctx other(Ctx::ConcurrencyType::MainQueue, store);
    // Both contexts live on this thread, so the connection is direct and the merge runs inside
    // other.save().
    connect(&other, &Ctx::didSave, &main, &Ctx::mergeChangesFromContextDidSave);
    // other fetches the object itself and never reads holder's list.
    other.deleteObject(other.executeFetchRequest(FetchRequest(entity, Key(key) == value)).first());
    QVERIFY(other.save());

    QStringList members;
    // Each remaining member's key value; a member that is gone would read as an empty string.
    for (ManagedObject *m : holder->toMany(list))
        members << m->value(key).toString();
    members.sort();
    QCOMPARE(members, left);
}

void TestObjectStore::childContextSavesChildThenParent()
{
    auto store = open();
    Ctx parent(Ctx::ConcurrencyType::MainQueue, store);
    makeSample(parent);
    QVERIFY(parent.save());
    Ctx child(Ctx::ConcurrencyType::MainQueue, &parent);
    Scan *childScan = child.fetch<Scan>().first();
    childScan->setName("child edit");
    ManagedObject *d = child.insertNewObject("Host");
    d->setValue("name", "d");
    d->setToOne("scan", childScan);
    ManagedObject *red
        = child.executeFetchRequest(FetchRequest("Tag", Key("label") == "red")).first();
    red->addToMany("hosts", d);
    child.deleteObject(child.executeFetchRequest(FetchRequest("Host", Key("name") == "c")).first());
    // The child sees its own changes; the parent nothing yet.
    QCOMPARE(child.countForFetchRequest(FetchRequest("Host")), 3);
    QCOMPARE(parent.countForFetchRequest(FetchRequest("Host")), 3);
    QCOMPARE(parent.fetch<Scan>().first()->name(), QString("s"));

    QVERIFY(child.save());
    QVERIFY(!child.hasChanges());
    // The child's save moves its changes into the parent only, which now has unsaved changes of
    // its own.
    QVERIFY(parent.hasChanges());
    Scan *parentScan = parent.fetch<Scan>().first();
    QCOMPARE(parentScan->name(), QString("child edit"));
    QCOMPARE(names(parentScan->toMany("hosts")), QStringList({ "a", "b", "d" }));
    // d was tagged red in the child, and the tag arrives with it in the parent.
    QCOMPARE(names(parent.executeFetchRequest(FetchRequest("Host", Key("tags.label") == "red"))),
        QStringList({ "a", "b", "d" }));
    // Nothing in the file until the parent saves.
    Ctx reader(Ctx::ConcurrencyType::MainQueue, store);
    QCOMPARE(reader.fetch<Scan>().first()->name(), QString("s"));
    QVERIFY(parent.save());
    Ctx after(Ctx::ConcurrencyType::MainQueue, store);
    QCOMPARE(after.fetch<Scan>().first()->name(), QString("child edit"));
    QCOMPARE(names(after.executeFetchRequest(FetchRequest("Host", Key("tags.label") == "red")
                                                 .sortedBy(SortDescriptor::asc("name")))),
        QStringList({ "a", "b", "d" }));
    // a, b and d are in the file; c's delete came through too.
    QCOMPARE(after.countForFetchRequest(FetchRequest("Host")), 3);
}

void TestObjectStore::childOfPrivateContextAndPerformAndWait()
{
    auto store = open();
    Ctx main(Ctx::ConcurrencyType::MainQueue, store);
    makeSample(main);
    QVERIFY(main.save());
    // A private child of the main context, used from the main thread with performAndWait:
    // its calls back into the main context must not wait on the main thread.
    Ctx child(Ctx::ConcurrencyType::PrivateQueue, &main);
    int hosts = 0;
    // performAndWait returns only after the block finishes, so hosts is already set when it is
    // compared below.
    child.performAndWait([&] {
        hosts = int(child.fetch<Scan>().first()->toManyCount("hosts"));
        child.fetch<Scan>().first()->setName("from child");
        QVERIFY(child.save());
    });
    QCOMPARE(hosts, 3);
    // The child's save went straight into main, with no separate merge.
    QCOMPARE(main.fetch<Scan>().first()->name(), QString("from child"));
    // And its queued work, which reaches the main context from the worker thread.
    bool done = false;
    // perform only queues the block; done is set later on the child's thread.
    child.perform([&] {
        child.fetch<Scan>().first()->setName("queued");
        done = child.save();
    });
    QTRY_VERIFY(done);
    QCOMPARE(main.fetch<Scan>().first()->name(), QString("queued"));
}

void TestObjectStore::urisSurviveReopenButNotAnotherStore()
{
    QUrl uri;
    QUrl tempUri;
    {
        auto store = open();
        Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
        Scan *scan = makeSample(ctx);
        // A URI taken before the save names the temporary ID, and after the save it resolves to
        // nothing.
        tempUri = ctx.uriForObject(scan);
        QVERIFY(scan->objectID().isTemporaryID());
        QVERIFY(ctx.save());
        QVERIFY(!scan->objectID().isTemporaryID());
        uri = ctx.uriForObject(scan);
        QVERIFY(uri.toString().startsWith("x-tarvik://"));
        // A saved URI names the entity, then the letter p and the row, as the malformed rows below
        // probe.
        QVERIFY(uri.path().startsWith("/Scan/p"));
        QCOMPARE(ctx.objectWithURI(tempUri), nullptr);
    }
    {
        auto store = open();
        Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
        auto *scan = qobject_cast<Scan *>(ctx.objectWithURI(uri));
        QVERIFY(scan);
        QCOMPARE(scan->name(), QString("s"));
        // A deleted object answers nil.
        ctx.deleteObject(scan);
        QCOMPARE(ctx.objectWithURI(uri), nullptr);
        QVERIFY(ctx.save());
        Ctx other(Ctx::ConcurrencyType::MainQueue, store);
        QCOMPARE(other.objectWithURI(uri), nullptr);
    }
    // A replaced store has another identity: the old URI names nothing in it.
    QVERIFY(QFile::remove(m_dir->filePath("storedata")));
    // These two may not exist, so their results are not checked.
    QFile::remove(m_dir->filePath("storedata-wal"));
    QFile::remove(m_dir->filePath("storedata-shm"));
    auto store = open();
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    makeSample(ctx);
    QVERIFY(ctx.save());
    // The new file holds a scan again, yet the old URI carries the old store's identity and names
    // nothing.
    QCOMPARE(ctx.objectWithURI(uri), nullptr);
}

void TestObjectStore::malformedUrisAnswerNil_data()
{
    // The body replaces %1 with the open store's UUID, so each row differs from a valid URI only
    // in the part under test.
    QTest::addColumn<QString>("uri");
    QTest::newRow("empty") << QString();
    QTest::newRow("other scheme") << "x-coredata://%1/Scan/p1";
    // A row part without digits, with zero or negative never names a row.
    QTest::newRow("no row") << "x-tarvik://%1/Scan/p";
    QTest::newRow("row zero") << "x-tarvik://%1/Scan/p0";
    QTest::newRow("negative") << "x-tarvik://%1/Scan/p-1";
    QTest::newRow("unknown entity") << "x-tarvik://%1/Nope/p1";
    // SQL in the entity part must be treated as an unknown name; the count afterwards shows the
    // Scan table still holds its row.
    QTest::newRow("sql in entity") << "x-tarvik://%1/Scan;DROP TABLE e_Scan/p1";
    QTest::newRow("extra step") << "x-tarvik://%1/Scan/p1/x";
    QTest::newRow("query") << "x-tarvik://%1/Scan/p1?x=1";
    // The temporary form, with t and no host part, names no saved row.
    QTest::newRow("temporary") << "x-tarvik:///Scan/t1";
    // More digits than a 64-bit integer can hold.
    QTest::newRow("huge row") << "x-tarvik://%1/Scan/p99999999999999999999999";
    // Rows no table reaches: looked up apart from the dense ones, without a page for them.
    QTest::newRow("row beyond any table") << "x-tarvik://%1/Scan/p40000000000";
    // The largest value a signed 64-bit integer holds.
    QTest::newRow("largest row") << "x-tarvik://%1/Scan/p9223372036854775807";
}

void TestObjectStore::malformedUrisAnswerNil()
{
    QFETCH(QString, uri);
    auto store = open();
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    makeSample(ctx);
    QVERIFY(ctx.save());
    QCOMPARE(
        ctx.objectWithURI(QUrl(uri.contains("%1") ? uri.arg(store->storeUUID()) : uri)), nullptr);
    // Whatever the lookup did, the Scan table must still answer with its one row.
    QCOMPARE(ctx.countForFetchRequest(FetchRequest("Scan")), 1);
}

void TestObjectStore::keysToRowsNoTableHasReadAsNil_data()
{
    QTest::addColumn<qint64>("row");
    // Far past the few rows the sample puts in any table.
    QTest::newRow("past the last row") << qint64(1000);
    QTest::newRow("beyond any table") << qint64(40000000000);
    QTest::newRow("largest") << std::numeric_limits<qint64>::max();
    // A negative key, which no row number uses.
    QTest::newRow("negative") << qint64(-7);
}

// A damaged or foreign file can hold a key to a row that no table has, however far: the
// destination reads as an empty object and the rest of the graph works on.
void TestObjectStore::keysToRowsNoTableHasReadAsNil()
{
    QFETCH(qint64, row);
    {
        auto store = open();
        Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
        makeSample(ctx);
        QVERIFY(ctx.save());
    }
    // With the store closed at the end of the block above, the file is edited directly to plant a
    // scan key that points at row for host b.
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(m_dir->filePath("storedata").toUtf8().constData(), &db), SQLITE_OK);
    const QByteArray sql
        = "UPDATE e_Host SET r_scan = " + QByteArray::number(row) + " WHERE c_name = 'b'";
    QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    auto store = open();
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    FetchRequest request("Host");
    request.sortedBy(SortDescriptor::asc("name"));
    const QList<ManagedObject *> hosts = ctx.executeFetchRequest(request);
    QCOMPARE(names(hosts), QStringList({ "a", "b", "c" }));
    for (ManagedObject *host : hosts) {
        // Every host still gets a scan object, even b, whose key names no row.
        ManagedObject *scan = host->toOne("scan");
        QVERIFY(scan);
        if (host->value("name") == "b") {
            // The dangling destination keeps exactly the row it was given, also the largest or a
            // negative one.
            QCOMPARE(scan->objectID().row(), row);
            QVERIFY(!scan->value("name").isValid());
            // Typed reads of the empty object give a null string and zero, like value() giving an
            // invalid QVariant.
            QVERIFY(static_cast<Scan *>(scan)->name().isNull());
            QCOMPARE(static_cast<Scan *>(scan)->sortKey(), 0);
        } else {
            QCOMPARE(scan->value("name").toString(), QString("s"));
        }
    }
    // By the name sort, hosts[1] is b; changing and saving it must succeed despite its dangling
    // key.
    hosts[1]->setValue("number", 20);
    QVERIFY(ctx.save());
    QCOMPARE(ctx.countForFetchRequest(FetchRequest("Host")), 3);
}

void TestObjectStore::cloneCopiesACyclicGraphOnce()
{
    auto store = open();
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    Scan *scan = makeSample(ctx);
    QVERIFY(ctx.save());
    Ctx target(Ctx::ConcurrencyType::MainQueue, store);
    // scan -> hosts -> scan, host <-> note, host <-> tags <-> hosts are all cycles.
    ManagedObject *clone = scan->cloneInContext(&target, { "number", "Address" });
    QVERIFY(clone);
    QCOMPARE(clone->managedObjectContext(), &target);
    QCOMPARE(clone->value("name").toString(), QString("s"));
    // Each object is copied once, however many cycles reach it.
    QCOMPARE(target.insertedObjects().size(), 1 + 3 + 1 + 2); // scan, hosts, note, tags
    QCOMPARE(names(clone->toMany("hosts")), QStringList({ "a", "b", "c" }));
    ManagedObject *a = clone->toMany("hosts").first();
    QVERIFY(!a->value("number").isValid()); // excluded attribute
    QCOMPARE(a->toManyCount("addresses"), 0); // excluded entity
    // The note's host is the same clone as a, not a second copy.
    QCOMPARE(a->toOne("note")->toOne("host"), a);
    QCOMPARE(a->toOne("scan"), clone);
    // A null target context gives nullptr.
    QCOMPARE(scan->cloneInContext(nullptr, {}), nullptr);
    // Excluding the root's own entity leaves nothing to clone.
    QCOMPARE(scan->cloneInContext(&target, { "Scan" }), nullptr);
    QVERIFY(target.save());
    // The file now holds the original scan and its clone.
    QCOMPARE(target.countForFetchRequest(FetchRequest("Scan")), 2);
}

void TestObjectStore::changeSignalsAndSilentSetters()
{
    auto store = open();
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    Scan *scan = makeSample(ctx);
    QVERIFY(ctx.save());
    QSignalSpy named(scan, &Scan::nameChanged);
    QSignalSpy any(scan, &ManagedObject::valueChanged);
    scan->setName("x");
    scan->setName("x"); // same value: no change
    QCOMPARE(named.count(), 1);
    // valueChanged fires once as well, beside nameChanged.
    QCOMPARE(any.count(), 1);
    QVERIFY(scan->isUpdated());
    // changedKeys lists only the key that actually changed.
    QCOMPARE(scan->changedKeys(), QStringList({ "name" }));
    QVERIFY(ctx.save());
    // setPrimitiveValue changes the value without a signal and without marking the object updated.
    scan->setPrimitiveValue("name", "cache");
    QCOMPARE(named.count(), 1);
    QVERIFY(!scan->isUpdated());
    QCOMPARE(scan->name(), QString("cache"));
    // Relationship changes are signalled on both sides.
    ManagedObject *h = ctx.insertNewObject("Host");
    QSignalSpy hostSignal(h, &ManagedObject::valueChanged);
    h->setToOne("scan", scan);
    QCOMPARE(hostSignal.count(), 1);
    // Setting the host's scan also signals on the scan, and the signal's first argument names the
    // inverse key hosts.
    QCOMPARE(any.last().first().toString(), QString("hosts"));
}

void TestObjectStore::failedSaveKeepsChangesAndReportsError()
{
    auto store = open();
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    makeSample(ctx);
    // Closing before the save makes it fail with Closed.
    store->close();
    StoreError error;
    QVERIFY(!ctx.save(&error));
    QCOMPARE(error.code, int(StoreError::Closed));
    QVERIFY(ctx.hasChanges());
    // All ten sample inserts stay pending: one scan, three hosts, three addresses, one note and
    // two tags.
    QCOMPARE(ctx.insertedObjects().size(), 1 + 2 + 3 + 3 + 1);
}

void TestObjectStore::rollbackDropsChanges()
{
    auto store = open();
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    Scan *scan = makeSample(ctx);
    QVERIFY(ctx.save());
    scan->setName("changed");
    ManagedObject *a = scan->toMany("hosts").first();
    ctx.deleteObject(a);
    ctx.insertNewObject("Host")->setToOne("scan", scan);
    // rollback undoes the rename, the delete and the insert together, back to the last save.
    ctx.rollback();
    QVERIFY(!ctx.hasChanges());
    QCOMPARE(scan->name(), QString("s"));
    QCOMPARE(names(scan->toMany("hosts")), QStringList({ "a", "b", "c" }));
    // The count comes from the context, so it too no longer sees the rolled-back insert or delete.
    QCOMPARE(ctx.countForFetchRequest(FetchRequest("Host")), 3);
}

void TestObjectStore::changeCountMovesWithEveryChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("counted");
    QTest::newRow("reading") << "read" << false;
    QTest::newRow("an insert") << "insert" << true;
    QTest::newRow("a value of a new object") << "new value" << true;
    QTest::newRow("a value of a stored object") << "stored value" << true;
    QTest::newRow("a value of an already changed object") << "again" << true;
    QTest::newRow("a relationship") << "relate" << true;
    QTest::newRow("a delete") << "delete" << true;
}

// What a failed save held can be told from what came after it by the count alone, so every
// kind of change moves it, and reading does not.
void TestObjectStore::changeCountMovesWithEveryChange()
{
    QFETCH(QString, change);
    QFETCH(bool, counted);
    auto store = open();
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    Scan *scan = makeSample(ctx);
    QVERIFY(ctx.save());
    ManagedObject *host = scan->toMany("hosts").first();
    // The insert and the rename happen before the baseline, so the new value and again rows change
    // objects that are already changed.
    ManagedObject *fresh = ctx.insertNewObject("Host");
    host->setValue("name", "renamed");
    // The baseline is taken after setup; each row compares against it.
    const quint64 before = ctx.changeCount();
    if (change == "read")
        QCOMPARE(names(scan->toMany("hosts")).size(), 3);
    else if (change == "insert")
        ctx.insertNewObject("Tag");
    else if (change == "new value")
        fresh->setValue("name", "new");
    else if (change == "stored value")
        scan->setName("changed");
    else if (change == "again")
        host->setValue("number", 9);
    else if (change == "relate")
        scan->toMany("hosts").last()->setToOne("scan", nullptr);
    else if (change == "delete")
        ctx.deleteObject(scan->toMany("hosts").last());
    // Reading must leave the count alone; every kind of change must move it.
    QCOMPARE(ctx.changeCount() != before, counted);
}

void TestObjectStore::modelGrowingAtTheSameVersion()
{
    // A store opens without a look at its tables when its schema is the model's; a model that
    // gained an entity without a new version number still gets its table.
    {
        auto store = open();
        Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
        makeSample(ctx);
        QVERIFY(ctx.save());
    }
    // The first round adds the Extra table to the file; the second opens a file that already has
    // it under the same version.
    for (int round = 0; round < 2; ++round) {
        auto grown = makeStoreTestModel(1, true);
        StoreError error;
        auto store = StoreCoordinator::open(grown, m_dir->filePath("storedata"), &error);
        QVERIFY2(store, qPrintable(error.description()));
        Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
        ctx.insertNewObject("Extra")->setValue("x", QStringLiteral("round %1").arg(round));
        QVERIFY2(ctx.save(&error), qPrintable(error.description()));
        // The sample saved under the first model is still readable through the grown one.
        QCOMPARE(ctx.fetch<Scan>().size(), 1);
    }
    // And the first model again: the extra table stays, unread.
    auto store = open();
    QVERIFY(store);
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    // The first model never reads the Extra table and still finds the scan's three hosts.
    QCOMPARE(ctx.fetch<Scan>().first()->toMany("hosts").size(), 3);
}

void TestObjectStore::textSurvivesSaveAndMatchesInSql_data()
{
    QTest::addColumn<QString>("text");
    // An empty string must come back empty, not as nil.
    QTest::newRow("empty, not nil") << QString("");
    QTest::newRow("latin accents") << QString::fromUtf8("Café Müller");
    QTest::newRow("cjk") << QString::fromUtf8("東京の家");
    // A character outside the Basic Multilingual Plane, held in QString as a surrogate pair.
    QTest::newRow("surrogate pair") << QString::fromUtf8("phone \xF0\x9F\x93\xB1 x");
    // Worked: 5000 characters of two UTF-8 bytes each, 10000 bytes in all.
    QTest::newRow("long") << QString::fromUtf8("ÿ").repeated(5000);
}

// Text goes to the file as UTF-8 from the objects' own strings; reading it back and comparing
// it in SQL (a predicate binds its value its own way) must both see the same bytes. Several
// rows of one save share the statement and its buffers, so each row is checked.
void TestObjectStore::textSurvivesSaveAndMatchesInSql()
{
    QFETCH(QString, text);
    {
        auto store = open();
        Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
        auto *scan = ctx.insertNewObject<Scan>();
        scan->setName("s");
        // The text, a short name, the text with one more character and nil go into one save, so
        // buffers carried between rows would show up as wrong values.
        const QStringList names { text, "short", text + "!", QString() };
        for (const QString &name : names) {
            ManagedObject *h = ctx.insertNewObject("Host");
            h->setValue("name", name);
            h->setToOne("scan", scan);
        }
        QVERIFY(ctx.save());
    }
    auto store = open();
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    // No sort is given; the checks below rely on rows coming back in insertion order.
    const QList<ManagedObject *> hosts = ctx.executeFetchRequest(FetchRequest("Host"));
    QCOMPARE(hosts.size(), 4);
    QCOMPARE(hosts[0]->value("name").toString(), text);
    // Not null: the empty text keeps its value.
    QVERIFY(!hosts[0]->value("name").toString().isNull());
    QCOMPARE(hosts[1]->value("name").toString(), QString("short"));
    QCOMPARE(hosts[2]->value("name").toString(), text + "!");
    // The nil name stays nil.
    QVERIFY(!hosts[3]->value("name").isValid());
    const QList<ManagedObject *> found
        = ctx.executeFetchRequest(FetchRequest("Host", Key("name") == text));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first(), hosts[0]);
}

namespace {

// Another connection that takes the whole file for itself: while it holds it, no other
// connection can open or read the file.
class FileLock
{
public:
    // Exclusive locking mode keeps the lock that BEGIN EXCLUSIVE takes, so other connections are
    // shut out; isHeld is true only if the open and both statements succeeded.
    explicit FileLock(const QString &path)
    {
        m_held = sqlite3_open(qPrintable(path), &m_db) == SQLITE_OK
            && sqlite3_exec(m_db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr,
                   nullptr, nullptr)
                == SQLITE_OK;
    }
    // Releasing on destruction frees the file even when a check fails before release is called.
    ~FileLock() { release(); }
    bool isHeld() const { return m_held; }
    // Ends the open transaction and closes the connection; once m_db is null, later calls return
    // at once.
    void release()
    {
        if (!m_db)
            return;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
        m_held = false;
    }

private:
    sqlite3 *m_db = nullptr;
    bool m_held = false;
};

} // namespace

void TestObjectStore::rowsNumberedWhileATableIsBusyRepeatNoStoredRow_data()
{
    QTest::addColumn<bool>("laterInsert"); // the read works again at an insert, not the save
    QTest::addColumn<bool>("inChild"); // the objects are made in a child of the saving context
    QTest::addColumn<int>("runs"); // each a new open of the store, busy again
    QTest::addColumn<bool>("grown"); // later runs open it with a newer model, migrating it
    QTest::newRow("read works again at a later insert") << true << false << 1 << false;
    QTest::newRow("read works again only at the save") << false << false << 1 << false;
    QTest::newRow("objects made in a child context") << false << true << 1 << false;
    QTest::newRow("busy again in a later run") << false << false << 2 << false;
    QTest::newRow("busy again in a later run that migrates") << false << false << 2 << true;
}

// New objects get their rows while their tables cannot be read (the file is held by another
// connection for a moment); the file becomes readable again before the save. Every object
// saves under a row of its own, and the rows already stored keep what they hold.
void TestObjectStore::rowsNumberedWhileATableIsBusyRepeatNoStoredRow()
{
    QFETCH(bool, laterInsert);
    QFETCH(bool, inChild);
    QFETCH(int, runs);
    QFETCH(bool, grown);
    const QString path = m_dir->filePath("storedata");
    QList<QUrl> storedHosts;
    QUrl storedScan;
    {
        auto store = open();
        Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
        Scan *scan = makeSample(ctx);
        QVERIFY(ctx.save());
        storedScan = ctx.uriForObject(scan);
        for (ManagedObject *h : scan->toMany("hosts"))
            storedHosts << ctx.uriForObject(h);
    }
    QHash<QUrl, QString> newScans;
    for (int run = 0; run < runs; ++run) {
        StoreError error;
        if (grown && run > 0)
            m_model = makeStoreTestModel(2, true);
        // The error is passed in so QVERIFY2 below can show why an open failed.
        auto store = StoreCoordinator::open(m_model, path, &error, 50);
        QVERIFY2(store, qPrintable(error.description()));
        // The open's connection would keep the file shared; the next use opens another.
        store->releaseConnectionForCurrentThread();
        Ctx main(Ctx::ConcurrencyType::MainQueue, store);
        Ctx child(Ctx::ConcurrencyType::MainQueue, &main);
        // ctx makes the objects; with inChild it is the child, whose save must then be followed by
        // main's before anything reaches the file.
        Ctx &ctx = inChild ? child : main;
        // Until release, the other connection holds the file, and new objects get their rows
        // without reading their tables.
        FileLock lock(path);
        QVERIFY(lock.isHeld());
        // Each table is tried once: the second host takes a spare row without waiting on the
        // file again.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot read the rows of \"Scan\""));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot read the rows of \"Host\""));
        QTest::failOnWarning(QRegularExpression("^cannot read the rows of"));
        auto *scan = ctx.insertNewObject<Scan>();
        const QString name = QStringLiteral("new %1").arg(run);
        scan->setName(name);
        for (const QString host : { "n1", "n2" }) {
            ManagedObject *h = ctx.insertNewObject("Host");
            h->setValue("name", host);
            h->setToOne("scan", scan);
        }
        // The lock is released before the save, so the save can write.
        lock.release();
        // The third host is inserted only after the file is readable again.
        if (laterInsert) {
            ManagedObject *h = ctx.insertNewObject("Host");
            h->setValue("name", "n3");
            h->setToOne("scan", scan);
        }
        QVERIFY2(ctx.save(&error), qPrintable(error.description()));
        if (inChild)
            QVERIFY2(main.save(&error), qPrintable(error.description()));
        // In the child case the saved scan is main's object with the same ID.
        Scan *saved = inChild ? static_cast<Scan *>(main.registeredObject(scan->objectID())) : scan;
        QVERIFY(saved && !saved->objectID().isTemporaryID());
        // The URI is taken from main, where the save has made the ID permanent.
        newScans.insert(main.uriForObject(saved), name);
    }

    auto store = open();
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    const QStringList newHosts
        = laterInsert ? QStringList { "n1", "n2", "n3" } : QStringList { "n1", "n2" };
    // Worked for two runs without laterInsert: 1 + 2 scans and 3 + 2 × 2 = 7 hosts.
    QCOMPARE(ctx.countForFetchRequest(FetchRequest("Scan")), 1 + runs);
    QCOMPARE(ctx.countForFetchRequest(FetchRequest("Host")), 3 + runs * newHosts.size());
    // What was stored before is where it was.
    auto *scan = qobject_cast<Scan *>(ctx.objectWithURI(storedScan));
    QVERIFY(scan);
    QCOMPARE(scan->name(), QString("s"));
    // The original scan still lists exactly a, b and c, so no new host took one of their rows.
    QCOMPARE(names(scan->toMany("hosts")), QStringList({ "a", "b", "c" }));
    QStringList hostNames;
    for (const QUrl &uri : std::as_const(storedHosts)) {
        ManagedObject *h = ctx.objectWithURI(uri);
        QVERIFY(h);
        // Each stored host still points at the original scan.
        QCOMPARE(h->toOne("scan"), scan);
        hostNames << h->value("name").toString();
    }
    QCOMPARE(hostNames, QStringList({ "a", "b", "c" }));
    // And each new scan is found by its URI, with its own hosts.
    for (auto it = newScans.cbegin(); it != newScans.cend(); ++it) {
        auto *fresh = qobject_cast<Scan *>(ctx.objectWithURI(it.key()));
        QVERIFY2(fresh, qPrintable(it.key().toString()));
        QCOMPARE(fresh->name(), it.value());
        // Sorted because the check is on membership, not order.
        QStringList hosts = names(fresh->toMany("hosts"));
        hosts.sort();
        QCOMPARE(hosts, newHosts);
    }
}

// Names that agree in length and in their first, middle and last letters meet in one slot
// of the key table; each must still find its own index, and a name missing from the table
// none, also once the table has grown.
void TestObjectStore::keyTableFindsEachKeyAndNoOther()
{
    KeyTable table;
    QStringList names;
    for (char c = 'a'; c <= 'z'; ++c) {
        names << QStringLiteral("x%1y%1z").arg(QLatin1Char(c)); // one slot for all but...
        names << QStringLiteral("key") + QLatin1Char(c); // ...these spread out
    }
    names << QStringLiteral("k");
    // Values start at -20, so both negative and non-negative numbers are stored and found.
    for (int i = 0; i < names.size(); ++i)
        table.insert(names[i], i - 20); // relationships are stored as negative numbers
    table.insert(QStringLiteral("keyb"), 1000); // a name given again takes the new number
    for (int i = 0; i < names.size(); ++i) {
        const int expected = names[i] == QStringLiteral("keyb") ? 1000 : i - 20;
        // INT_MIN is the fallback, so a lookup that fails would show up as INT_MIN.
        QCOMPARE(table.value(names[i], INT_MIN), expected);
        QVERIFY(table.contains(names[i]));
    }
    // The misses include a case variant and a name that share the crowded slot, a case variant of
    // another key, an empty name, a prefix and a neighbour of the one-letter key.
    for (const QString &missing : { QStringLiteral("xAyAz"), QStringLiteral("x?y.z"),
             QStringLiteral("keyB"), QStringLiteral(""), QStringLiteral("ke"), QStringLiteral("kk") }) {
        QCOMPARE(table.value(missing, INT_MIN), INT_MIN);
        QVERIFY(!table.contains(missing));
    }
    // A default-constructed table gives the fallback for any name.
    QCOMPARE(KeyTable().value(QStringLiteral("any"), 7), 7);
}

QTEST_MAIN(TestObjectStore)
#include "TestObjectStore.moc"

