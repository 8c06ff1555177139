#pragma once

#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/RowSnapshot.h"
#include "platform/store/SaveRequest.h"
#include "platform/store/SqliteConnection.h"
#include "platform/store/StoreError.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include <QHash>
#include <QUrl>

class QThread;
struct sqlite3_stmt;

namespace platform::store {

// The persistent store: one SQLite file in WAL mode, one table per entity ("e_<Entity>": the
// row number, one column per stored attribute, one per to-one relationship), a table of
// pairs per many-to-many relationship, the model version in PRAGMA user_version and the
// store's UUID in a metadata table. Each thread that uses the store gets its own connection
// with its own cache of prepared statements; writes are serialised and every save is one
// transaction. Every value reaches SQL as a bound parameter.
//
// Contexts call the row-level operations; other code only opens, closes and converts URIs.
// Thread-safe.
class StoreCoordinator : public std::enable_shared_from_this<StoreCoordinator>
{
    Q_DISABLE_COPY(StoreCoordinator)

public:
    // Opens (or creates) the store at `path` for a finished model. A store of an older model
    // version gains the tables and columns it lacks; a foreign schema is refused with
    // IncompatibleModel, a newer model's with NewerModel, a file that is no database with
    // NotADatabase, a file that another process holds with BusyOrLocked.
    // `busyTimeoutMs` bounds how long opening waits for a file that another connection locks.
    // An existing file is recognised on a read-only connection first: a file that is not
    // this store's is refused before anything is written to it. A file that can be read but
    // not written is refused with CannotOpen (openReadOnly() takes it).
    static std::shared_ptr<StoreCoordinator> open(std::shared_ptr<const ManagedObjectModel> model,
        const QString &path, StoreError *error = nullptr, int busyTimeoutMs = 10000);
    // Opens an existing store of this model's version without ever writing to it (a
    // read-only home): saves then fail with ReadOnly. A store whose write-ahead log still
    // holds changes that cannot be read without writing stays closed (CannotOpen).
    static std::shared_ptr<StoreCoordinator> openReadOnly(
        std::shared_ptr<const ManagedObjectModel> model, const QString &path,
        StoreError *error = nullptr);
    ~StoreCoordinator();

    const ManagedObjectModel &model() const { return *m_model; }
    std::shared_ptr<const ManagedObjectModel> sharedModel() const { return m_model; }
    QString path() const { return m_path; }
    QString storeUUID() const { return m_uuid; }

    // "x-tarvik://<store-uuid>/<Entity>/p<row>"; a temporary ID gives
    // "x-tarvik:///<Entity>/t<row>", which no store resolves.
    QUrl uriForObjectID(const ObjectID &id) const;
    // The ID a URI names in this store; null for a malformed or temporary URI, another store's
    // URI or an unknown entity. Says nothing about whether the row exists.
    ObjectID objectIDForURI(const QUrl &uri) const;

    // Closes every connection; later calls fail with Closed. Contexts on this coordinator
    // should be gone (or idle) first.
    void close();
    bool isClosed() const { return m_closed.load(); }
    bool isReadOnly() const { return m_readOnly; }

    // Reads every page of the file (the engine's quick check) on a connection of its own that
    // never writes; slow for a large store, so meant for a worker thread. Answers Damaged with
    // the engine's findings in *error, or NotChecked when the check could not run or
    // `cancel` became true (it is polled while the check runs).
    enum class Integrity
    {
        Sound,
        Damaged,
        NotChecked,
    };
    Integrity checkIntegrity(const std::atomic<bool> &cancel, StoreError *error = nullptr) const;
    // Closes the calling thread's connection (a worker thread that ends).
    void releaseConnectionForCurrentThread();

