/*
 * Opens a SQLite file as the store of a managed object model and carries loads, fetches, counts
 * and saves between the model's objects and the file's tables. open() first recognises the file,
 * either from its header or from a read-only look at its shape; finishOpen() then takes the
 * current thread's connection, creates, checks or migrates the schema, and sizes the per-entity
 * caches. Connections are pooled one per thread under m_connectionsMutex, every operation holds
 * its connection's mutex for its whole length, and save() also serialises writers with
 * m_writeMutex. Keys for new rows come from per-entity counters seeded from the table, with a
 * shared spare-row counter kept in z_metadata as the fallback.
 */
#include "platform/store/StoreCoordinator.h"

#include "platform/Logging.h"
#include "platform/store/SqlQueryBuilder.h"
#include "platform/store/SqliteConnection.h"

#include <algorithm>
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QUuid>

namespace platform::store {

namespace {

const QString kScheme = QStringLiteral("x-tarvik");

// Resets *error to a default StoreError before filling in code and message, so no field from an
// earlier failure (sqliteCode, say) stays behind; a null error is ignored.
void setError(StoreError *error, StoreError::Code code, const QString &message)
{
    if (error) {
        *error = StoreError();
        error->code = code;
        error->message = message;
    }
}

// Runs a statement that answers one integer (or nothing).
bool queryInt(SqliteConnection &db, const QString &sql, qint64 &out, StoreError *error)
{
    // The statement comes from the connection's cache, and StatementReset resets it on every
    // return path so the cache can hand it out again.
    sqlite3_stmt *s = db.prepare(sql, error);
    if (!s)
        return false;
    StatementReset reset(s);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        // A NULL result, such as max(pk) over an empty table, reads as 0 here because
        // sqlite3_column_int64 converts NULL to 0.
        out = sqlite3_column_int64(s, 0);
        return true;
    }
    if (rc == SQLITE_DONE) {
        out = 0;
        return true;
    }
    // The error names the statement by its first 60 characters only.
    if (error)
        *error = db.errorFor(rc, sql.left(60));
    return false;
}

// What a file holds, as far as telling a store of this model from anything else goes.
struct FileShape
{
    // Zero both for a brand-new file and for a database that never set it.
    qint64 version = 0; // PRAGMA user_version
    qint64 tables = 0;
    qint64 hasMetadata = 0;

    // hasMetadata plays no part here: a file with no tables and version 0 is one this code may
    // build its schema into.
    bool isEmpty() const { return version == 0 && tables == 0; }
};

// Reading the schema is the first real access: a file that is no database fails here.
bool readShape(SqliteConnection &db, FileShape &shape, StoreError *error)
{
    // The && chain stops at the first failing query, so *error describes that failure and the
    // later queries are not run.
    return queryInt(db, QStringLiteral("PRAGMA user_version"), shape.version, error)
        && queryInt(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'"),
            shape.tables, error)
        && queryInt(db,
            QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'z_metadata'"),
            shape.hasMetadata, error);
}

// False with *error for a file that holds something else than a store, or a newer model's
// store; an empty file is a store to be made.
bool isOwnShape(const FileShape &shape, int modelVersion, StoreError *error)
{
    // Checked in this order: empty means a store to create; no z_metadata or no positive version
    // means a foreign database; a version above the model's means a newer model wrote it. For
    // example, version 3 against model version 2 gives NewerModel, while version 0 with tables
    // gives IncompatibleModel.
    if (shape.isEmpty())
        return true;
    if (!shape.hasMetadata || shape.version <= 0) {
        setError(error, StoreError::IncompatibleModel,
            QStringLiteral("the file holds another kind of database"));
        return false;
    }
    if (shape.version > modelVersion) {
        setError(error, StoreError::NewerModel,
            QStringLiteral("the store was written by a newer model (%1 > %2)")
                .arg(shape.version)
                .arg(modelVersion));
        return false;
    }
    return true;
}

// The column on the to-one side that holds a member's position in the ordered to-many inverse; for
// a relationship named parent it is o_parent.
QString orderColumn(const RelationshipDescription &toOneSide)
{
    return QStringLiteral("o_") + toOneSide.name;
}

// A digest of every table, column, index and join table the model wants. A store whose
// metadata holds the same digest (written by the migration that made it so) needs no look at
// its tables when it opens.
QString schemaDigest(const ManagedObjectModel &model)
{
    // Every part depends on the model's order of entities, attributes and relationships, so
    // reordering them changes the digest and sends the next open through migrateSchema. A join
    // table is listed only from its owning side, and the joined parts are hashed with SHA-1 and
    // kept as hex.
    QStringList parts { QString::number(model.version()) };
    for (int i = 0; i < model.entityCount(); ++i) {
        const EntityDescription &e = *model.entityAt(i);
        parts << e.tableName();
        for (const AttributeDescription &a : e.attributes)
            if (!a.transient)
                parts << QStringLiteral("c_") + a.name + QLatin1Char(' ')
                        + SqliteConnection::columnType(a.type);
        for (const RelationshipDescription &r : e.relationships) {
            if (!r.toMany)
                parts << r.columnName()
                        + (r.indexed ? QStringLiteral(" partial index") : QStringLiteral(" no index"));
            if (!r.toMany && r.inverse->ordered)
                parts << orderColumn(r);
            if (r.isManyToMany() && r.joinOwner)
                parts << QStringLiteral("join ") + r.joinTable;
        }
    }
    return QString::fromLatin1(
        QCryptographicHash::hash(parts.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha1)
            .toHex());
}

// The digest of the model last opened: a program opens its one model again and again.
QString cachedSchemaDigest(const std::shared_ptr<const ManagedObjectModel> &model)
{
    // The cache holds a weak_ptr so it never keeps a model alive; once the last model is freed,
    // lock() gives null, the comparison fails and the digest is computed again. The mutex is
    // needed because coordinators can be opened on several threads.
    static std::mutex mutex;
    static std::weak_ptr<const ManagedObjectModel> last;
    static QString digest;
    std::lock_guard lock(mutex);
    if (last.lock() != model) {
        digest = schemaDigest(*model);
        last = model;
    }
    return digest;
}

// The store's metadata, by key; false with *error when it cannot be read.
bool readMetadata(SqliteConnection &db, QHash<QString, QString> &metadata, StoreError *error)
{
    // Inserts into whatever the hash already holds; each row's key and value are read as text.
    sqlite3_stmt *s = db.prepare(QStringLiteral("SELECT key, value FROM z_metadata"), error);
    if (!s)
        return false;
    StatementReset reset(s);
    while (sqlite3_step(s) == SQLITE_ROW)
        metadata.insert(SqliteConnection::fromColumn(s, 0, AttributeType::String).toString(),
            SqliteConnection::fromColumn(s, 1, AttributeType::String).toString());
    return true;
}

// The next spare row as the metadata keeps it (a store that never stored one keeps none).
qint64 spareRowFrom(const QHash<QString, QString> &metadata)
{
    // A missing or unparsable value converts to 0, so the result is never below kSpareRows. For
    // example, a stored value of kSpareRows + 50 gives kSpareRows + 50, and no stored value gives
    // kSpareRows.
    return std::max(
        StoreCoordinator::kSpareRows, metadata.value(QStringLiteral("spareRow")).toLongLong());
}

} // namespace

// Only stores the model and path; open() and openReadOnly() set the mode, timeout and read-only
// flag and then finish the setup.
StoreCoordinator::StoreCoordinator(std::shared_ptr<const ManagedObjectModel> model, QString path)
    : m_model(std::move(model))
    , m_path(std::move(path))
{ }

StoreCoordinator::~StoreCoordinator()
{
    // Closes every pooled connection, so a connection still referenced elsewhere is closed even
    // while it stays allocated.
    close();
}

