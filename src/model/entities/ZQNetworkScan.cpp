/*
 * Implements a scan record's links: the scanned range's addresses, its network, its gateway host,
 * the defaults lists it sits in, its location and its hosts. Each link is read and written by key
 * through the store's to-one and to-many helpers. Two lookups walk the hosts list: one finds the
 * scan's host of a given device, the other collects the distinct devices the scan saw. Both call
 * hosts() afresh each time and keep no cache.
 */
#include "model/entities/ZQNetworkScan.h"

#include "model/entities/ZQCoreDataDefaults.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQLocation.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetwork.h"
#include "model/entities/ZQUniqueHostInstance.h"

ZQIPAddress *ZQNetworkScan::startIP() const
{
    return toOneAs<ZQIPAddress>(QStringLiteral("startIP"));
}

void ZQNetworkScan::setStartIP(ZQIPAddress *v)
{
    setToOne(QStringLiteral("startIP"), v);
}

ZQNetwork *ZQNetworkScan::parentNetwork() const
{
    return toOneAs<ZQNetwork>(QStringLiteral("parentNetwork"));
}

void ZQNetworkScan::setParentNetwork(ZQNetwork *v)
{
    setToOne(QStringLiteral("parentNetwork"), v);
}

ZQIPAddress *ZQNetworkScan::endIP() const
{
    return toOneAs<ZQIPAddress>(QStringLiteral("endIP"));
}

void ZQNetworkScan::setEndIP(ZQIPAddress *v)
{
    setToOne(QStringLiteral("endIP"), v);
}

ZQCoreDataDefaults *ZQNetworkScan::parentCDDefaultsRecentScans() const
{
    return toOneAs<ZQCoreDataDefaults>(QStringLiteral("parentCDDefaultsRecentScans"));
}

void ZQNetworkScan::setParentCDDefaultsRecentScans(ZQCoreDataDefaults *v)
{
    setToOne(QStringLiteral("parentCDDefaultsRecentScans"), v);
}

ZQIPAddress *ZQNetworkScan::broadcastAddress() const
{
    return toOneAs<ZQIPAddress>(QStringLiteral("broadcastAddress"));
}

void ZQNetworkScan::setBroadcastAddress(ZQIPAddress *v)
{
    setToOne(QStringLiteral("broadcastAddress"), v);
}

ZQCoreDataDefaults *ZQNetworkScan::parentCDDefaultsSavedScans() const
{
    return toOneAs<ZQCoreDataDefaults>(QStringLiteral("parentCDDefaultsSavedScans"));
}

void ZQNetworkScan::setParentCDDefaultsSavedScans(ZQCoreDataDefaults *v)
{
    setToOne(QStringLiteral("parentCDDefaultsSavedScans"), v);
}

ZQNetHost *ZQNetworkScan::gateway() const
{
    return toOneAs<ZQNetHost>(QStringLiteral("gateway"));
}

void ZQNetworkScan::setGateway(ZQNetHost *v)
{
    setToOne(QStringLiteral("gateway"), v);
}

// Unlike gateway, which links a host, gatewayForScan links another scan record.
ZQNetworkScan *ZQNetworkScan::gatewayForScan() const
{
    return toOneAs<ZQNetworkScan>(QStringLiteral("gatewayForScan"));
}

void ZQNetworkScan::setGatewayForScan(ZQNetworkScan *v)
{
    setToOne(QStringLiteral("gatewayForScan"), v);
}

ZQLocation *ZQNetworkScan::locationOfScan() const
{
    return toOneAs<ZQLocation>(QStringLiteral("locationOfScan"));
}

void ZQNetworkScan::setLocationOfScan(ZQLocation *v)
{
    setToOne(QStringLiteral("locationOfScan"), v);
}

ZQIPAddress *ZQNetworkScan::networkAddress() const
{
    return toOneAs<ZQIPAddress>(QStringLiteral("networkAddress"));
}

void ZQNetworkScan::setNetworkAddress(ZQIPAddress *v)
{
    setToOne(QStringLiteral("networkAddress"), v);
}

// hosts() builds a new list from the to-many relation each call; the lookups below take matches in
// the order this list gives.
QList<ZQNetHost *> ZQNetworkScan::hosts() const
{
    return toManyAs<ZQNetHost>(QStringLiteral("hosts"));
}

void ZQNetworkScan::addHostsObject(ZQNetHost *v)
{
    addToMany(QStringLiteral("hosts"), v);
}

void ZQNetworkScan::removeHostsObject(ZQNetHost *v)
{
    removeFromMany(QStringLiteral("hosts"), v);
}

ZQIPAddress *ZQNetworkScan::ownIP() const
{
    return toOneAs<ZQIPAddress>(QStringLiteral("ownIP"));
}

void ZQNetworkScan::setOwnIP(ZQIPAddress *v)
{
    setToOne(QStringLiteral("ownIP"), v);
}

ZQNetHost *ZQNetworkScan::netHostForUniqueHost(const ZQUniqueHostInstance *device) const
{
    // A null device returns null at once; without the check it would match the first host that has
    // no device, since that host's uniqueHostInstance() is also null.
    if (!device)
        return nullptr;
    // Linear search where the first host whose device is this one wins, so if two hosts share a
    // device only the earlier one in list order is found.
    for (ZQNetHost *host : hosts())
        if (host->uniqueHostInstance() == device)
            return host;
    return nullptr;
}

QList<ZQUniqueHostInstance *> ZQNetworkScan::allUniqueHostsInScan() const
{
    QList<ZQUniqueHostInstance *> devices;
    // For example, hosts A, B and C with devices D1, null and D1 give [D1]: the null is skipped,
    // the repeat is dropped, and first-seen order is kept.
    for (ZQNetHost *host : hosts()) {
        ZQUniqueHostInstance *device = host->uniqueHostInstance();
        // contains walks the collected list on each host, so the cost grows with the square of the
        // number of devices.
        if (device && !devices.contains(device))
            devices << device;
    }
    return devices;
}
