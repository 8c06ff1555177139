#include "StoreTestModel.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/SaveChanges.h"
#include "platform/store/StoreCoordinator.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace platform::store;
using Ctx = ManagedObjectContext;

// Objects load in batches (a fault with the other faults of its entity, a to-many relationship
// with the same relationship of other objects). A batch must never overwrite what the context
// holds in memory, nor bring back what it deleted.
class TestBatchLoading : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void batchesKeepTheContextsOwnState();
    void faultsLoadTogetherAndWakeOnce();
    void prefetchLoadsEveryStepOfTheKeyPath();
    void membersComeWithTheirToOneKeys();
    void manyToManyLoadsInBatches();
    void childContextFaultsLoadThroughOneTrip();
    void faultsRegisteredOutOfRowOrderGetTheirOwnRows_data();
    void faultsRegisteredOutOfRowOrderGetTheirOwnRows();
    void faultThatLeavesItsContextReadsAsNil();
    void rowsHeldInPartAnswerEveryKey_data();
    void rowsHeldInPartAnswerEveryKey();

private:
    // One scan of `hosts` hosts "h<i>" (number i) with i % 4 addresses "10.<i>.0.<a>" and a
    // note "n<i>" on every third host; more hosts than one batch holds.
    void writeSample(int hosts);
    std::shared_ptr<StoreCoordinator> open();
    static QStringList ips(const ManagedObject *host);
    // The sample scan's hosts, fetched in `ctx` (the first time anything of them is read).
    static QList<ManagedObject *> hostsOfTheScan(Ctx &ctx);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<ManagedObjectModel> m_model;
};

void TestBatchLoading::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_model = makeStoreTestModel();
}

std::shared_ptr<StoreCoordinator> TestBatchLoading::open()
{
    return StoreCoordinator::open(m_model, m_dir->filePath("storedata"));
}

void TestBatchLoading::writeSample(int hosts)
{
    auto store = open();
    QVERIFY(store);
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    auto *scan = ctx.insertNewObject<Scan>();
    scan->setName("s");
    for (int i = 0; i < hosts; ++i) {
        ManagedObject *h = ctx.insertNewObject("Host");
        h->setValue("name", QStringLiteral("h%1").arg(i));
        h->setValue("number", i);
        h->setToOne("scan", scan);
        for (int a = 0; a < i % 4; ++a) {
            ManagedObject *addr = ctx.insertNewObject("Address");
            addr->setValue("ip", QStringLiteral("10.%1.0.%2").arg(i).arg(a));
            h->addToMany("addresses", addr);
        }
        if (i % 3 == 0) {
            ManagedObject *note = ctx.insertNewObject("Note");
            note->setValue("text", QStringLiteral("n%1").arg(i));
            h->setToOne("note", note);
        }
    }
    QVERIFY(ctx.save());
}

QStringList TestBatchLoading::ips(const ManagedObject *host)
{
    QStringList out;
    for (const ManagedObject *a : host->toMany("addresses"))
        out << a->value("ip").toString();
    return out;
}

QList<ManagedObject *> TestBatchLoading::hostsOfTheScan(Ctx &ctx)
{
    return ctx.executeFetchRequest(FetchRequest("Scan")).first()->toMany("hosts");
}

