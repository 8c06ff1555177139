/*
 * Gives a host-list row its link to the host it shows, stored as a to-one relation, and maps the
 * row's stored icon name to a 58-pixel icon file through ZQIconInterface.
 */
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"

#include "model/entities/ZQNetHost.h"
#include "model/env/ZQIconInterface.h"

QString ZQNetworkOverviewHostDisplayContainer::localIconFilePath() const
{
    return ZQIconInterface::get58PixelIconPathForImage(icon());
}

ZQNetHost *ZQNetworkOverviewHostDisplayContainer::parentNetHost() const
{
    return toOneAs<ZQNetHost>(QStringLiteral("parentNetHost"));
}

void ZQNetworkOverviewHostDisplayContainer::setParentNetHost(ZQNetHost *v)
{
    setToOne(QStringLiteral("parentNetHost"), v);
}
