#pragma once

#include <memory>

#include <QString>

struct ifaddrs;
class ZQSystemNetworkInterface;

// Hears of link and IPv4 changes of an interface record (both optional).
class ZQSystemNetworkInterfaceDelegate
{
public:
    virtual ~ZQSystemNetworkInterfaceDelegate() = default;
    virtual void zqSystemNetworkInterfaceLinkStatusChange(ZQSystemNetworkInterface *, bool) { }
    virtual void zqSystemNetworkInterfaceDidChangeIPv4Status(ZQSystemNetworkInterface *) { }
};

// One address of one local network interface, with its IPv4 subnet worked out.
class ZQSystemNetworkInterface
{
public:
    enum InterfaceType
    {
        WiFi = 0,
        Ethernet = 1,
        VPN = 2,
        Cellular = 3,
        Custom = 4,
        Unknown = 5
    };

    ZQSystemNetworkInterface() = default;
    virtual ~ZQSystemNetworkInterface() = default;

    // A record filled from one entry of the interface-address list (getifaddrs).
    static std::unique_ptr<ZQSystemNetworkInterface> networkInterfaceWithBSDInterface(
        const ifaddrs *entry);
    // Entries that are neither IPv4 nor IPv6 leave the record as it is.
    void analyzeBSDInterface(const ifaddrs *entry);

    // The broadcast address of ip's subnet: the reported one when it is one, else computed from
    // the address and the mask. Many addresses carry none (added without one, as scripts,
    // containers and VPNs do), and the interface list then reports the address itself; a
    // reported one outside the subnet is no broadcast address of it either. The reported text
    // stands as it is when ip and mask make no subnet with room for one (IPv6, /31, /32).
    static QString subnetBroadcastAddress(
        const QString &ip, const QString &netmask, const QString &reported);

    // A record of the same class with every field copied (not the delegate, not the watching).
    virtual std::unique_ptr<ZQSystemNetworkInterface> copy() const;

    int interfaceType = Unknown;
    QString startIP;
    QString endIP;
    QString ipAddress;
    QString netmask;
    QString networkAddress;
    QString broadcastAddress;
    QString bsdName;
    bool isV6 = false;
    ZQSystemNetworkInterfaceDelegate *delegate = nullptr; // not owned

protected:
    ZQSystemNetworkInterface(const ZQSystemNetworkInterface &) = default;
    ZQSystemNetworkInterface &operator=(const ZQSystemNetworkInterface &) = default;
    // Forgets the IPv4 addresses (the interface has none any more).
    void clearAddresses();
};