void TestBatchLoading::batchesKeepTheContextsOwnState()
{
    const int hosts = StoreCoordinator::kBatchSize * 2 + 45;
    writeSample(hosts);
    auto store = open();
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    Ctx other(Ctx::ConcurrencyType::MainQueue, store);

    // Every host registered as a fault, by ID, in row order.
    QList<ObjectID> ids;
    for (ManagedObject *h : other.executeFetchRequest(FetchRequest("Host")))
        ids << h->objectID();
    QCOMPARE(ids.size(), hosts);
    QList<ManagedObject *> faults;
    for (const ObjectID &id : std::as_const(ids))
        faults << ctx.objectWithID(id);

    // Another context deletes host 5 from the file; this one does not hear of it.
    other.deleteObject(other.objectWithID(ids[5]));
    QVERIFY(other.save());
    // This context: an unsaved delete, an address moved between two hosts, a new address and
    // a changed name, all before the batches load their siblings.
    ManagedObject *deleted = faults[9];
    ctx.deleteObject(deleted);
    ManagedObject *from = faults[2]; // 10.2.0.0, 10.2.0.1
    ManagedObject *to = faults[StoreCoordinator::kBatchSize + 3]; // three addresses
    ManagedObject *moved = from->toMany("addresses").first();
    moved->setToOne("host", to);
    ManagedObject *added = ctx.insertNewObject("Address");
    added->setValue("ip", "192.0.2.1");
    faults[hosts - 1]->addToMany("addresses", added);
    faults[200]->setValue("name", "renamed");

    QCOMPARE(faults[0]->value("name").toString(), QString("h0"));
    for (int i = 0; i < hosts; ++i) {
        ManagedObject *h = faults[i];
        if (i == 5) {
            // Its row is gone: it reads as nil, as a single load would have left it.
            QVERIFY(!h->value("name").isValid());
            QVERIFY(h->toMany("addresses").isEmpty());
            continue;
        }
        if (i == 9) {
            QVERIFY(h->isDeleted());
            continue;
        }
        QCOMPARE(h->value("name").toString(),
            i == 200 ? QString("renamed") : QStringLiteral("h%1").arg(i));
        QStringList want;
        for (int a = 0; a < i % 4; ++a)
            want << QStringLiteral("10.%1.0.%2").arg(i).arg(a);
        if (h == from)
            want.removeFirst();
        if (h == to)
            want << "10.2.0.0";
        if (i == hosts - 1)
            want << "192.0.2.1";
        QStringList got = ips(h);
        got.sort();
        want.sort();
        QCOMPARE(got, want);
        QCOMPARE(h->valueForKeyPath("note.text").toString(),
            i % 3 == 0 ? QStringLiteral("n%1").arg(i) : QString());
    }
    QCOMPARE(moved->toOne("host"), to);
    // The scan lists neither the host deleted here nor the one deleted in the file.
    Scan *scan = ctx.fetch<Scan>().first();
    QCOMPARE(scan->toMany("hosts").size(), hosts - 2);
    QVERIFY(!scan->toManyContains("hosts", deleted));
    QCOMPARE(faults[200]->value("name").toString(), QString("renamed")); // not reloaded

    // Saved and read again from a fresh context, the changes are what the file holds.
    QVERIFY(ctx.save());
    Ctx fresh(Ctx::ConcurrencyType::MainQueue, store);
    const QList<ManagedObject *> stored
        = fresh.executeFetchRequest(FetchRequest("Host").sortedBy({ "number", true }));
    QCOMPARE(stored.size(), hosts - 2);
    for (ManagedObject *h : stored) {
        const int n = int(h->value("number").toLongLong());
        QCOMPARE(ips(h).size(),
            n % 4 - (n == 2 ? 1 : 0) + (h->objectID() == to->objectID() ? 1 : 0)
                + (n == hosts - 1 ? 1 : 0));
    }
}

void TestBatchLoading::faultsLoadTogetherAndWakeOnce()
{
    QList<ObjectID> ids;
    {
        auto store = open();
        Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
        for (int i = 0; i < 3; ++i)
            ctx.insertNewObject<Scan>()->setName(QStringLiteral("s%1").arg(i));
        QVERIFY(ctx.save());
        for (Scan *s : ctx.fetch<Scan>())
            ids << s->objectID();
    }
    auto store = open();
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    QList<Scan *> scans;
    for (const ObjectID &id : std::as_const(ids))
        scans << static_cast<Scan *>(ctx.objectWithID(id));
    QCOMPARE(scans[1]->name(), QString("s1"));
    QVERIFY(!scans[0]->isFault()); // loaded with it
    QVERIFY(!scans[2]->isFault());
    for (int i = 0; i < scans.size(); ++i) {
        QCOMPARE(scans[i]->awakeFromFetchCount, 1);
        QCOMPARE(scans[i]->name(), QStringLiteral("s%1").arg(i));
    }
}