std::shared_ptr<StoreCoordinator> StoreCoordinator::open(
    std::shared_ptr<const ManagedObjectModel> model, const QString &path, StoreError *error,
    int busyTimeoutMs)
{
    // An unfinished model is refused before anything touches the file.
    if (!model || !model->isFinished()) {
        setError(error, StoreError::InvalidRequest, QStringLiteral("the model is not finished"));
        return nullptr;
    }
    std::shared_ptr<StoreCoordinator> c(new StoreCoordinator(std::move(model), path));
    // Set before recognise(), whose look-up connection uses the same timeout.
    c->m_busyTimeoutMs = busyTimeoutMs;
    // recognise() turns away a foreign or newer file before finishOpen() opens it to write, so
    // such a file is never given this schema.
    if (!c->recognise(error))
        return nullptr;
    return c->finishOpen(error) ? c : nullptr;
}

// Never creates a file and skips recognise(): a missing or empty file is refused outright, and
// prepareSchema() does the checking. Mode::ReadOnly is tried first, and Mode::Immutable only when
// the file's -wal file is missing or empty.
std::shared_ptr<StoreCoordinator> StoreCoordinator::openReadOnly(
    std::shared_ptr<const ManagedObjectModel> model, const QString &path, StoreError *error)
{
    if (!model || !model->isFinished()) {
        setError(error, StoreError::InvalidRequest, QStringLiteral("the model is not finished"));
        return nullptr;
    }
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0) {
        setError(error, StoreError::CannotOpen, QStringLiteral("there is no store to read"));
        return nullptr;
    }
    std::shared_ptr<StoreCoordinator> c(new StoreCoordinator(std::move(model), path));
    c->m_readOnly = true;
    c->m_mode = SqliteConnection::Mode::ReadOnly;
    if (c->finishOpen(error))
        return c;
    // Without its shared-memory file, and where none can be made, the engine reads a
    // write-ahead store only as unchangeable. That is sound when the log holds nothing (the
    // last run closed the store cleanly); otherwise its changes would be missed.
    const QFileInfo wal(path + QStringLiteral("-wal"));
    if (wal.exists() && wal.size() > 0) {
        // Logs the first failure before setError() below replaces it with the summary the caller
        // gets.
        if (error)
            qCWarning(lcStore).noquote()
                << "cannot read the store without writing:" << error->description();
        setError(error, StoreError::CannotOpen,
            QStringLiteral("its last changes cannot be read without writing to it"));
        return nullptr;
    }
    // A failed finishOpen() may have closed the first coordinator, which leaves m_closed set and
    // makes connection() refuse, so the second attempt starts from a fresh coordinator sharing the
    // same model.
    c.reset(new StoreCoordinator(c->sharedModel(), path));
    c->m_readOnly = true;
    c->m_mode = SqliteConnection::Mode::Immutable;
    return c->finishOpen(error) ? c : nullptr;
}

// The connection made here becomes the current thread's pooled connection. The schema is checked
// or written under its mutex; on failure close() drops every connection and marks the coordinator
// closed. Only after success are the per-entity arrays sized, so sqlFor(), knowRows() and the load
// methods rely on a successful open.
bool StoreCoordinator::finishOpen(StoreError *error)
{
    std::shared_ptr<SqliteConnection> db = connection(error);
    if (!db)
        return false;
    bool ok;
    {
        std::lock_guard lock(db->mutex());
        // A file the engine could open only for reading (a read-only file system) takes
        // writes until the first commit fails: it is opened as read-only or not at all.
        if (!m_readOnly && db->isReadOnly()) {
            setError(error, StoreError::CannotOpen, QStringLiteral("the file is read-only"));
            ok = false;
        } else {
            ok = prepareSchema(*db, error);
        }
    }
    if (!ok) {
        close();
        return false;
    }
    // Every array is indexed by EntityDescription::index. RowCounter and std::once_flag cannot be
    // moved, so they live in arrays made once with new[] and never resized afterwards.
    const auto n = size_t(m_model->entityCount());
    m_rows.reset(new RowCounter[n]);
    m_sqlMade.reset(new std::once_flag[n]);
    m_sql.resize(n);
    m_selects.resize(n);
    return true;
}

namespace {

// A file whose header says it is this model's store, logging ahead, with no rollback journal
// beside it: opening it to write changes nothing before the open has read its schema (which
// it checks again in full).
bool headerSaysOwnStore(const QString &path, int modelVersion)
{
    // Reads the 100-byte database header directly, without the engine. A -journal file beside the
    // store means a write stopped halfway, which the full look in recognise() has to judge.
    if (QFileInfo::exists(path + QStringLiteral("-journal")))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return false;
    // Each byte goes through quint8 first, so values above 127 do not sign-extend when widened.
    const auto byte = [&header](int i) { return quint32(quint8(header[i])); };
    // Header bytes 18 and 19 (write and read format versions) are both 2 for a database in
    // write-ahead-log mode.
    const bool writeAheadLog = byte(18) == 2 && byte(19) == 2;
    // user_version is stored big-endian at offsets 60 to 63; model version 5, for example, reads
    // as bytes 00 00 00 05.
    const quint32 userVersion = byte(60) << 24 | byte(61) << 16 | byte(62) << 8 | byte(63);
    // modelVersion > 0 means a file with user_version 0 never passes, since that is also what a
    // foreign database has.
    return writeAheadLog && modelVersion > 0 && userVersion == quint32(modelVersion);
}

} // namespace

// Returns true for a missing or empty file, for a header that matches, and when the read-only look
// fails in a way the following write open will report itself. It returns false only for a foreign
// or newer store, a file that is no database, or a busy file.
bool StoreCoordinator::recognise(StoreError *error) const
{
    const QFileInfo info(m_path);
    if (!info.isFile() || info.size() == 0)
        return true; // a new store is made
    // The usual open, of our own store: one look at the schema (the open's) is enough.
    if (headerSaysOwnStore(m_path, m_model->version()))
        return true;
    StoreError failure;
    // Mode::ReadOnly means this look can never create or write the file. The connection is local
    // and not pooled, so it closes when this function returns.
    std::shared_ptr<SqliteConnection> db = SqliteConnection::open(
        m_path, &failure, m_busyTimeoutMs, SqliteConnection::Mode::ReadOnly);
    if (!db)
        return true; // the open that follows meets the same failure and names it
    // Held because every SqliteConnection operation is expected to run under its mutex.
    std::lock_guard lock(db->mutex());
    FileShape shape;
    if (!readShape(*db, shape, &failure)) {
        // A rollback journal left by a writer that stopped halfway: the store never keeps
        // one (it logs ahead), and rolling it back would change another program's file.
        if (sqlite3_extended_errcode(db->handle()) == SQLITE_READONLY_ROLLBACK) {
            setError(error, StoreError::IncompatibleModel,
                QStringLiteral("the file holds another kind of database, with an unfinished "
                               "change"));
            return false;
        }
        // Only these two failures are reported from here; anything else is left for the write
        // open, which can say more.
        switch (failure.code) {
        case StoreError::NotADatabase:
        case StoreError::BusyOrLocked:
            if (error)
                *error = failure;
            return false;
        default:
            return true; // cannot be looked at read-only: the open that follows says why
        }
    }
    return isOwnShape(shape, m_model->version(), error);
}

