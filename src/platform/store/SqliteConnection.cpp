#include "platform/store/SqliteConnection.h"

#include "platform/Logging.h"

#include <mutex>
#include <sqlite3.h>

#include <QDateTime>
#include <QStringEncoder>
#include <QTimeZone>
#include <QUrl>

namespace platform::store {

namespace {

// Statements are cached by their text; fetches with IN lists of many lengths could make the
// cache grow without end, so past this size it starts again.
constexpr int kStatementCacheLimit = 400;

QString textArg(sqlite3_value *v)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return QString::fromUtf8(text, sqlite3_value_bytes(v));
}

// tarvik_text(op, caseInsensitive, a, b): Unicode text tests with QString's rules, so that
// SQL and in-memory evaluation of a predicate agree. op 0: equal, 1: contains, 2: begins with.
void textFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[2]) == SQLITE_NULL || sqlite3_value_type(argv[3]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const int op = sqlite3_value_int(argv[0]);
    const Qt::CaseSensitivity cs
        = sqlite3_value_int(argv[1]) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString a = textArg(argv[2]);
    const QString b = textArg(argv[3]);
    bool result = false;
    switch (op) {
    case 0:
        result = a.compare(b, cs) == 0;
        break;
    case 1:
        result = a.contains(b, cs);
        break;
    case 2:
        result = a.startsWith(b, cs);
        break;
    }
    sqlite3_result_int(ctx, result ? 1 : 0);
}

int noCaseCollation(void *, int lenA, const void *a, int lenB, const void *b)
{
    const QString sa = QString::fromUtf8(static_cast<const char *>(a), lenA);
    const QString sb = QString::fromUtf8(static_cast<const char *>(b), lenB);
    return sa.compare(sb, Qt::CaseInsensitive);
}

} // namespace

StoreError SqliteConnection::errorFor(int code, const QString &what) const
{
    StoreError e;
    e.sqliteCode = code & 0xff;
    switch (e.sqliteCode) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        e.code = StoreError::NotADatabase;
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        e.code = StoreError::BusyOrLocked;
        break;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
        e.code = StoreError::CannotOpen;
        break;
    default:
        e.code = StoreError::Io;
    }
    const char *detail = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
    e.message = what + QStringLiteral(": ") + QString::fromUtf8(detail);
    return e;
}

void SqliteConnection::configureEngine()
{
    // Pages read by every connection land in one pool of buffers kept for the life of the
    // process. Without it each connection takes fresh heap blocks for its pages, and the
    // kernel's first copy into memory it has not written before can cost ten times the copy
    // itself (seen under a virtual machine: 11 us a page instead of 1); a reused buffer stays
    // cheap. Pages beyond the pool, or of a larger size, come from the heap as before.
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr int kPageSize = 4096; // the engine's default, which every store uses
        int header = 0;
        if (sqlite3_config(SQLITE_CONFIG_PCACHE_HDRSZ, &header) != SQLITE_OK) {
            qCWarning(lcStore) << "the storage engine started before its page pool was set";
            return;
        }
        const int slot = (kPageSize + header + 7) & ~7;
        // Never freed: a connection may still close during the program's exit.
        char *pool = new char[size_t(slot) * kPagePoolSlots];
        if (sqlite3_config(SQLITE_CONFIG_PAGECACHE, pool, slot, kPagePoolSlots) != SQLITE_OK) {
            delete[] pool;
            qCWarning(lcStore) << "the storage engine refused its page pool";
        }
    });
}

