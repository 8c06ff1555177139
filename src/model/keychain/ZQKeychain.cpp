/*
 * Serves the ZQKeychain password calls by checking their arguments, turning each call into a
 * keychain::Request, passing it to one process-wide backend through keychain::ask, and copying a
 * failed Answer's status into the caller's optional error. The backend is picked on first use: the
 * Secret Service store when the session bus offers one, otherwise a memory store kept for this
 * session only. setBackend swaps the backend under the same mutex and forgets requests that are
 * still unanswered.
 */
#include "model/keychain/ZQKeychain.h"

#include "model/keychain/KeychainThread.h"
#include "model/keychain/MemoryKeychainBackend.h"
#include "model/keychain/SecretServiceKeychainBackend.h"
#include "platform/Logging.h"

#include <mutex>

#include <QCoreApplication>

const QString ZQKeychain::kErrorDomain = QStringLiteral("ZQKeychainErrorDomain");
// The public codes must match the keychain layer's, because failed() copies status.code through
// unchanged.
static_assert(ZQKeychain::kNoAnswerCode == keychain::kNoAnswerCode);
static_assert(ZQKeychain::kStayedLockedCode == keychain::kStayedLockedCode);
static_assert(ZQKeychain::kFailedCode == keychain::kFailedCode);
static_assert(ZQKeychain::kNotFoundCode == keychain::kNotFoundCode);

namespace {

std::mutex g_backendMutex;
std::shared_ptr<keychain::Backend> g_backend; // guarded by g_backendMutex

// Returns a copy of the shared pointer, so each caller holds its own reference and a later
// setBackend does not destroy the backend under it.
std::shared_ptr<keychain::Backend> backend()
{
    std::lock_guard lock(g_backendMutex);
    if (!g_backend) {
        if (keychain::SecretServiceKeychainBackend::isAvailable()) {
            g_backend = std::make_shared<keychain::SecretServiceKeychainBackend>();
        } else {
            qCWarning(lcKeychain) << "no Secret Service on the session bus: passwords are kept"
                                     " in memory for this session only";
            g_backend = std::make_shared<keychain::MemoryKeychainBackend>();
        }
    }
    return g_backend;
}

// Writes *error only when the caller passed one, and always returns false so callers can write
// `return setError(...)` or `ok || failed(...)`.
bool setError(ZQKeychainError *error, int code, const QString &description)
{
    if (error)
        *error = { ZQKeychain::kErrorDomain, code, description };
    return false;
}

bool invalidArguments(ZQKeychainError *error)
{
    return setError(error, ZQKeychain::kInvalidArgumentsCode,
        QCoreApplication::translate("ZQKeychain", "Some of the arguments were invalid"));
}

bool failed(ZQKeychainError *error, const keychain::Status &status)
{
    return setError(error, status.code, status.description);
}

} // namespace

bool ZQKeychain::remembersPasswords()
{
    return backend()->isPersistent();
}

QString ZQKeychain::passwordForService(
    const QString &service, const QString &account, ZQKeychainError *error)
{
    const QByteArray data = passwordDataForService(service, account, error);
    // A stored empty password reads as "" and so also lands here. Both it and a failure give a
    // null QString, and only the error tells them apart.
    if (data.isEmpty())
        return {};
    return QString::fromUtf8(data);
}

QByteArray ZQKeychain::passwordDataForService(
    const QString &service, const QString &account, ZQKeychainError *error)
{
    if (service.isEmpty() || account.isEmpty()) {
        invalidArguments(error);
        return {};
    }
    const keychain::Answer answer
        = keychain::ask(backend(), { keychain::Request::Kind::Read, service, account, {} });
    if (!answer.ok) {
        failed(error, answer.status);
        return {};
    }
    // A stored empty password still reads as "there is one", unlike a missing one.
    return answer.data.isNull() ? QByteArray("") : answer.data;
}

bool ZQKeychain::setPassword(
    const QString &password, const QString &service, const QString &account, ZQKeychainError *error)
{
    // A null QString is rejected, while an empty one is passed on and stored as an empty password.
    if (password.isNull())
        return invalidArguments(error);
    return setPasswordData(password.toUtf8(), service, account, error);
}

bool ZQKeychain::setPasswordData(const QByteArray &password, const QString &service,
    const QString &account, ZQKeychainError *error)
{
    if (password.isNull() || service.isEmpty() || account.isEmpty())
        return invalidArguments(error);
    const keychain::Answer answer
        = keychain::ask(backend(), { keychain::Request::Kind::Write, service, account, password });
    // On success the error is left untouched. On failure, failed() fills it and yields false.
    return answer.ok || failed(error, answer.status);
}

bool ZQKeychain::deletePasswordForService(
    const QString &service, const QString &account, ZQKeychainError *error, Prompt prompt)
{
    if (service.isEmpty() || account.isEmpty())
        return invalidArguments(error);
    const keychain::Answer answer = keychain::ask(backend(),
        { keychain::Request::Kind::Remove, service, account, {}, prompt == Prompt::Allowed });
    return answer.ok || failed(error, answer.status);
}

std::optional<QList<QVariantMap>> ZQKeychain::accountsForService(
    const QString &service, ZQKeychainError *error, Prompt prompt)
{
    // The service is not checked for emptiness here, because allAccounts sends a null QString
    // through this same path.
    const keychain::Answer answer = keychain::ask(
        backend(), { keychain::Request::Kind::Items, service, {}, {}, prompt == Prompt::Allowed });
    if (!answer.ok) {
        failed(error, answer.status);
        return std::nullopt;
    }
    return answer.items;
}

std::optional<QList<QVariantMap>> ZQKeychain::allAccounts(ZQKeychainError *error, Prompt prompt)
{
    return accountsForService(QString(), error, prompt);
}

void ZQKeychain::setBackend(std::unique_ptr<keychain::Backend> replacement)
{
    // With the lock held, backend() cannot hand out the new backend before the old unanswered
    // requests are forgotten. A null replacement makes the next call choose a backend afresh.
    std::lock_guard lock(g_backendMutex);
    g_backend = std::move(replacement);
    keychain::forgetUnansweredRequests();
}