void TestBatchLoading::prefetchLoadsEveryStepOfTheKeyPath()
{
    const int hosts = StoreCoordinator::kBatchSize + 10;
    writeSample(hosts);
    auto store = open();
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    const QList<ManagedObject *> found = ctx.executeFetchRequest(
        FetchRequest("Scan").prefetching({ "hosts.addresses", "hosts.note" }));
    QCOMPARE(found.size(), 1);
    // With the file closed, only what the fetch brought along can still be read.
    store->close();
    const QList<ManagedObject *> all = found.first()->toMany("hosts");
    QCOMPARE(all.size(), hosts);
    for (int i = 0; i < hosts; ++i) {
        QCOMPARE(all[i]->value("name").toString(), QStringLiteral("h%1").arg(i));
        QCOMPARE(ips(all[i]).size(), i % 4);
        QCOMPARE(all[i]->valueForKeyPath("note.text").toString(),
            i % 3 == 0 ? QStringLiteral("n%1").arg(i) : QString());
    }
}

// Members of an entity nothing was read of yet come with their to-one keys: reaching a
// destination from them needs no second read of their rows.
void TestBatchLoading::membersComeWithTheirToOneKeys()
{
    const int hosts = StoreCoordinator::kBatchSize + 10;
    writeSample(hosts);
    auto store = open();
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    const QList<ManagedObject *> list = hostsOfTheScan(ctx);
    QCOMPARE(list.size(), hosts);
    store->close();
    for (int i = 0; i < hosts; ++i) {
        const ManagedObject *note = list[i]->toOne("note");
        QCOMPARE(note != nullptr, i % 3 == 0);
        QCOMPARE(list[i]->toOne("scan"), list.first()->toOne("scan"));
    }
}

void TestBatchLoading::manyToManyLoadsInBatches()
{
    // Hosts h<i> carry tag "t<i % 3>"; one host has a tag added but not saved.
    const int hosts = StoreCoordinator::kBatchSize + 10;
    writeSample(hosts);
    {
        auto store = open();
        Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
        QList<ManagedObject *> tags;
        for (int t = 0; t < 3; ++t) {
            tags << ctx.insertNewObject("Tag");
            tags.last()->setValue("label", QStringLiteral("t%1").arg(t));
        }
        const QList<ManagedObject *> all
            = ctx.executeFetchRequest(FetchRequest("Host").sortedBy({ "number", true }));
        for (int i = 0; i < all.size(); ++i)
            all[i]->addToMany("tags", tags[i % 3]);
        QVERIFY(ctx.save());
    }
    auto store = open();
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    const QList<ManagedObject *> all
        = ctx.executeFetchRequest(FetchRequest("Host").sortedBy({ "number", true }));
    QCOMPARE(all.size(), hosts);
    ManagedObject *extra = ctx.insertNewObject("Tag");
    extra->setValue("label", "unsaved");
    all[7]->addToMany("tags", extra);
    QCOMPARE(all[0]->valueForKeyPath("tags.label").toList(), QVariantList({ "t0" }));
    // The first batch came with the first host: it reads on with the file closed.
    store->close();
    for (int i = 0; i < StoreCoordinator::kBatchSize; ++i) {
        QVariantList want { QStringLiteral("t%1").arg(i % 3) };
        if (i == 7)
            want << "unsaved";
        QVariantList got = all[i]->valueForKeyPath("tags.label").toList();
        std::sort(got.begin(), got.end(),
            [](const QVariant &a, const QVariant &b) { return a.toString() < b.toString(); });
        QCOMPARE(got, want);
    }
    // The other side came along with its members' rows.
    ManagedObject *t1 = all[1]->toMany("tags").first();
    QVERIFY(!t1->isFault());
    QCOMPARE(t1->value("label").toString(), QString("t1"));
}

void TestBatchLoading::childContextFaultsLoadThroughOneTrip()
{
    const int hosts = StoreCoordinator::kBatchSize + 10;
    writeSample(hosts);
    auto store = open();
    Ctx parent(Ctx::ConcurrencyType::MainQueue, store);
    Ctx child(Ctx::ConcurrencyType::MainQueue, &parent);
    QList<ObjectID> ids;
    Ctx lister(Ctx::ConcurrencyType::MainQueue, store);
    for (ManagedObject *h :
        lister.executeFetchRequest(FetchRequest("Host").sortedBy({ "number", true })))
        ids << h->objectID();
    QList<ManagedObject *> faults;
    for (const ObjectID &id : std::as_const(ids))
        faults << child.objectWithID(id);
    // The parent changed one host before the child reads them.
    parent.existingObjectWithID(ids[3])->setValue("name", "changed in the parent");
    QCOMPARE(faults[0]->value("name").toString(), QString("h0"));
    store->close();
    // One batch came along with the first host, through the parent's own batch.
    for (int i = 1; i < StoreCoordinator::kBatchSize; ++i) {
        QCOMPARE(faults[i]->value("name").toString(),
            i == 3 ? QStringLiteral("changed in the parent") : QStringLiteral("h%1").arg(i));
        QCOMPARE(faults[i]->value("number").toLongLong(), i);
    }
}

