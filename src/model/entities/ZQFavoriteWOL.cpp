#include "model/entities/ZQFavoriteWOL.h"

#include "model/entities/ZQFavoriteContainer.h"

ZQFavoriteContainer *ZQFavoriteWOL::container() const
{
    return toOneAs<ZQFavoriteContainer>(QStringLiteral("container"));
}

void ZQFavoriteWOL::setContainer(ZQFavoriteContainer *v)
{
    setToOne(QStringLiteral("container"), v);
}
