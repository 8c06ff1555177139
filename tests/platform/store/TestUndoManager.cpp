#include "StoreTestModel.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreCoordinator.h"
#include "platform/store/UndoManager.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform::store;
using Ctx = ManagedObjectContext;

// Undo and redo of the changes made in a context, over saves, against what merges bring in.
class TestUndoManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void undoAndRedoRestoreTheGraphInMemoryAndStore_data();
    void undoAndRedoRestoreTheGraphInMemoryAndStore();
    void oneGroupPerTurnOfTheEventLoop();
    void historyKeepsTheLatestSteps();
    void mergesAreNotRecordedAndTakeOutTheStepsTheyOverrule();
    void aMergeThatMovesAStepsMemberTakesTheStepOut_data();
    void aMergeThatMovesAStepsMemberTakesTheStepOut();
    void aRecordInsertedElsewhereStaysWhenAMergeUsesIt();
    void aStepThatCanBringNothingBackIsNeverNamed();
    void deletedObjectsWhosePlaceWentStayGone();
    void editorsEditWinsOverAnUnsavedUndo();
    void userEditMergedInIsOneStepAndUnrecordedChangesNone();
    void userEditOfWhatTheContextNeverLoadedComesBack();
    void rollbackEndsTheHistory();

private:
    ManagedObject *named(Ctx &ctx, const QString &entity, const QString &key, const QString &v);
    // Every object of the sample's entities with its values and relationships, one line each.
    static QStringList graph(Ctx &ctx);
    // The same, as stored in the file.
    QStringList storedGraph();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<StoreCoordinator> m_store;
};

void TestUndoManager::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = StoreCoordinator::open(makeStoreTestModel(), m_dir->filePath("storedata"));
    QVERIFY(m_store);
}

void TestUndoManager::cleanup()
{
    m_store.reset();
    m_dir.reset();
}

ManagedObject *TestUndoManager::named(
    Ctx &ctx, const QString &entity, const QString &key, const QString &v)
{
    for (ManagedObject *o : ctx.executeFetchRequest(FetchRequest(entity)))
        if (o->value(key).toString() == v)
            return o;
    return nullptr;
}

QStringList TestUndoManager::graph(Ctx &ctx)
{
    auto label = [](ManagedObject *o) {
        if (!o)
            return QStringLiteral("-");
        for (const char *key : { "name", "label", "ip", "text" })
            if (o->entity()->hasKey(QString::fromLatin1(key)))
                return o->value(QString::fromLatin1(key)).toString();
        return QString();
    };
    auto labels = [&label](const QList<ManagedObject *> &objects) {
        QStringList out;
        for (ManagedObject *o : objects)
            out << label(o);
        out.sort();
        return out.join(QLatin1Char(','));
    };
    QStringList lines;
    for (ManagedObject *s : ctx.executeFetchRequest(FetchRequest("Scan")))
        lines << QStringLiteral("scan %1 hosts=%2").arg(label(s), labels(s->toMany("hosts")));
    for (ManagedObject *h : ctx.executeFetchRequest(FetchRequest("Host")))
        lines << QStringLiteral("host %1 #%2 scan=%3 note=%4 tags=%5 addresses=%6")
                     .arg(label(h), h->value("number").toString(), label(h->toOne("scan")),
                         label(h->toOne("note")), labels(h->toMany("tags")),
                         labels(h->toMany("addresses")));
    for (ManagedObject *n : ctx.executeFetchRequest(FetchRequest("Note")))
        lines << QStringLiteral("note %1 host=%2").arg(label(n), label(n->toOne("host")));
    for (ManagedObject *t : ctx.executeFetchRequest(FetchRequest("Tag")))
        lines << QStringLiteral("tag %1 hosts=%2").arg(label(t), labels(t->toMany("hosts")));
    for (ManagedObject *a : ctx.executeFetchRequest(FetchRequest("Address")))
        lines << QStringLiteral("address %1 host=%2").arg(label(a), label(a->toOne("host")));
    lines.sort();
    return lines;
}

QStringList TestUndoManager::storedGraph()
{
    Ctx reader(Ctx::ConcurrencyType::MainQueue, m_store);
    return graph(reader);
}

void TestUndoManager::undoAndRedoRestoreTheGraphInMemoryAndStore_data()
{
    QTest::addColumn<QString>("edit");
    for (const char *edit :
        { "rename", "unlink to-one", "steal one-to-one", "retag", "same key twice", "insert",
            "delete with cascade", "delete scan", "insert and delete" })
        QTest::newRow(edit) << QString::fromLatin1(edit);
}