std::shared_ptr<SqliteConnection> SqliteConnection::open(
    const QString &path, StoreError *error, int busyTimeoutMs, Mode mode)
{
    configureEngine();
    sqlite3 *db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    QByteArray name = path.toUtf8();
    if (mode != Mode::ReadWrite) {
        // A URI carries the read-only mode; the path is percent-encoded into it.
        flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
        name = QUrl::fromLocalFile(path).toEncoded()
            + (mode == Mode::Immutable ? "?immutable=1" : "?mode=ro");
    }
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    std::shared_ptr<SqliteConnection> c(new SqliteConnection(db));
    if (rc != SQLITE_OK) {
        if (error)
            *error = c->errorFor(rc, QStringLiteral("open ") + path);
        c->close();
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 0);
    sqlite3_busy_timeout(db, busyTimeoutMs);
    sqlite3_create_function_v2(db, "tarvik_text", 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
        textFunction, nullptr, nullptr, nullptr);
    sqlite3_create_collation_v2(
        db, "TARVIK_NOCASE", SQLITE_UTF8, nullptr, noCaseCollation, nullptr);
    if (mode != Mode::ReadWrite)
        return c->exec(QStringLiteral("PRAGMA foreign_keys=OFF"), error) ? c : nullptr;
    // WAL: readers on other connections never wait for the writer, and a commit survives a
    // crash of the process; NORMAL sync is durable against that (not against power loss).
    if (!c->exec(QStringLiteral("PRAGMA journal_mode=WAL"), error)
        || !c->exec(QStringLiteral("PRAGMA synchronous=NORMAL"), error)
        || !c->exec(QStringLiteral("PRAGMA foreign_keys=OFF"), error)) {
        c->close();
        return nullptr;
    }
    return c;
}

SqliteConnection::~SqliteConnection()
{
    close();
}

void SqliteConnection::finalizeAll()
{
    for (sqlite3_stmt *s : std::as_const(m_statements))
        sqlite3_finalize(s);
    m_statements.clear();
}

bool SqliteConnection::isReadOnly() const
{
    return m_db && sqlite3_db_readonly(m_db, "main") == 1;
}

void SqliteConnection::close()
{
    if (!m_db)
        return;
    finalizeAll();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

sqlite3_stmt *SqliteConnection::prepare(const QString &sql, StoreError *error)
{
    if (!m_db) {
        if (error) {
            error->code = StoreError::Closed;
            error->message = QStringLiteral("the store is closed");
        }
        return nullptr;
    }
    if (sqlite3_stmt *cached = m_statements.value(sql))
        return cached;
    if (m_statements.size() >= kStatementCacheLimit)
        finalizeAll();
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(
        m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = errorFor(rc, QStringLiteral("prepare"));
        qCWarning(lcStore) << "cannot prepare" << sql << sqlite3_errmsg(m_db);
        sqlite3_finalize(stmt);
        return nullptr;
    }
    m_statements.insert(sql, stmt);
    return stmt;
}

bool SqliteConnection::run(sqlite3_stmt *stmt, StoreError *error)
{
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) { }
    if (rc != SQLITE_DONE) {
        if (error)
            *error = errorFor(rc, QStringLiteral("step"));
        sqlite3_reset(stmt);
        return false;
    }
    return true;
}

bool SqliteConnection::exec(const QString &sql, StoreError *error)
{
    if (!m_db) {
        if (error) {
            error->code = StoreError::Closed;
            error->message = QStringLiteral("the store is closed");
        }
        return false;
    }
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK) {
        if (error)
            *error = errorFor(rc, sql.left(60));
        return false;
    }
    return true;
}

QVariant SqliteConnection::toStorage(const QVariant &value, AttributeType type)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (type) {
    case AttributeType::Integer:
        return value.toLongLong();
    case AttributeType::Boolean:
        return qlonglong(value.toBool() ? 1 : 0);
    case AttributeType::Double:
        return value.toDouble();
    case AttributeType::String:
        return value.toString();
    case AttributeType::Date:
        return value.toDateTime().toMSecsSinceEpoch();
    case AttributeType::Binary:
        return value.toByteArray();
    }
    return {};
}

QVariant SqliteConnection::fromColumn(sqlite3_stmt *stmt, int column, AttributeType type)
{
    return fromValue(sqlite3_column_value(stmt, column), type);
}

// The value of a column as its statement holds it: reading through it skips the locking and
// error bookkeeping that each sqlite3_column_*() call repeats. Only the connection's own
// thread reads it, while it holds the connection.
QVariant SqliteConnection::fromValue(sqlite3_value *v, AttributeType type)
{
    QVariant out;
    readValue(v, type, out);
    return out;
}

