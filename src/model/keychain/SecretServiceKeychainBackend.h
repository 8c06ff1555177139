#pragma once

#include "model/keychain/KeychainBackend.h"

namespace keychain {

// Generic passwords in the desktop's Secret Service (through QtKeychain, never with its
// clear-text fallback). Items are found by service and account.
class SecretServiceKeychainBackend : public Backend
{
public:
    SecretServiceKeychainBackend() = default;
    Q_DISABLE_COPY(SecretServiceKeychainBackend)

    // Whether the session bus offers a Secret Service (running or startable on demand).
    static bool isAvailable();

    bool isPersistent() const override { return true; }
    std::optional<QByteArray> read(
        const QString &service, const QString &account, Status *status) override;
    bool write(const QString &service, const QString &account, const QByteArray &data,
        Status *status) override;
    bool remove(const QString &service, const QString &account, Status *status) override;
    std::optional<QList<QVariantMap>> items(const QString &service, Status *status) override;
};

} // namespace keychain