// One user action of each kind is undone and redone twice, each state saved in between: the
// graph in the context and in the file is the one before the action after each undo, and the
// one after it after each redo. Deleted objects whose deletion was saved come back with their
// relationships.
void TestUndoManager::undoAndRedoRestoreTheGraphInMemoryAndStore()
{
    QFETCH(QString, edit);
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, m_store);
    makeSample(ctx);
    QVERIFY(ctx.save());
    UndoManager undo;
    ctx.setUndoManager(&undo);
    QVERIFY(!undo.canUndo());
    const QStringList before = graph(ctx);

    ManagedObject *a = named(ctx, "Host", "name", "a");
    ManagedObject *b = named(ctx, "Host", "name", "b");
    ManagedObject *c = named(ctx, "Host", "name", "c");
    ManagedObject *red = named(ctx, "Tag", "label", "red");
    if (edit == "rename") {
        a->setValue("name", "a2");
        a->toOne("scan")->setValue("name", "s2");
    } else if (edit == "unlink to-one") {
        b->setToOne("scan", nullptr);
    } else if (edit == "steal one-to-one") {
        b->setToOne("note", a->toOne("note"));
    } else if (edit == "retag") {
        a->removeFromMany("tags", red);
        c->addToMany("tags", red);
    } else if (edit == "same key twice") {
        a->setValue("number", 9);
        a->setValue("number", 10);
    } else if (edit == "insert") {
        ManagedObject *d = ctx.insertNewObject("Host");
        d->setValue("name", "d");
        d->setToOne("scan", a->toOne("scan"));
        d->addToMany("tags", red);
        ManagedObject *note = ctx.insertNewObject("Note");
        note->setValue("text", "note of d");
        d->setToOne("note", note);
    } else if (edit == "delete with cascade") {
        ctx.deleteObject(a);
    } else if (edit == "delete scan") {
        ctx.deleteObject(a->toOne("scan"));
    } else if (edit == "insert and delete") {
        ManagedObject *e = ctx.insertNewObject("Host");
        e->setValue("name", "e");
        e->setToOne("scan", a->toOne("scan"));
        ctx.deleteObject(b);
    }
    const QStringList after = graph(ctx);
    QVERIFY(after != before);
    QVERIFY(undo.canUndo());
    QVERIFY(ctx.save());
    QCOMPARE(storedGraph(), after);

    for (int round = 0; round < 2; ++round) {
        undo.undo();
        QCOMPARE(graph(ctx), before);
        QVERIFY(!undo.canUndo());
        QVERIFY(undo.canRedo());
        QVERIFY(ctx.save());
        QCOMPARE(storedGraph(), before);
        undo.redo();
        QCOMPARE(graph(ctx), after);
        QVERIFY(undo.canUndo());
        QVERIFY(!undo.canRedo());
        QVERIFY(ctx.save());
        QCOMPARE(storedGraph(), after);
    }
}

// What one turn of the event loop changes is one step back; a change after an undo leaves
// nothing to redo.
void TestUndoManager::oneGroupPerTurnOfTheEventLoop()
{
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, m_store);
    makeSample(ctx);
    QVERIFY(ctx.save());
    UndoManager undo;
    ctx.setUndoManager(&undo);
    QSignalSpy canUndo(&undo, &UndoManager::canUndoChanged);
    ManagedObject *a = named(ctx, "Host", "name", "a");
    a->setValue("name", "a1");
    a->setValue("number", 11);
    QCOMPARE(canUndo.size(), 1);
    QCoreApplication::processEvents();
    a->setValue("name", "a2");
    QCoreApplication::processEvents();
    undo.undo();
    QCOMPARE(a->value("name").toString(), QStringLiteral("a1"));
    QCOMPARE(a->value("number").toInt(), 11);
    undo.undo();
    QCOMPARE(a->value("name").toString(), QStringLiteral("a"));
    QCOMPARE(a->value("number").toInt(), 1);
    QVERIFY(!undo.canUndo());
    QCOMPARE(canUndo.size(), 2);
    QCOMPARE(canUndo.last().first().toBool(), false);
    undo.redo();
    QCOMPARE(a->value("name").toString(), QStringLiteral("a1"));
    a->setValue("name", "other");
    QVERIFY(!undo.canRedo());
    undo.undo();
    QCOMPARE(a->value("name").toString(), QStringLiteral("a1"));
}