void SqliteConnection::readValue(sqlite3_value *v, AttributeType type, QVariant &out)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return; // most columns of a row: nothing to make
    switch (type) {
    case AttributeType::Integer:
        out = qlonglong(sqlite3_value_int64(v));
        return;
    case AttributeType::Boolean:
        out = sqlite3_value_int64(v) != 0;
        return;
    case AttributeType::Double:
        out = sqlite3_value_double(v);
        return;
    case AttributeType::String: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
        out = QString::fromUtf8(text, sqlite3_value_bytes(v));
        return;
    }
    case AttributeType::Date:
        out = QDateTime::fromMSecsSinceEpoch(sqlite3_value_int64(v), Qt::UTC);
        return;
    case AttributeType::Binary: {
        const auto *data = static_cast<const char *>(sqlite3_value_blob(v));
        out = QByteArray(data, sqlite3_value_bytes(v));
        return;
    }
    }
}

void SqliteConnection::bind(sqlite3_stmt *stmt, int index, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        sqlite3_bind_int64(stmt, index, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, v.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob64(stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray text = v.toString().toUtf8();
        sqlite3_bind_text64(stmt, index, text.constData(), sqlite3_uint64(text.size()),
            SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

void SqliteConnection::bindStored(
    sqlite3_stmt *stmt, int index, const QVariant &value, AttributeType type, QByteArray *scratch)
{
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (type) {
    case AttributeType::Integer:
        sqlite3_bind_int64(stmt, index, value.toLongLong());
        return;
    case AttributeType::Boolean:
        sqlite3_bind_int64(stmt, index, value.toBool() ? 1 : 0);
        return;
    case AttributeType::Double:
        sqlite3_bind_double(stmt, index, value.toDouble());
        return;
    case AttributeType::Date:
        sqlite3_bind_int64(stmt, index, value.toDateTime().toMSecsSinceEpoch());
        return;
    case AttributeType::String:
        if (value.typeId() == QMetaType::QString
            && !static_cast<const QString *>(value.constData())->isNull()) {
            // The file holds UTF-8: converted here (the buffer is reused row after row)
            // rather than by SQLite from UTF-16 into a fresh allocation per value.
            const auto *text = static_cast<const QString *>(value.constData());
            if (text->isEmpty()) {
                // Empty, not nil: SQLite reads a null pointer as NULL.
                sqlite3_bind_text(stmt, index, "", 0, SQLITE_STATIC);
                return;
            }
            QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
            scratch->resize(encoder.requiredSpace(text->size()));
            const char *end = encoder.appendToBuffer(scratch->data(), *text);
            sqlite3_bind_text64(stmt, index, scratch->constData(),
                sqlite3_uint64(end - scratch->constData()), SQLITE_STATIC, SQLITE_UTF8);
            return;
        }
        break;
    case AttributeType::Binary:
        if (value.typeId() == QMetaType::QByteArray
            && !static_cast<const QByteArray *>(value.constData())->isNull()) {
            const auto *bytes = static_cast<const QByteArray *>(value.constData());
            sqlite3_bind_blob64(
                stmt, index, bytes->constData(), sqlite3_uint64(bytes->size()), SQLITE_STATIC);
            return;
        }
        break;
    }
    bind(stmt, index, toStorage(value, type));
}

QString SqliteConnection::columnType(AttributeType type)
{
    switch (type) {
    case AttributeType::Integer:
    case AttributeType::Boolean:
    case AttributeType::Date:
        return QStringLiteral("INTEGER");
    case AttributeType::Double:
        return QStringLiteral("REAL");
    case AttributeType::String:
        return QStringLiteral("TEXT");
    case AttributeType::Binary:
        return QStringLiteral("BLOB");
    }
    return QStringLiteral("BLOB");
}

StatementReset::~StatementReset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

} // namespace platform::store