// Builds each entity's SQL once, safe across threads through call_once. The references returned
// stay valid because m_sql was sized once in finishOpen(). batchSelect ends in "WHERE " for
// callers to add a condition. The insert columns are pk, then stored attributes in model order,
// then to-one columns, and save()'s bindRow binds in exactly that order.
StoreCoordinator::EntitySql &StoreCoordinator::sqlFor(const EntityDescription &e)
{
    EntitySql &sql = m_sql[size_t(e.index)];
    std::call_once(m_sqlMade[size_t(e.index)], [&e, &sql] {
        const QString select = QStringLiteral("SELECT ")
            + SqlQueryBuilder::columnList(e, QStringLiteral("t0")) + QStringLiteral(" FROM ")
            + e.tableName() + QStringLiteral(" t0 WHERE ");
        sql.rowSelect = select + QStringLiteral("t0.pk = ?");
        sql.batchSelect = select;
        QStringList cols { QStringLiteral("pk") };
        for (const AttributeDescription &a : e.attributes)
            if (!a.transient)
                cols << QStringLiteral("c_") + a.name;
        for (const RelationshipDescription &r : e.relationships)
            if (!r.toMany)
                cols << r.columnName();
        // For four columns this gives "?,?,?" plus "?", that is "?,?,?,?".
        const QString marks
            = QStringLiteral("?,").repeated(int(cols.size()) - 1) + QStringLiteral("?");
        sql.insert.head = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                              .arg(e.tableName(), cols.join(QLatin1Char(',')));
        sql.insert.values = QLatin1Char('(') + marks + QLatin1Char(')');
    });
    return sql;
}

// Fast path: with metadata, the model's version and a stored digest equal to the current one,
// nothing is written. A same-version store whose digest differs, for example after the model
// gained an attribute, falls through to migrateSchema(). A read-only coordinator can only take the
// fast path.
bool StoreCoordinator::prepareSchema(SqliteConnection &db, StoreError *error)
{
    FileShape shape;
    if (!readShape(db, shape, error))
        return false;
    if (shape.isEmpty()) {
        // A read-write open creates the schema in an empty file; a read-only one cannot.
        if (!m_readOnly)
            return createSchema(db, error);
        setError(error, StoreError::CannotOpen, QStringLiteral("the file holds no store yet"));
        return false;
    }
    if (shape.hasMetadata && shape.version == m_model->version()) {
        // The usual open: the file already has this model's schema, nothing to write.
        QHash<QString, QString> metadata;
        if (!readMetadata(db, metadata, error))
            return false;
        // The spare-row counter is read even on the fast path so allocateRow() can fall back on
        // it.
        m_spareRow = spareRowFrom(metadata);
        const QString uuid = metadata.value(QStringLiteral("uuid"));
        // The uuid must also be present, since objectIDForURI() and uriForObjectID() need it.
        if (!uuid.isEmpty()
            && metadata.value(QStringLiteral("schema")) == cachedSchemaDigest(m_model)) {
            m_uuid = uuid;
            return true;
        }
    }
    if (!isOwnShape(shape, m_model->version(), error))
        return false;
    if (m_readOnly) {
        setError(error, StoreError::CannotOpen,
            QStringLiteral("its tables are of an older version and it cannot be written"));
        return false;
    }
    // An immediate transaction takes the write lock at once, so the tables migrateSchema() reads
    // cannot change before its ALTERs run, and a failure rolls back every table and column it has
    // already added.
    if (!db.exec(QStringLiteral("BEGIN IMMEDIATE"), error))
        return false;
    if (!migrateSchema(db, error)) {
        // The rollback's own error is dropped so that *error keeps the migration's failure.
        db.exec(QStringLiteral("ROLLBACK"), nullptr);
        return false;
    }
    return db.exec(QStringLiteral("COMMIT"), error);
}

bool StoreCoordinator::createSchema(SqliteConnection &db, StoreError *error)
{
    // m_uuid is set before migrateSchema() runs, so migrateSchema() keeps it instead of reading it
    // from the metadata.
    m_uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!db.exec(QStringLiteral("BEGIN IMMEDIATE"), error))
        return false;
    // z_metadata and its uuid row are written in the same transaction as the entity tables and the
    // schema digest, so a failure leaves the file as empty as it was.
    bool ok = db.exec(
        QStringLiteral("CREATE TABLE z_metadata (key TEXT PRIMARY KEY, value TEXT)"), error);
    if (ok) {
        sqlite3_stmt *s = db.prepare(
            QStringLiteral("INSERT INTO z_metadata (key, value) VALUES ('uuid', ?)"), error);
        ok = s != nullptr;
        if (ok) {
            StatementReset reset(s);
            SqliteConnection::bind(s, 1, m_uuid);
            ok = db.run(s, error);
        }
    }
    ok = ok && migrateSchema(db, error);
    if (!ok) {
        db.exec(QStringLiteral("ROLLBACK"), nullptr);
        return false;
    }
    return db.exec(QStringLiteral("COMMIT"), error);
}

// Adds what the current model has and the file lacks: tables, columns, indexes. Columns that
// the model dropped stay in the file unread.
bool StoreCoordinator::migrateSchema(SqliteConnection &db, StoreError *error)
{
    // On the create path the metadata holds only the uuid row just inserted.
    QHash<QString, QString> metadata;
    if (!readMetadata(db, metadata, error))
        return false;
    m_spareRow = spareRowFrom(metadata);
    // A store with no uuid is not one this code made, so the migration refuses it.
    if (m_uuid.isEmpty()) {
        m_uuid = metadata.value(QStringLiteral("uuid"));
        if (m_uuid.isEmpty()) {
            setError(
                error, StoreError::IncompatibleModel, QStringLiteral("the store has no identity"));
            return false;
        }
    }
    QStringList statements;
    QSet<QString> joinTables;
    for (int i = 0; i < m_model->entityCount(); ++i) {
        const EntityDescription &e = *m_model->entityAt(i);
        // Columns wanted for this table: name -> type.
        QList<QPair<QString, QString>> wanted;
        for (const AttributeDescription &a : e.attributes)
            if (!a.transient)
                wanted.append(
                    { QStringLiteral("c_") + a.name, SqliteConnection::columnType(a.type) });
        for (const RelationshipDescription &r : e.relationships) {
            if (!r.toMany)
                wanted.append({ r.columnName(), QStringLiteral("INTEGER") });
            if (!r.toMany && r.inverse->ordered)
                wanted.append({ orderColumn(r), QStringLiteral("INTEGER") });
        }
        QSet<QString> existing;
        {
            sqlite3_stmt *s
                = db.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"), error);
            if (!s)
                return false;
            StatementReset reset(s);
            SqliteConnection::bind(s, 1, e.tableName());
            while (sqlite3_step(s) == SQLITE_ROW)
                existing.insert(
                    SqliteConnection::fromColumn(s, 0, AttributeType::String).toString());
        }
        if (existing.isEmpty()) {
            // pk INTEGER PRIMARY KEY makes pk the rowid, so loads by key and BETWEEN ranges read
            // the table in key order.
            QStringList cols { QStringLiteral("pk INTEGER PRIMARY KEY") };
            for (const auto &[name, type] : wanted)
                cols << name + QLatin1Char(' ') + type;
            statements << QStringLiteral("CREATE TABLE %1 (%2)")
                              .arg(e.tableName(), cols.join(QStringLiteral(", ")));
        } else {
            // Only missing columns are added; an existing column's type is never changed, and
            // columns the model dropped stay where they are.
            for (const auto &[name, type] : wanted)
                if (!existing.contains(name))
                    statements << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                      .arg(e.tableName(), name, type);
        }
        for (const RelationshipDescription &r : e.relationships) {
            if (!r.toMany) {
                // Only rows that point somewhere are indexed: most to-one columns of a scan's
                // rows are empty, and each save would otherwise grow every index by every row.
                // A look-up by value still finds its rows here; one for "is empty" scans.
                statements << QStringLiteral("DROP INDEX IF EXISTS i_%1_%2").arg(e.name, r.name);
                // IF NOT EXISTS and IF EXISTS make these statements do nothing on a store that is
                // already up to date, so running the migration again changes nothing.
                if (r.indexed)
                    statements << QStringLiteral("CREATE INDEX IF NOT EXISTS n_%1_%2 ON %3 (%4) "
                                                 "WHERE %4 IS NOT NULL")
                                      .arg(e.name, r.name, e.tableName(), r.columnName());
                else
                    statements << QStringLiteral("DROP INDEX IF EXISTS n_%1_%2").arg(e.name, r.name);
            }
            // A join table reached through more than one relationship is created once per
            // migration. WITHOUT ROWID with primary key (a, b) serves look-ups by a, and the (b,
            // a) index serves look-ups by b from the non-owning side.
            if (r.isManyToMany() && r.joinOwner && !joinTables.contains(r.joinTable)) {
                joinTables.insert(r.joinTable);
                statements << QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS %1 (a INTEGER NOT NULL, b INTEGER NOT NULL, "
                    "PRIMARY KEY (a, b)) WITHOUT ROWID")
                                  .arg(r.joinTable);
                statements << QStringLiteral("CREATE INDEX IF NOT EXISTS %1_b ON %1 (b, a)")
                                  .arg(r.joinTable);
            }
        }
    }
    // user_version is set last; inside the transaction, any earlier failure leaves it unchanged
    // after the rollback.
    statements << QStringLiteral("PRAGMA user_version = %1").arg(m_model->version());
    for (const QString &sql : std::as_const(statements))
        if (!db.exec(sql, error))
            return false;
    // Storing the digest lets the next open of this model take prepareSchema()'s fast path.
    sqlite3_stmt *s = db.prepare(
        QStringLiteral("INSERT OR REPLACE INTO z_metadata (key, value) VALUES ('schema', ?)"),
        error);
    if (!s)
        return false;
    StatementReset reset(s);
    SqliteConnection::bind(s, 1, cachedSchemaDigest(m_model));
    return db.run(s, error);
}