// A program left open for days must not hold every change it ever made: the oldest steps go.
void TestUndoManager::historyKeepsTheLatestSteps()
{
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, m_store);
    makeSample(ctx);
    QVERIFY(ctx.save());
    UndoManager undo;
    ctx.setUndoManager(&undo);
    ManagedObject *a = named(ctx, "Host", "name", "a");
    const int extra = 5;
    for (int i = 0; i < UndoManager::kLevels + extra; ++i) {
        a->setValue("number", 100 + i);
        undo.endGroup();
    }
    int steps = 0;
    while (undo.canUndo() && steps <= UndoManager::kLevels) {
        undo.undo();
        ++steps;
    }
    QCOMPARE(steps, UndoManager::kLevels);
    // Back to what the oldest kept step found.
    QCOMPARE(a->value("number").toInt(), 100 + extra - 1);
    // And every step can be redone.
    while (undo.canRedo())
        undo.redo();
    QCOMPARE(a->value("number").toInt(), 100 + UndoManager::kLevels + extra - 1);
}

// Another context's saves merged in are no step of this context's history. A merge that sets
// a key a step would set back takes that step out (replaying it would take back what the other
// context saved); the user's other steps stay, and so do steps over keys it left alone.
void TestUndoManager::mergesAreNotRecordedAndTakeOutTheStepsTheyOverrule()
{
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, m_store);
    makeSample(ctx);
    QVERIFY(ctx.save());
    UndoManager undo;
    ctx.setUndoManager(&undo);
    Ctx other(Ctx::ConcurrencyType::MainQueue, m_store);
    connect(&other, &Ctx::didSave, &ctx, &Ctx::mergeChangesFromContextDidSave);

    // A new scan and a renamed host from elsewhere: nothing to undo.
    ManagedObject *fresh = other.insertNewObject("Scan");
    fresh->setValue("name", "from elsewhere");
    named(other, "Host", "name", "c")->setValue("name", "c2");
    QVERIFY(other.save());
    QVERIFY(!undo.canUndo());
    QVERIFY(named(ctx, "Host", "name", "c2"));

    // Two steps; a merge of another key of the same host leaves both.
    ManagedObject *a = named(ctx, "Host", "name", "a");
    ManagedObject *b = named(ctx, "Host", "name", "b");
    a->setValue("name", "mine");
    undo.endGroup();
    b->setValue("name", "b2");
    undo.endGroup();
    QVERIFY(ctx.save());
    // (The other context still holds the names it read before.)
    ManagedObject *theirB = named(other, "Host", "number", "2");
    QVERIFY(theirB);
    theirB->setValue("number", 20);
    QVERIFY(other.save());
    QCOMPARE(b->value("number").toInt(), 20);

    // The key of the newer step set elsewhere: that step goes, the older one stays.
    theirB->setValue("name", "theirs");
    QVERIFY(other.save());
    QVERIFY(undo.canUndo());
    undo.undo();
    QCOMPARE(a->value("name").toString(), QStringLiteral("a"));
    QCOMPARE(b->value("name").toString(), QStringLiteral("theirs"));
    QVERIFY(!undo.canUndo());
    QVERIFY(ctx.save());

    // The same for a step to redo.
    QVERIFY(undo.canRedo());
    ManagedObject *theirA = named(other, "Host", "number", "1");
    QVERIFY(theirA);
    theirA->setValue("name", "a3");
    QVERIFY(other.save());
    QVERIFY(!undo.canRedo());
    QCOMPARE(a->value("name").toString(), QStringLiteral("a3"));
    QCOMPARE(storedGraph(), graph(ctx));
}

void TestUndoManager::aMergeThatMovesAStepsMemberTakesTheStepOut_data()
{
    QTest::addColumn<QString>("merge");
    QTest::addColumn<bool>("kept");
    QTest::newRow("the member joins again, seen from the set") << "tag takes host" << false;
    QTest::newRow("the member joins again, seen from the member") << "host takes tag" << false;
    QTest::newRow("another member joins") << "tag takes another host" << true;
}

