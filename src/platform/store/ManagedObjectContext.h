#pragma once

#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectTable.h"
#include "platform/store/RowSnapshot.h"
#include "platform/store/SaveChanges.h"
#include "platform/store/StoreError.h"
#include "platform/store/UndoStep.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include <QObject>
#include <QPointer>
#include <QUrl>

namespace platform {
struct Notification;
}

namespace platform::store {

class StoreCoordinator;
class ContextThread;
class UndoManager;

// A scratch pad of objects over a store. Every object belongs to one context, and a context
// and its objects are used on the context's own thread only:
// - MainQueue: the main thread (the views' context).
// - PrivateQueue: a worker thread of its own for perform() (queued). performAndWait() runs the
//   work on the calling thread while it holds the context's lock, so a thread that waits on a
//   private child never needs that child's thread (and a child calling back into its waiting
//   parent does not deadlock). All use of a private context goes through these two.
// A context sits either on the coordinator (save writes one transaction to the file) or on a
// parent context (a child: save pushes its changes into the parent, which must save in turn).
//
// A context is never used from another thread except through perform()/performAndWait() and
// mergeChangesFromContextDidSave(), which are safe from any thread. Each thread reaches the
// file through its own SQLite connection. Two threads that each wait on the other's context
// (a private child's queued work calling the main context's performAndWait while the main
// thread waits on that child) deadlock, as any two threads waiting on each other do.
class ManagedObjectContext : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ManagedObjectContext)

