#pragma once

#include <optional>

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>

struct sockaddr_in;

// One IPv4 subnet, every value as text. The key texts are those the records are stored and
// matched under elsewhere.
struct ZQSubnetInfo
{
    static constexpr const char *kStartIP = "StartIP";
    static constexpr const char *kEndIP = "EndIP";
    static constexpr const char *kNetworkAddress = "NetworkAddress";
    static constexpr const char *kBroadcastAddress = "BroadcastAddress";
    static constexpr const char *kHostCount = "HostCount";

    QString startIP;
    QString endIP;
    QString networkAddress;
    QString broadcastAddress;
    QString hostCount; // signed decimal, as the records keep it

    QVariantMap toVariantMap() const;
    bool operator==(const ZQSubnetInfo &) const = default;
};

// One IPv4 address of one interface, in the order the system lists them.
struct ZQLocalAddress
{
    QString name;
    QString address;
    QString netmask;
    bool up = false;
    bool loopback = false;

    bool operator==(const ZQLocalAddress &) const = default;
};

// One default route of the kernel's table.
struct ZQDefaultRoute
{
    QString interface;
    QString gateway; // dotted; empty for a route straight onto the link
    qint64 metric = 0;

    bool operator==(const ZQDefaultRoute &) const = default;
};

// IPv4 arithmetic, address and hardware-address checks, and the machine's own addresses.
// Stateless: every operation is a class operation and safe from any thread.
class ZQNetTools
{
public:
    ZQNetTools() = delete;

    // Keys of the interface-kind records of availableInterfaces().
    static constexpr const char *kName = "Name";
    static constexpr const char *kIP = "IP";
    static constexpr const char *kNetmask = "Netmask";
    static constexpr const char *kType = "Type";
    static constexpr const char *kVPNSubtype = "VPNSubtype";

    // The mask is dotted ("255.255.255.0") or a prefix length ("24", 1..30). Refuses the
    // all-zero mask: a "subnet" of the whole address space is never something to sweep.
    static std::optional<ZQSubnetInfo> networkInformationForIP(
        const QString &ip, const QString &subnet);

    static QList<ZQLocalAddress> getAllLocalIPs();
    // The address of the interface that carries the default route, else of another interface
    // that is up, else loopback; "not found" when there is none.
    static QString getLocalIP();
    // The choice of getLocalIP() over a given list and default-route interface.
    static QString localIPFrom(
        const QList<ZQLocalAddress> &entries, const QString &primaryInterface);
    // The interface of the default route with the lowest metric in a /proc/net/route table.
    static QString primaryInterfaceFromRouteTable(const QByteArray &table);
    // The default routes that are up in a /proc/net/route table, the lowest metric first.
    static QList<ZQDefaultRoute> defaultRoutesFromRouteTable(const QByteArray &table);
    // The gateway of the first default route (by metric) whose gateway lies inside the subnet
    // from networkAddress to broadcastAddress (both left out) and whose interface holds an
    // address there; empty when none does. The second form reads this machine's routes.
    static QString defaultGatewayInSubnet(const QByteArray &table,
        const QList<ZQLocalAddress> &localAddresses, const QString &networkAddress,
        const QString &broadcastAddress);
    static QString defaultGatewayInSubnet(
        const QString &networkAddress, const QString &broadcastAddress);

    // The address after current within the subnet, skipping the network address; empty at
    // the broadcast address.
    static QString getNextIPInSubnet(
        const QString &current, const QString &networkAddress, const QString &broadcastAddress);
    static bool ipIsInScanRange(const QString &ip, const QString &startIP, const QString &endIP);
    // Whether ip is a host of the subnet from networkAddress to broadcastAddress (both left
    // out); false for text that is no IPv4 address.
    static bool isHostInSubnet(
        const QString &ip, const QString &networkAddress, const QString &broadcastAddress);
    static quint32 getIPAsNumber(const QString &ip);

    // Kind ("WiFi", "VPN", "USB", "Cellular") -> record with "Name", "IP", "Netmask", "Type"
    // and, for VPN links, "VPNSubtype". The kinds are read from sysfsRoot/class/net/<if>/.
    static QMap<QString, QVariantMap> availableInterfaces();
    static QMap<QString, QVariantMap> availableInterfaces(
        const QList<ZQLocalAddress> &entries, const QString &sysfsRoot);
    static QVariantMap wifiInterface();
    static bool vpnActive();

    static bool checkIPAddressValidity(const QVariant &address);
    static bool checkMACAddressValidity(const QString &mac);
    static QString convertMACAddressToTwoBytePerComponentState(const QString &mac);

    // Numeric text, or a host name resolved to an IPv4 address (blocking: never call it on
    // the main thread with a name).
    static bool convertAddressStringToSockAddr(const QString &address, sockaddr_in *out);

    // Parses dotted-quad text by the C library's rules; nullopt when it does not parse.
    static std::optional<quint32> parseIPv4(const QString &text);
    // An IPv4 address as a person types it: four decimal numbers from 0 to 255, ASCII digits
    // only, no short forms and no leading zeros (which the C library's rules read as octal,
    // so 010 would be 8). *leadingZero tells when leading zeros alone stood in the way.
    static std::optional<quint32> parseTypedIPv4(const QString &text, bool *leadingZero = nullptr);
    static QString ipv4ToString(quint32 hostOrder);
};