// A host taken out of a tag's set (as Delete Host takes a device out of its network's), then
// another context's save puts that very host back (as a scan that finds the device again):
// undoing the step would list it twice, whichever side of the link the merge changed, so the
// step goes. A merge that moves other members leaves the step alone.
void TestUndoManager::aMergeThatMovesAStepsMemberTakesTheStepOut()
{
    QFETCH(QString, merge);
    QFETCH(bool, kept);
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, m_store);
    makeSample(ctx);
    QVERIFY(ctx.save());
    UndoManager undo;
    ctx.setUndoManager(&undo);
    Ctx other(Ctx::ConcurrencyType::MainQueue, m_store);
    connect(&other, &Ctx::didSave, &ctx, &Ctx::mergeChangesFromContextDidSave);

    ManagedObject *a = named(ctx, "Host", "name", "a");
    ManagedObject *red = named(ctx, "Tag", "label", "red");
    a->removeFromMany("tags", red);
    undo.endGroup();
    QVERIFY(ctx.save());
    ManagedObject *theirRed = named(other, "Tag", "label", "red");
    if (merge == "tag takes host")
        theirRed->addToMany("hosts", named(other, "Host", "name", "a"));
    else if (merge == "host takes tag")
        named(other, "Host", "name", "a")->addToMany("tags", theirRed);
    else
        theirRed->addToMany("hosts", named(other, "Host", "name", "c"));
    QVERIFY(other.save());
    QCOMPARE(undo.canUndo(), kept);
    undo.undo();
    QVERIFY(ctx.save());
    QCOMPARE(storedGraph(), graph(ctx));
    QVERIFY(red->toManyContains("hosts", a));
    QCOMPARE(red->toManyContains("hosts", named(ctx, "Host", "name", "c")), kept);
}

// An editor's context inserts a record (a name record for an address that had none) that this
// context never reads; the merge of its save is the user's step. Another context's save then
// links the record (a scan that uses it): the step goes, so Undo does not delete a record that
// is in use.
void TestUndoManager::aRecordInsertedElsewhereStaysWhenAMergeUsesIt()
{
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, m_store);
    makeSample(ctx);
    QVERIFY(ctx.save());
    UndoManager undo;
    ctx.setUndoManager(&undo);
    Ctx editor(Ctx::ConcurrencyType::MainQueue, m_store);
    editor.setSavesUserEdits(true);
    connect(&editor, &Ctx::didSave, &ctx, &Ctx::mergeUserEditFromContextDidSave);
    Ctx other(Ctx::ConcurrencyType::MainQueue, m_store);
    connect(&other, &Ctx::didSave, &ctx, &Ctx::mergeChangesFromContextDidSave);

    editor.insertNewObject("Tag")->setValue("label", "green");
    QVERIFY(editor.save());
    QVERIFY(undo.canUndo());
    ManagedObject *green = named(other, "Tag", "label", "green");
    QVERIFY(green);
    named(other, "Host", "name", "b")->addToMany("tags", green);
    QVERIFY(other.save());
    QVERIFY(!undo.canUndo());
    undo.undo();
    QVERIFY(ctx.save());
    QCOMPARE(storedGraph(), graph(ctx));
    QVERIFY(named(ctx, "Tag", "label", "green"));
    QVERIFY(graph(ctx).contains(QStringLiteral("tag green hosts=b")));
}

// Two named steps; another context's save deletes what the newer one would bring back (the
// host, and the note a step edited, with it). The menu names the older step at once, one Undo
// takes back exactly that step, and Redo names it again.
void TestUndoManager::aStepThatCanBringNothingBackIsNeverNamed()
{
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, m_store);
    makeSample(ctx);
    QVERIFY(ctx.save());
    UndoManager undo;
    ctx.setUndoManager(&undo);
    Ctx other(Ctx::ConcurrencyType::MainQueue, m_store);
    connect(&other, &Ctx::didSave, &ctx, &Ctx::mergeChangesFromContextDidSave);

    ManagedObject *red = named(ctx, "Tag", "label", "red");
    {
        const NamedUndoStep step(&ctx, QStringLiteral("Rename Tag"));
        red->setValue("label", "crimson");
    }
    undo.endGroup();
    {
        const NamedUndoStep step(&ctx, QStringLiteral("Edit Note"));
        named(ctx, "Host", "name", "a")->toOne("note")->setValue("text", "edited");
    }
    undo.endGroup();
    QVERIFY(ctx.save());
    QCOMPARE(undo.undoActionName(), QStringLiteral("Edit Note"));
    QSignalSpy names(&undo, &UndoManager::actionNamesChanged);
    other.deleteObject(named(other, "Host", "name", "a"));
    QVERIFY(other.save());
    QCOMPARE(undo.undoActionName(), QStringLiteral("Rename Tag"));
    QVERIFY(!names.isEmpty());
    const QStringList before = graph(ctx);
    undo.undo();
    QCOMPARE(red->value("label").toString(), QStringLiteral("red"));
    QStringList expected = before;
    expected.replaceInStrings(QStringLiteral("crimson"), QStringLiteral("red"));
    QCOMPARE(graph(ctx), expected);
    QVERIFY(!undo.canUndo());
    QCOMPARE(undo.redoActionName(), QStringLiteral("Rename Tag"));
}