public:
    enum class ConcurrencyType
    {
        MainQueue,
        PrivateQueue
    };

    // Posted on the default NotificationCenter after every successful save with changes, on
    // the saving context's thread; sender = the context, user info "changes" = SaveChanges.
    static inline const QString DidSaveNotification
        = QStringLiteral("TarvikManagedObjectContextDidSaveNotification");

    ManagedObjectContext(ConcurrencyType type, std::shared_ptr<StoreCoordinator> coordinator,
        QObject *parent = nullptr);
    ManagedObjectContext(
        ConcurrencyType type, ManagedObjectContext *parentContext, QObject *parent = nullptr);
    // Waits for work queued on a private context's thread, then stops the thread. Never
    // destroy a private context from inside its own perform().
    ~ManagedObjectContext() override;

    ConcurrencyType concurrencyType() const { return m_type; }
    std::shared_ptr<StoreCoordinator> persistentStoreCoordinator() const { return m_coordinator; }
    ManagedObjectContext *parentContext() const { return m_parent; }
    const ManagedObjectModel &model() const;
    QThread *contextThread() const;
    bool isOnContextThread() const;

    void perform(std::function<void()> work);
    void performAndWait(const std::function<void()> &work);

    // Objects. Entity class T must be named like its entity.
    ManagedObject *insertNewObject(const QString &entityName);
    template<class T> T *insertNewObject()
    {
        static const QString entityName = QString::fromLatin1(T::staticMetaObject.className());
        return static_cast<T *>(insertNewObject(entityName));
    }
    // Marks the object deleted and applies the delete rules at once (cascade or nullify), so
    // the inverse sets no longer hold it. Deleting an unsaved insert forgets it.
    void deleteObject(ManagedObject *object);
    // The object for an ID, as a fault when it is not registered yet; no existence check.
    ManagedObject *objectWithID(const ObjectID &id);
    // The object for an ID after checking that it exists (and is not deleted here); nil else.
    ManagedObject *existingObjectWithID(const ObjectID &id, StoreError *error = nullptr);
    // The object named by an object-ID URI; nil for another store's URI, a malformed one, a
    // temporary one or an object that no longer exists.
    ManagedObject *objectWithURI(const QUrl &uri);
    ManagedObject *registeredObject(const ObjectID &id) const;
    QUrl uriForObject(const ManagedObject *object) const;

    QList<ManagedObject *> executeFetchRequest(
        const FetchRequest &request, StoreError *error = nullptr);
    template<class T>
    QList<T *> fetch(Predicate predicate = {}, QList<SortDescriptor> sort = {}, int limit = 0,
        StoreError *error = nullptr)
    {
        static const QString entityName = QString::fromLatin1(T::staticMetaObject.className());
        FetchRequest request(entityName, std::move(predicate));
        request.sortDescriptors = std::move(sort);
        request.fetchLimit = limit;
        QList<T *> out;
        for (ManagedObject *o : executeFetchRequest(request, error))
            out << static_cast<T *>(o);
        return out;
    }
    // -1 on failure.
    int countForFetchRequest(const FetchRequest &request, StoreError *error = nullptr);

    bool hasChanges() const;
    // Counts the changes made in the context: objects inserted, deleted or entering or leaving
    // a pending state, values and relationships set. Two equal readings mean nothing changed
    // in between (what a failed save held is then all the context holds).
    quint64 changeCount() const { return m_changeCount; }
    QList<ManagedObject *> insertedObjects() const;
    QList<ManagedObject *> updatedObjects() const;
    QList<ManagedObject *> deletedObjects() const;

    // Writes the changes to the store in one transaction (or into the parent context). On
    // failure nothing is written, the changes stay pending and *error tells why.
    bool save(StoreError *error = nullptr);
    // Drops every unsaved change: inserts are forgotten, deletes undone, updates reloaded.
    void rollback();
    // Forgets every object (they stay allocated until the context goes, without a context).
    void reset();
    // Reloads the object's stored values; with mergeChanges its unsaved changes stay on top.
    void refreshObject(ManagedObject *object, bool mergeChanges);

    // Brings another context's saved changes into this one, on this context's thread (queued
    // there when called from another thread): changed objects reload their stored values
    // (keeping this context's own unsaved edits), deleted ones leave the context, and
    // objectsDidChange is emitted.
    void mergeChangesFromContextDidSave(const SaveChanges &changes);
    void mergeChangesFromContextDidSaveNotification(const platform::Notification &notification);
    // The same for a save that carries an edit the user just made in a window (the name
    // editor's, the favourite editor's): what it changes in this context is one undo step.
    // Work that runs by itself (scans) merges with the calls above and stays outside undo.
    void mergeUserEditFromContextDidSave(const SaveChanges &changes);
    // The same, where the edit's step is `step` (done already by the save) rather than the
    // rows the save changed: for an edit that, taken back or done again, must reach what it
    // did not change itself. The merge itself is then no step.
    void mergeUserEditAsStep(const SaveChanges &changes, UndoStep step);
    // The same as mergeUserEditFromContextDidSave, where the step also runs `alongside`, taken
    // back and done again with the rows: what follows a value the edit changed outside the
    // store (the keychain entry named after a user name).
    void mergeUserEditWithCall(const SaveChanges &changes, UndoStep alongside);
    // This context's saves are such edits (an editor's): each save hands over the rows it
    // changes and deletes as they were stored before it (SaveChanges::before), so that the
    // merge can record them even where it had not loaded them, and bring back what it deletes.
    // What the step takes back and does again is narrower than what a save can change, and
    // is what the editors change: attribute values and to-one destinations (either side of a
    // one-to-one pair), objects inserted, and objects deleted with their attribute values and
    // to-one links. Not recorded, so not brought back: to-many and many-to-many memberships
    // of their own (a deleted object comes back outside every many-to-many set it was in, and
    // other objects' to-many sets in memory learn of it only when they reload), nor a link
    // to a container deleted meanwhile. An editor that deletes objects with to-many or many-
    // to-many relationships must not save through such a context.
    void setSavesUserEdits(bool savesUserEdits) { m_savesUserEdits = savesUserEdits; }

    // Records the changes made from now on for undo and redo (not owned; null: none). A merge
    // takes out the steps it overrules (UndoManager); a rollback or a reset empties it.
    void setUndoManager(UndoManager *manager);
    UndoManager *undoManager() const { return m_undoManager; }

signals:
    // After every successful save with changes, on the context's thread.
    void didSave(const platform::store::SaveChanges &changes);
    // After a merge, an undo or a redo changed registered objects.
    void objectsDidChange(const platform::store::SaveChanges &changes);

