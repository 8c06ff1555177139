/*
 * Declares the device record's relations: the network it may be the gateway of, its per-scan host
 * records, its networks, the networks of the last scan, and its MAC record.
 */
#pragma once

#include "platform/store/ManagedObject.h"

class ZQMACAddress;
class ZQNetHost;
class ZQNetwork;

// One physical device across scans, keyed by its MAC record.
class ZQUniqueHostInstance : public platform::store::ManagedObject
{
    Q_OBJECT

public:
    // All members are stored relations; this class has no scalar attributes and no change signals.
    ZQNetwork *gatewayForNetwork() const;
    void setGatewayForNetwork(ZQNetwork *v);
    QList<ZQNetHost *> netHostInstances() const;
    void addNetHostInstancesObject(ZQNetHost *v);
    void removeNetHostInstancesObject(ZQNetHost *v);
    QList<ZQNetwork *> parentNetworks() const;
    void addParentNetworksObject(ZQNetwork *v);
    void removeParentNetworksObject(ZQNetwork *v);
    QList<ZQNetwork *> parentNetHostsInLastScan() const;
    void addParentNetHostsInLastScanObject(ZQNetwork *v);
    void removeParentNetHostsInLastScanObject(ZQNetwork *v);
    ZQMACAddress *macAddress() const;
    void setMacAddress(ZQMACAddress *v);
};
