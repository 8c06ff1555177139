#pragma once

#include "platform/store/ManagedObject.h"

class ZQIPAddress;
class ZQMACAddress;
class ZQNetHost;

// One address pair (IP and MAC) of a host.
class ZQNetworkInterface : public platform::store::ManagedObject
{
    Q_OBJECT

public:
    ZQNetHost *parentHost() const;
    void setParentHost(ZQNetHost *v);
    ZQMACAddress *macAddress() const;
    void setMacAddress(ZQMACAddress *v);
    ZQIPAddress *ipAddress() const;
    void setIpAddress(ZQIPAddress *v);
};
