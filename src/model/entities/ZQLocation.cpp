/*
 * Maps a location record's three parent links onto named to-one relationships: a network's
 * user-assigned location, a network's calculated location, and a scan. Each getter and setter pair
 * shares one key string, so changing one without the other would break the link.
 */
#include "model/entities/ZQLocation.h"

#include "model/entities/ZQNetwork.h"
#include "model/entities/ZQNetworkScan.h"

ZQNetwork *ZQLocation::parentNetworkUserAssigned() const
{
    return toOneAs<ZQNetwork>(QStringLiteral("parentNetworkUserAssigned"));
}

void ZQLocation::setParentNetworkUserAssigned(ZQNetwork *v)
{
    setToOne(QStringLiteral("parentNetworkUserAssigned"), v);
}

ZQNetwork *ZQLocation::parentNetworkCalculatedLocation() const
{
    return toOneAs<ZQNetwork>(QStringLiteral("parentNetworkCalculatedLocation"));
}

void ZQLocation::setParentNetworkCalculatedLocation(ZQNetwork *v)
{
    setToOne(QStringLiteral("parentNetworkCalculatedLocation"), v);
}

ZQNetworkScan *ZQLocation::parentScan() const
{
    return toOneAs<ZQNetworkScan>(QStringLiteral("parentScan"));
}

void ZQLocation::setParentScan(ZQNetworkScan *v)
{
    setToOne(QStringLiteral("parentScan"), v);
}