// One connection per QThread, opened on that thread's first call and reused afterwards. A failed
// open is not stored, so the next call tries again. After close() every call fails with Closed.
std::shared_ptr<SqliteConnection> StoreCoordinator::connection(StoreError *error)
{
    std::lock_guard lock(m_connectionsMutex);
    if (m_closed) {
        setError(error, StoreError::Closed, QStringLiteral("the store is closed"));
        return nullptr;
    }
    QThread *thread = QThread::currentThread();
    if (auto it = m_connections.constFind(thread); it != m_connections.cend())
        return *it;
    std::shared_ptr<SqliteConnection> c
        = SqliteConnection::open(m_path, error, m_busyTimeoutMs, m_mode);
    if (c)
        m_connections.insert(thread, c);
    return c;
}

// The connections are taken out under m_connectionsMutex but closed after it is released, each
// under its own mutex, so waiting for an operation still running on another thread never blocks
// connection(). Holders of a shared_ptr keep the object alive, but it is closed.
void StoreCoordinator::close()
{
    QList<std::shared_ptr<SqliteConnection>> all;
    {
        std::lock_guard lock(m_connectionsMutex);
        m_closed = true;
        all = m_connections.values();
        m_connections.clear();
    }
    for (const auto &c : all) {
        std::lock_guard lock(c->mutex());
        c->close();
    }
}

// Closes only the calling thread's connection; the coordinator stays open, and that thread's next
// call opens a new connection.
void StoreCoordinator::releaseConnectionForCurrentThread()
{
    std::shared_ptr<SqliteConnection> c;
    {
        std::lock_guard lock(m_connectionsMutex);
        c = m_connections.take(QThread::currentThread());
    }
    if (c) {
        std::lock_guard lock(c->mutex());
        c->close();
    }
}

StoreCoordinator::Integrity StoreCoordinator::checkIntegrity(
    const std::atomic<bool> &cancel, StoreError *error) const
{
    // Refuses after close(), matching connection().
    if (m_closed) {
        setError(error, StoreError::Closed, QStringLiteral("the store is closed"));
        return Integrity::NotChecked;
    }
    // A connection of its own: the check takes long, and the thread's pooled connection
    // would outlive it. Read-only, so it can never add to the damage it looks for.
    const SqliteConnection::Mode mode
        = m_readOnly ? m_mode : SqliteConnection::Mode::ReadOnly;
    std::shared_ptr<SqliteConnection> db
        = SqliteConnection::open(m_path, error, m_busyTimeoutMs, mode);
    if (!db)
        return Integrity::NotChecked;
    std::lock_guard lock(db->mutex());
    // The handler runs every 1000 engine instructions; returning 1 once cancel is set interrupts
    // the step, which then ends in the errorFor() branch below as NotChecked. The const_cast is
    // there only because the engine takes a void pointer; the handler only loads the flag.
    sqlite3_progress_handler(
        db->handle(), 1000,
        [](void *flag) { return static_cast<const std::atomic<bool> *>(flag)->load() ? 1 : 0; },
        const_cast<std::atomic<bool> *>(&cancel));
    // The first few findings say enough; the rest would only make the check longer.
    sqlite3_stmt *s = db->prepare(QStringLiteral("PRAGMA quick_check(10)"), error);
    if (!s)
        return Integrity::NotChecked;
    StatementReset reset(s);
    QStringList findings;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        findings << SqliteConnection::fromColumn(s, 0, AttributeType::String).toString();
    // Sound only when the check finishes with exactly one row reading "ok".
    if (rc == SQLITE_DONE && findings == QStringList { QStringLiteral("ok") })
        return Integrity::Sound;
    // Findings, or an engine error that itself says corrupt or not-a-database, count as damage;
    // sqliteCode is forced to SQLITE_CORRUPT so callers see one code for every kind of damage.
    if (rc == SQLITE_DONE || rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB) {
        if (rc != SQLITE_DONE)
            findings << QString::fromUtf8(sqlite3_errmsg(db->handle()));
        setError(error, StoreError::Damaged, findings.join(QLatin1Char('\n')));
        if (error)
            error->sqliteCode = SQLITE_CORRUPT;
        return Integrity::Damaged;
    }
    if (error)
        *error = db->errorFor(rc, QStringLiteral("check"));
    return Integrity::NotChecked;
}

QUrl StoreCoordinator::uriForObjectID(const ObjectID &id) const
{
    // A null ID gives an empty URL.
    if (id.isNull())
        return {};
    QUrl url;
    url.setScheme(kScheme);
    // Temporary IDs get an empty host and a "t" before the row; permanent ones get the store's
    // uuid in lower case and a "p". Row 42 of entity Photo, for example, gives the path
    // /Photo/p42.
    if (id.isTemporaryID()) {
        url.setHost(QString());
        url.setPath(QStringLiteral("/%1/t%2").arg(id.entity()->name).arg(id.row()));
    } else {
        url.setHost(m_uuid.toLower());
        url.setPath(QStringLiteral("/%1/p%2").arg(id.entity()->name).arg(id.row()));
    }
    return url;
}

ObjectID StoreCoordinator::objectIDForURI(const QUrl &uri) const
{
    // Only permanent URIs of this store are accepted, so a temporary ID never maps back. The host
    // is compared without case because uriForObjectID() writes the uuid in lower case while m_uuid
    // is upper case.
    if (!uri.isValid() || uri.scheme() != kScheme
        || uri.host().compare(m_uuid, Qt::CaseInsensitive) != 0 || m_uuid.isEmpty()
        || uri.hasQuery() || uri.hasFragment())
        return {};
    // The row is 1 to 18 digits with no leading zero, so it always fits in qint64; /Photo/p007 and
    // /Photo/p0 are both rejected.
    static const QRegularExpression pathForm(
        QStringLiteral("^/([A-Za-z_][A-Za-z0-9_]*)/p([1-9][0-9]{0,17})$"));
    const QRegularExpressionMatch m = pathForm.match(uri.path());
    if (!m.hasMatch())
        return {};
    const EntityDescription *e = m_model->entityNamed(m.captured(1));
    if (!e)
        return {};
    return ObjectID(e, m.captured(2).toLongLong());
}

