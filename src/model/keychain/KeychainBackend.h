#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace keychain {

// What a store reports on failure: its own status code and the text that goes with it.
struct Status
{
    int code = 0;
    QString description;
};

// Where the generic passwords live. Calls block their thread until the store has answered.
class Backend
{
public:
    virtual ~Backend() = default;

    // False for a store that forgets everything when the program ends.
    virtual bool isPersistent() const = 0;
    // The stored data, or nullopt with *status set (also when there is no such item).
    virtual std::optional<QByteArray> read(
        const QString &service, const QString &account, Status *status)
        = 0;
    // Stores data under (service, account), replacing an existing item in the same step: when
    // the write fails, the old item is still there.
    virtual bool write(
        const QString &service, const QString &account, const QByteArray &data, Status *status)
        = 0;
    // False with *status set when there was no such item or it could not be removed.
    virtual bool remove(const QString &service, const QString &account, Status *status) = 0;
    // The attributes of every item of the service (every item for a null service): "svce",
    // "acct" and "labl".
    virtual std::optional<QList<QVariantMap>> items(const QString &service, Status *status) = 0;
};

} // namespace keychain