void TestBatchLoading::faultsRegisteredOutOfRowOrderGetTheirOwnRows_data()
{
    // Which hosts become faults: a batch's rows may be one run, a run with rows between them
    // that nobody asked for, or scattered over a wide span; their owners likewise.
    QTest::addColumn<int>("every");
    QTest::addColumn<int>("skip");
    QTest::newRow("all") << 1 << 0;
    QTest::newRow("all but each fifth") << 1 << 5;
    QTest::newRow("each third") << 3 << 0;
}

// A batch answers its rows in row order whatever order its faults came in; each fault must
// still get its own row and its own members, one whose row is gone must stay without values,
// and rows nobody asked for must not turn up.
void TestBatchLoading::faultsRegisteredOutOfRowOrderGetTheirOwnRows()
{
    QFETCH(int, every);
    QFETCH(int, skip);
    // A failed batch falls back to loading one by one, which would hide it here.
    QTest::failOnWarning(QRegularExpression("batch load failed"));
    const int hosts = StoreCoordinator::kBatchSize * 3 + 20;
    writeSample(hosts);
    auto store = open();
    Ctx other(Ctx::ConcurrencyType::MainQueue, store);
    QList<ObjectID> ids;
    for (ManagedObject *h : other.executeFetchRequest(FetchRequest("Host")))
        ids << h->objectID();
    QCOMPARE(ids.size(), hosts);
    other.deleteObject(other.objectWithID(ids[6]));
    QVERIFY(other.save());

    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    QList<int> chosen;
    for (int i = 0; i < hosts; i += every)
        if (!skip || i % skip != 1)
            chosen << i;
    // Odd ones from the top down, then even ones from the bottom up.
    QList<int> order;
    for (auto it = chosen.crbegin(); it != chosen.crend(); ++it)
        if (*it % 2)
            order << *it;
    for (int i : std::as_const(chosen))
        if (i % 2 == 0)
            order << i;
    QHash<int, ManagedObject *> faults;
    for (int i : std::as_const(order))
        faults.insert(i, ctx.objectWithID(ids[i]));
    for (int i : std::as_const(order)) {
        ManagedObject *h = faults.value(i);
        if (i == 6) {
            QVERIFY(!h->value("name").isValid());
            continue;
        }
        QCOMPARE(h->value("name").toString(), QStringLiteral("h%1").arg(i));
        QCOMPARE(h->value("number").toInt(), i);
    }
    for (int i : std::as_const(order)) {
        if (i == 6)
            continue;
        QStringList want;
        for (int a = 0; a < i % 4; ++a)
            want << QStringLiteral("10.%1.0.%2").arg(i).arg(a);
        QCOMPARE(ips(faults.value(i)), want);
    }
    // Only what was asked for is registered: the hosts, their addresses and their scan.
    for (int i = 0; i < hosts; ++i)
        QCOMPARE(ctx.registeredObject(ids[i]) != nullptr, faults.contains(i));
}

// A fault holds no values until its row arrives; one that leaves its context before that
// (reset) still answers, with nil, to whoever holds it.
void TestBatchLoading::faultThatLeavesItsContextReadsAsNil()
{
    writeSample(4);
    auto store = open();
    Ctx other(Ctx::ConcurrencyType::MainQueue, store);
    const ObjectID id = other.executeFetchRequest(FetchRequest("Host")).first()->objectID();
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    ManagedObject *fault = ctx.objectWithID(id);
    QVERIFY(fault->isFault());
    ctx.reset();
    QVERIFY(!fault->managedObjectContext());
    QVERIFY(!fault->value("name").isValid());
    QVERIFY(!fault->toOne("note"));
    QVERIFY(fault->toMany("addresses").isEmpty());
    QVERIFY(fault->changedKeys().isEmpty());
}

