#pragma once

#include <QMetaType>
#include <QString>

namespace platform::store {

// A failure of the store, as a value. Codes are this store's own; `sqliteCode` keeps the
// engine's primary result code when the failure came from it.
struct StoreError
{
    enum Code
    {
        None = 0,
        NotADatabase, // the file is not an SQLite database (or is damaged beyond reading)
        IncompatibleModel, // the schema cannot be migrated to the current model
        BusyOrLocked, // another connection holds the file: never moved aside
        CannotOpen, // the file or its folder cannot be opened or created
        Closed, // the store was closed (deleted) under the caller
        Io, // any other engine failure
        InvalidRequest, // an entity or key that the model does not have
        NoParent, // a context without a store or parent context
        NewerModel, // written by a newer version of the model: cannot be migrated back
        ReadOnly, // the file can be read but not written: saves are refused
        Damaged, // part of the file cannot be read (found by the integrity check)
    };

    static inline const QString Domain = QStringLiteral("TarvikStoreErrorDomain");

    QString domain = Domain;
    int code = None;
    int sqliteCode = 0;
    QString message;
    QString failureReason; // a second line for the user, when there is one

    bool isError() const { return code != None; }
    // Part of the file cannot be read: found by the integrity check, or met by a statement on
    // a store that opened (the engine's SQLITE_CORRUPT or SQLITE_NOTADB, which the open itself
    // answers by moving the file aside).
    bool isDamage() const { return code == Damaged || code == NotADatabase; }
    QString description() const;
};

} // namespace platform::store

Q_DECLARE_METATYPE(platform::store::StoreError)
