/*
 * Finds the one root favourites container whose type and subtype both match, and returns its child
 * containers. A null context, or a store with no such root, gives an empty list and no fetch of
 * children.
 */
#include "model/entities/ZQFavoritesInterface.h"

#include "model/entities/ZQFavoriteContainer.h"
#include "platform/Logging.h"
#include "platform/store/ManagedObjectContext.h"

using platform::store::Key;

QList<ZQFavoriteContainer *> ZQFavoritesInterface::allWOLFavoritesForContext(
    platform::store::ManagedObjectContext *context)
{
    if (!context)
        return {};
    // Both keys must match, so a root of the same type but another subtype is never picked.
    const QList<ZQFavoriteContainer *> roots = context->fetch<ZQFavoriteContainer>(
        (Key("favoritesType") == int(ZQFavoriteContainer::RootType))
        && (Key("favoritesSubtype") == int(ZQFavoriteContainer::FavoritesSubtype)));
    if (roots.isEmpty())
        return {};
    if (roots.size() >= 2)
        qCWarning(lcModel) << "Found more than ZQFavoriteContainer entity for a mac recents "
                              "container...";
    return roots.first()->children();
}
