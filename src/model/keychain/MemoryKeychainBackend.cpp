/*
 * Keeps passwords in a hash keyed by the pair of service and account, under one mutex that each
 * method holds for its whole run. A missing pair makes reads and removals fail with kNotFoundCode,
 * while writes always succeed.
 */
#include "model/keychain/MemoryKeychainBackend.h"

#include "model/keychain/KeychainThread.h"

#include <QCoreApplication>

namespace keychain {

Status MemoryKeychainBackend::notFound()
{
    return { kNotFoundCode,
        QCoreApplication::translate("ZQKeychain", "The password was not found.") };
}

std::optional<QByteArray> MemoryKeychainBackend::read(
    const QString &service, const QString &account, Status *status)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_items.constFind({ service, account });
    if (it == m_items.cend()) {
        *status = notFound();
        return std::nullopt;
    }
    return *it;
}

bool MemoryKeychainBackend::write(
    const QString &service, const QString &account, const QByteArray &data, Status *)
{
    std::lock_guard lock(m_mutex);
    // A second write for the same pair replaces the earlier value, so each pair holds at most one
    // password.
    m_items.insert({ service, account }, data);
    return true;
}

bool MemoryKeychainBackend::remove(const QString &service, const QString &account, Status *status)
{
    std::lock_guard lock(m_mutex);
    // Zero removed entries means the pair was never written or was already removed.
    if (m_items.remove({ service, account }) == 0) {
        *status = notFound();
        return false;
    }
    return true;
}

std::optional<QList<QVariantMap>> MemoryKeychainBackend::items(const QString &service, Status *)
{
    std::lock_guard lock(m_mutex);
    QList<QVariantMap> result;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        // A null service lists every item, but an empty, non-null one matches only items filed
        // under an empty service.
        if (service.isNull() || it.key().first == service)
            result.append({ { "svce", it.key().first }, { "acct", it.key().second } });
    }
    return result;
}

} // namespace keychain
