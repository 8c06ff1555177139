/*
 * Links an interface record to three other store records: its host, its MAC address and its IP
 * address. Each is a to-one relation under a fixed key, which every getter reads through toOneAs
 * cast to the entity type and every setter writes through setToOne.
 */
#include "model/entities/ZQNetworkInterface.h"

#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"

ZQNetHost *ZQNetworkInterface::parentHost() const
{
    return toOneAs<ZQNetHost>(QStringLiteral("parentHost"));
}

void ZQNetworkInterface::setParentHost(ZQNetHost *v)
{
    setToOne(QStringLiteral("parentHost"), v);
}

ZQMACAddress *ZQNetworkInterface::macAddress() const
{
    return toOneAs<ZQMACAddress>(QStringLiteral("macAddress"));
}

void ZQNetworkInterface::setMacAddress(ZQMACAddress *v)
{
    setToOne(QStringLiteral("macAddress"), v);
}

ZQIPAddress *ZQNetworkInterface::ipAddress() const
{
    return toOneAs<ZQIPAddress>(QStringLiteral("ipAddress"));
}

void ZQNetworkInterface::setIpAddress(ZQIPAddress *v)
{
    setToOne(QStringLiteral("ipAddress"), v);
}
