#include "iptools/FavoritePassword.h"

#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQFavoriteWOL.h"
#include "model/keychain/ZQKeychain.h"
#include "platform/Logging.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreCoordinator.h"
#include "platform/store/UndoManager.h"

#include <memory>

#include <QCoreApplication>
#include <QSet>
#include <QStringList>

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

namespace {

QString favoriteName(const ZQFavoriteWOL *favorite)
{
    const ZQFavoriteContainer *node = favorite->container();
    return node ? node->name() : favorite->ipAddress();
}

// What the user must be told when the keychain kept a password it was asked to remove.
QString removalRefusedTrouble(const QString &user, const QString &why)
{
    return QCoreApplication::translate("iptools",
        "The keychain did not remove the password it stored for %1, which stays there; "
        "TarvikX does not use it. The keychain said: %2")
        .arg(user, why);
}

// What the user must be told when a login's entry is other favourites' too: the new password
// is theirs as well (`written`), or the entry stayed for them.
QString sharedEntryNote(
    const ZQFavoriteWOL *favorite, const QString &user, qsizetype sharers, bool written)
{
    const QString others = sharers == 1
        ? QCoreApplication::translate("iptools", "another favorite")
        : QCoreApplication::translate("iptools", "%1 other favorites").arg(sharers);
    if (written)
        return QCoreApplication::translate("iptools",
            "\"%1\" shares its keychain entry for %2 with %3 of the same name and MAC "
            "address: the new password is used there too.")
            .arg(favoriteName(favorite), user, others);
    return QCoreApplication::translate("iptools",
        "The password of \"%1\" for %2 stays in the keychain: it is shared with %3 of the "
        "same name and MAC address.")
        .arg(favoriteName(favorite), user, others);
}

} // namespace

QString applyLogin(
    ZQFavoriteWOL *favorite, const QString &formerUser, bool keep, const QString &password)
{
    if (isGone(favorite))
        return {};
    const QString key = favorite->sshPasswordKey();
    // Without a former user name the keychain had no entry for the login.
    const bool renamed
        = !key.isEmpty() && !formerUser.isEmpty() && formerUser != favorite->sshUsername();
    // An entry under the former name is the login's only while the keychain kept it; one left
    // there while it was off was never shown, and stays.
    const bool formerEntryWasUsed = favorite->storePasswordInKeychain();
    // Stored under the new user name, or removed there, as `keep` says.
    favorite->setLogin(password, keep);
    if (keep && !password.isEmpty() && favorite->keychainRefusedPassword())
        return refusedPasswordTrouble(favorite, renamed ? formerUser : QString());
    QStringList trouble;
    if (favorite->keychainKeptRemovedPassword())
        trouble << removalRefusedTrouble(
            favorite->sshUsername(), favorite->keychainRemovalRefusal());
    if (const QStringList sharers = favorite->keychainEntrySharers(); !sharers.isEmpty())
        trouble << sharedEntryNote(
            favorite, favorite->sshUsername(), sharers.size(), keep && !password.isEmpty());
    // The entry under the former name goes unless another favourite still uses it. Without a
    // user name the login has no entry to go to: the former one stays, for Undo to find it
    // there (and the user was told so).
    ZQKeychainError failure;
    if (renamed && formerEntryWasUsed && !favorite->sshUsername().isEmpty()
        && !ZQFavoriteWOL::keychainEntryUsedByAnother(
            favorite->managedObjectContext(), key, formerUser, favorite)
        && !ZQKeychain::deletePasswordForService(
            ZQFavoriteWOL::keychainServiceForKey(key), formerUser, &failure)
        && failure.code != ZQKeychain::kNotFoundCode)
        trouble << removalRefusedTrouble(formerUser, failure.localizedDescription);
    return trouble.join(QLatin1Char(' '));
}

