#pragma once

#include <chrono>
#include <memory>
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

// One question to a store.
struct Request
{
    enum class Kind
    {
        Read,
        Write,
        Remove,
        Items
    };

    Kind kind = Kind::Read;
    QString service;
    QString account;
    QByteArray data; // what a write stores
    bool mayUnlock = true; // false: what is locked fails the request, no prompt is shown
};

// A store's answer to one request.
struct Answer
{
    bool ok = false;
    Status status; // why not, when !ok
    QByteArray data; // what a read found
    QList<QVariantMap> items; // what a listing found
};

// Where a store sends its answer. Safe to call from any thread; only the first answer counts.
class Reply
{
public:
    virtual ~Reply() = default;

    // When the caller stops waiting (moved when the store says it is still at work). A store
    // gives up what it has not done by then: nothing of a request runs after its caller was
    // answered.
    virtual std::chrono::steady_clock::time_point deadline() const = 0;

    // The store is still at work, for a reason that may take this long from now (an unlock
    // prompt on screen waits for its user): the caller waits that long before giving up, and
    // no longer (zero: the store knows it will not answer in time, the caller stops waiting at
    // once). False when the caller has stopped waiting already: then nothing more of the
    // request may be done, above all no prompt put on screen for nobody.
    virtual bool stillWorking(std::chrono::milliseconds more) = 0;
    virtual void answer(Answer answer) = 0;
};

// Where the generic passwords live. Every request runs on the keychain's own thread (never
// the caller's), one at a time.
class Backend
{
public:
    virtual ~Backend() = default;

    // False for a store that forgets everything when the program ends.
    virtual bool isPersistent() const = 0;
    // Starts the request on the keychain thread and answers it through `reply`, before it
    // returns or later from that thread's event loop.
    //  - Read: the stored data, or not ok (also when there is no such item: then, and only
    //    then, with the not-found code).
    //  - Write: stores data under (service, account), replacing an existing item in the same
    //    step: when the write fails, the old item is still there.
    //  - Remove: not ok when there was no such item or it could not be removed.
    //  - Items: the attributes of every item of the service (every item for a null service):
    //    "svce", "acct" and "labl".
    // A store that would have to ask its user to unlock it for a request that may not unlock
    // fails it with the stayed-locked code instead.
    virtual void start(const Request &request, const std::shared_ptr<Reply> &reply) = 0;
};

// A store whose calls answer before they return (they hold the keychain thread meanwhile).
class BlockingBackend : public Backend
{
public:
    void start(const Request &request, const std::shared_ptr<Reply> &reply) override;

    // The stored data, or nullopt with *status set (also when there is no such item).
    virtual std::optional<QByteArray> read(
        const QString &service, const QString &account, Status *status)
        = 0;
    virtual bool write(
        const QString &service, const QString &account, const QByteArray &data, Status *status)
        = 0;
    virtual bool remove(const QString &service, const QString &account, Status *status) = 0;
    virtual std::optional<QList<QVariantMap>> items(const QString &service, Status *status) = 0;
};

} // namespace keychain
