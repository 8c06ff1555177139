#pragma once

#include <QList>

class ZQFavoriteContainer;

namespace platform::store {
class ManagedObjectContext;
}

// The favourites as the dock menu lists them.
class ZQFavoritesInterface
{
public:
    ZQFavoritesInterface() = delete;

    // The children of the "Favorites" root, in no particular order; empty without that root.
    // With several such roots the first one fetched counts (and that is logged).
    static QList<ZQFavoriteContainer *> allWOLFavoritesForContext(
        platform::store::ManagedObjectContext *context);
};