    // Row-level operations for contexts.
    // A row for a new object that no stored row of the entity holds, whenever it is saved: one
    // past the table's highest (read on the entity's first allocation), or, while the table
    // cannot be read (a file another connection holds, damage, a closed store), a spare row.
    qint64 allocateRow(const EntityDescription &entity);
    // Spare rows count from here: far above any a table's own count reaches, so the count
    // never meets them, and below the longest row a URI names.
    static constexpr qint64 kSpareRows = 1'000'000'000'000'000;
    bool loadRow(const ObjectID &id, RowSnapshot &row, StoreError *error = nullptr);
    bool loadToMany(const ObjectID &id, const RelationshipDescription &r, QList<ObjectID> &ids,
        StoreError *error = nullptr);
    // Batches of at most kBatchSize keys, one query each, reading only the keys in `columns`
    // (the rest of each row stays in the file). loadRows answers the rows that exist, in row
    // order. loadToManyRows answers the members of a to-many relationship (many-to-many too)
    // of several owners with their rows, by owner row (ascending), each owner's members in
    // relationship order (many-to-many: row order); a member's row always holds the to-one
    // back to its owner. Each query also costs a read transaction (file locks and a check of
    // the file: system calls, dear under a virtual machine); reading a scan of 10,000 hosts
    // back took a tenth less time with 512 keys than with 128, and a batch still reads in a
    // few milliseconds.
    static constexpr int kBatchSize = 512;
    // The most new rows one INSERT statement takes.
    static constexpr size_t kInsertRows = 32;
    // loadRows hands the rows to `each` one by one, in one buffer (what `each` moves out of
    // it is made anew for the next row). `each` must not use the coordinator.
    bool loadRows(const EntityDescription &entity, const QList<qint64> &keys,
        const ColumnSet &columns, const std::function<void(FetchedRow &)> &each,
        StoreError *error = nullptr);
    struct MemberRow
    {
        qint64 owner = 0;
        FetchedRow member;
    };
    bool loadToManyRows(const RelationshipDescription &r, const QList<qint64> &owners,
        const ColumnSet &columns, std::vector<MemberRow> &members, StoreError *error = nullptr);
    // Rows matching the request. *exact is false when part of the predicate could not go to
    // SQL: the rows are then a superset, unsorted and unlimited, and the caller filters.
    bool fetch(const FetchRequest &request, bool withLimit, QList<FetchedRow> &rows, bool *exact,
        StoreError *error = nullptr);
    // -1 with *exact false when the predicate cannot be counted in SQL.
    int count(const FetchRequest &request, bool *exact, StoreError *error = nullptr);
    bool save(const SaveRequest &request, StoreError *error = nullptr);

private:
    StoreCoordinator(std::shared_ptr<const ManagedObjectModel> model, QString path);
    // Looks at an existing file on a read-only connection: false with *error for a file that
    // is no database, another program's database or a newer model's store.
    bool recognise(StoreError *error) const;
    bool finishOpen(StoreError *error);
    bool prepareSchema(SqliteConnection &db, StoreError *error);
    bool createSchema(SqliteConnection &db, StoreError *error);
    bool migrateSchema(SqliteConnection &db, StoreError *error);
    // Reads the entity's highest row below the spare rows once, so that allocateRow() numbers
    // past it; false with *error while the table cannot be read.
    bool knowRows(const EntityDescription &entity, StoreError *error);
    // The calling thread's connection, opened on first use; null with *error when closed.
    std::shared_ptr<SqliteConnection> connection(StoreError *error);
    // The statement for a batch: `sql` with "IN (?, ...)" of the batch's size rounded up to a
    // power of two (so few statements are cached), the keys bound and the rest padded with
    // the first key.
    sqlite3_stmt *prepareBatch(SqliteConnection &db, const QString &sqlBeforeIn,
        const QString &sqlAfterIn, const QList<qint64> &keys, StoreError *error);
    // Reads a row query's columns into `row`: every stored key, or those of `columns` in the
    // order columnsFor() lists them.
    void readRow(const EntityDescription &e, sqlite3_stmt *stmt, RowSnapshot &row) const;
    void readRow(const EntityDescription &e, const ColumnSet &columns, sqlite3_stmt *stmt,
        RowSnapshot &row) const;
    // "SELECT t0.pk, <the columns of the set> FROM <table> t0 WHERE ", made once per set.
    QString selectFor(const EntityDescription &e, const ColumnSet &columns);

    std::shared_ptr<const ManagedObjectModel> m_model;
    QString m_path;
    QString m_uuid;
    int m_busyTimeoutMs = 10000;
    bool m_readOnly = false;
    SqliteConnection::Mode m_mode = SqliteConnection::Mode::ReadWrite; // of every connection
    std::atomic<bool> m_closed = false;
    std::mutex m_connectionsMutex;
    QHash<QThread *, std::shared_ptr<SqliteConnection>> m_connections;
    std::mutex m_writeMutex; // one writer at a time; readers never wait (WAL)
    // Per entity: the next row number, read from its table on the entity's first allocation
    // (an open reads none: a run inserts into few of the model's entities, often none).
    struct RowCounter
    {
        std::atomic<bool> known = false;
        // The last read failed: new objects take spare rows without waiting on the file again
        // (each wait takes the whole busy timeout) until a save reads the table once more.
        std::atomic<bool> failed = false;
        std::atomic<qint64> next = 1;
    };
    std::unique_ptr<RowCounter[]> m_rows;
    // The next spare row, for every entity: read at the open from the metadata, where each save
    // that stores spare rows leaves the next one in the same transaction, so that no later run
    // hands out a spare row again either.
    std::atomic<qint64> m_spareRow = kSpareRows;
    std::mutex m_rowsMutex; // reading a table's highest row
    // "INSERT INTO <table> (<columns>) VALUES ", one row's "(?, ...)", and the statements
    // for 2^i rows, made on first use (by save(), under m_writeMutex).
    struct InsertSql
    {
        QString head;
        QString values;
        std::vector<QString> multiRow;
    };
    // An entity's SQL, made when the entity is first read or written: an open touches none of
    // the model's many entities.
    struct EntitySql
    {
        QString rowSelect;
        QString batchSelect; // the row query up to "WHERE "
        InsertSql insert;
    };
    EntitySql &sqlFor(const EntityDescription &e);
    std::unique_ptr<std::once_flag[]> m_sqlMade; // per entity
    std::vector<EntitySql> m_sql; // per entity
    // The row queries of partial rows, by entity index: few sets per entity, as a context
    // widens the set it reads only when a view asks for a key it did not read before.
    std::mutex m_selectsMutex;
    std::vector<std::vector<std::pair<ColumnSet, QString>>> m_selects;
};

} // namespace platform::store
