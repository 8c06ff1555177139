#pragma once

#include "model/keychain/KeychainBackend.h"

#include <mutex>

#include <QHash>

namespace keychain {

// Keeps passwords for this run only, when no Secret Service is there to remember them. Never
// writes them anywhere.
class MemoryKeychainBackend : public BlockingBackend
{
public:
    MemoryKeychainBackend() = default;
    Q_DISABLE_COPY(MemoryKeychainBackend)

    bool isPersistent() const override { return false; }
    std::optional<QByteArray> read(
        const QString &service, const QString &account, Status *status) override;
    bool write(const QString &service, const QString &account, const QByteArray &data,
        Status *status) override;
    bool remove(const QString &service, const QString &account, Status *status) override;
    std::optional<QList<QVariantMap>> items(const QString &service, Status *status) override;

    static Status notFound();

private:
    using Key = std::pair<QString, QString>; // service, account

    std::mutex m_mutex;
    QHash<Key, QByteArray> m_items;
};

} // namespace keychain
