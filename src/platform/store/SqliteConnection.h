#pragma once

#include "platform/store/EntityDescription.h"
#include "platform/store/StoreError.h"

#include <memory>
#include <mutex>

#include <QHash>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace platform::store {

// One SQLite connection with its cache of prepared statements. Used by one thread at a time:
// the owner holds mutex() for the length of each operation (so the coordinator can close it
// safely from another thread).
class SqliteConnection
{
    Q_DISABLE_COPY(SqliteConnection)

public:
    // How long a statement waits for another writer before it reports busy.
    static constexpr int kBusyTimeoutMs = 10000;

    enum class Mode
    {
        ReadWrite, // created when missing, switched to write-ahead logging
        // Never writes the file or makes one. Needs the file's journal and shared-memory files
        // beside it, or a folder where they can be made.
        ReadOnly,
        // Reads the file alone, as on read-only media: no locks, no journal. Only for a file
        // whose write-ahead log is empty or gone and that nothing can change meanwhile.
        Immutable,
    };

    static std::shared_ptr<SqliteConnection> open(const QString &path, StoreError *error,
        int busyTimeoutMs = kBusyTimeoutMs, Mode mode = Mode::ReadWrite);
    // The engine's process-wide settings (its page buffers). open() makes them before the first
    // connection; a program that also opens files with the engine directly calls this first.
    // Once the engine has started without them, they stay off and a warning says so.
    static void configureEngine();
    // How many page buffers the process keeps for every connection to share.
    static constexpr int kPagePoolSlots = 1024;
    ~SqliteConnection();

    std::mutex &mutex() { return m_mutex; }
    bool isOpen() const { return m_db != nullptr; }
    // True when the engine opened the file without write access (a read-only file system).
    bool isReadOnly() const;
    void close();
    sqlite3 *handle() const { return m_db; }

    // A cached statement, reset and with its bindings cleared; null with *error on failure.
    sqlite3_stmt *prepare(const QString &sql, StoreError *error);
    bool exec(const QString &sql, StoreError *error);
    // Runs a statement prepared with prepare() to its end (no rows expected).
    bool run(sqlite3_stmt *stmt, StoreError *error);
    StoreError errorFor(int code, const QString &what) const;

    // Values as stored: Integer, Boolean and Date (ms since the epoch, UTC) are integers.
    static QVariant toStorage(const QVariant &value, AttributeType type);
    static QVariant fromColumn(sqlite3_stmt *stmt, int column, AttributeType type);
    static QVariant fromValue(sqlite3_value *value, AttributeType type);
    // The same into a nil variant, without a temporary.
    static void readValue(sqlite3_value *value, AttributeType type, QVariant &out);
    static void bind(sqlite3_stmt *stmt, int index, const QVariant &storageValue);
    // Binds an attribute value as toStorage() would store it, without converting the variant
    // first. Bytes are bound in place and text as UTF-8 written into `scratch`: `value` and
    // `scratch` must outlive the statement's next step (or its bindings be cleared), and one
    // scratch buffer serves one parameter at a time.
    static void bindStored(sqlite3_stmt *stmt, int index, const QVariant &value, AttributeType type,
        QByteArray *scratch);
    static QString columnType(AttributeType type);

private:
    explicit SqliteConnection(sqlite3 *db)
        : m_db(db)
    { }
    void finalizeAll();

    sqlite3 *m_db = nullptr;
    std::mutex m_mutex;
    QHash<QString, sqlite3_stmt *> m_statements;
};

// Resets a cached statement when it goes out of scope.
class StatementReset
{
public:
    explicit StatementReset(sqlite3_stmt *stmt)
        : m_stmt(stmt)
    { }
    ~StatementReset();
    StatementReset(const StatementReset &) = delete;
    StatementReset &operator=(const StatementReset &) = delete;

private:
    sqlite3_stmt *m_stmt;
};

} // namespace platform::store
