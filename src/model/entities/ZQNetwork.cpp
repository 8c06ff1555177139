#include "model/entities/ZQNetwork.h"

#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQLocation.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetHostNote.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/entities/ZQUniqueHostInstance.h"
#include "model/entities/ZQWiFiNetwork.h"

QList<ZQNetworkScan *> ZQNetwork::scans() const
{
    return toManyAs<ZQNetworkScan>(QStringLiteral("scans"));
}

void ZQNetwork::addScansObject(ZQNetworkScan *v)
{
    addToMany(QStringLiteral("scans"), v);
}

void ZQNetwork::removeScansObject(ZQNetworkScan *v)
{
    removeFromMany(QStringLiteral("scans"), v);
}

ZQLocation *ZQNetwork::calculatedLocation() const
{
    return toOneAs<ZQLocation>(QStringLiteral("calculatedLocation"));
}

void ZQNetwork::setCalculatedLocation(ZQLocation *v)
{
    setToOne(QStringLiteral("calculatedLocation"), v);
}

ZQLocation *ZQNetwork::userAssignedLocation() const
{
    return toOneAs<ZQLocation>(QStringLiteral("userAssignedLocation"));
}

void ZQNetwork::setUserAssignedLocation(ZQLocation *v)
{
    setToOne(QStringLiteral("userAssignedLocation"), v);
}

ZQUniqueHostInstance *ZQNetwork::gatewayHost() const
{
    return toOneAs<ZQUniqueHostInstance>(QStringLiteral("gatewayHost"));
}

void ZQNetwork::setGatewayHost(ZQUniqueHostInstance *v)
{
    setToOne(QStringLiteral("gatewayHost"), v);
}

QList<ZQUniqueHostInstance *> ZQNetwork::uniqueHostsInNetwork() const
{
    return toManyAs<ZQUniqueHostInstance>(QStringLiteral("uniqueHostsInNetwork"));
}

void ZQNetwork::addUniqueHostsInNetworkObject(ZQUniqueHostInstance *v)
{
    addToMany(QStringLiteral("uniqueHostsInNetwork"), v);
}

void ZQNetwork::removeUniqueHostsInNetworkObject(ZQUniqueHostInstance *v)
{
    removeFromMany(QStringLiteral("uniqueHostsInNetwork"), v);
}

QList<ZQNetHost *> ZQNetwork::netHostsInNetwork() const
{
    return toManyAs<ZQNetHost>(QStringLiteral("netHostsInNetwork"));
}

void ZQNetwork::addNetHostsInNetworkObject(ZQNetHost *v)
{
    addToMany(QStringLiteral("netHostsInNetwork"), v);
}

void ZQNetwork::removeNetHostsInNetworkObject(ZQNetHost *v)
{
    removeFromMany(QStringLiteral("netHostsInNetwork"), v);
}

QList<ZQUniqueHostInstance *> ZQNetwork::uniqueHostsInLastScan() const
{
    return toManyAs<ZQUniqueHostInstance>(QStringLiteral("uniqueHostsInLastScan"));
}

void ZQNetwork::addUniqueHostsInLastScanObject(ZQUniqueHostInstance *v)
{
    addToMany(QStringLiteral("uniqueHostsInLastScan"), v);
}

void ZQNetwork::removeUniqueHostsInLastScanObject(ZQUniqueHostInstance *v)
{
    removeFromMany(QStringLiteral("uniqueHostsInLastScan"), v);
}

ZQWiFiNetwork *ZQNetwork::wifiNetwork() const
{
    return toOneAs<ZQWiFiNetwork>(QStringLiteral("wifiNetwork"));
}

void ZQNetwork::setWifiNetwork(ZQWiFiNetwork *v)
{
    setToOne(QStringLiteral("wifiNetwork"), v);
}

ZQNetHostNote *ZQNetwork::note() const
{
    return toOneAs<ZQNetHostNote>(QStringLiteral("note"));
}

void ZQNetwork::setNote(ZQNetHostNote *v)
{
    setToOne(QStringLiteral("note"), v);
}

ZQIPAddress *ZQNetwork::startIP() const
{
    return toOneAs<ZQIPAddress>(QStringLiteral("startIP"));
}

void ZQNetwork::setStartIP(ZQIPAddress *v)
{
    setToOne(QStringLiteral("startIP"), v);
}

ZQIPAddress *ZQNetwork::endIP() const
{
    return toOneAs<ZQIPAddress>(QStringLiteral("endIP"));
}

void ZQNetwork::setEndIP(ZQIPAddress *v)
{
    setToOne(QStringLiteral("endIP"), v);
}
