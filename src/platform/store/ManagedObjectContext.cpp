/*
 * Keeps a registry of ManagedObjects by ObjectID for one context, fills them lazily from the store
 * coordinator (root context) or from a parent context, and tracks which objects are inserted,
 * updated or deleted until the next save. Reads that hit a fault or a missing key go through
 * per-entity batch queues, so siblings fetched together also load together in chunks of
 * StoreCoordinator::kBatchSize. A save writes the pending objects to the store, or hands them to
 * the parent, then clears their change state. Merging another context's save refreshes the
 * affected objects and, with an undo manager, records or drops undo steps. All object access must
 * run on the context's thread or inside perform()/performAndWait().
 */
#include "platform/store/ManagedObjectContext.h"

#include "platform/Logging.h"
#include "platform/NotificationCenter.h"
#include "platform/store/ContextThread.h"
#include "platform/store/StoreCoordinator.h"
#include "platform/store/UndoManager.h"

#include <algorithm>

#include <QCoreApplication>
#include <QThread>

namespace platform::store {

namespace {

// Does nothing when the caller passed no error; otherwise the error is reset whole before code and
// message are set, so no field of an earlier failure stays behind.
void setError(StoreError *error, StoreError::Code code, const QString &message)
{
    if (error) {
        *error = StoreError();
        error->code = code;
        error->message = message;
    }
}

// Without a QCoreApplication the calling thread counts as the main thread, so a main-queue context
// still gets an owner thread.
QThread *mainThread()
{
    auto *app = QCoreApplication::instance();
    return app ? app->thread() : QThread::currentThread();
}

// Compares rows only; unordered to-many lists are sorted with it so members come oldest row first,
// as the object's to-many reads promise.
bool rowLess(const ObjectID &a, const ObjectID &b)
{
    return a.row() < b.row();
}

} // namespace

// A private-queue context gets its own ContextThread and posts queued work to that thread's anchor
// object; a main-queue context belongs to the main thread and is its own anchor.
ManagedObjectContext::ManagedObjectContext(ConcurrencyType type, QObject *parent)
    : QObject(parent)
    , m_type(type)
{
    // Registered so SaveChanges and ObjectID can be carried in QVariants and in queued calls such
    // as the didSave notification and posted merges.
    qRegisterMetaType<platform::store::SaveChanges>();
    qRegisterMetaType<platform::store::ObjectID>();
    if (type == ConcurrencyType::PrivateQueue) {
        m_thread = std::make_unique<ContextThread>(QStringLiteral("store context"));
        m_anchor = m_thread->anchor();
        m_ownerThread = m_thread->thread();
    } else {
        m_ownerThread = mainThread();
        // Qt cannot move an object that has a parent, so only a parentless context is moved to the
        // main thread.
        if (thread() != m_ownerThread && !parent)
            moveToThread(m_ownerThread);
        m_anchor = this;
    }
}

// A root context: rows, fetches and saves all go to this coordinator.
ManagedObjectContext::ManagedObjectContext(
    ConcurrencyType type, std::shared_ptr<StoreCoordinator> coordinator, QObject *parent)
    : ManagedObjectContext(type, parent)
{
    m_coordinator = std::move(coordinator);
}

// A child context reads and saves through the parent, but shares its coordinator for the model and
// for allocating rows of new objects; with a null parent it has no coordinator at all.
ManagedObjectContext::ManagedObjectContext(
    ConcurrencyType type, ManagedObjectContext *parentContext, QObject *parent)
    : ManagedObjectContext(type, parent)
{
    m_parent = parentContext;
    if (parentContext)
        m_coordinator = parentContext->m_coordinator;
}

// The undo manager is detached before the objects are torn down.
ManagedObjectContext::~ManagedObjectContext()
{
    if (m_undoManager)
        m_undoManager->attach(nullptr);
    // Queued work runs first (it may still use the context), then the thread ends.
    m_thread.reset();
    // Run under the lock so a private-queue context's teardown counts as on its context thread.
    runLocked([this] { teardown(); });
}

// Deletes every registered object and clears all state sets; forgotten objects are owned by the
// graveyard and are freed when it is cleared.
void ManagedObjectContext::teardown()
{
    for (ManagedObject *o : m_objects.values())
        delete o;
    m_objects.clear();
    m_graveyard.clear();
    m_inserted.clear();
    m_updated.clear();
    m_deleted.clear();
    m_pending.clear();
    // Only a root private-queue context with a coordinator asks it to release the current thread's
    // connection; child and main-queue contexts leave it alone.
    if (m_type == ConcurrencyType::PrivateQueue && !m_parent && m_coordinator)
        m_coordinator->releaseConnectionForCurrentThread();
}

// Dereferences the coordinator unconditionally: callers check m_coordinator first, as
// insertNewObject() and executeFetchRequest() do.
const ManagedObjectModel &ManagedObjectContext::model() const
{
    return m_coordinator->model();
}

QThread *ManagedObjectContext::contextThread() const
{
    return m_ownerThread;
}

// A private-queue context has no fixed calling thread, since performAndWait() runs work on the
// caller's thread; "on the context thread" then means running inside runLocked(), which records
// the lock holder in m_lockOwner.
bool ManagedObjectContext::isOnContextThread() const
{
    if (m_type == ConcurrencyType::MainQueue)
        return QThread::currentThread() == m_ownerThread;
    return m_lockOwner.load() == QThread::currentThreadId();
}

// Warns only once per context and returns false; the callers shown go on with the call either way.
bool ManagedObjectContext::checkThread(const char *what) const
{
    if (isOnContextThread())
        return true;
    if (!m_warnedThread) {
        m_warnedThread = true;
        qCWarning(lcStore) << what << "called outside the context's perform/thread";
    }
    return false;
}

// Main-queue work runs directly without the lock. Private-queue work holds the lock and records
// the current thread as owner while it runs; the previous owner is put back afterwards, so
// isOnContextThread() is true only during the work.
void ManagedObjectContext::runLocked(const std::function<void()> &work)
{
    if (m_type == ConcurrencyType::MainQueue) {
        work();
        return;
    }
    std::lock_guard lock(m_lock);
    const Qt::HANDLE previous = m_lockOwner.exchange(QThread::currentThreadId());
    work();
    m_lockOwner.store(previous);
}

// Returns at once; the work runs later on the anchor's thread, under the lock. The posted call
// captures this, so the context must still exist when it runs.
void ManagedObjectContext::perform(std::function<void()> work)
{
    QMetaObject::invokeMethod(
        m_anchor, [this, work = std::move(work)] { runLocked(work); }, Qt::QueuedConnection);
}

// A private-queue context runs the work right away on the calling thread under the lock instead of
// hopping threads. A main-queue context runs it inline on the main thread, and from any other
// thread blocks until the main thread has run it, which would deadlock if done from the main
// thread itself.
void ManagedObjectContext::performAndWait(const std::function<void()> &work)
{
    if (m_type == ConcurrencyType::PrivateQueue || QThread::currentThread() == m_ownerThread) {
        runLocked(work);
        return;
    }
    QMetaObject::invokeMethod(m_anchor, work, Qt::BlockingQueuedConnection);
}

// --- registration ---------------------------------------------------------------------------

ManagedObject *ManagedObjectContext::registerObject(
    const EntityDescription *e, qint64 row, bool temporary, bool withValues)
{
    // Makes a fresh object with the entity's factory and registers it as a fault under its ID; it
    // is moved to the owner thread so its signals belong to the context's thread. With withValues
    // it gets nil values for every key at once instead of loading them.
    ManagedObject *o = e->factory();
    if (o->thread() != m_ownerThread)
        o->moveToThread(m_ownerThread);
    o->m_context = this;
    o->m_entity = e;
    o->m_row = row;
    o->m_temporary = temporary;
    o->m_fault = true;
    if (withValues)
        giveEmptyValues(o);
    // One ToMany slot per to-many relationship, each not yet loaded.
    if (e->toManyCount)
        o->m_toMany.resize(size_t(e->toManyCount));
    m_objects.insert(ObjectID(e, row), o);
    return o;
}

// Keeps every object in at most one of the inserted/updated/deleted sets (none when set is null)
// and keeps m_pending, which fetches consult for in-memory matches, in step: an object is pending
// for its entity exactly while it sits in one of the sets. m_changeCount grows on every call.
void ManagedObjectContext::setState(ManagedObject *o, QSet<ManagedObject *> *set)
{
    ++m_changeCount;
    m_inserted.remove(o);
    m_updated.remove(o);
    m_deleted.remove(o);
    if (set) {
        set->insert(o);
        m_pending[o->m_entity].insert(o);
    } else if (auto it = m_pending.find(o->m_entity); it != m_pending.end()) {
        it->remove(o);
    }
}

// Sizes the vectors to every key and counts all columns as held. resize keeps values already held;
// keys never loaded read as their empty default from now on instead of being fetched.
void ManagedObjectContext::giveEmptyValues(ManagedObject *o)
{
    o->m_attributes.resize(o->m_entity->attributes.size());
    o->m_toOne.resize(o->m_entity->relationships.size());
    o->m_columns = o->m_entity->allColumns;
}

// The object is not deleted: it moves into the graveyard with its values, so pointers to it stay
// valid and undoDeletion() can take it back. With no context, it no longer reaches the store.
void ManagedObjectContext::forget(ManagedObject *o)
{
    // A fault that leaves reads as nil from now on, as do the keys a row held in part lacks.
    giveEmptyValues(o);
    setState(o, nullptr);
    m_objects.remove(ObjectID(o->m_entity, o->m_row));
    o->m_context = nullptr;
    m_graveyard.emplace_back(o);
}

// Only what is registered: no load and no new fault, nullptr when the ID is unknown.
ManagedObject *ManagedObjectContext::registeredObject(const ObjectID &id) const
{
    return m_objects.value(id);
}

// Returns nullptr, after a warning, when the context has no coordinator or the model has no such
// entity.
ManagedObject *ManagedObjectContext::insertNewObject(const QString &entityName)
{
    checkThread("insertNewObject");
    const EntityDescription *e = m_coordinator ? model().entityNamed(entityName) : nullptr;
    if (!e) {
        qCWarning(lcStore) << "no entity" << entityName;
        return nullptr;
    }
    // The coordinator allocates the row; the ID stays temporary until a save to the store clears
    // m_temporary in didCommit().
    ManagedObject *o = registerObject(e, m_coordinator->allocateRow(*e), true, false);
    o->m_fault = false;
    // A new object holds its whole row at once: default attribute values, empty to-ones, every
    // column, and to-many lists marked loaded since nothing stored can belong to it.
    o->m_attributes = e->defaultValues;
    o->m_toOne.resize(e->relationships.size());
    o->m_columns = e->allColumns;
    for (ManagedObject::ToMany &t : o->m_toMany)
        t.loaded = true;
    o->m_inserted = true;
    // New, so in none of the state sets yet.
    m_inserted.insert(o);
    ++m_changeCount;
    m_pending[e].insert(o);
    // Before the object sets its first values, so that undoing those comes first.
    if (m_undoManager)
        m_undoManager->record({ UndoManager::Change::Kind::Insert, o });
    o->awakeFromInsert();
    return o;
}

// Returns the registered object or registers a fault without reading anything, so it cannot tell
// whether the row exists; a deleted object is returned as it is. Null IDs, and IDs of another
// model or with no coordinator, give nullptr.
ManagedObject *ManagedObjectContext::objectWithID(const ObjectID &id)
{
    if (id.isNull() || !m_coordinator || id.entity()->model != &model())
        return nullptr;
    if (ManagedObject *o = m_objects.value(id))
        return o;
    // Its values arrive with its row (usually in a batch), so none are made for it before.
    ManagedObject *o = registerObject(id.entity(), id.row(), id.isTemporaryID(), false);
    // Stored faults join the fault queue so the first one read brings its queued siblings along in
    // one batch; temporary IDs have no stored row to batch.
    if ((batchLoading() || m_parent) && !id.isTemporaryID())
        enqueue(m_faultQueue, o);
    return o;
}

// Unlike objectWithID(), returns an object only with its values: deleted objects give nullptr and
// faults are fulfilled here.
ManagedObject *ManagedObjectContext::existingObjectWithID(const ObjectID &id, StoreError *error)
{
    checkThread("existingObjectWithID");
    if (id.isNull() || !m_coordinator || id.entity()->model != &model()) {
        setError(error, StoreError::InvalidRequest, QStringLiteral("not an object of this store"));
        return nullptr;
    }
    if (ManagedObject *o = m_objects.value(id)) {
        if (o->m_deleted)
            return nullptr;
        if (!o->m_fault)
            return o;
        // A fault whose row cannot be loaded stays registered, reading as nil, but is not
        // returned.
        return fulfillFault(o) ? o : nullptr;
    }
    // An unknown ID is read before it is registered, so a missing row leaves nothing behind in the
    // registry.
    RowSnapshot row;
    if (!storeRow(id, row, error))
        return nullptr;
    ManagedObject *o = registerObject(id.entity(), id.row(), id.isTemporaryID(), false);
    fillFromSnapshot(o, std::move(row));
    o->awakeFromFetch();
    return o;
}

ManagedObject *ManagedObjectContext::objectWithURI(const QUrl &uri)
{
    if (!m_coordinator)
        return nullptr;
    // The coordinator maps the URI back to an ID; a URI it does not know gives a null ID and so
    // nullptr.
    const ObjectID id = m_coordinator->objectIDForURI(uri);
    if (id.isNull())
        return nullptr;
    return existingObjectWithID(id);
}

QUrl ManagedObjectContext::uriForObject(const ManagedObject *object) const
{
    // Empty URL for a null object or a context without a coordinator.
    if (!object || !m_coordinator)
        return {};
    return m_coordinator->uriForObjectID(object->objectID());
}

// --- loading --------------------------------------------------------------------------------

bool ManagedObjectContext::storeRow(const ObjectID &id, RowSnapshot &row, StoreError *error)
{
    // A root context reads the stored row from the coordinator. A child reads from the parent's
    // in-memory object, synchronously on the parent's thread, so it sees the parent's unsaved
    // changes; a failed read there sets no error.
    if (!m_parent) {
        if (!m_coordinator) {
            setError(error, StoreError::NoParent, QStringLiteral("no store"));
            return false;
        }
        return m_coordinator->loadRow(id, row, error);
    }
    ManagedObjectContext *parent = m_parent.data();
    bool ok = false;
    parent->performAndWait([&] { ok = parent->snapshotForChild(id, row); });
    return ok;
}

bool ManagedObjectContext::storeToMany(
    const ObjectID &id, const RelationshipDescription &r, QList<ObjectID> &ids)
{
    // Same routing as storeRow(): a root without a coordinator simply fails.
    if (!m_parent)
        return m_coordinator && m_coordinator->loadToMany(id, r, ids);
    ManagedObjectContext *parent = m_parent.data();
    bool ok = false;
    parent->performAndWait([&] { ok = parent->toManyForChild(id, r, ids); });
    return ok;
}

bool ManagedObjectContext::storeFetch(
    const FetchRequest &request, bool withLimit, QList<FetchedRow> &rows, StoreError *error)
{
    // Only used by a child context; m_parent is a QPointer, so a destroyed parent is reported as
    // NoParent rather than dereferenced.
    ManagedObjectContext *parent = m_parent.data();
    if (!parent) {
        setError(error, StoreError::NoParent, QStringLiteral("the parent context is gone"));
        return false;
    }
    bool ok = false;
    parent->performAndWait([&] { ok = parent->fetchForChild(request, withLimit, rows, error); });
    return ok;
}

bool ManagedObjectContext::fulfillFault(ManagedObject *o)
{
    // First tries a batch of queued sibling faults; that counts only if this object itself
    // received values, otherwise its row is read alone below.
    if ((batchLoading() || m_parent) && !o->m_temporary && loadFaultBatch(o))
        return true;
    RowSnapshot row;
    StoreError error;
    if (!storeRow(o->objectID(), row, &error)) {
        // The row is gone (deleted elsewhere) or unreadable: the object reads as nil.
        qCWarning(lcStore) << "cannot load" << o->entityName() << o->m_row << error.message;
        // The object stops being a fault, with nil values and empty loaded to-many lists, so later
        // reads do not try to load it again.
        giveEmptyValues(o);
        o->m_fault = false;
        for (ManagedObject::ToMany &t : o->m_toMany)
            t.loaded = true;
        return false;
    }
    fillFromSnapshot(o, std::move(row));
    o->awakeFromFetch();
    return true;
}

// Replaces all values with the row's. Transient columns count as held and get their defaults, as
// stored rows carry no values for them; reachColumns() runs first so the vector reaches each
// transient index. To-many lists are reset to not loaded and load on their next read.
void ManagedObjectContext::fillFromSnapshot(ManagedObject *o, RowSnapshot &&row)
{
    const EntityDescription *e = o->m_entity;
    o->m_attributes = std::move(row.attributes);
    o->m_toOne = std::move(row.toOne);
    o->m_columns = row.columns | e->transientColumns;
    reachColumns(o);
    if (!e->transientColumns.isEmpty())
        for (const AttributeDescription &a : e->attributes)
            if (a.transient)
                o->m_attributes[size_t(a.index)] = a.defaultValue;
    for (ManagedObject::ToMany &t : o->m_toMany) {
        t.loaded = false;
        t.ids.clear();
    }
    o->m_fault = false;
    // Loaded objects are queued so later batches (missing columns, to-many members, to-one
    // destinations) can gather their siblings from this queue.
    if (batchLoading())
        enqueue(m_loadedQueue, o);
}

// Takes from the row only the keys the object does not hold yet, so values already held, including
// unsaved edits, are never overwritten; transient keys never come from a row. Example: holding
// {name} and given a row with {name, size}, only size is copied.
void ManagedObjectContext::fillMissing(ManagedObject *o, RowSnapshot &&row)
{
    const EntityDescription *e = o->m_entity;
    const ColumnSet add = row.columns.minus(o->m_columns).minus(e->transientColumns);
    if (add.isEmpty())
        return;
    o->m_columns |= add;
    reachColumns(o);
    for (const AttributeDescription &a : e->attributes)
        if (add.hasAttribute(a.index))
            o->m_attributes[size_t(a.index)] = std::move(row.attributes[size_t(a.index)]);
    for (const RelationshipDescription &r : e->relationships)
        if (!r.toMany && add.hasRelationship(r.index))
            o->m_toOne[size_t(r.index)] = row.toOne[size_t(r.index)];
}

// Grows the vectors until every held key's index is in range; never shrinks them, so values
// already held are kept.
void ManagedObjectContext::reachColumns(ManagedObject *o)
{
    if (o->m_attributes.size() < o->m_columns.attributeSpan())
        o->m_attributes.resize(o->m_columns.attributeSpan());
    if (o->m_toOne.size() < o->m_columns.relationshipSpan())
        o->m_toOne.resize(o->m_columns.relationshipSpan());
}

// --- partial rows ---------------------------------------------------------------------------

QList<qint64> ManagedObjectContext::sortByRow(QList<ManagedObject *> &objects)
{
    // Sorts the objects by row and removes adjacent repeats left by the sort, then returns their
    // rows in the same order as the key list for the coordinator.
    std::sort(objects.begin(), objects.end(),
        [](const ManagedObject *a, const ManagedObject *b) { return a->m_row < b->m_row; });
    objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
    QList<qint64> rows;
    rows.reserve(objects.size());
    for (const ManagedObject *o : std::as_const(objects))
        rows << o->m_row;
    return rows;
}

// The columns read so far for an entity during batch loading, grown as reads ask for more;
// returned by reference so callers can add to them. The vector is sized to the model's entity
// count on first use.
ColumnSet &ManagedObjectContext::wantedColumns(const EntityDescription *e)
{
    if (m_wanted.size() <= size_t(e->index))
        m_wanted.resize(size_t(e->model->entityCount()));
    return m_wanted[size_t(e->index)];
}

// What a batch reads of an entity: the keys wanted so far or, before any key was wanted, a set
// made of the entity's to-one columns alone.
ColumnSet ManagedObjectContext::columnsToRead(const EntityDescription *e)
{
    const ColumnSet wanted = wantedColumns(e);
    return wanted.isEmpty() ? ColumnSet { 0, e->allColumns.toOne } : wanted;
}

// Makes sure the object holds these keys. The keys are first added to the entity's wanted set so
// later batches read them too.
void ManagedObjectContext::loadColumns(ManagedObject *o, const ColumnSet &keys)
{
    if (batchLoading())
        wantedColumns(o->m_entity) |= keys;
    // Fulfilling a fault may already bring the keys; if it fails the object stays a fault (or
    // reads nil) and nothing more is tried.
    if (o->m_fault)
        fulfillFault(o);
    if (o->m_fault || o->m_columns.contains(keys))
        return;
    // Next, a batch of loaded siblings missing the wanted keys; only if the keys are still missing
    // is the whole row read through completeObjects().
    if (batchLoading() && joinsBatch(o) && loadMissingBatch(o) && o->m_columns.contains(keys))
        return;
    completeObjects({ o });
}

// Walks the entity's loaded queue with a per-entity cursor, restarted whenever the wanted set
// changes, so each sibling is considered once per wanted set. Up to kBatchSize objects are
// gathered and the union of what each lacks is read. Example: wanted {a,b,c}, this object holds
// {a} and a sibling holds {a,b}: columns becomes {b,c}.
bool ManagedObjectContext::loadMissingBatch(ManagedObject *o)
{
    const EntityDescription *e = o->m_entity;
    const ColumnSet need = wantedColumns(e);
    if (m_columnPass.size() <= size_t(e->index))
        m_columnPass.resize(size_t(e->model->entityCount()));
    ColumnPass &pass = m_columnPass[size_t(e->index)];
    if (pass.need != need) {
        pass.need = need;
        pass.cursor = 0;
    }
    QList<ManagedObject *> batch { o };
    ColumnSet columns = need.minus(o->m_columns);
    const BatchQueue &q = queueFor(m_loadedQueue, e);
    while (pass.cursor < q.objects.size() && batch.size() < StoreCoordinator::kBatchSize) {
        ManagedObject *s = q.objects[pass.cursor++];
        if (s != o && !s->m_fault && joinsBatch(s) && !s->m_columns.contains(need)) {
            batch << s;
            columns |= need.minus(s->m_columns);
        }
    }
    return loadMissingFor(batch, columns);
}

// An empty object list or column set counts as success with nothing read.
bool ManagedObjectContext::loadMissingFor(
    const QList<ManagedObject *> &objects, const ColumnSet &columns)
{
    if (objects.isEmpty() || columns.isEmpty())
        return true;
    return loadRowsFor(objects, columns,
        [](ManagedObject *o, RowSnapshot &&row) { fillMissing(o, std::move(row)); });
}

// Expects a non-empty list of one entity's objects: the first object's entity is the one asked
// for. Objects whose rows do not come back are left as they were. Example: objects at rows 3, 7
// and 9 with rows 3 and 9 returned: the walk skips 7, which is not filled.
bool ManagedObjectContext::loadRowsFor(const QList<ManagedObject *> &objects,
    const ColumnSet &columns, const std::function<void(ManagedObject *, RowSnapshot &&)> &fill)
{
    // The rows come back in row order: the objects in the same order meet them in one walk.
    QList<ManagedObject *> byRow = objects;
    const QList<qint64> keys = sortByRow(byRow);
    qsizetype next = 0;
    StoreError error;
    const bool ok = m_coordinator->loadRows(
        *byRow.first()->m_entity, keys, columns,
        [&](FetchedRow &f) {
            while (next < byRow.size() && byRow[next]->m_row < f.id.row())
                ++next;
            if (next < byRow.size() && byRow[next]->m_row == f.id.row())
                fill(byRow[next], std::move(f.row));
        },
        &error);
    // Returns the coordinator's result; a failure is logged and callers decide what an unfilled
    // object means.
    if (!ok)
        qCWarning(lcStore) << "batch load failed" << error.message;
    return ok;
}

// Reads whole rows for the listed objects, grouped by entity and in chunks of kBatchSize: faults
// are loaded with every column, partial objects gain what each lacks. Objects of other contexts
// and temporary ones are skipped.
void ManagedObjectContext::completeObjects(const QList<ManagedObject *> &objects)
{
    if (!batchLoading())
        return; // a child context's objects hold whole rows
    QHash<const EntityDescription *, QList<ManagedObject *>> faults, partial;
    for (ManagedObject *o : objects) {
        if (!o || o->m_context != this || o->m_temporary)
            continue;
        if (o->m_fault)
            faults[o->m_entity] << o;
        else if (!o->m_columns.contains(o->m_entity->allColumns))
            partial[o->m_entity] << o;
    }
    const qsizetype n = StoreCoordinator::kBatchSize;
    for (auto it = faults.cbegin(); it != faults.cend(); ++it)
        for (qsizetype i = 0; i < it.value().size(); i += n)
            loadFaults(it.value().mid(i, n), it.key()->allColumns);
    for (auto it = partial.cbegin(); it != partial.cend(); ++it) {
        for (qsizetype i = 0; i < it.value().size(); i += n) {
            const QList<ManagedObject *> chunk = it.value().mid(i, n);
            ColumnSet columns;
            for (const ManagedObject *o : chunk)
                columns |= it.key()->allColumns.minus(o->m_columns);
            loadMissingFor(chunk, columns);
        }
        // A row that is gone (or unreadable) reads as nil from now on.
        for (ManagedObject *o : it.value()) {
            // A fault whose row failed stays a fault; only partial objects are given nil for the
            // keys that could not be read.
            if (o->m_columns.contains(o->m_entity->allColumns))
                continue;
            qCWarning(lcStore) << "cannot load the rest of" << o->entityName() << o->m_row;
            giveEmptyValues(o);
        }
    }
}

// Marks the list loaded before anything else, so a failed read leaves an empty list that is not
// read again. An inserted object has nothing stored, so its list stays as it is.
bool ManagedObjectContext::loadToMany(ManagedObject *o, const RelationshipDescription &r)
{
    ManagedObject::ToMany &t = o->m_toMany[size_t(r.toManySlot)];
    t.loaded = true;
    t.ids.clear();
    if (o->m_inserted)
        return true;
    if (batchLoading() && loadToManyBatch(o, r))
        return true;
    QList<ObjectID> ids;
    if (!storeToMany(o->objectID(), r, ids))
        return false;
    t.ids.reserve(ids.size());
    // Members deleted in this context but not yet saved still come from the store; they are left
    // out so the list matches what this context shows.
    for (const ObjectID &id : std::as_const(ids)) {
        const ManagedObject *m = m_objects.value(id);
        if (m && m->m_deleted)
            continue;
        t.ids << id;
    }
    // Ordered relationships keep the order they came in; unordered ones are sorted by row, oldest
    // first.
    if (!r.ordered && !std::is_sorted(t.ids.begin(), t.ids.end(), rowLess))
        std::sort(t.ids.begin(), t.ids.end(), rowLess);
    return true;
}

// --- batch loading --------------------------------------------------------------------------

ManagedObjectContext::BatchQueue &ManagedObjectContext::queueFor(
    BatchQueues &queues, const EntityDescription *entity)
{
    // Per-entity queue, its vector sized to the model's entity count on first use.
    if (queues.size() <= size_t(entity->index))
        queues.resize(size_t(entity->model->entityCount()));
    return queues[size_t(entity->index)];
}

// Queues grow until kBound entries; the older half is then dropped and every cursor into the queue
// is shifted back by the same amount, clamped at 0, so it still points at the same object.
// Example: with 2N entries, N go; a cursor at N+10 becomes 10, one at 5 becomes 0.
void ManagedObjectContext::enqueue(BatchQueues &queues, ManagedObject *o)
{
    // Enough for many batches ahead; older candidates then load one by one when read.
    constexpr size_t kBound = 256 * size_t(StoreCoordinator::kBatchSize);
    const EntityDescription *e = o->m_entity;
    BatchQueue &q = queueFor(queues, e);
    q.objects.push_back(o);
    if (q.objects.size() < kBound)
        return;
    const size_t drop = q.objects.size() / 2;
    q.objects.erase(q.objects.begin(), q.objects.begin() + qsizetype(drop));
    q.cursor = q.cursor > drop ? q.cursor - drop : 0;
    // The relationship and column cursors index only the loaded queue, so only that queue shifts
    // them.
    if (&queues != &m_loadedQueue)
        return;
    for (const RelationshipDescription &r : e->relationships)
        if (auto it = m_relationshipCursor.find(&r); it != m_relationshipCursor.end())
            *it = *it > drop ? *it - drop : 0;
    if (size_t(e->index) < m_columnPass.size()) {
        size_t &cursor = m_columnPass[size_t(e->index)].cursor;
        cursor = cursor > drop ? cursor - drop : 0;
    }
}

// Only stored objects of this context without unsaved changes take part in batches, so values read
// from the store never land on an object with edits or a temporary ID.
bool ManagedObjectContext::joinsBatch(const ManagedObject *o) const
{
    return o && o->m_context == this && !o->m_temporary && !o->hasChanges();
}

// Consumes the fault queue from its shared cursor, so a queued fault is considered once; once the
// cursor reaches the end the queue is emptied. True only when this object itself got its values,
// otherwise the caller reads its row alone.
bool ManagedObjectContext::loadFaultBatch(ManagedObject *o)
{
    QList<ManagedObject *> batch { o };
    BatchQueue &q = queueFor(m_faultQueue, o->m_entity);
    while (q.cursor < q.objects.size() && batch.size() < StoreCoordinator::kBatchSize) {
        ManagedObject *f = q.objects[q.cursor++];
        if (f != o && f->m_fault && joinsBatch(f))
            batch << f;
    }
    if (q.cursor >= q.objects.size()) {
        q.objects.clear();
        q.cursor = 0;
    }
    return loadFaults(batch) && !o->m_fault;
}

// A child loads faults through its parent; a root reads only the entity's wanted columns, so its
// objects come back holding part of their row.
bool ManagedObjectContext::loadFaults(const QList<ManagedObject *> &faults)
{
    if (faults.isEmpty())
        return true;
    if (m_parent)
        return loadFaultsFromParent(faults);
    return loadFaults(faults, columnsToRead(faults.first()->m_entity));
}

// As above, but with the caller's columns, for example every column when prefetching.
bool ManagedObjectContext::loadFaults(
    const QList<ManagedObject *> &faults, const ColumnSet &columns)
{
    if (faults.isEmpty())
        return true;
    if (m_parent)
        return loadFaultsFromParent(faults);
    // Rows that are gone leave their objects faults: each then fails alone when it is read.
    QList<ManagedObject *> filled;
    filled.reserve(faults.size());
    const bool ok = loadRowsFor(faults, columns, [&](ManagedObject *o, RowSnapshot &&row) {
        if (o->m_fault) {
            fillFromSnapshot(o, std::move(row));
            filled << o;
        }
    });
    // Hooks run once the whole batch holds its values, so a hook may read its siblings.
    for (ManagedObject *o : std::as_const(filled))
        if (o->m_context == this)
            o->awakeFromFetch();
    return ok;
}

// The parent registers all the IDs at once and completes them as one batch of its own, then
// snapshots each whole. Always returns true, even when some IDs were not found; callers check
// whether each object is still a fault.
bool ManagedObjectContext::loadFaultsFromParent(const QList<ManagedObject *> &faults)
{
    ManagedObjectContext *parent = m_parent.data();
    if (!parent)
        return false;
    QList<ObjectID> ids;
    ids.reserve(faults.size());
    for (const ManagedObject *f : faults)
        ids << f->objectID();
    std::vector<RowSnapshot> rows(size_t(ids.size()));
    std::vector<char> found(size_t(ids.size()), 0);
    parent->performAndWait([&] {
        // Registered together, the parent's own faults load as one batch too, whole.
        QList<ManagedObject *> theirs;
        theirs.reserve(ids.size());
        for (const ObjectID &id : std::as_const(ids))
            theirs << parent->objectWithID(id);
        parent->completeObjects(theirs);
        for (qsizetype i = 0; i < ids.size(); ++i)
            found[size_t(i)] = parent->snapshotForChild(ids[i], rows[size_t(i)]);
    });
    // What the parent does not have (deleted there, or gone) stays a fault here and fails
    // alone when it is read.
    QList<ManagedObject *> filled;
    for (qsizetype i = 0; i < faults.size(); ++i) {
        ManagedObject *o = faults[i];
        if (found[size_t(i)] && o->m_fault) {
            fillFromSnapshot(o, std::move(rows[size_t(i)]));
            filled << o;
        }
    }
    for (ManagedObject *o : std::as_const(filled))
        if (o->m_context == this)
            o->awakeFromFetch();
    return true;
}

// The asking object plus loaded siblings whose same relationship is not loaded yet, taken from the
// loaded queue with a cursor kept per relationship.
bool ManagedObjectContext::loadToManyBatch(ManagedObject *o, const RelationshipDescription &r)
{
    QList<ManagedObject *> owners { o };
    const BatchQueue &q = queueFor(m_loadedQueue, o->m_entity);
    size_t &cursor = m_relationshipCursor[&r];
    while (cursor < q.objects.size() && owners.size() < StoreCoordinator::kBatchSize) {
        ManagedObject *s = q.objects[cursor++];
        if (s != o && !s->m_fault && joinsBatch(s) && !s->m_toMany[size_t(r.toManySlot)].loaded)
            owners << s;
    }
    return loadToManyFor(owners, r);
}

// Loads one to-many relationship for many owners in one request. columns, when given, says what to
// read of the members, otherwise the destination's wanted columns. On failure nothing is marked
// loaded, so each owner may try again on its own.
bool ManagedObjectContext::loadToManyFor(const QList<ManagedObject *> &owners,
    const RelationshipDescription &r, const ColumnSet *columns)
{
    if (owners.isEmpty())
        return true;
    // The members come by owner row: the owners in the same order meet them in one walk.
    QList<ManagedObject *> byRow = owners;
    const QList<qint64> keys = sortByRow(byRow);
    std::vector<StoreCoordinator::MemberRow> members;
    StoreError error;
    if (!m_coordinator->loadToManyRows(
            r, keys, columns ? *columns : columnsToRead(r.destination), members, &error)) {
        qCWarning(lcStore) << "batch load failed" << error.message;
        return false;
    }
    QList<ManagedObject *> filled;
    filled.reserve(qsizetype(members.size()));
    size_t next = 0;
    // Members come grouped by owner row in ascending order, so one walk serves all owners.
    // Example: owners at rows 2 and 5 with members for owners [2, 2, 5]: owner 2 takes the first
    // two, owner 5 the third.
    for (ManagedObject *owner : std::as_const(byRow)) {
        ManagedObject::ToMany &t = owner->m_toMany[size_t(r.toManySlot)];
        t.loaded = true;
        t.ids.clear();
        while (next < members.size() && members[next].owner < owner->m_row)
            ++next;
        size_t end = next;
        while (end < members.size() && members[end].owner == owner->m_row)
            ++end;
        t.ids.reserve(qsizetype(end - next));
        for (; next < end; ++next) {
            FetchedRow &f = members[next].member;
            ManagedObject *m = m_objects.value(f.id);
            if (m && m->m_deleted)
                continue;
            // Unknown members are registered with the row just read; faults that can join a batch
            // are filled, loaded ones gain what they lack, and objects with unsaved changes are
            // only listed.
            if (!m) {
                m = registerObject(r.destination, f.id.row(), false, false);
                fillFromSnapshot(m, std::move(f.row));
                filled << m;
            } else if (m->m_fault && joinsBatch(m)) {
                fillFromSnapshot(m, std::move(f.row));
                filled << m;
            } else if (!m->m_fault && joinsBatch(m)) {
                fillMissing(m, std::move(f.row));
            }
            t.ids << f.id;
        }
        if (!r.ordered && !std::is_sorted(t.ids.begin(), t.ids.end(), rowLess))
            std::sort(t.ids.begin(), t.ids.end(), rowLess);
    }
    // Hooks run once every owner's list is set, so a hook may read its siblings.
    for (ManagedObject *m : std::as_const(filled))
        if (m->m_context == this)
            m->awakeFromFetch();
    return true;
}

// Registers, as queued faults, the destinations of relationship r of loaded siblings, up to
// kBatchSize - 1 of them, so reading the asking object's destination loads them in the same batch.
// Null, temporary and already registered destinations are skipped.
void ManagedObjectContext::registerToOneSiblings(
    const ManagedObject *o, const RelationshipDescription &r)
{
    const BatchQueue &q = queueFor(m_loadedQueue, o->m_entity);
    size_t &cursor = m_relationshipCursor[&r];
    int registered = 0;
    // The asking object's own destination makes the batch full.
    while (cursor < q.objects.size() && registered < StoreCoordinator::kBatchSize - 1) {
        ManagedObject *s = q.objects[cursor++];
        if (s == o || s->m_fault || s->m_context != this)
            continue;
        // A sibling read in part before this key was wanted: its batch gains the key now
        // (it is read of this entity, so the siblings' turn comes soon anyway).
        if (!s->m_columns.hasRelationship(r.index)
            && (!joinsBatch(s) || !loadMissingBatch(s) || !s->m_columns.hasRelationship(r.index)))
            continue;
        const ObjectID d = s->m_toOne[size_t(r.index)];
        if (d.isNull() || d.isTemporaryID() || m_objects.contains(d))
            continue;
        objectWithID(d);
        ++registered;
    }
}

// Walks the key path one relationship at a time, for example "device.ports": each level's
// destinations, each taken once, become the next level. The relationship is looked up on the first
// object's entity; an unknown step logs a warning and stops the walk.
void ManagedObjectContext::prefetch(const QList<ManagedObject *> &objects, const QString &keyPath)
{
    if (!batchLoading())
        return; // a child context's objects load through its parent, one by one
    QList<ManagedObject *> level = objects;
    for (const QString &step : keyPath.split(QLatin1Char('.'))) {
        if (level.isEmpty())
            return;
        const RelationshipDescription *r = level.first()->m_entity->relationship(step);
        if (!r) {
            qCWarning(lcStore) << "cannot prefetch" << keyPath << "of"
                               << level.first()->entityName();
            return;
        }
        // Members are read for objects whose list is not loaded yet, with every column, in chunks
        // of kBatchSize; inserted objects have nothing stored to read.
        if (r->toMany) {
            QList<ManagedObject *> pending;
            for (ManagedObject *o : std::as_const(level))
                if (!o->m_fault && !o->m_inserted && !o->m_toMany[size_t(r->toManySlot)].loaded
                    && o->m_context == this)
                    pending << o;
            // What a fetch asks to bring along comes whole.
            for (qsizetype i = 0; i < pending.size(); i += StoreCoordinator::kBatchSize)
                loadToManyFor(
                    pending.mid(i, StoreCoordinator::kBatchSize), *r, &r->destination->allColumns);
        }
        QList<ManagedObject *> next;
        QSet<ManagedObject *> seen;
        QList<ManagedObject *> faults;
        for (ManagedObject *o : std::as_const(level)) {
            const QList<ManagedObject *> reached
                = r->toMany ? o->toMany(step) : QList<ManagedObject *> { o->toOne(step) };
            for (ManagedObject *d : reached) {
                if (!d || seen.contains(d))
                    continue;
                seen.insert(d);
                next << d;
                if (d->m_fault && !d->m_temporary)
                    faults << d;
            }
        }
        // Destinations that are still faults are then loaded whole in batches, and partial ones
        // completed, before the next step reads through them.
        for (qsizetype i = 0; i < faults.size(); i += StoreCoordinator::kBatchSize)
            loadFaults(faults.mid(i, StoreCoordinator::kBatchSize), r->destination->allColumns);
        completeObjects(next);
        level = next;
    }
}

// --- serving a child context ----------------------------------------------------------------

bool ManagedObjectContext::snapshotForChild(const ObjectID &id, RowSnapshot &row)
{
    // Runs in the parent for a child. Deleted or unloadable objects give false; otherwise the
    // object is loaded whole, unsaved changes included, and copied out.
    ManagedObject *o = existingObjectWithID(id);
    if (!o)
        return false;
    o->ensureComplete();
    row.attributes = o->m_attributes;
    // Transient values are left nil: the child fills in its own defaults in fillFromSnapshot().
    for (const AttributeDescription &a : o->m_entity->attributes)
        if (a.transient)
            row.attributes[size_t(a.index)] = QVariant();
    row.toOne = o->m_toOne;
    row.columns = o->m_entity->allColumns;
    return true;
}

bool ManagedObjectContext::toManyForChild(
    const ObjectID &id, const RelationshipDescription &r, QList<ObjectID> &ids)
{
    // The members as this context sees them, unsaved changes included.
    ManagedObject *o = existingObjectWithID(id);
    if (!o)
        return false;
    o->ensureToMany(r);
    ids = o->m_toMany[size_t(r.toManySlot)].ids;
    return true;
}

bool ManagedObjectContext::fetchForChild(
    const FetchRequest &request, bool withLimit, QList<FetchedRow> &rows, StoreError *error)
{
    // Without a limit the child gets every match, as it must apply its own in-memory matching,
    // offset and limit when it has pending changes for the entity.
    FetchRequest r = request;
    if (!withLimit) {
        r.fetchLimit = 0;
        r.fetchOffset = 0;
    }
    StoreError e;
    const QList<ManagedObject *> objects = executeFetchRequest(r, &e);
    if (e.isError()) {
        if (error)
            *error = e;
        return false;
    }
    rows.clear();
    rows.reserve(objects.size());
    for (ManagedObject *o : objects) {
        FetchedRow &f = rows.emplace_back();
        f.id = ObjectID(o->m_entity, o->m_row);
        snapshotForChild(f.id, f.row);
    }
    return true;
}

// --- fetching -------------------------------------------------------------------------------

bool ManagedObjectContext::hasPendingChangesFor(const EntityDescription *entity) const
{
    // True while an object of this entity sits in one of the state sets.
    const auto it = m_pending.constFind(entity);
    return it != m_pending.cend() && !it->isEmpty();
}

QList<ManagedObject *> ManagedObjectContext::executeFetchRequest(
    const FetchRequest &request, StoreError *error)
{
    // Every fetch clears the caller's error first, so an empty result without an error means
    // nothing matched.
    checkThread("executeFetchRequest");
    if (error)
        *error = StoreError();
    const EntityDescription *e = m_coordinator ? model().entityNamed(request.entityName) : nullptr;
    if (!e) {
        setError(
            error, StoreError::InvalidRequest, QStringLiteral("no entity ") + request.entityName);
        return {};
    }
    // With pending changes the store is asked without offset and limit, as the in-memory pass
    // below applies them once unsaved objects are counted in.
    const bool pending = hasPendingChangesFor(e);
    QList<FetchedRow> rows;
    bool exact = true;
    if (!m_parent) {
        if (!m_coordinator->fetch(request, !pending, rows, &exact, error))
            return {};
    } else if (!storeFetch(request, !pending, rows, error)) {
        return {};
    }

    QList<ManagedObject *> result;
    result.reserve(rows.size());
    // Rows of registered objects fill them only where this is allowed: faults get the whole row,
    // loaded objects without changes gain missing keys, and objects with changes keep their
    // values. Deleted objects are dropped from the result.
    for (FetchedRow &f : rows) {
        ManagedObject *o = m_objects.value(f.id);
        if (o) {
            if (o->m_deleted)
                continue;
            if (o->m_fault) {
                fillFromSnapshot(o, std::move(f.row));
                o->awakeFromFetch();
            } else if (joinsBatch(o)) {
                fillMissing(o, std::move(f.row));
            }
        } else {
            o = registerObject(e, f.id.row(), false, false);
            fillFromSnapshot(o, std::move(f.row));
            o->awakeFromFetch();
        }
        result << o;
    }
    // Nothing pending and an exact store answer: the rows are the result as they stand.
    if (!pending && exact) {
        for (const QString &keyPath : request.relationshipKeyPathsForPrefetching)
            prefetch(result, keyPath);
        return result;
    }

    // Unsaved inserts and changes of this context count as they stand in memory.
    QSet<ManagedObject *> seen(result.cbegin(), result.cend());
    const Predicate &p = request.predicate;
    QList<ManagedObject *> matched;
    matched.reserve(result.size());
    // A stored match is kept without checking only if the store's answer was exact and the object
    // has no unsaved edits; otherwise the predicate is evaluated against the values in memory.
    for (ManagedObject *o : std::as_const(result))
        if ((exact && !o->m_updated) || p.evaluate(o))
            matched << o;
    // Pending objects the store did not return (new ones, or edited into matching) are added when
    // they match.
    for (ManagedObject *o : m_pending.value(e)) {
        if (o->m_deleted || seen.contains(o))
            continue;
        if (p.evaluate(o))
            matched << o;
    }
    const QList<SortDescriptor> &sort = request.sortDescriptors;
    // Sorted in memory by each descriptor in turn, ties falling back to row order. Example:
    // ascending by name, "b" at row 4 and "a" at row 9 give row 9 first; two equal names keep row
    // order.
    std::stable_sort(matched.begin(), matched.end(), [&sort](ManagedObject *a, ManagedObject *b) {
        for (const SortDescriptor &s : sort) {
            int c = compareStoreValues(
                a->valueForKeyPath(s.keyPath), b->valueForKeyPath(s.keyPath), s.caseInsensitive);
            if (c != 0)
                return s.ascending ? c < 0 : c > 0;
        }
        return a->m_row < b->m_row;
    });
    // Offset and limit now apply to the combined list; a limit of 0 means none.
    if (request.fetchOffset > 0)
        matched = matched.mid(request.fetchOffset);
    if (request.fetchLimit > 0 && matched.size() > request.fetchLimit)
        matched.resize(request.fetchLimit);
    for (const QString &keyPath : request.relationshipKeyPathsForPrefetching)
        prefetch(matched, keyPath);
    return matched;
}

// Returns -1 with the error set on failure.
int ManagedObjectContext::countForFetchRequest(const FetchRequest &request, StoreError *error)
{
    checkThread("countForFetchRequest");
    const EntityDescription *e = m_coordinator ? model().entityNamed(request.entityName) : nullptr;
    if (!e) {
        setError(
            error, StoreError::InvalidRequest, QStringLiteral("no entity ") + request.entityName);
        return -1;
    }
    // Without pending changes, a root context takes the store's count when the coordinator reports
    // it exact; a child asks its parent's count, which includes the parent's own unsaved changes.
    if (!hasPendingChangesFor(e)) {
        if (!m_parent) {
            bool exact = true;
            const int n = m_coordinator->count(request, &exact, error);
            if (exact)
                return n;
        } else {
            ManagedObjectContext *parent = m_parent.data();
            int n = -1;
            parent->performAndWait([&] { n = parent->countForFetchRequest(request, error); });
            return n;
        }
    }
    // Otherwise the count is the size of a full fetch, which applies unsaved changes in memory.
    StoreError e2;
    const QList<ManagedObject *> all = executeFetchRequest(request, &e2);
    if (e2.isError()) {
        if (error)
            *error = e2;
        return -1;
    }
    return int(all.size());
}

// --- changes --------------------------------------------------------------------------------

bool ManagedObjectContext::hasChanges() const
{
    return !m_inserted.isEmpty() || !m_updated.isEmpty() || !m_deleted.isEmpty();
}

QList<ManagedObject *> ManagedObjectContext::insertedObjects() const
{
    return m_inserted.values();
}

QList<ManagedObject *> ManagedObjectContext::updatedObjects() const
{
    return m_updated.values();
}

QList<ManagedObject *> ManagedObjectContext::deletedObjects() const
{
    return m_deleted.values();
}

// New and deleted objects stay in their own sets: an edit of a new object is saved with its
// insert.
void ManagedObjectContext::objectDidChange(ManagedObject *o)
{
    if (!o->m_inserted && !o->m_deleted)
        setState(o, &m_updated);
}

void ManagedObjectContext::deleteObject(ManagedObject *object)
{
    checkThread("deleteObject");
    // Null objects, objects of another context and ones already deleted are ignored.
    if (!object || object->m_context != this || object->m_deleted)
        return;
    deleteWithRules(object);
}

void ManagedObjectContext::deleteWithRules(ManagedObject *o)
{
    // Loaded whole first, so prepareForDeletion() and the relationship rules below see every
    // value.
    o->ensureComplete();
    // Marked deleted before the hook and the cascades, so a cascade that leads back here stops at
    // the deleted check.
    o->m_deleted = true;
    o->prepareForDeletion();
    // Every relationship is emptied through the setters that also update the inverse side; under
    // Cascade the former destination or member is deleted too.
    for (const RelationshipDescription &r : o->m_entity->relationships) {
        const bool cascade = r.deleteRule == DeleteRule::Cascade;
        if (!r.toMany) {
            ManagedObject *d = o->toOne(r.name);
            if (!d)
                continue;
            o->setToOne(r, nullptr);
            if (cascade && !d->m_deleted)
                deleteWithRules(d);
            continue;
        }
        for (ManagedObject *m : o->toMany(r.name)) {
            o->removeFromMany(r, m);
            if (cascade && !m->m_deleted)
                deleteWithRules(m);
        }
    }
    // Recorded after the relationships were cleared, so an undo that runs in reverse meets the
    // deletion first.
    if (m_undoManager)
        m_undoManager->record({ UndoManager::Change::Kind::Delete, o });
    // An unsaved new object has no stored row: it is forgotten right away instead of waiting for a
    // save.
    if (o->m_inserted) {
        // Never stored: it simply goes.
        o->m_inserted = false;
        forget(o);
        return;
    }
    o->m_updated = false;
    setState(o, &m_deleted);
}

// Saving with no changes succeeds without signals. didSave and the notification carry the changed
// IDs and are sent only after a successful save.
bool ManagedObjectContext::save(StoreError *error)
{
    checkThread("save");
    if (error)
        *error = StoreError();
    if (!hasChanges())
        return true;
    SaveChanges changes;
    const bool ok = m_parent ? saveToParent(changes, error) : saveToStore(changes, error);
    if (!ok)
        return false;
    emit didSave(changes);
    platform::NotificationCenter::defaultCenter().post(
        DidSaveNotification, this, { { QStringLiteral("changes"), QVariant::fromValue(changes) } });
    return true;
}

// The request points straight into each object's value vectors instead of copying them, so nothing
// may change those objects until the coordinator's save returns.
bool ManagedObjectContext::saveToStore(SaveChanges &changes, StoreError *error)
{
    if (!m_coordinator) {
        setError(error, StoreError::NoParent, QStringLiteral("no store"));
        return false;
    }
    const QList<ManagedObject *> inserted = m_inserted.values();
    const QList<ManagedObject *> updated = m_updated.values();
    const QList<ManagedObject *> deleted = m_deleted.values();
    SaveRequest request;
    auto rowOf = [](ManagedObject *o, bool withChanged) {
        SaveRequest::Row row;
        row.id = o->objectID();
        row.attributes = &o->m_attributes;
        row.toOne = &o->m_toOne;
        if (withChanged) {
            // Sized to every key (attributes, then relationships) so the coordinator may index any
            // key, as m_changed stays empty until a first change.
            o->m_changed.resize(o->m_entity->attributes.size() + o->m_entity->relationships.size());
            row.changed = &o->m_changed;
        }
        return row;
    };
    // Join rows for many-to-many members added or removed, then position rows for ordered
    // relationships: all of them for new objects, only changed ones for updates. Example: ordered
    // members at rows [7, 3] give (7, 0) and (3, 1).
    auto extras = [&request](ManagedObject *o, bool all) {
        if (o->m_joinChanges) {
            for (auto it = o->m_joinChanges->added.cbegin(); it != o->m_joinChanges->added.cend();
                 ++it)
                for (const ObjectID &m : it.value())
                    request.joins.push_back(
                        { &o->m_entity->relationships[size_t(it.key())], o->m_row, m.row(), true });
            for (auto it = o->m_joinChanges->removed.cbegin();
                 it != o->m_joinChanges->removed.cend(); ++it)
                for (const ObjectID &m : it.value())
                    request.joins.push_back({ &o->m_entity->relationships[size_t(it.key())],
                        o->m_row, m.row(), false });
        }
        for (const RelationshipDescription &r : o->m_entity->relationships) {
            if (!r.ordered
                || !(all || o->keyChanged(o->m_entity->attributes.size() + size_t(r.index))))
                continue;
            const QList<ObjectID> &ids = o->m_toMany[size_t(r.toManySlot)].ids;
            for (qsizetype i = 0; i < ids.size(); ++i)
                request.orders.push_back({ &r, ids[i].row(), qint64(i) });
        }
    };
    request.inserts.reserve(size_t(inserted.size()));
    for (ManagedObject *o : inserted) {
        request.inserts.push_back(rowOf(o, false));
        extras(o, true);
    }
    request.updates.reserve(size_t(updated.size()));
    for (ManagedObject *o : updated) {
        request.updates.push_back(rowOf(o, true));
        extras(o, false);
    }
    for (ManagedObject *o : deleted)
        request.deletes.push_back(o->objectID());
    // For contexts saving user edits, the stored rows of updated and deleted objects are read
    // before the save, so a context merging it can record the old values for undo.
    if (m_savesUserEdits) {
        for (const QList<ManagedObject *> *list : { &updated, &deleted })
            for (ManagedObject *o : *list)
                if (RowSnapshot row; m_coordinator->loadRow(o->objectID(), row, nullptr))
                    changes.before.insert(o->objectID(), std::move(row));
    }
    // On failure no object is committed and each keeps its changes; the rows read for before are
    // dropped.
    if (!m_coordinator->save(request, error)) {
        changes.before.clear();
        return false;
    }
    // Committed before the changes are listed, so inserted objects are reported with their IDs no
    // longer temporary.
    didCommit(inserted, updated, deleted, true);
    for (ManagedObject *o : inserted)
        changes.inserted << o->objectID();
    for (ManagedObject *o : updated)
        changes.updated << o->objectID();
    for (const ObjectID &id : request.deletes)
        changes.deleted << id;
    return true;
}

// The parent applies the changes synchronously on its own thread and now holds them as unsaved
// changes; the store is written only when the parent saves.
bool ManagedObjectContext::saveToParent(SaveChanges &changes, StoreError *error)
{
    ManagedObjectContext *parent = m_parent.data();
    if (!parent) {
        setError(error, StoreError::NoParent, QStringLiteral("the parent context is gone"));
        return false;
    }
    const QList<ManagedObject *> inserted = m_inserted.values();
    const QList<ManagedObject *> updated = m_updated.values();
    const QList<ManagedObject *> deleted = m_deleted.values();
    parent->performAndWait([&] { parent->acceptChildChanges(this, inserted, updated, deleted); });
    // Listed before didCommit(); a save to the parent leaves new objects' IDs temporary anyway.
    for (ManagedObject *o : inserted)
        changes.inserted << o->objectID();
    for (ManagedObject *o : updated)
        changes.updated << o->objectID();
    for (ManagedObject *o : deleted)
        changes.deleted << o->objectID();
    didCommit(inserted, updated, deleted, false);
    return true;
}

void ManagedObjectContext::acceptChildChanges(ManagedObjectContext *child,
    const QList<ManagedObject *> &inserted, const QList<ManagedObject *> &updated,
    const QList<ManagedObject *> &deleted)
{
    Q_UNUSED(child);
    // New objects first, so relationships among them can be set.
    for (ManagedObject *c : inserted) {
        ManagedObject *p = registerObject(c->m_entity, c->m_row, true);
        p->m_fault = false;
        p->m_attributes = c->m_attributes;
        for (ManagedObject::ToMany &t : p->m_toMany)
            t.loaded = true;
        p->m_inserted = true;
        setState(p, &m_inserted);
        // What a child saves into this context was made here as far as undo goes.
        if (m_undoManager)
            m_undoManager->record({ UndoManager::Change::Kind::Insert, p });
    }
    // Only attributes the child changed are applied, through the non-silent setter, so the parent
    // marks them changed and signals them.
    for (ManagedObject *c : updated) {
        ManagedObject *p = objectWithID(c->objectID());
        for (const AttributeDescription &a : c->m_entity->attributes)
            if (c->keyChanged(size_t(a.index)))
                p->setAttribute(a, c->m_attributes[size_t(a.index)], false);
    }
    // To-ones and ordered to-many lists are set whole through setters that update inverse sides;
    // unordered many-to-many changes come as the child's join additions and removals. For new
    // objects every relationship is applied, for updated ones only those marked changed.
    auto applyRelationships = [this](ManagedObject *c, bool all) {
        ManagedObject *p = objectWithID(c->objectID());
        const size_t base = c->m_entity->attributes.size();
        for (const RelationshipDescription &r : c->m_entity->relationships) {
            if (!all && !c->keyChanged(base + size_t(r.index)))
                continue;
            if (!r.toMany) {
                const ObjectID &d = c->m_toOne[size_t(r.index)];
                p->setToOne(r, d.isNull() ? nullptr : objectWithID(d));
            } else if (r.ordered) {
                QList<ManagedObject *> members;
                for (const ObjectID &id : c->m_toMany[size_t(r.toManySlot)].ids)
                    members << objectWithID(id);
                p->setToMany(r, members);
            }
        }
        if (c->m_joinChanges) {
            for (auto it = c->m_joinChanges->added.cbegin(); it != c->m_joinChanges->added.cend();
                 ++it)
                for (const ObjectID &m : it.value())
                    p->addToMany(c->m_entity->relationships[size_t(it.key())], objectWithID(m));
            for (auto it = c->m_joinChanges->removed.cbegin();
                 it != c->m_joinChanges->removed.cend(); ++it)
                for (const ObjectID &m : it.value())
                    p->removeFromMany(
                        c->m_entity->relationships[size_t(it.key())], objectWithID(m));
        }
    };
    for (ManagedObject *c : inserted)
        applyRelationships(c, true);
    for (ManagedObject *c : updated)
        applyRelationships(c, false);
    // Deletes go through deleteObject(), so the parent runs the delete rules and records its own
    // undo.
    for (ManagedObject *c : deleted)
        if (ManagedObject *p = objectWithID(c->objectID()))
            deleteObject(p);
}

// Clears change flags, join changes and the updated flag of every committed object; inserted
// objects stop being new, and their IDs turn permanent only when written to the store.
void ManagedObjectContext::didCommit(const QList<ManagedObject *> &inserted,
    const QList<ManagedObject *> &updated, const QList<ManagedObject *> &deleted, bool toStore)
{
    auto clean = [](ManagedObject *o) {
        std::fill(o->m_changed.begin(), o->m_changed.end(), false);
        o->m_joinChanges.reset();
        o->m_updated = false;
    };
    // A save commits every pending object: then the pending sets empty at once instead of
    // object by object.
    const bool everything = inserted.size() == m_inserted.size()
        && updated.size() == m_updated.size() && deleted.size() == m_deleted.size();
    for (ManagedObject *o : inserted) {
        clean(o);
        o->m_inserted = false;
        if (toStore)
            o->m_temporary = false;
        if (!everything)
            setState(o, nullptr);
    }
    for (ManagedObject *o : updated) {
        clean(o);
        if (!everything)
            setState(o, nullptr);
    }
    if (everything) {
        m_inserted.clear();
        m_updated.clear();
        m_deleted.clear();
        m_pending.clear();
    }
    // Deleted objects are forgotten: they leave the registry and move to the graveyard.
    for (ManagedObject *o : deleted)
        forget(o);
}

void ManagedObjectContext::rollback()
{
    // The undo history goes with the changes it describes.
    checkThread("rollback");
    if (m_undoManager)
        m_undoManager->removeAllActions();
    // Unsaved new objects are forgotten.
    for (ManagedObject *o : m_inserted.values()) {
        o->m_inserted = false;
        forget(o);
    }
    // Every edited or deleted object leaves the state sets before any is refreshed; the refresh
    // then drops its change flags and reloads its stored values, signalling keys that differ.
    const QList<ManagedObject *> touched = m_updated.values() + m_deleted.values();
    for (ManagedObject *o : touched) {
        o->m_deleted = false;
        setState(o, nullptr);
    }
    for (ManagedObject *o : touched)
        refresh(o, false, nullptr);
}

void ManagedObjectContext::reset()
{
    // Every object is forgotten, not deleted, so pointers held elsewhere stay valid but read as
    // nil. The batch queues and cursors point at objects no longer registered, so they are
    // emptied.
    checkThread("reset");
    if (m_undoManager)
        m_undoManager->removeAllActions();
    for (ManagedObject *o : m_objects.values())
        forget(o);
    m_faultQueue.clear();
    m_loadedQueue.clear();
    m_relationshipCursor.clear();
    m_columnPass.clear();
}

// Objects of other contexts are ignored; mergeChanges keeps unsaved edits.
void ManagedObjectContext::refreshObject(ManagedObject *object, bool mergeChanges)
{
    checkThread("refreshObject");
    if (object && object->m_context == this)
        refresh(object, mergeChanges, nullptr);
}

// Re-reads the object's stored row. New objects have none and are skipped. Without keepChanges all
// change tracking is dropped first; with it, keys marked changed keep their edits. A fault has
// nothing to compare and stays a fault.
void ManagedObjectContext::refresh(ManagedObject *o, bool keepChanges, QStringList *changedKeys,
    QHash<QString, QSet<ObjectID>> *changedMembers)
{
    if (o->m_inserted)
        return;
    const EntityDescription *e = o->m_entity;
    if (!keepChanges) {
        std::fill(o->m_changed.begin(), o->m_changed.end(), false);
        o->m_joinChanges.reset();
        o->m_updated = false;
        if (!o->m_deleted)
            setState(o, nullptr);
    }
    if (o->m_fault)
        return;
    o->didTurnIntoFault();
    RowSnapshot row;
    // If the row cannot be read the object keeps the values it had.
    if (!storeRow(o->objectID(), row, nullptr))
        return;
    QList<QPair<QString, int>> changed;
    const size_t base = e->attributes.size();
    // Keys the object did not hold yet simply arrive: nobody saw an older value of them.
    const ColumnSet held = o->m_columns;
    giveEmptyValues(o);
    for (const AttributeDescription &a : e->attributes) {
        // Transient attributes and unsaved edits keep their current values.
        if (a.transient || o->keyChanged(size_t(a.index)))
            continue;
        QVariant &slot = o->m_attributes[size_t(a.index)];
        QVariant &fresh = row.attributes[size_t(a.index)];
        if (!held.hasAttribute(a.index)) {
            slot = std::move(fresh);
            continue;
        }
        // The validity check also counts a nil value against one that compares equal to it as a
        // change.
        if (slot != fresh || slot.isValid() != fresh.isValid()) {
            slot = std::move(fresh);
            changed.append({ a.name, a.index });
        }
    }
    for (const RelationshipDescription &r : e->relationships) {
        if (o->keyChanged(base + size_t(r.index)))
            continue;
        if (!r.toMany) {
            if (!held.hasRelationship(r.index)) {
                o->m_toOne[size_t(r.index)] = row.toOne[size_t(r.index)];
                continue;
            }
            if (o->m_toOne[size_t(r.index)] != row.toOne[size_t(r.index)]) {
                o->m_toOne[size_t(r.index)] = row.toOne[size_t(r.index)];
                changed.append({ r.name, -1 });
            }
            continue;
        }
        // Only to-many lists already loaded are reloaded and compared; the others load on their
        // next read.
        ManagedObject::ToMany &t = o->m_toMany[size_t(r.toManySlot)];
        if (!t.loaded)
            continue;
        const QList<ObjectID> before = t.ids;
        loadToMany(o, r);
        if (t.ids == before)
            continue;
        changed.append({ r.name, -1 });
        // The members that differ either way. Example: {A, B} before and {B, C} after give {A, C}.
        if (changedMembers) {
            const QSet<ObjectID> was(before.begin(), before.end());
            const QSet<ObjectID> is(t.ids.begin(), t.ids.end());
            (*changedMembers)[r.name] = (was - is) | (is - was);
        }
    }
    // Signals go out only after every key is updated, so a listener sees the whole refreshed row.
    for (const auto &[key, index] : std::as_const(changed)) {
        if (changedKeys)
            *changedKeys << key;
        o->emitChange(key, index);
    }
}

void ManagedObjectContext::mergeChangesFromContextDidSave(const SaveChanges &changes)
{
    // Another context's save: objects are refreshed, keeping this context's unsaved edits.
    mergeOnContextThread(changes, false);
}

void ManagedObjectContext::mergeUserEditFromContextDidSave(const SaveChanges &changes)
{
    // A user's edit: its changes are recorded in this context's undo manager.
    mergeOnContextThread(changes, true);
}

void ManagedObjectContext::mergeUserEditAsStep(const SaveChanges &changes, UndoStep step)
{
    // A user's edit whose undo is the given step instead of recorded changes.
    mergeOnContextThread(changes, true, std::move(step));
}

void ManagedObjectContext::mergeUserEditWithCall(const SaveChanges &changes, UndoStep alongside)
{
    // A user's edit recorded as usual, with the step recorded alongside it.
    mergeOnContextThread(changes, true, std::move(alongside), true);
}

void ManagedObjectContext::mergeOnContextThread(
    const SaveChanges &changes, bool userEdit, UndoStep step, bool alongside)
{
    // Only a main-queue context already on its thread merges at once; otherwise the merge is
    // posted, holding a copy of the changes.
    if (isOnContextThread() && m_type == ConcurrencyType::MainQueue) {
        mergeNow(changes, userEdit, step, alongside);
        return;
    }
    // The posted merge is skipped if the context was destroyed before it runs.
    QPointer<ManagedObjectContext> self(this);
    perform([self, changes, userEdit, step = std::move(step), alongside] {
        if (self)
            self->mergeNow(changes, userEdit, step, alongside);
    });
}

void ManagedObjectContext::mergeChangesFromContextDidSaveNotification(
    const platform::Notification &notification)
{
    // The notification carries the SaveChanges under "changes", as save() posts it.
    mergeChangesFromContextDidSave(
        notification.userInfo.value(QStringLiteral("changes")).value<SaveChanges>());
}

// With a before row from the saving context, the object is given the values it had before the
// save, so the refresh that follows sees the save's changes as changes to record. Without one,
// only objects already loaded are returned; a loaded object gains only missing keys from the
// before row.
ManagedObject *ManagedObjectContext::loadedAsBefore(const ObjectID &id, const SaveChanges &changes)
{
    const auto row = changes.before.constFind(id);
    ManagedObject *o = m_objects.value(id);
    if (row == changes.before.cend())
        return o && !o->m_fault ? o : nullptr;
    if (o && !o->m_fault) {
        fillMissing(o, RowSnapshot(*row));
        return o;
    }
    if (!o)
        o = registerObject(id.entity(), id.row(), id.isTemporaryID(), false);
    fillFromSnapshot(o, RowSnapshot(*row));
    o->awakeFromFetch();
    return o;
}

void ManagedObjectContext::mergeNow(
    const SaveChanges &changes, bool userEdit, const UndoStep &step, bool alongside)
{
    // A user's edit records what it changes and deletes, or is the step it brings along.
    const bool record = userEdit && m_undoManager && (!step || alongside);
    // Another context's work: the steps that would replay over what it set go (below).
    const bool overrules
        = !userEdit && m_undoManager && (m_undoManager->canUndo() || m_undoManager->canRedo());
    UndoManager::Merged overruled;
    // What the user's edit deletes comes back with its undo: it leaves with its whole row.
    QHash<ObjectID, ManagedObject *> gone;
    // Deleted objects are loaded as they were before the save, before anything is forgotten.
    if (record) {
        for (const ObjectID &id : changes.deleted)
            if (ManagedObject *o = loadedAsBefore(id, changes))
                gone.insert(id, o);
    }
    if (record) {
        // One step of its own, whatever else this turn of the event loop changes.
        m_undoManager->endGroup();
        // Undoing the edit takes its new objects out again.
        for (const ObjectID &id : changes.inserted)
            if (ManagedObject *o = objectWithID(id))
                m_undoManager->record({ UndoManager::Change::Kind::Insert, o });
    }
    SaveChanges affected;
    affected.inserted = changes.inserted;
    // Each deleted object is forgotten; IDs this context never registered are skipped.
    for (const ObjectID &id : changes.deleted) {
        ManagedObject *o = m_objects.value(id);
        if (!o)
            continue;
        // Objects that listed it were changed by the same save and reload below; only those
        // with unsaved edits of their own keep old sets, so drop it from theirs here.
        for (const QSet<ManagedObject *> &pendingSet : std::as_const(m_pending))
            for (ManagedObject *other : pendingSet) {
                if (other->m_fault || other == o)
                    continue;
                for (const RelationshipDescription &r : other->m_entity->relationships) {
                    if (r.destination != o->m_entity)
                        continue;
                    if (!r.toMany && other->m_columns.hasRelationship(r.index)
                        && other->m_toOne[size_t(r.index)] == id) {
                        // The raw setters change only this side; the deleted object is going, so
                        // there is no inverse to keep in step.
                        other->rawSetToOne(r, {});
                        other->emitChange(r.name, -1);
                    } else if (r.toMany && other->m_toMany[size_t(r.toManySlot)].loaded
                        && other->rawRemoveMember(r, id)) {
                        other->emitChange(r.name, -1);
                    }
                }
            }
        // Marked deleted before it is forgotten.
        o->m_deleted = true;
        forget(o);
        affected.deleted << id;
    }
    if (overrules) {
        // Judged before any of them loads: the refresh of one may read others in (a batch).
        for (const ObjectID &id : changes.updated) {
            ManagedObject *o = m_objects.value(id);
            if (!o)
                continue;
            overruled.updated.insert(o);
            // Nothing here tells which of its keys changed: a step that holds it yields.
            if (o->m_fault)
                overruled.unread.insert(o);
        }
    }
    for (const ObjectID &id : changes.updated) {
        // A user's edit is recorded whole, also where this context had not loaded it.
        ManagedObject *o = record ? loadedAsBefore(id, changes) : m_objects.value(id);
        // Unloaded objects are skipped: nothing here needs their values, and they load fresh on
        // their next read.
        if (!o || o->m_fault || overruled.unread.contains(o))
            continue;
        // Keys the user's edit wrote stop counting as this context's own edits, so the refresh
        // takes the edit's values.
        if (userEdit)
            yieldKeysTheEditWrote(o, changes);
        // A recorded edit keeps local edits and records each key it changes; another context's
        // work notes the keys and members it changed for the undo manager; otherwise the object is
        // simply refreshed.
        if (record) {
            refreshRecorded(o, gone);
        } else if (overrules) {
            QStringList changedKeys;
            QHash<QString, QSet<ObjectID>> changedMembers;
            refresh(o, true, &changedKeys, &changedMembers);
            if (!changedKeys.isEmpty())
                overruled.keys[o].unite(QSet<QString>(changedKeys.begin(), changedKeys.end()));
            if (!changedMembers.isEmpty())
                overruled.members.insert(o, changedMembers);
        } else {
            refresh(o, true, nullptr);
        }
        affected.updated << id;
    }
    if (record) {
        // Recorded last, so undone first: the relationships undone after them find them back.
        for (ManagedObject *o : std::as_const(gone))
            m_undoManager->record({ UndoManager::Change::Kind::Delete, o });
        // Taken back first, while the rows still hold what the edit left.
        if (step)
            m_undoManager->recordAlongside(step);
        m_undoManager->endGroup();
    }
    // The undo manager drops steps that would replay over what this work changed.
    if (overrules)
        m_undoManager->dropStepsOverruledBy(overruled);
    // A step without alongside is recorded after the group, on its own.
    if (userEdit && step && !alongside && m_undoManager)
        m_undoManager->recordStep(step);
    if (!affected.isEmpty())
        emit objectsDidChange(affected);
}

// For a merged user edit: a key this object edited locally that the edit also wrote (its stored
// value differs between the before row and the store now) stops counting as a local edit. Example:
// a local change to name, while the edit changed name in the store from "a" to "b": name yields
// and the refresh loads "b". Needs a before row and a readable current row; otherwise nothing
// yields.
void ManagedObjectContext::yieldKeysTheEditWrote(ManagedObject *o, const SaveChanges &changes)
{
    if (o->m_changed.empty())
        return;
    const auto before = changes.before.constFind(o->objectID());
    RowSnapshot now;
    if (before == changes.before.cend() || !storeRow(o->objectID(), now, nullptr))
        return;
    const EntityDescription *e = o->m_entity;
    const size_t base = e->attributes.size();
    bool yielded = false;
    auto yield = [&](size_t key) {
        o->m_changed[key] = false;
        yielded = true;
    };
    for (const AttributeDescription &a : e->attributes) {
        const size_t i = size_t(a.index);
        if (o->keyChanged(i) && i < before->attributes.size() && i < now.attributes.size()
            && before->columns.hasAttribute(a.index) && now.columns.hasAttribute(a.index)
            && (before->attributes[i] != now.attributes[i]
                || before->attributes[i].isValid() != now.attributes[i].isValid()))
            yield(i);
    }
    for (const RelationshipDescription &r : e->relationships) {
        const size_t i = size_t(r.index);
        if (!r.toMany && o->keyChanged(base + i) && i < before->toOne.size() && i < now.toOne.size()
            && before->columns.hasRelationship(r.index) && now.columns.hasRelationship(r.index)
            && before->toOne[i] != now.toOne[i])
            yield(base + i);
    }
    // Once nothing changed is left and no join changes remain, the object is no longer updated and
    // leaves the updated set.
    if (!yielded || o->m_joinChanges
        || std::find(o->m_changed.begin(), o->m_changed.end(), true) != o->m_changed.end())
        return;
    o->m_updated = false;
    if (!o->m_deleted && !o->m_inserted)
        setState(o, nullptr);
}

// Copies the values before refreshing, then records each key the refresh changed with its old
// value: undoable attributes with the old value, undoable to-ones with the old destination object.
void ManagedObjectContext::refreshRecorded(
    ManagedObject *o, const QHash<ObjectID, ManagedObject *> &gone)
{
    const std::vector<QVariant> values = o->m_attributes;
    const std::vector<ObjectID> destinations = o->m_toOne;
    QStringList changedKeys;
    refresh(o, true, &changedKeys);
    const EntityDescription *e = o->m_entity;
    for (const QString &key : std::as_const(changedKeys)) {
        if (const AttributeDescription *a = e->attribute(key)) {
            if (a->undoable && size_t(a->index) < values.size())
                m_undoManager->record(
                    { UndoManager::Change::Kind::Attribute, o, key, values[size_t(a->index)] });
        } else if (const RelationshipDescription *r = e->relationship(key);
                   r && !r->toMany && r->undoable) {
            // A to-many set changes with the to-one of its members, which undo sets back.
            const ObjectID from = size_t(r->index) < destinations.size()
                ? destinations[size_t(r->index)]
                : ObjectID();
            // A destination the same merge deleted is the object its undo brings back.
            ManagedObject *was = nullptr;
            // A former destination deleted by the same merge is taken from gone, the object its
            // undo brings back; otherwise it is looked up or registered as a fault.
            if (!from.isNull())
                was = gone.contains(from) ? gone.value(from) : objectWithID(from);
            m_undoManager->record({ UndoManager::Change::Kind::ToOne, o, key, {}, was });
        }
    }
}

void ManagedObjectContext::setUndoManager(UndoManager *manager)
{
    // Setting the same manager again does nothing; otherwise the old one is detached before the
    // new one is attached.
    if (m_undoManager == manager)
        return;
    if (m_undoManager)
        m_undoManager->attach(nullptr);
    if (manager) {
        manager->attach(this);
        m_undoManager = manager;
    }
}

// Brings a deleted object back; true also when it was not deleted. An unsaved deletion just clears
// the flag, leaving the object updated only if it still has changes of its own.
bool ManagedObjectContext::undoDeletion(ManagedObject *o)
{
    if (o->m_context == this) {
        if (!o->m_deleted)
            return true;
        o->m_deleted = false;
        const bool changed = o->m_joinChanges
            || std::find(o->m_changed.begin(), o->m_changed.end(), true) != o->m_changed.end();
        o->m_updated = changed;
        setState(o, changed ? &m_updated : nullptr);
    } else {
        // A forgotten object comes back only from this context's graveyard, and only while nothing
        // else is registered under its ID; otherwise false.
        if (o->m_context || m_objects.value(ObjectID(o->m_entity, o->m_row)))
            return false;
        // Forgotten: it waits in the graveyard, with the values it had when it went.
        const auto grave = std::find_if(m_graveyard.begin(), m_graveyard.end(),
            [o](const std::unique_ptr<ManagedObject> &g) { return g.get() == o; });
        if (grave == m_graveyard.end())
            return false;
        (void)grave->release();
        m_graveyard.erase(grave);
        o->m_context = this;
        o->m_fault = false;
        o->m_deleted = false;
        o->m_updated = false;
        // It returns as a new object holding its last values, so the next save writes it again
        // under the same row.
        o->m_inserted = true;
        // Written whole by the next save, as any new object.
        std::fill(o->m_changed.begin(), o->m_changed.end(), false);
        o->m_joinChanges.reset();
        for (ManagedObject::ToMany &t : o->m_toMany)
            t.loaded = true;
        m_objects.insert(ObjectID(o->m_entity, o->m_row), o);
        setState(o, &m_inserted);
    }
    // Recorded as an insert, so undoing this undo deletes the object again.
    if (m_undoManager)
        m_undoManager->record({ UndoManager::Change::Kind::Insert, o });
    return true;
}

} // namespace platform::store