// An edit the user made in another context (a rename and a new note) merged in as such is one
// step; what the program writes meanwhile without recording (a scan's results) is none and stays
// when the step is undone, in the context and in the file. The replay tells the context's views.
void TestUndoManager::userEditMergedInIsOneStepAndUnrecordedChangesNone()
{
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, m_store);
    makeSample(ctx);
    QVERIFY(ctx.save());
    UndoManager undo;
    ctx.setUndoManager(&undo);
    const QStringList before = graph(ctx);
    Ctx editor(Ctx::ConcurrencyType::MainQueue, m_store);
    connect(&editor, &Ctx::didSave, &ctx, &Ctx::mergeUserEditFromContextDidSave);
    named(editor, "Host", "name", "a")->setValue("name", "a2");
    ManagedObject *note = editor.insertNewObject("Note");
    note->setValue("text", "new note");
    named(editor, "Host", "name", "b")->setToOne("note", note);
    QVERIFY(editor.save());
    QVERIFY(undo.canUndo());
    const QStringList edited = graph(ctx);
    QVERIFY(edited != before);

    {
        const UnrecordedChanges quiet(&ctx);
        named(ctx, "Host", "name", "c")->setValue("number", 99);
        ctx.insertNewObject("Tag")->setValue("label", "found");
    }
    QVERIFY(ctx.save());
    QSignalSpy told(&ctx, &Ctx::objectsDidChange);
    undo.undo();
    QVERIFY(!undo.canUndo());
    QCOMPARE(told.size(), 1);
    QVERIFY(!told.first().first().value<SaveChanges>().deleted.isEmpty());
    QVERIFY(!told.first().first().value<SaveChanges>().updated.isEmpty());
    QVERIFY(named(ctx, "Host", "name", "a"));
    QVERIFY(!named(ctx, "Note", "text", "new note"));
    QCOMPARE(named(ctx, "Host", "name", "c")->value("number").toInt(), 99);
    QVERIFY(named(ctx, "Tag", "label", "found"));
    QVERIFY(ctx.save());
    QCOMPARE(storedGraph(), graph(ctx));
    undo.redo();
    QVERIFY(named(ctx, "Host", "name", "a2"));
    QCOMPARE(
        named(ctx, "Note", "text", "new note")->toOne("host"), named(ctx, "Host", "name", "b"));
    QVERIFY(ctx.save());
    QCOMPARE(storedGraph(), graph(ctx));
}

// An editor's context changes, then deletes, a record this context never loaded. Each merged
// save is a step that Undo takes back, in the context and in the file: the deleted record comes
// back with its relationships, and its deletion does not end the history that holds it.
void TestUndoManager::userEditOfWhatTheContextNeverLoadedComesBack()
{
    {
        Ctx writer(Ctx::ConcurrencyType::MainQueue, m_store);
        makeSample(writer);
        QVERIFY(writer.save());
    }
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, m_store);
    UndoManager undo;
    ctx.setUndoManager(&undo);
    const QStringList before = storedGraph();
    Ctx editor(Ctx::ConcurrencyType::MainQueue, m_store);
    editor.setSavesUserEdits(true);
    connect(&editor, &Ctx::didSave, &ctx, &Ctx::mergeUserEditFromContextDidSave);
    named(editor, "Note", "text", QStringLiteral("Ünïcode note"))->setValue("text", "edited");
    QVERIFY(editor.save());
    QVERIFY(undo.canUndo());
    const QStringList edited = storedGraph();
    editor.deleteObject(named(editor, "Note", "text", "edited"));
    QVERIFY(editor.save());
    const QStringList deleted = storedGraph();
    QVERIFY(deleted != edited);

    undo.undo();
    QVERIFY(undo.canUndo());
    QVERIFY(ctx.save());
    QCOMPARE(storedGraph(), edited);
    undo.undo();
    QVERIFY(!undo.canUndo());
    QVERIFY(ctx.save());
    QCOMPARE(storedGraph(), before);
    QCOMPARE(graph(ctx), before);
    undo.redo();
    undo.redo();
    QVERIFY(!undo.canRedo());
    QVERIFY(ctx.save());
    QCOMPARE(storedGraph(), deleted);
    QCOMPARE(graph(ctx), deleted);
}

