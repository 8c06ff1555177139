#include "iptools/FavoritePassword.h"

#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQFavoriteWOL.h"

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

} // namespace iptools
