#include "iptools/FavoritePassword.h"

#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQFavoriteWOL.h"
#include "model/keychain/ZQKeychain.h"

#include <QCoreApplication>

namespace iptools {

bool isGone(const ZQFavoriteWOL *favorite)
{
    if (!favorite || favorite->isDeleted() || !favorite->managedObjectContext())
        return true;
    const ZQFavoriteContainer *node = favorite->container();
    return node && node->isDeleted();
}

std::optional<QString> readSshPassword(ZQFavoriteWOL *favorite, QString *trouble)
{
    if (isGone(favorite))
        return std::nullopt;
    ZQKeychainError failure;
    QString password = favorite->sshPassword(&failure);
    if (trouble && password.isEmpty() && failure.code != 0) {
        const ZQFavoriteContainer *node = favorite->container();
        *trouble = QCoreApplication::translate("iptools",
            "The SSH password of \"%1\" (user %2) could not be read from the keychain: %3")
                       .arg(node ? node->name() : favorite->ipAddress(), favorite->sshUsername(),
                           failure.localizedDescription);
    }
    return password;
}

QString applyLogin(
    ZQFavoriteWOL *favorite, const QString &formerUser, bool keep, const QString &password)
{
    if (isGone(favorite))
        return {};
    const QString key = favorite->sshPasswordKey();
    // Without a former user name the keychain had no entry for the login.
    const bool renamed
        = !key.isEmpty() && !formerUser.isEmpty() && formerUser != favorite->sshUsername();
    // Stored under the new user name, or removed there, as `keep` says.
    favorite->setLogin(password, keep);
    if (keep && !password.isEmpty() && favorite->keychainRefusedPassword()) {
        const QString user = favorite->sshUsername();
        QString trouble = user.isEmpty()
            ? QCoreApplication::translate("iptools",
                "The keychain did not store the password without a user name: TarvikX keeps "
                "it only until it quits.")
            : QCoreApplication::translate("iptools",
                "The keychain did not store the password for %1: TarvikX keeps it only until "
                "it quits.")
                  .arg(user);
        // The former entry is all the keychain has of this login: it stays.
        if (renamed)
            trouble += QLatin1Char(' ')
                + QCoreApplication::translate(
                    "iptools", "What the keychain stored for %1 stays there.")
                      .arg(formerUser);
        // Without a user name, the message above says why.
        if (!user.isEmpty() && !favorite->keychainRefusal().isEmpty())
            trouble += QLatin1Char(' ')
                + QCoreApplication::translate("iptools", "The keychain said: %1")
                      .arg(favorite->keychainRefusal());
        return trouble;
    }
    if (!renamed)
        return {};
    ZQKeychain::deletePasswordForService(ZQFavoriteWOL::keychainServiceForKey(key), formerUser);
    return {};
}

} // namespace iptools