private:
    friend class ManagedObject;
    friend class UndoManager;

    ManagedObjectContext(ConcurrencyType type, QObject *parent);
    bool checkThread(const char *what) const;
    void runLocked(const std::function<void()> &work);
    void teardown();
    void setState(ManagedObject *object, QSet<ManagedObject *> *set);
    // `withValues` false: the values come from a snapshot (a fault's when it loads), so the
    // empty ones are not made first.
    ManagedObject *registerObject(
        const EntityDescription *entity, qint64 row, bool temporary, bool withValues = true);
    void forget(ManagedObject *object);
    // Every key held from now on: nil values and no destinations where none were loaded (an
    // object that gets no row, or not the rest of one).
    static void giveEmptyValues(ManagedObject *object);

    // Loading from the store (the coordinator or the parent context).
    bool fulfillFault(ManagedObject *object);
    void fillFromSnapshot(ManagedObject *object, RowSnapshot &&row);
    // The keys of the row the object does not hold yet; those it holds stay as they are.
    static void fillMissing(ManagedObject *object, RowSnapshot &&row);
    // Makes the object's vectors reach the last key it holds.
    static void reachColumns(ManagedObject *object);

    // Partial rows (contexts on the coordinator): a batch reads only the keys that were read
    // of its entity's objects in this context so far. A key read for the first time widens
    // that set and loads for the object and for loaded siblings that lack it (one batch); an
    // object that is about to change, or that a child context asks for, loads the rest of
    // its row first. A child context's objects always hold whole rows.
    void loadColumns(ManagedObject *object, const ColumnSet &keys);
    ColumnSet &wantedColumns(const EntityDescription *entity);
    // What a batch of the entity reads: the wanted keys, or its to-one keys while nothing is
    // wanted yet (a relationship's first members: their destinations are what is reached
    // next, and small numbers cost little beside a second read of every row).
    ColumnSet columnsToRead(const EntityDescription *entity);
    bool loadMissingBatch(ManagedObject *object);
    // One query per entity and batch: `objects` (loaded, of one entity) gain `columns`.
    bool loadMissingFor(const QList<ManagedObject *> &objects, const ColumnSet &columns);
    // One query for the rows of `objects` (one entity, not empty), `columns` of each; `fill`
    // gets each object whose row exists with its row.
    bool loadRowsFor(const QList<ManagedObject *> &objects, const ColumnSet &columns,
        const std::function<void(ManagedObject *, RowSnapshot &&)> &fill);
    void completeObjects(const QList<ManagedObject *> &objects);
    bool loadToMany(ManagedObject *object, const RelationshipDescription &r);

    // Batch loading (contexts on the coordinator): a fault loads together with the other
    // faults of its entity, a to-many relationship together with the same relationship of
    // other objects of its entity (members arrive with their rows), and reaching a to-one
    // destination that is not registered registers the destinations of the same relationship
    // of other objects as faults, so that they in turn load as one batch. Only objects without
    // unsaved changes join another object's batch. A child context batches its faults the same
    // way through its parent, whose batches then serve its to-many relationships.
    bool batchLoading() const { return !m_parent && m_coordinator; }
    bool joinsBatch(const ManagedObject *object) const;
    bool loadFaultBatch(ManagedObject *object);
    // Sorts objects into row order (the order a batch's rows come in, so that both meet in
    // one walk), drops repeats and answers their rows.
    static QList<qint64> sortByRow(QList<ManagedObject *> &objects);
    bool loadFaults(const QList<ManagedObject *> &faults); // one query, one entity
    bool loadFaults(const QList<ManagedObject *> &faults, const ColumnSet &columns);
    // A child context's batch: one trip to the parent, which loads what it lacks as a batch.
    bool loadFaultsFromParent(const QList<ManagedObject *> &faults);
    bool loadToManyBatch(ManagedObject *object, const RelationshipDescription &r);
    // The members arrive with the keys their entity is read for (`columns`: those).
    bool loadToManyFor(const QList<ManagedObject *> &owners, const RelationshipDescription &r,
        const ColumnSet *columns = nullptr);
    void registerToOneSiblings(const ManagedObject *object, const RelationshipDescription &r);
    // Loads the objects a fetch reaches through a key path of relationships, a batch per step.
    void prefetch(const QList<ManagedObject *> &objects, const QString &keyPath);
    bool storeRow(const ObjectID &id, RowSnapshot &row, StoreError *error);
    bool storeToMany(const ObjectID &id, const RelationshipDescription &r, QList<ObjectID> &ids);
    bool storeFetch(
        const FetchRequest &request, bool withLimit, QList<FetchedRow> &rows, StoreError *error);
    int storeCount(const FetchRequest &request, StoreError *error);
    bool hasPendingChangesFor(const EntityDescription *entity) const;

    // Served to a child context (on this context's thread).
    bool snapshotForChild(const ObjectID &id, RowSnapshot &row);
    bool toManyForChild(const ObjectID &id, const RelationshipDescription &r, QList<ObjectID> &ids);
    bool fetchForChild(
        const FetchRequest &request, bool withLimit, QList<FetchedRow> &rows, StoreError *error);
    void acceptChildChanges(ManagedObjectContext *child, const QList<ManagedObject *> &inserted,
        const QList<ManagedObject *> &updated, const QList<ManagedObject *> &deleted);

    void objectDidChange(ManagedObject *object);
    void deleteWithRules(ManagedObject *object);
    bool saveToStore(SaveChanges &changes, StoreError *error);
    bool saveToParent(SaveChanges &changes, StoreError *error);
    void didCommit(const QList<ManagedObject *> &inserted, const QList<ManagedObject *> &updated,
        const QList<ManagedObject *> &deleted, bool toStore);
    // `changedKeys`: the keys whose value changed; `changedMembers`: the members that joined or
    // left each to-many key this context had loaded.
    void refresh(ManagedObject *object, bool keepChanges, QStringList *changedKeys,
        QHash<QString, QSet<ObjectID>> *changedMembers = nullptr);
    // `step`: the user edit's step, instead of its rows or (`alongside`) with them.
    void mergeOnContextThread(
        const SaveChanges &changes, bool userEdit, UndoStep step = {}, bool alongside = false);
    void mergeNow(const SaveChanges &changes, bool userEdit, const UndoStep &step = {},
        bool alongside = false);
    // A user edit's merge, before `o` reloads: the keys the edit's save wrote (its stored row
    // before the save differs from the one now) drop this context's unsaved changes of them,
    // which would else hide the edit and write over it with the next save (such as a value
    // an Undo set back whose save failed). What the user last wrote wins.
    void yieldKeysTheEditWrote(ManagedObject *o, const SaveChanges &changes);
    // A user edit's merge: records what the refresh of `o` changes (values, to-one
    // destinations) as undoable changes. `gone`: what the same merge deleted, by ID.
    void refreshRecorded(ManagedObject *o, const QHash<ObjectID, ManagedObject *> &gone);
    // Before a user edit's merge: `id` registered with its values from before the save (a
    // row it did not hold yet, keys it lacked); nil when the save brought no such row.
    ManagedObject *loadedAsBefore(const ObjectID &id, const SaveChanges &changes);
    // Undo of a deletion: the object is back as it was, or inserted anew when the deletion
    // was saved (or it was never stored). False when its ID is in use again.
    bool undoDeletion(ManagedObject *object);

    ConcurrencyType m_type;
    std::shared_ptr<StoreCoordinator> m_coordinator;
    QPointer<ManagedObjectContext> m_parent;
    std::unique_ptr<ContextThread> m_thread; // private contexts only
    QThread *m_ownerThread = nullptr;
    QObject *m_anchor = nullptr; // lives on the context's thread; queued work targets it

    std::recursive_mutex m_lock; // private contexts: held by whoever works in it
    std::atomic<Qt::HANDLE> m_lockOwner = nullptr;
    mutable bool m_warnedThread = false;

    quint64 m_changeCount = 0;
    UndoManager *m_undoManager = nullptr;
    bool m_savesUserEdits = false;
    ObjectTable m_objects; // registered, owned
    QSet<ManagedObject *> m_inserted, m_updated, m_deleted; // an object is in at most one
    QHash<const EntityDescription *, QSet<ManagedObject *>> m_pending; // the three, by entity
    std::vector<std::unique_ptr<ManagedObject>> m_graveyard; // forgotten, kept alive for holders

    // Candidates for batches, by entity, in the order they arrived; each queue is read from
    // its cursor on (faults: one cursor; loaded objects: one per relationship) and its oldest
    // half is dropped when it grows past a bound. Objects stay alive as long as the context
    // (forgotten ones in the graveyard), so a queue holds them directly: one that left this
    // context since has no context, or another.
    struct BatchQueue
    {
        std::vector<ManagedObject *> objects;
        size_t cursor = 0;
    };
    // Queues by entity index (every loaded object passes here, so no hashing).
    using BatchQueues = std::vector<BatchQueue>;
    static BatchQueue &queueFor(BatchQueues &queues, const EntityDescription *entity);
    void enqueue(BatchQueues &queues, ManagedObject *object);
    BatchQueues m_faultQueue;
    BatchQueues m_loadedQueue;
    QHash<const RelationshipDescription *, size_t> m_relationshipCursor; // into m_loadedQueue
    // By entity index: the keys read of the entity's objects so far, and how far a pass over
    // the loaded queue has looked for objects that lack some of them (restarting whenever
    // the set widens).
    std::vector<ColumnSet> m_wanted;
    struct ColumnPass
    {
        ColumnSet need;
        size_t cursor = 0;
    };
    std::vector<ColumnPass> m_columnPass;
};

} // namespace platform::store