void TestBatchLoading::rowsHeldInPartAnswerEveryKey_data()
{
    // What happens to hosts of which only "number" has been read so far.
    QTest::addColumn<QString>("then");
    QTest::newRow("other keys read") << "read";
    QTest::newRow("one changed and saved") << "save";
    QTest::newRow("read by a child context") << "child";
    QTest::newRow("changed in another context") << "merge";
    QTest::newRow("deleted in another context") << "delete";
}

// A batch reads only the keys its entity's objects were read for so far in the context; the
// rest of a row loads when a key of it is first read, before the object changes, and before
// a child context sees it. Whatever comes first, every key answers with its stored value.
void TestBatchLoading::rowsHeldInPartAnswerEveryKey()
{
    QFETCH(QString, then);
    QTest::failOnWarning(QRegularExpression("batch load failed"));
    const int hosts = StoreCoordinator::kBatchSize * 2 + 45;
    writeSample(hosts);
    auto store = open();
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, store);
    const QList<ManagedObject *> list = hostsOfTheScan(ctx);
    QCOMPARE(list.size(), hosts);
    for (int i = 0; i < hosts; ++i)
        QCOMPARE(list[i]->value("number").toInt(), i);

    const int changed = StoreCoordinator::kBatchSize + 7; // in the second batch
    const int gone = 10;
    QHash<int, QString> names;
    for (int i = 0; i < hosts; ++i)
        names.insert(i, QStringLiteral("h%1").arg(i));
    auto expectHost = [&](const ManagedObject *h, int i) {
        QCOMPARE(h->value("name").toString(), names.value(i));
        QCOMPARE(h->value("number").toInt(), i);
        const ManagedObject *note = h->toOne("note");
        QCOMPARE(note ? note->value("text").toString() : QString(),
            i % 3 ? QString() : QStringLiteral("n%1").arg(i));
        QCOMPARE(note ? note->toOne("host") : nullptr, i % 3 ? nullptr : h);
        QCOMPARE(h->toOne("scan"), list.first()->toOne("scan"));
    };

    if (then == "save") {
        list[changed]->setValue("name", "renamed");
        QVERIFY(ctx.save());
        names[changed] = "renamed";
        Ctx fresh(Ctx::ConcurrencyType::MainQueue, store);
        const QList<ManagedObject *> again
            = fresh.executeFetchRequest(FetchRequest("Host").sortedBy({ "number", true }));
        for (int i = 0; i < hosts; ++i)
            QCOMPARE(again[i]->value("name").toString(), names.value(i));
        QCOMPARE(changed % 3, 0); // it has a note, which its change must leave in place
        QCOMPARE(again[changed]->valueForKeyPath("note.text").toString(),
            QStringLiteral("n%1").arg(changed));
    } else if (then == "child") {
        Ctx child(Ctx::ConcurrencyType::MainQueue, &ctx);
        for (int i = 0; i < hosts; ++i) {
            ManagedObject *h = child.objectWithID(list[i]->objectID());
            QCOMPARE(h->value("name").toString(), names.value(i));
            QCOMPARE(h->value("number").toInt(), i);
            const ManagedObject *note = h->toOne("note");
            QCOMPARE(note ? note->value("text").toString() : QString(),
                i % 3 ? QString() : QStringLiteral("n%1").arg(i));
        }
    } else if (then == "merge") {
        Ctx other(Ctx::ConcurrencyType::MainQueue, store);
        ManagedObject *theirs = other.existingObjectWithID(list[changed]->objectID());
        theirs->setValue("name", "renamed");
        QVERIFY(other.save());
        SaveChanges changes;
        changes.updated << theirs->objectID();
        ctx.mergeChangesFromContextDidSave(changes);
        names[changed] = "renamed";
    } else if (then == "delete") {
        Ctx other(Ctx::ConcurrencyType::MainQueue, store);
        other.deleteObject(other.existingObjectWithID(list[gone]->objectID()));
        QVERIFY(other.save());
    }
    for (int i = 0; i < hosts; ++i) {
        if (then == "delete" && i == gone) {
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression("cannot load the rest of \"Host\""));
            QVERIFY(!list[i]->value("name").isValid());
            continue;
        }
        expectHost(list[i], i);
    }
}

QTEST_GUILESS_MAIN(TestBatchLoading)
#include "TestBatchLoading.moc"