bool StoreCoordinator::knowRows(const EntityDescription &entity, StoreError *error)
{
    // Double-checked: an acquire load answers without the lock once the counter is known, and the
    // release store below publishes next to those readers.
    RowCounter &rows = m_rows[size_t(entity.index)];
    if (rows.known.load(std::memory_order_acquire))
        return true;
    std::lock_guard lock(m_rowsMutex);
    if (rows.known.load(std::memory_order_relaxed))
        return true;
    qint64 highest = 0;
    bool read = false;
    if (std::shared_ptr<SqliteConnection> db = connection(error)) {
        std::lock_guard dbLock(db->mutex());
        // Only keys below kSpareRows count, so spare rows stored above it do not push the counter
        // up. With rows 1 to 40 and one spare row, next becomes 41; an empty table reads 0 and
        // gives 1.
        read = queryInt(*db,
            QStringLiteral("SELECT max(pk) FROM %1 WHERE pk < %2")
                .arg(entity.tableName())
                .arg(kSpareRows),
            highest, error);
    }
    // A failed read leaves known false, so a later knowRows() call, from save() for instance,
    // tries the table again; failed only tells allocateRow() to stop trying meanwhile.
    rows.failed.store(!read, std::memory_order_relaxed);
    if (!read)
        return false;
    rows.next = highest + 1;
    rows.known.store(true, std::memory_order_release);
    return true;
}

// Returns a key with no I/O once the counter is known. fetch_add hands out each key once across
// threads. When the table cannot be read, the key comes from the spare counter shared by every
// entity, which starts at kSpareRows or above.
qint64 StoreCoordinator::allocateRow(const EntityDescription &entity)
{
    RowCounter &rows = m_rows[size_t(entity.index)];
    StoreError error;
    if (!rows.failed.load(std::memory_order_relaxed)) {
        if (knowRows(entity, &error))
            return rows.next.fetch_add(1);
        qCWarning(lcStore) << "cannot read the rows of" << entity.name << error.message;
    }
    // Counting from where the counter stands could repeat a stored row: once the table is
    // read, the new object's save would fail on it.
    return m_spareRow.fetch_add(1);
}

// Each value is read at its attribute's or relationship's own column position, so the statement
// must select the full column list built with the t0 alias. A transient attribute gets an empty
// variant and a to-many relationship a null ID, which keeps both vectors aligned with the model's
// indexes.
void StoreCoordinator::readRow(
    const EntityDescription &e, sqlite3_stmt *stmt, RowSnapshot &row) const
{
    // Built in index order, each value made in place.
    row.attributes.clear();
    row.attributes.reserve(e.attributes.size());
    for (const AttributeDescription &a : e.attributes) {
        QVariant &v = row.attributes.emplace_back();
        if (!a.transient)
            SqliteConnection::readValue(sqlite3_column_value(stmt, a.column), a.type, v);
    }
    row.toOne.clear();
    row.toOne.reserve(e.relationships.size());
    for (const RelationshipDescription &r : e.relationships) {
        sqlite3_value *v = r.toMany ? nullptr : sqlite3_column_value(stmt, r.column);
        if (!v || sqlite3_value_type(v) == SQLITE_NULL)
            row.toOne.emplace_back();
        else
            row.toOne.emplace_back(r.destination, sqlite3_value_int64(v));
    }
    row.columns = e.allColumns;
}

void StoreCoordinator::readRow(const EntityDescription &e, const ColumnSet &columns,
    sqlite3_stmt *stmt, RowSnapshot &row) const
{
    // A set covering every stored column takes the full path; the layout is then the same as
    // sqlFor()'s select.
    if (columns.contains(e.allColumns.minus(e.transientColumns))) {
        readRow(e, stmt, row);
        return;
    }
    // The columns come in the order columnList() gives them.
    int column = 1;
    row.attributes.clear();
    // Sized by the set's spans, so entries that were not asked for stay empty, and indexes beyond
    // the span are never written.
    row.attributes.resize(columns.attributeSpan());
    for (const AttributeDescription &a : e.attributes)
        if (!a.transient && columns.hasAttribute(a.index))
            SqliteConnection::readValue(
                sqlite3_column_value(stmt, column++), a.type, row.attributes[size_t(a.index)]);
    row.toOne.clear();
    row.toOne.resize(columns.relationshipSpan());
    for (const RelationshipDescription &r : e.relationships) {
        if (r.toMany || !columns.hasRelationship(r.index))
            continue;
        sqlite3_value *v = sqlite3_column_value(stmt, column++);
        if (sqlite3_value_type(v) != SQLITE_NULL)
            row.toOne[size_t(r.index)] = ObjectID(r.destination, sqlite3_value_int64(v));
    }
    row.columns = columns;
}

QString StoreCoordinator::selectFor(const EntityDescription &e, const ColumnSet &columns)
{
    // The full set shares sqlFor()'s batchSelect; any other set gets its own text, cached per
    // entity and found by a linear search under m_selectsMutex. The text ends in "WHERE " for the
    // caller's condition.
    if (columns.contains(e.allColumns.minus(e.transientColumns)))
        return sqlFor(e).batchSelect;
    std::lock_guard lock(m_selectsMutex);
    auto &made = m_selects[size_t(e.index)];
    for (const auto &[set, sql] : made)
        if (set == columns)
            return sql;
    QString sql = QStringLiteral("SELECT ") + SqlQueryBuilder::columnList(e, columns, QStringLiteral("t0"))
        + QStringLiteral(" FROM ") + e.tableName() + QStringLiteral(" t0 WHERE ");
    made.emplace_back(columns, sql);
    return sql;
}

bool StoreCoordinator::loadRow(const ObjectID &id, RowSnapshot &row, StoreError *error)
{
    std::shared_ptr<SqliteConnection> db = connection(error);
    if (!db)
        return false;
    std::lock_guard lock(db->mutex());
    // The entity's rowSelect binds its one parameter to the key.
    sqlite3_stmt *s = db->prepare(sqlFor(*id.entity()).rowSelect, error);
    if (!s)
        return false;
    StatementReset reset(s);
    sqlite3_bind_int64(s, 1, id.row());
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        readRow(*id.entity(), s, row);
        return true;
    }
    // A missing row fails with code None and the message "no such row", so callers can tell it
    // apart from an engine error.
    if (rc == SQLITE_DONE)
        setError(error, StoreError::None, QStringLiteral("no such row"));
    else if (error)
        *error = db->errorFor(rc, QStringLiteral("load row"));
    return false;
}

