#pragma once

#include "model/keychain/KeychainBackend.h"

#include <QtGlobal>

namespace keychain {

// Generic passwords in the desktop's Secret Service (through QtKeychain, never with its
// clear-text fallback). Items are found by service and account. Runs on the keychain thread,
// with a D-Bus connection of its own.
class SecretServiceKeychainBackend : public Backend
{
public:
    SecretServiceKeychainBackend() = default;
    Q_DISABLE_COPY(SecretServiceKeychainBackend)

    // Whether the session bus offers a Secret Service (running or startable on demand).
    static bool isAvailable();

    bool isPersistent() const override { return true; }
    void start(const Request &request, const std::shared_ptr<Reply> &reply) override;
};

} // namespace keychain
