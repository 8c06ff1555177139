/*
 * Relation accessors of the device record. Each getter reads a named relation from the managed
 * object and casts its targets to the entity type, and each setter, add or remove call changes
 * that same relation. The string key is repeated in every call of a group, so a key must be
 * changed in all of them together.
 */
#include "model/entities/ZQUniqueHostInstance.h"

#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetwork.h"

// The network for which this device is the gateway, a to-one relation; nil when there is none.
ZQNetwork *ZQUniqueHostInstance::gatewayForNetwork() const
{
    return toOneAs<ZQNetwork>(QStringLiteral("gatewayForNetwork"));
}

void ZQUniqueHostInstance::setGatewayForNetwork(ZQNetwork *v)
{
    setToOne(QStringLiteral("gatewayForNetwork"), v);
}

// The per-scan host records of this device.
QList<ZQNetHost *> ZQUniqueHostInstance::netHostInstances() const
{
    return toManyAs<ZQNetHost>(QStringLiteral("netHostInstances"));
}

void ZQUniqueHostInstance::addNetHostInstancesObject(ZQNetHost *v)
{
    addToMany(QStringLiteral("netHostInstances"), v);
}

void ZQUniqueHostInstance::removeNetHostInstancesObject(ZQNetHost *v)
{
    removeFromMany(QStringLiteral("netHostInstances"), v);
}

QList<ZQNetwork *> ZQUniqueHostInstance::parentNetworks() const
{
    return toManyAs<ZQNetwork>(QStringLiteral("parentNetworks"));
}

void ZQUniqueHostInstance::addParentNetworksObject(ZQNetwork *v)
{
    addToMany(QStringLiteral("parentNetworks"), v);
}

void ZQUniqueHostInstance::removeParentNetworksObject(ZQNetwork *v)
{
    removeFromMany(QStringLiteral("parentNetworks"), v);
}

// The targets of this relation are networks, read and written as ZQNetwork in all three calls.
QList<ZQNetwork *> ZQUniqueHostInstance::parentNetHostsInLastScan() const
{
    return toManyAs<ZQNetwork>(QStringLiteral("parentNetHostsInLastScan"));
}

void ZQUniqueHostInstance::addParentNetHostsInLastScanObject(ZQNetwork *v)
{
    addToMany(QStringLiteral("parentNetHostsInLastScan"), v);
}

void ZQUniqueHostInstance::removeParentNetHostsInLastScanObject(ZQNetwork *v)
{
    removeFromMany(QStringLiteral("parentNetHostsInLastScan"), v);
}

// The MAC record of this device, a to-one relation.
ZQMACAddress *ZQUniqueHostInstance::macAddress() const
{
    return toOneAs<ZQMACAddress>(QStringLiteral("macAddress"));
}

void ZQUniqueHostInstance::setMacAddress(ZQMACAddress *v)
{
    setToOne(QStringLiteral("macAddress"), v);
}