QString applyLoginWithUnreadPassword(ZQFavoriteWOL *favorite, const QString &formerUser, bool keep)
{
    if (isGone(favorite))
        return {};
    const QString key = favorite->sshPasswordKey();
    if (key.isEmpty() || formerUser.isEmpty()) {
        // No entry could be named: nothing in the keychain is at stake.
        if (favorite->storePasswordInKeychain() != keep)
            favorite->setStorePasswordInKeychain(keep);
        return {};
    }
    if (!keep) {
        favorite->stopKeepingPasswordLeavingItsEntry();
        return QCoreApplication::translate("iptools",
            "The SSH password of \"%1\" could not be read from the keychain, so it stays stored "
            "there for %2. TarvikX does not use it while \"Store in keychain\" is off; enter "
            "the password to use it.")
            .arg(favoriteName(favorite), formerUser);
    }
    if (formerUser == favorite->sshUsername())
        return {};
    // A new user name takes the entry along, once it can be read: read again now, as the
    // keychain may have been unlocked since the sheet opened.
    const QString service = ZQFavoriteWOL::keychainServiceForKey(key);
    ZQKeychainError failure;
    const QString password = ZQKeychain::passwordForService(service, formerUser, &failure);
    if (!password.isEmpty())
        return applyLogin(favorite, formerUser, true, password);
    if (failure.code == 0 || failure.code == ZQKeychain::kNotFoundCode)
        return {}; // nothing stored to take along
    return QCoreApplication::translate("iptools",
        "The SSH password of \"%1\" could not be read from the keychain, so it stays stored "
        "there for %2 and was not moved to %3. Enter the password to use it for %3. The "
        "keychain said: %4")
        .arg(favoriteName(favorite), formerUser, favorite->sshUsername(),
            failure.localizedDescription);
}

platform::store::UndoStep keychainEntryFollowsUserName(
    const QUrl &settings, const QString &formerUser, const QString &newUser)
{
    // The step holds no password: what it takes along, it finds in the keychain (or, for a
    // login without a user name, in the favourite's memory, as the edit left it).
    return [settings, formerUser, newUser](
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
        // Redo of a cleared user name does what the edit did: the entry stays under the former
        // name, where the step back finds it.
        if (to.isEmpty() && !undo)
            return platform::store::SaveChanges();
        platform::store::UndoManager *history = context->undoManager();
        const QString name = favoriteName(favorite);
        // Without its password the user name does not change: the login would lose it.
        auto refuse = [&](const QString &why) {
            if (history)
                history->refuseStep(why);
            return platform::store::SaveChanges();
        };
        ZQKeychainError failure;
        // Back from no user name, the password is where the clearing left it: under this name.
        const QString &source = from.isEmpty() ? to : from;
        QString password = ZQKeychain::passwordForService(service, source, &failure);
        if (password.isEmpty() && failure.code != 0 && failure.code != ZQKeychain::kNotFoundCode)
            return refuse(from.isEmpty()
                    ? QCoreApplication::translate("iptools",
                        "The SSH user of \"%1\" stays empty: its password for %2 could not be "
                        "read from the keychain. The keychain said: %3")
                          .arg(name, to, failure.localizedDescription)
                    : QCoreApplication::translate("iptools",
                        "The SSH user of \"%1\" stays %2: its password could not be read from "
                        "the keychain to go along to %3. The keychain said: %4")
                          .arg(name, from,
                              to.isEmpty() ? QCoreApplication::translate("iptools", "no user name")
                                           : to,
                              failure.localizedDescription));
        if (from.isEmpty()) {
            // Undo of a cleared name: the entry is still where the clearing left it, or it went
            // meanwhile and nothing brings it back.
            if (!password.isEmpty() || undo)
                return platform::store::SaveChanges();
            // A name given where there was none, taken back and now done again: the favourite
            // kept the password in memory since the edit gave it one, as it keeps one without
            // a user name.
            password = favorite->sshPassword();
        }
        if (password.isEmpty())
            return platform::store::SaveChanges(); // nothing stored to take along
        if (!to.isEmpty()) {
            // One account on one computer: what another favourite keeps under the new name is
            // replaced for it too, and the user learns of it.
            QStringList sharers;
            if (ZQFavoriteWOL::keychainEntryUsedByAnother(context, key, to, favorite, &sharers)
                && ZQKeychain::passwordForService(service, to) == password)
                sharers.clear();
            if (!ZQKeychain::setPassword(password, service, to, &failure))
                return refuse(QCoreApplication::translate("iptools",
                    "The SSH user of \"%1\" stays %2: the keychain did not store its password "
                    "for %3. The keychain said: %4")
                                  .arg(name, from, to, failure.localizedDescription));
            if (history && !sharers.isEmpty())
                history->noteStepTrouble(sharedEntryNote(favorite, to, sharers.size(), true));
        }
        // The entry under the name left behind goes once the password is in its place (for
        // no user name: the favourite's memory, where the edit put it too), and only when no
        // other favourite uses it.
        if (!from.isEmpty()
            && !ZQFavoriteWOL::keychainEntryUsedByAnother(context, key, from, favorite)
            && !ZQKeychain::deletePasswordForService(service, from, &failure)
            && failure.code != ZQKeychain::kNotFoundCode && history)
            history->noteStepTrouble(removalRefusedTrouble(from, failure.localizedDescription));
        return platform::store::SaveChanges();
    };
}

