#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"

#include "model/entities/ZQNetHost.h"

ZQNetHost *ZQNetworkOverviewHostDisplayContainer::parentNetHost() const
{
    return toOneAs<ZQNetHost>(QStringLiteral("parentNetHost"));
}

void ZQNetworkOverviewHostDisplayContainer::setParentNetHost(ZQNetHost *v)
{
    setToOne(QStringLiteral("parentNetHost"), v);
}
