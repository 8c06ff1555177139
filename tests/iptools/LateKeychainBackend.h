#pragma once

#include "model/keychain/FakeKeychainBackend.h"

#include <functional>

#include <QCoreApplication>

// A keychain that keeps the next read waiting, as one does while it asks the user to unlock
// it: whatever the user does meanwhile (`whileNextReadWaits`) reaches the program as it would,
// queued behind the caller's wait. Or one whose reads, or removals, all fail.
class LateKeychainBackend : public FakeKeychainBackend
{
public:
    std::optional<QByteArray> read(
        const QString &service, const QString &account, keychain::Status *status) override
    {
        if (std::function<void()> meanwhile = std::exchange(whileNextReadWaits, nullptr))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), std::move(meanwhile), Qt::QueuedConnection);
        if (readsFail) {
            ++calls;
            *status = { 36, "The user did not unlock the keychain in time" };
            return std::nullopt;
        }
        return FakeKeychainBackend::read(service, account, status);
    }

    bool remove(const QString &service, const QString &account, keychain::Status *status) override
    {
        if (removesFail) {
            ++calls;
            *status = { 2, "The collection is locked" };
            return false;
        }
        return FakeKeychainBackend::remove(service, account, status);
    }

    std::function<void()> whileNextReadWaits;
    // Every read fails, as while the keychain waits in vain to be unlocked.
    bool readsFail = false;
    // Every removal fails, as in a collection that stays locked.
    bool removesFail = false;
};
