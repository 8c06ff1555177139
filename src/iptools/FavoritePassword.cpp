#include "iptools/FavoritePassword.h"

#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQFavoriteWOL.h"
#include "model/keychain/ZQKeychain.h"
#include "platform/store/ManagedObjectContext.h"

#include <memory>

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

QString loginRefusal(const ZQFavoriteWOL *favorite)
{
    const ZQFavoriteContainer *node = favorite ? favorite->container() : nullptr;
    if (!node || !node->isChildOfLastScanContainer())
        return {};
    return QCoreApplication::translate("iptools",
        "\"%1\" is an entry of Last Scan, which each scan makes anew from what it finds: a "
        "login given to it would be gone after the next scan. Drag it to Favorites and give "
        "the login to the favorite there.")
        .arg(node->name());
}

QString refusedPasswordTrouble(const ZQFavoriteWOL *favorite, const QString &formerUser)
{
    if (!favorite || !favorite->keychainRefusedPassword())
        return {};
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
    if (!formerUser.isEmpty())
        trouble += QLatin1Char(' ')
            + QCoreApplication::translate("iptools", "What the keychain stored for %1 stays there.")
                  .arg(formerUser);
    // Without a user name, the message above says why.
    if (!user.isEmpty() && !favorite->keychainRefusal().isEmpty())
        trouble += QLatin1Char(' ')
            + QCoreApplication::translate("iptools", "The keychain said: %1")
                  .arg(favorite->keychainRefusal());
    return trouble;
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
    if (keep && !password.isEmpty() && favorite->keychainRefusedPassword())
        return refusedPasswordTrouble(favorite, renamed ? formerUser : QString());
    if (!renamed)
        return {};
    ZQKeychain::deletePasswordForService(ZQFavoriteWOL::keychainServiceForKey(key), formerUser);
    return {};
}

platform::store::UndoStep keychainEntryFollowsUserName(
    const QUrl &settings, const QString &formerUser, const QString &newUser)
{
    // A password taken back to no user name has no entry to go to: the step keeps it for its
    // Redo, as the favourite keeps one the keychain refused.
    auto kept = std::make_shared<QString>();
    return [settings, formerUser, newUser, kept](
               platform::store::ManagedObjectContext *context, bool undo, bool tryOnly) {
        // The entry is no row of the store: the step's rows say whether it can apply.
        if (tryOnly || formerUser == newUser)
            return platform::store::SaveChanges();
        auto *favorite = qobject_cast<ZQFavoriteWOL *>(context->objectWithURI(settings));
        if (isGone(favorite) || !favorite->storePasswordInKeychain())
            return platform::store::SaveChanges();
        const QString key = favorite->value(QStringLiteral("sshPasswordKey")).toString();
        if (key.isEmpty())
            return platform::store::SaveChanges();
        const QString service = ZQFavoriteWOL::keychainServiceForKey(key);
        const QString &from = undo ? newUser : formerUser;
        const QString &to = undo ? formerUser : newUser;
        const QString password
            = from.isEmpty() ? *kept : ZQKeychain::passwordForService(service, from);
        if (password.isEmpty())
            return platform::store::SaveChanges();
        // The entry under the name left behind goes only once the password is in its place.
        if (to.isEmpty())
            *kept = password;
        else if (ZQKeychain::setPassword(password, service, to))
            kept->clear();
        else
            return platform::store::SaveChanges();
        if (!from.isEmpty())
            ZQKeychain::deletePasswordForService(service, from);
        return platform::store::SaveChanges();
    };
}

} // namespace iptools
