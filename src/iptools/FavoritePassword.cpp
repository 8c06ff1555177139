#include "iptools/FavoritePassword.h"

#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQFavoriteWOL.h"
#include "model/keychain/ZQKeychain.h"

#include <QPointer>

namespace iptools {

bool isGone(const ZQFavoriteWOL *favorite)
{
    if (!favorite || favorite->isDeleted() || !favorite->managedObjectContext())
        return true;
    const ZQFavoriteContainer *node = favorite->container();
    return node && node->isDeleted();
}

std::optional<QString> readSshPassword(ZQFavoriteWOL *favorite)
{
    if (isGone(favorite))
        return std::nullopt;
    const QPointer<ZQFavoriteWOL> guard(favorite);
    QString password = favorite->sshPassword();
    if (!guard || isGone(guard))
        return std::nullopt;
    return password;
}

void applyLogin(ZQFavoriteWOL *favorite, const QString &formerUser, bool keep,
    const std::optional<QString> &password)
{
    if (isGone(favorite))
        return;
    // A keychain that asks to be unlocked runs the event loop: the favourite may go meanwhile.
    const QPointer<ZQFavoriteWOL> guard(favorite);
    std::optional<QString> chosen = password;
    const QString key = favorite->sshPasswordKey();
    if (!key.isEmpty() && formerUser != favorite->sshUsername()) {
        const QString service = ZQFavoriteWOL::keychainServiceForKey(key);
        if (!chosen) {
            chosen = ZQKeychain::passwordForService(service, formerUser);
            if (!guard || isGone(guard))
                return;
        }
        ZQKeychain::deletePasswordForService(service, formerUser);
    }
    if (!password && (!chosen || chosen->isEmpty())) {
        // Kept in memory when the keychain had none under the former name.
        chosen = readSshPassword(favorite);
        if (!chosen)
            return;
    }
    if (favorite->storePasswordInKeychain() != keep)
        favorite->setStorePasswordInKeychain(keep);
    if (!guard || isGone(guard))
        return;
    favorite->setSshPassword(*chosen);
}

} // namespace iptools
