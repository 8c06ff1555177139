#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace keychain {
class Backend;
}

// Why a keychain call failed.
struct ZQKeychainError
{
    QString domain;
    int code = 0;
    QString localizedDescription;
};

// Generic passwords by service and account. They live in the desktop's Secret Service; where
// there is none, only in memory for this run (remembersPasswords() tells the caller, so the
// user can be told), never in a file or the settings. Calls block the calling thread until
// the store answers, a few seconds at most (longer while the store shows an unlock prompt),
// and run nothing of the program meanwhile: the store is asked on a thread of its own.
class ZQKeychain
{
public:
    ZQKeychain() = delete;

    static const QString kErrorDomain;
    // A service or account was missing.
    static constexpr int kInvalidArgumentsCode = -1001;
    // There was no such password: the store answered so, with nothing locked in the way. The
    // only failure that means "nothing stored"; every other one means "could not tell".
    static constexpr int kNotFoundCode = 1;
    // The keychain did not answer in time (or has not answered an earlier request yet).
    static constexpr int kNoAnswerCode = -1002;
    // The keychain is locked, and stayed so: its unlock prompt was dismissed or not answered.
    static constexpr int kStayedLockedCode = -1003;
    // The keychain refused or failed the request; the description gives its reason.
    static constexpr int kFailedCode = -1004;

    // Whether a call may put the keychain's unlock prompt on screen. Work the user did not ask
    // for (tidying up at the start) never does: a locked keychain then fails it with
    // kStayedLockedCode at once.
    enum class Prompt
    {
        Allowed,
        Never
    };

    // False when passwords are kept in memory only and are gone when the program ends.
    static bool remembersPasswords();

    // Empty when there is none, it is empty, or the look-up fails.
    static QString passwordForService(
        const QString &service, const QString &account, ZQKeychainError *error = nullptr);
    // Null when there is none or the look-up fails.
    static QByteArray passwordDataForService(
        const QString &service, const QString &account, ZQKeychainError *error = nullptr);
    // Replaces any existing password in one step: when storing fails, the old one stays.
    static bool setPassword(const QString &password, const QString &service, const QString &account,
        ZQKeychainError *error = nullptr);
    static bool setPasswordData(const QByteArray &password, const QString &service,
        const QString &account, ZQKeychainError *error = nullptr);
    // False when there was no such password or it could not be removed. Only the program's own
    // entry goes: another program's of the same service and account, or one in another keyring
    // than the one the program writes to, stays.
    static bool deletePasswordForService(const QString &service, const QString &account,
        ZQKeychainError *error = nullptr, Prompt prompt = Prompt::Allowed);
    // The attributes ("svce", "acct", "labl") of every password of the service, or of every
    // password for a null service.
    static std::optional<QList<QVariantMap>> accountsForService(
        const QString &service, ZQKeychainError *error = nullptr, Prompt prompt = Prompt::Allowed);
    static std::optional<QList<QVariantMap>> allAccounts(
        ZQKeychainError *error = nullptr, Prompt prompt = Prompt::Allowed);

    // Replaces the store the calls go to (tests use a fake); null returns to the default
    // choice, made again on the next call.
    static void setBackend(std::unique_ptr<keychain::Backend> backend);
};