int removeEntriesOfGoneFavorites(platform::store::ManagedObjectContext *context)
{
    if (!context || !context->persistentStoreCoordinator())
        return 0;
    const QString store = context->persistentStoreCoordinator()->storeUUID();
    // The favourites first: a store that cannot be read leaves every entry where it is.
    platform::store::StoreError readFailure;
    const QList<ZQFavoriteWOL *> favorites = context->fetch<ZQFavoriteWOL>({}, {}, 0, &readFailure);
    if (store.isEmpty() || readFailure.code != platform::store::StoreError::None) {
        qCWarning(lcKeychain) << "the favourites could not be read; no entry is removed";
        return 0;
    }
    QStringList inUse;
    auto use = [&inUse](const QString &key) {
        if (!key.isEmpty() && !inUse.contains(key))
            inUse << key;
    };
    for (ZQFavoriteWOL *settings : favorites)
        use(settings->keychainKey());
    // A favourite that Undo or Redo can bring back, under any key it held, keeps its entries.
    if (const platform::store::UndoManager *history = context->undoManager()) {
        for (const platform::store::ManagedObject *object : history->objectsStepsCanRestore()) {
            const auto *settings = qobject_cast<const ZQFavoriteWOL *>(object);
            if (!settings)
                continue;
            use(settings->keychainKey());
            for (const QVariant &key :
                history->formerValues(settings, QStringLiteral("sshPasswordKey")))
                use(key.toString());
        }
    }
    // Every key this store's favourites hold is its own from now on (also one written before
    // keys were remembered), for when its favourite goes.
    const QStringList known = ZQFavoriteWOL::keychainKeysOfStore(store);
    QStringList keep = inUse;
    QSet<QString> gone;
    for (const QString &key : known)
        if (!inUse.contains(key))
            gone.insert(key);
    // Most starts have nothing to tidy and ask the keychain nothing.
    if (gone.isEmpty()) {
        if (QSet<QString>(keep.cbegin(), keep.cend())
            != QSet<QString>(known.cbegin(), known.cend()))
            ZQFavoriteWOL::setKeychainKeysOfStore(store, keep);
        return 0;
    }
    // Tidying up is nothing the user asked for: a locked keychain is not unlocked for it (no
    // prompt at the start), and waits for a start that finds it open.
    ZQKeychainError failure;
    const std::optional<QList<QVariantMap>> items
        = ZQKeychain::allAccounts(&failure, ZQKeychain::Prompt::Never);
    int removed = 0;
    QSet<QString> stays;
    if (!items) {
        qCInfo(lcKeychain) << "the keychain did not list its entries; none is removed now:"
                           << failure.code;
        stays = gone;
    } else {
        const QString prefix = ZQFavoriteWOL::keychainServiceForKey(QString());
        for (const QVariantMap &item : *items) {
            const QString service = item.value(QStringLiteral("svce")).toString();
            const QString account = item.value(QStringLiteral("acct")).toString();
            if (!service.startsWith(prefix) || account.isEmpty())
                continue;
            // Only what this store's favourites wrote: another store's entries are not its own.
            const QString key = service.mid(prefix.size());
            if (!gone.contains(key))
                continue;
            ZQKeychainError error;
            if (ZQKeychain::deletePasswordForService(
                    service, account, &error, ZQKeychain::Prompt::Never)
                || error.code == ZQKeychain::kNotFoundCode) {
                ++removed;
            } else {
                qCWarning(lcKeychain) << "an entry of a removed favourite stays:" << error.code;
                stays.insert(key); // tried again at the next start
            }
        }
    }
    for (const QString &key : known)
        if (stays.contains(key))
            keep << key;
    ZQFavoriteWOL::setKeychainKeysOfStore(store, keep);
    return removed;
}

} // namespace iptools