// A host deleted (its note and addresses go with it by a cascade), then its scan deleted by
// work outside the history (a rebuilt list): Undo brings back neither the host nor what hung
// from it, in the context or in the file, and passes over the step that so brings nothing back
// to take back the one before it.
void TestUndoManager::deletedObjectsWhosePlaceWentStayGone()
{
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, m_store);
    makeSample(ctx);
    QVERIFY(ctx.save());
    UndoManager undo;
    ctx.setUndoManager(&undo);
    Ctx other(Ctx::ConcurrencyType::MainQueue, m_store);
    connect(&other, &Ctx::didSave, &ctx, &Ctx::mergeChangesFromContextDidSave);

    ManagedObject *red = named(ctx, "Tag", "label", "red");
    red->setValue("label", "crimson");
    undo.endGroup();
    ctx.deleteObject(named(ctx, "Host", "name", "a"));
    undo.endGroup();
    QVERIFY(ctx.save());
    other.deleteObject(named(other, "Scan", "name", "s"));
    QVERIFY(other.save());
    const QStringList rebuilt = graph(ctx);

    QVERIFY(undo.canUndo());
    undo.undo();
    QCOMPARE(red->value("label").toString(), QStringLiteral("red"));
    QVERIFY(!undo.canUndo());
    QVERIFY(ctx.save());
    QStringList expected = rebuilt;
    expected.replaceInStrings(QStringLiteral("crimson"), QStringLiteral("red"));
    QCOMPARE(graph(ctx), expected);
    QCOMPARE(storedGraph(), expected);
    for (const QString &line : graph(ctx))
        QVERIFY2(
            !line.startsWith(QStringLiteral("note")) && !line.startsWith(QStringLiteral("address")),
            qPrintable(line));
    undo.redo();
    QCOMPARE(red->value("label").toString(), QStringLiteral("crimson"));
    QVERIFY(ctx.save());
    QCOMPARE(storedGraph(), rebuilt);
}

// An Undo whose save failed leaves its value unsaved in the context; an editor (its own
// context, on the store) then writes a new value of that key and of the row's other keys. The
// editor's values are what the context shows and its next save keeps; keys the editor left
// alone keep the unsaved Undo, and Ctrl+Z takes the editor's step back.
void TestUndoManager::editorsEditWinsOverAnUnsavedUndo()
{
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, m_store);
    makeSample(ctx);
    QVERIFY(ctx.save());
    UndoManager undo;
    ctx.setUndoManager(&undo);
    Ctx editor(Ctx::ConcurrencyType::MainQueue, m_store);
    editor.setSavesUserEdits(true);
    connect(&editor, &Ctx::didSave, &ctx, &Ctx::mergeUserEditFromContextDidSave);

    ManagedObject *a = named(ctx, "Host", "name", "a");
    a->setValue("name", "mine");
    a->setValue("number", 40);
    QVERIFY(ctx.save());
    undo.undo(); // its save fails: left unsaved
    QCOMPARE(a->value("name").toString(), QStringLiteral("a"));
    QVERIFY(ctx.hasChanges());

    ManagedObject *edited = named(editor, "Host", "name", "mine");
    QVERIFY(edited);
    edited->setValue("name", "edited");
    QVERIFY(editor.save());
    QCOMPARE(a->value("name").toString(), QStringLiteral("edited"));
    QCOMPARE(a->value("number").toInt(), 1);
    QVERIFY(ctx.save());
    const QStringList stored = storedGraph();
    QCOMPARE(stored, graph(ctx));
    QVERIFY(stored.join(QLatin1Char('\n')).contains(QStringLiteral("host edited #1 ")));
    undo.undo();
    QCOMPARE(a->value("name").toString(), QStringLiteral("a"));
}

void TestUndoManager::rollbackEndsTheHistory()
{
    Ctx ctx(Ctx::ConcurrencyType::MainQueue, m_store);
    makeSample(ctx);
    QVERIFY(ctx.save());
    UndoManager undo;
    ctx.setUndoManager(&undo);
    ctx.insertNewObject("Tag")->setValue("label", "green");
    QVERIFY(undo.canUndo());
    ctx.rollback();
    QVERIFY(!undo.canUndo());
    undo.undo();
    QCOMPARE(graph(ctx), storedGraph());
}

QTEST_GUILESS_MAIN(TestUndoManager)
#include "TestUndoManager.moc"
