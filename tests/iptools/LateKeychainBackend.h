#pragma once

#include "model/keychain/FakeKeychainBackend.h"

#include <functional>

// A keychain that keeps the next read waiting, as one does while it asks the user to unlock
// it: whatever the user does meanwhile (`whileNextReadWaits`) happens before the answer.
class LateKeychainBackend : public FakeKeychainBackend
{
public:
    std::optional<QByteArray> read(
        const QString &service, const QString &account, keychain::Status *status) override
    {
        if (std::function<void()> meanwhile = std::exchange(whileNextReadWaits, nullptr))
            meanwhile();
        return FakeKeychainBackend::read(service, account, status);
    }

    std::function<void()> whileNextReadWaits;
};
