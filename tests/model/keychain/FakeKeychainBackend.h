/*
 * Wraps the in-memory keychain store so tests can count every read, write and remove that reaches
 * it, and can make the next write fail once with status 4, "Access denied".
 */
#pragma once

#include "model/keychain/MemoryKeychainBackend.h"

// The in-memory store, counting the calls that reach it and able to refuse the next write.
class FakeKeychainBackend : public keychain::MemoryKeychainBackend
{
public:
    bool isPersistent() const override { return true; }

    std::optional<QByteArray> read(
        const QString &service, const QString &account, keychain::Status *status) override
    {
        ++calls;
        return MemoryKeychainBackend::read(service, account, status);
    }

    bool write(const QString &service, const QString &account, const QByteArray &data,
        keychain::Status *status) override
    {
        ++calls;
        // The refusal happens once, since the flag is cleared, and it never reaches the memory
        // store, so the value written before stays.
        if (failNextWrite) {
            failNextWrite = false;
            *status = { 4, "Access denied" };
            return false;
        }
        return MemoryKeychainBackend::write(service, account, data, status);
    }

    bool remove(const QString &service, const QString &account, keychain::Status *status) override
    {
        ++calls;
        return MemoryKeychainBackend::remove(service, account, status);
    }

    // Counts refused writes too; a count still at 0 shows that no call reached the store.
    int calls = 0;
    bool failNextWrite = false;
};
