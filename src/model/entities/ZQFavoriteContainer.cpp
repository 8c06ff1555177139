#include "model/entities/ZQFavoriteContainer.h"

#include "model/entities/ZQFavoriteWOL.h"

ZQFavoriteContainer *ZQFavoriteContainer::parentContainer() const
{
    return toOneAs<ZQFavoriteContainer>(QStringLiteral("parent"));
}

void ZQFavoriteContainer::setParentContainer(ZQFavoriteContainer *v)
{
    setToOne(QStringLiteral("parent"), v);
}

QList<ZQFavoriteContainer *> ZQFavoriteContainer::children() const
{
    return toManyAs<ZQFavoriteContainer>(QStringLiteral("children"));
}

void ZQFavoriteContainer::addChildrenObject(ZQFavoriteContainer *v)
{
    addToMany(QStringLiteral("children"), v);
}

void ZQFavoriteContainer::removeChildrenObject(ZQFavoriteContainer *v)
{
    removeFromMany(QStringLiteral("children"), v);
}

ZQFavoriteWOL *ZQFavoriteContainer::wolFavorite() const
{
    return toOneAs<ZQFavoriteWOL>(QStringLiteral("wolFavorite"));
}

void ZQFavoriteContainer::setWolFavorite(ZQFavoriteWOL *v)
{
    setToOne(QStringLiteral("wolFavorite"), v);
}