bool StoreCoordinator::loadToMany(
    const ObjectID &id, const RelationshipDescription &r, QList<ObjectID> &ids, StoreError *error)
{
    std::shared_ptr<SqliteConnection> db = connection(error);
    if (!db)
        return false;
    std::lock_guard lock(db->mutex());
    QString sql;
    // The owning side of a join table looks up b by a and the other side a by b. A one-to-many
    // looks up destination keys by their inverse column, ordered first by position when the
    // relationship is ordered; for an ordered relationship whose inverse is list, that is ORDER BY
    // o_list, pk.
    if (r.isManyToMany()) {
        sql = r.joinOwner
            ? QStringLiteral("SELECT b FROM %1 WHERE a = ? ORDER BY b").arg(r.joinTable)
            : QStringLiteral("SELECT a FROM %1 WHERE b = ? ORDER BY a").arg(r.joinTable);
    } else {
        sql = QStringLiteral("SELECT pk FROM %1 WHERE %2 = ? ORDER BY %3pk")
                  .arg(r.destination->tableName(), r.inverse->columnName(),
                      r.ordered ? orderColumn(*r.inverse) + QStringLiteral(", ") : QString());
    }
    sqlite3_stmt *s = db->prepare(sql, error);
    if (!s)
        return false;
    StatementReset reset(s);
    sqlite3_bind_int64(s, 1, id.row());
    ids.clear();
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        ids << ObjectID(r.destination, sqlite3_column_int64(s, 0));
    if (rc != SQLITE_DONE) {
        if (error)
            *error = db->errorFor(rc, QStringLiteral("load relationship"));
        return false;
    }
    return true;
}

// Rounds the key count up to a power of two so that only a few SQL texts are ever cached. Five
// keys, for example, give width 8, the spare three parameters are bound to keys[0], and a repeated
// key in the IN list matches nothing extra. An empty batch or one over kBatchSize is refused. The
// statement is returned unreset, so the caller wraps it in StatementReset.
sqlite3_stmt *StoreCoordinator::prepareBatch(SqliteConnection &db, const QString &sqlBeforeIn,
    const QString &sqlAfterIn, const QList<qint64> &keys, StoreError *error)
{
    if (keys.isEmpty() || keys.size() > kBatchSize) {
        setError(error, StoreError::InvalidRequest, QStringLiteral("batch of %1").arg(keys.size()));
        return nullptr;
    }
    int width = 1;
    while (width < keys.size())
        width *= 2;
    // " IN (?, ?, ...)" for each width, made once.
    static const std::vector<QString> inLists = [] {
        std::vector<QString> lists;
        for (int w = 1; w <= kBatchSize; w *= 2)
            lists.push_back(QStringLiteral(" IN (?") + QStringLiteral(", ?").repeated(w - 1)
                + QLatin1Char(')'));
        return lists;
    }();
    const QString sql
        = sqlBeforeIn + inLists[size_t(qCountTrailingZeroBits(quint32(width)))] + sqlAfterIn;
    sqlite3_stmt *s = db.prepare(sql, error);
    if (!s)
        return nullptr;
    for (int i = 0; i < width; ++i)
        sqlite3_bind_int64(s, i + 1, keys[i < keys.size() ? i : 0]);
    return s;
}

bool StoreCoordinator::loadRows(const EntityDescription &e, const QList<qint64> &keys,
    const ColumnSet &asked, const std::function<void(FetchedRow &)> &each, StoreError *error)
{
    // Transient columns are never stored, so they are removed from the asked set before the select
    // is chosen.
    const ColumnSet columns = asked.minus(e.transientColumns);
    std::shared_ptr<SqliteConnection> db = connection(error);
    if (!db)
        return false;
    std::lock_guard lock(db->mutex());
    // Siblings usually have neighbouring rows (saved together): a batch that covers most of
    // its span reads the span in one range scan and skips the rows it was not asked for.
    const bool dense = !keys.isEmpty() && std::is_sorted(keys.cbegin(), keys.cend())
        && keys.last() - keys.first() < 2 * qint64(keys.size());
    sqlite3_stmt *s = nullptr;
    if (dense) {
        s = db->prepare(
            selectFor(e, columns) + QStringLiteral("t0.pk BETWEEN ? AND ? ORDER BY t0.pk"), error);
        if (s) {
            sqlite3_bind_int64(s, 1, keys.first());
            sqlite3_bind_int64(s, 2, keys.last());
        }
    } else {
        s = prepareBatch(*db, selectFor(e, columns) + QStringLiteral("t0.pk"),
            QStringLiteral(" ORDER BY t0.pk"), keys, error);
    }
    if (!s)
        return false;
    StatementReset reset(s);
    int rc;
    qsizetype next = 0;
    // Reused for every row, so its vectors keep their capacity unless each() takes them.
    FetchedRow f; // its vectors serve every row that `each` leaves them to
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const qint64 pk = sqlite3_column_int64(s, 0);
        if (dense) {
            // Rows and keys are both ascending, so one forward cursor matches them; a row whose
            // key was not asked for is skipped.
            while (next < keys.size() && keys[next] < pk)
                ++next;
            if (next == keys.size() || keys[next] != pk)
                continue;
        }
        f.id = ObjectID(&e, pk);
        readRow(e, columns, s, f.row);
        each(f);
    }
    if (rc != SQLITE_DONE) {
        if (error)
            *error = db->errorFor(rc, QStringLiteral("load rows"));
        return false;
    }
    return true;
}

bool StoreCoordinator::loadToManyRows(const RelationshipDescription &r, const QList<qint64> &owners,
    const ColumnSet &asked, std::vector<MemberRow> &members, StoreError *error)
{
    members.clear();
    if (!r.toMany) {
        setError(error, StoreError::InvalidRequest, QStringLiteral("not a to-many ") + r.name);
        return false;
    }
    ColumnSet columns = asked.minus(r.destination->transientColumns);
    // For a one-to-many, the inverse to-one column is always read, because each member's owner is
    // taken from it.
    if (!r.isManyToMany())
        columns |= ColumnSet::relationship(r.inverse->index);
    std::shared_ptr<SqliteConnection> db = connection(error);
    if (!db)
        return false;
    std::lock_guard lock(db->mutex());
    const EntityDescription &e = *r.destination;
    if (r.isManyToMany()) {
        // The pairs joined to the members' rows; the owner comes last.
        const QString owner = r.joinOwner ? QStringLiteral("j.a") : QStringLiteral("j.b");
        const QString member = r.joinOwner ? QStringLiteral("j.b") : QStringLiteral("j.a");
        sqlite3_stmt *s = prepareBatch(*db,
            QStringLiteral("SELECT ") + SqlQueryBuilder::columnList(e, columns, QStringLiteral("t0"))
                + QStringLiteral(", ") + owner + QStringLiteral(" FROM ") + r.joinTable
                + QStringLiteral(" j JOIN ") + e.tableName() + QStringLiteral(" t0 ON t0.pk = ")
                + member + QStringLiteral(" WHERE ") + owner,
            QStringLiteral(" ORDER BY ") + owner + QStringLiteral(", t0.pk"), owners, error);
        if (!s)
            return false;
        StatementReset reset(s);
        const int ownerColumn = sqlite3_column_count(s) - 1;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            MemberRow &m = members.emplace_back();
            m.owner = sqlite3_column_int64(s, ownerColumn);
            m.member.id = ObjectID(&e, sqlite3_column_int64(s, 0));
            readRow(e, columns, s, m.member.row);
        }
        if (rc != SQLITE_DONE) {
            if (error)
                *error = db->errorFor(rc, QStringLiteral("load relationship rows"));
            return false;
        }
        return true;
    }
    // The select ends in "WHERE t0.<inverse column>", so a range or an IN list can follow
    // directly. Results are ordered by owner, then by position when ordered, then by key.
    const QString owner = QStringLiteral("t0.") + r.inverse->columnName();
    const QString select = selectFor(e, columns) + owner;
    const QString order = QStringLiteral(" ORDER BY ") + owner + QStringLiteral(", ")
        + (r.ordered ? QStringLiteral("t0.") + orderColumn(*r.inverse) + QStringLiteral(", ")
                     : QString())
        + QStringLiteral("t0.pk");
    // Owners with neighbouring rows and nothing between them (siblings loaded together) are
    // one range of the owner column: a range scan instead of a look-up per owner.
    bool contiguous
        = !owners.isEmpty() && owners.last() - owners.first() == qint64(owners.size()) - 1;
    // The span test alone accepts 7, 7, 9 (span 2 equals size minus 1), so each step must also be
    // exactly one; 7, 8, 9 becomes a range from 7 to 9, while 7, 9 goes through prepareBatch().
    for (qsizetype i = 1; contiguous && i < owners.size(); ++i)
        contiguous = owners[i] == owners[i - 1] + 1;
    sqlite3_stmt *s = nullptr;
    if (contiguous) {
        s = db->prepare(select + QStringLiteral(" BETWEEN ? AND ?") + order, error);
        if (s) {
            sqlite3_bind_int64(s, 1, owners.first());
            sqlite3_bind_int64(s, 2, owners.last());
        }
    } else {
        s = prepareBatch(*db, select, order, owners, error);
    }
    if (!s)
        return false;
    StatementReset reset(s);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        MemberRow &m = members.emplace_back();
        m.member.id = ObjectID(&e, sqlite3_column_int64(s, 0));
        readRow(e, columns, s, m.member.row);
        // The owner is the inverse to-one value just read into the member's row.
        m.owner = m.member.row.toOne[size_t(r.inverse->index)].row();
    }
    if (rc != SQLITE_DONE) {
        if (error)
            *error = db->errorFor(rc, QStringLiteral("load relationship rows"));
        return false;
    }
    return true;
}

bool StoreCoordinator::fetch(const FetchRequest &request, bool withLimit, QList<FetchedRow> &rows,
    bool *exact, StoreError *error)
{
    const EntityDescription *e = m_model->entityNamed(request.entityName);
    if (!e) {
        setError(
            error, StoreError::InvalidRequest, QStringLiteral("no entity ") + request.entityName);
        return false;
    }
    SqlQueryBuilder builder(*e);
    builder.build(request, false, withLimit);
    *exact = builder.isExact();
    std::shared_ptr<SqliteConnection> db = connection(error);
    if (!db)
        return false;
    std::lock_guard lock(db->mutex());
    sqlite3_stmt *s = db->prepare(builder.sql(), error);
    if (!s)
        return false;
    StatementReset reset(s);
    const QVariantList binds = builder.bindings();
    for (int i = 0; i < binds.size(); ++i)
        SqliteConnection::bind(s, i + 1, binds[i]);
    rows.clear();
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        FetchedRow &f = rows.emplace_back();
        f.id = ObjectID(e, sqlite3_column_int64(s, 0));
        // The full readRow() reads each value at its own column position, so it relies on the
        // builder selecting the entity's full column layout.
        readRow(*e, s, f.row);
    }
    if (rc != SQLITE_DONE) {
        if (error)
            *error = db->errorFor(rc, QStringLiteral("fetch ") + request.entityName);
        return false;
    }
    return true;
}

int StoreCoordinator::count(const FetchRequest &request, bool *exact, StoreError *error)
{
    const EntityDescription *e = m_model->entityNamed(request.entityName);
    if (!e) {
        setError(
            error, StoreError::InvalidRequest, QStringLiteral("no entity ") + request.entityName);
        return -1;
    }
    SqlQueryBuilder builder(*e);
    builder.build(request, true, false);
    *exact = builder.isExact();
    // An inexact count is not run at all: -1 with exact false tells the caller to count another
    // way, while -1 with exact true means failure.
    if (!*exact)
        return -1;
    std::shared_ptr<SqliteConnection> db = connection(error);
    if (!db)
        return -1;
    std::lock_guard lock(db->mutex());
    sqlite3_stmt *s = db->prepare(builder.sql(), error);
    if (!s)
        return -1;
    StatementReset reset(s);
    const QVariantList binds = builder.bindings();
    for (int i = 0; i < binds.size(); ++i)
        SqliteConnection::bind(s, i + 1, binds[i]);
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW) {
        if (error)
            *error = db->errorFor(rc, QStringLiteral("count ") + request.entityName);
        return -1;
    }
    return int(sqlite3_column_int64(s, 0));
}

bool StoreCoordinator::save(const SaveRequest &request, StoreError *error)
{
    // Refused before any connection is taken.
    if (m_readOnly) {
        setError(error, StoreError::ReadOnly, QStringLiteral("the scan database is read-only"));
        return false;
    }
    std::shared_ptr<SqliteConnection> db = connection(error);
    if (!db)
        return false;
    // A table that still cannot be read fails the save for that reason (damage, say) before
    // anything is written.
    const EntityDescription *checked = nullptr;
    // Runs before the connection's mutex is locked below: knowRows() locks this thread's same
    // connection, and std::mutex cannot be locked twice. Only consecutive rows of one entity are
    // skipped; other repeats are checked again, which costs only the fast path.
    for (const SaveRequest::Row &row : request.inserts) {
        if (row.id.entity() == checked)
            continue;
        checked = row.id.entity();
        if (!knowRows(*checked, error)) {
            qCWarning(lcStore) << "save failed:" << (error ? error->description() : QString());
            return false;
        }
    }
    // m_writeMutex keeps this coordinator's saves one at a time; BEGIN IMMEDIATE then takes the
    // file's write lock, waiting up to the busy timeout for other processes.
    std::lock_guard writer(m_writeMutex);
    std::lock_guard lock(db->mutex());
    if (!db->exec(QStringLiteral("BEGIN IMMEDIATE"), error))
        return false;

    // Each statement is looked up once per run of rows that share it, not once per row. Text
    // is bound without a copy (it lives in the request), so a statement's bindings are cleared
    // before it is left.
    sqlite3_stmt *current = nullptr;
    QString currentSql;
    // Keeps the current statement while the SQL text stays the same. When it changes, the old
    // statement's bindings are cleared first, because bindStored() binds bytes and text in place
    // and they must not outlive this save.
    auto statementFor = [&](const QString &sql) -> sqlite3_stmt * {
        if (current && currentSql == sql)
            return current;
        if (current)
            sqlite3_clear_bindings(current);
        current = db->prepare(sql, error);
        currentSql = sql;
        return current;
    };
    // The reset after each row lets the same statement take the next row's bindings.
    auto runRow = [&](sqlite3_stmt *s) {
        const bool done = db->run(s, error);
        sqlite3_reset(s);
        return done;
    };
    // Text is bound from one buffer per attribute of each row a statement takes, reused
    // statement after statement.
    std::vector<QByteArray> scratch;
    // Each row of a multi-row statement has its own slot of scratch buffers, so no text is
    // overwritten before the step: with three attributes, slot 2 uses buffers 6 to 8. Values are
    // bound in sqlFor()'s column order; onlyChanged reads row.changed, where attributes sit at
    // their index and relationships at attributes.size() plus theirs.
    auto bindRow = [&scratch](sqlite3_stmt *s, int &n, const EntityDescription &e,
                       const SaveRequest::Row &row, bool onlyChanged, size_t slot = 0) {
        const size_t first = slot * e.attributes.size();
        if (scratch.size() < first + e.attributes.size())
            scratch.resize(first + e.attributes.size());
        for (const AttributeDescription &a : e.attributes) {
            if (a.transient || (onlyChanged && !(*row.changed)[size_t(a.index)]))
                continue;
            SqliteConnection::bindStored(s, n++, (*row.attributes)[size_t(a.index)], a.type,
                &scratch[first + size_t(a.index)]);
        }
        const size_t base = e.attributes.size();
        for (const RelationshipDescription &r : e.relationships) {
            if (r.toMany || (onlyChanged && !(*row.changed)[base + size_t(r.index)]))
                continue;
            const ObjectID &d = (*row.toOne)[size_t(r.index)];
            if (d.isNull())
                sqlite3_bind_null(s, n++);
            else
                sqlite3_bind_int64(s, n++, d.row());
        }
    };

    bool ok = true;
    std::vector<QString> deleteSql(size_t(m_model->entityCount()));
    // Each deleted row also loses its pairs in every many-to-many join table, matched on a for the
    // owning side and b for the other.
    for (const ObjectID &id : request.deletes) {
        const EntityDescription &e = *id.entity();
        QString &sql = deleteSql[size_t(e.index)];
        if (sql.isEmpty())
            sql = QStringLiteral("DELETE FROM %1 WHERE pk = ?").arg(e.tableName());
        sqlite3_stmt *s = statementFor(sql);
        ok = s != nullptr;
        if (ok) {
            sqlite3_bind_int64(s, 1, id.row());
            ok = runRow(s);
        }
        for (const RelationshipDescription &r : e.relationships) {
            if (!ok || !r.isManyToMany())
                continue;
            const QString joinSql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                        .arg(r.joinTable, r.joinOwner ? "a" : "b");
            sqlite3_stmt *j = statementFor(joinSql);
            ok = j != nullptr;
            if (ok) {
                sqlite3_bind_int64(j, 1, id.row());
                ok = runRow(j);
            }
        }
        // The first failure stops every later step, and ok false leads to the rollback below.
        if (!ok)
            break;
    }

    // New rows go in per entity and in key order, so every table and index grows at its end.
    // Sorted by (entity, row) packed in one key, so the sort compares plain numbers.
    std::vector<std::pair<std::pair<int, qint64>, const SaveRequest::Row *>> inserts;
    inserts.reserve(request.inserts.size());
    qint64 highest = 0;
    for (const SaveRequest::Row &row : request.inserts) {
        inserts.push_back({ { row.id.entity()->index, row.id.row() }, &row });
        // The highest key of all inserts decides below whether spare rows were used.
        highest = std::max(highest, row.id.row());
    }
    std::sort(inserts.begin(), inserts.end(),
        [](const auto &a, const auto &b) { return a.first < b.first; });
    // Several rows of one entity go in per statement (a power of two of them, so that few
    // statements are cached): each statement opens the table and all its indexes once.
    for (size_t i = 0; ok && i < inserts.size();) {
        const EntityDescription &e = *inserts[i].second->id.entity();
        size_t run = 1;
        while (run < kInsertRows && i + run < inserts.size()
            && inserts[i + run].second->id.entity() == &e)
            ++run;
        size_t rows = 1;
        int power = 0;
        while (rows * 2 <= run) {
            rows *= 2;
            ++power;
        }
        InsertSql &sql = sqlFor(e).insert;
        // Text for 2^power rows is built once per entity and size. Only save() reaches it, under
        // m_writeMutex, so two saves never build it at once.
        if (sql.multiRow.size() <= size_t(power))
            sql.multiRow.resize(size_t(power) + 1);
        QString &text = sql.multiRow[size_t(power)];
        if (text.isEmpty()) {
            text = sql.head + sql.values;
            for (size_t r = 1; r < rows; ++r)
                text += QLatin1Char(',') + sql.values;
        }
        sqlite3_stmt *s = statementFor(text);
        ok = s != nullptr;
        if (ok) {
            int n = 1;
            for (size_t r = 0; r < rows; ++r) {
                const SaveRequest::Row &row = *inserts[i + r].second;
                // Each row's key is bound first, as the insert column list starts with pk.
                sqlite3_bind_int64(s, n++, row.id.row());
                bindRow(s, n, e, row, false, r);
            }
            ok = runRow(s);
        }
        i += rows;
    }
    // Spare rows stored: the next one goes into the metadata with them, never lower than
    // what it holds (another coordinator of the file may have stored further ones).
    if (ok && highest >= kSpareRows) {
        sqlite3_stmt *s = statementFor(QStringLiteral(
            "INSERT INTO z_metadata (key, value) VALUES ('spareRow', ?) ON CONFLICT (key) "
            "DO UPDATE SET value = max(CAST(value AS INTEGER), CAST(excluded.value AS INTEGER))"));
        ok = s != nullptr;
        if (ok) {
            sqlite3_bind_int64(s, 1, highest + 1);
            ok = runRow(s);
        }
    }
    for (size_t i = 0; ok && i < request.updates.size(); ++i) {
        const SaveRequest::Row &row = request.updates[i];
        const EntityDescription &e = *row.id.entity();
        // The SET list follows the changed flags, so each distinct set of changes becomes its own
        // cached statement; a row with nothing stored changed is skipped.
        QStringList sets;
        for (const AttributeDescription &a : e.attributes)
            if (!a.transient && (*row.changed)[size_t(a.index)])
                sets << QStringLiteral("c_") + a.name + QStringLiteral(" = ?");
        const size_t base = e.attributes.size();
        for (const RelationshipDescription &r : e.relationships)
            if (!r.toMany && (*row.changed)[base + size_t(r.index)])
                sets << r.columnName() + QStringLiteral(" = ?");
        if (sets.isEmpty())
            continue;
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE pk = ?")
                                .arg(e.tableName(), sets.join(QStringLiteral(", ")));
        sqlite3_stmt *s = statementFor(sql);
        ok = s != nullptr;
        if (ok) {
            int n = 1;
            bindRow(s, n, e, row, true);
            // The key is bound last, after the changed values, to match "WHERE pk = ?".
            sqlite3_bind_int64(s, n, row.id.row());
            ok = runRow(s);
        }
    }
    QHash<const RelationshipDescription *, std::pair<QString, QString>> joinSql;
    for (size_t i = 0; ok && i < request.joins.size(); ++i) {
        const SaveRequest::JoinChange &j = request.joins[i];
        auto it = joinSql.find(j.relationship);
        // Both statements of a join table are made once per save; INSERT OR IGNORE makes adding an
        // existing pair do nothing.
        if (it == joinSql.end())
            it = joinSql.insert(j.relationship,
                { QStringLiteral("INSERT OR IGNORE INTO %1 (a, b) VALUES (?, ?)")
                        .arg(j.relationship->joinTable),
                    QStringLiteral("DELETE FROM %1 WHERE a = ? AND b = ?")
                        .arg(j.relationship->joinTable) });
        sqlite3_stmt *s = statementFor(j.added ? it->first : it->second);
        ok = s != nullptr;
        if (ok) {
            sqlite3_bind_int64(s, 1, j.owner);
            sqlite3_bind_int64(s, 2, j.member);
            ok = runRow(s);
        }
    }
    QHash<const RelationshipDescription *, QString> orderSql;
    for (size_t i = 0; ok && i < request.orders.size(); ++i) {
        const SaveRequest::OrderChange &o = request.orders[i];
        // Sets the member row's position column for the ordered relationship.
        QString &sql = orderSql[o.relationship];
        if (sql.isEmpty())
            sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE pk = ?")
                      .arg(o.relationship->destination->tableName(),
                          orderColumn(*o.relationship->inverse));
        sqlite3_stmt *s = statementFor(sql);
        ok = s != nullptr;
        if (ok) {
            sqlite3_bind_int64(s, 1, o.position);
            sqlite3_bind_int64(s, 2, o.member);
            ok = runRow(s);
        }
    }
    // The last statement used still holds bindings into the request, which are cleared before the
    // request can go away.
    if (current)
        sqlite3_clear_bindings(current);
    if (ok)
        ok = db->exec(QStringLiteral("COMMIT"), error);
    // A failure anywhere, the commit included, rolls back everything the save wrote; the
    // rollback's own error is dropped so *error keeps the first failure.
    if (!ok) {
        db->exec(QStringLiteral("ROLLBACK"), nullptr);
        qCWarning(lcStore) << "save failed:" << (error ? error->description() : QString());
    }
    return ok;
}

} // namespace platform::store
