/*
 * Parses and prints IPv4 texts, works out subnet ranges, and reads the machine's interfaces and
 * IPv4 default routes. Addresses come from getifaddrs, routes from the text of /proc/net/route,
 * and interface kinds from files under a sysfs root. The route and interface-kind readers each
 * have an overload that takes that data as arguments, which the overload without arguments feeds
 * from the live system. Between parseIPv4 and ipv4ToString, addresses travel as 32-bit numbers in
 * host order. The checks on address and MAC texts count characters and groups.
 */
#include "model/net/ZQNetTools.h"

#include "platform/Logging.h"

#include <algorithm>
#include <arpa/inet.h>
#include <climits>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

// Linux link types (include/uapi/linux/if_arp.h).
constexpr int kArphrdPpp = 512;
constexpr int kArphrdNone = 65534;

// The integer value of the text's leading number, as the old text-to-int conversion read it:
// leading white space and a sign are allowed, anything after the digits is ignored, no digits
// give 0, and values beyond the int range saturate.
int leadingInt(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // The value saturates at INT_MAX + 1 so the sign can still reach INT_MIN: "-2147483648"
        // gives INT_MIN and "99999999999" gives INT_MAX.
        if (value > qint64(INT_MAX) + 1)
            value = qint64(INT_MAX) + 1;
    }
    if (negative)
        return value > INT_MAX ? INT_MIN : int(-value);
    return value > INT_MAX ? INT_MAX : int(value);
}

bool onlyCharacters(const QString &text, QLatin1StringView allowed)
{
    for (QChar c : text) {
        // Code points above ASCII are refused before the char cast, which would otherwise fold
        // some of them onto allowed characters.
        if (c.unicode() > 0x7f || !allowed.contains(char(c.unicode())))
            return false;
    }
    return true;
}

QString readTrimmed(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A file that cannot be opened reads as empty text, which the callers treat like a missing
    // value.
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The kernel's IPv4 routes of this network namespace (main table); empty when unreadable.
QByteArray readRouteTable()
{
    QFile routes(QStringLiteral("/proc/net/route"));
    return routes.open(QIODevice::ReadOnly) ? routes.readAll() : QByteArray();
}

QString ueventValue(const QString &linkDir, const QString &key)
{
    const QString prefix = key + u'=';
    // uevent holds KEY=value lines. The first line with the key wins, and a missing key or file
    // gives empty text.
    const auto lines = readTrimmed(linkDir + QStringLiteral("/uevent")).split(u'\n');
    for (const QString &line : lines) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return {};
}

struct InterfaceKind
{
    QString type;
    QString vpnSubtype;
};

// The kinds the program tells apart, read from the link's sysfs folder. Wireless and WWAN
// come first: such cards are often USB devices too, and their kind is the more useful one.
std::optional<InterfaceKind> interfaceKind(const QString &sysfsRoot, const QString &name)
{
    // A name with a slash, or a dot entry, could lead out of class/net to another folder, so such
    // names get no kind.
    if (name.isEmpty() || name.contains(u'/') || name == QLatin1String("..")
        || name == QLatin1String("."))
        return std::nullopt;
    const QString dir = sysfsRoot + QStringLiteral("/class/net/") + name;
    if (!QFileInfo(dir).isDir())
        return std::nullopt;
    if (QFileInfo::exists(dir + QStringLiteral("/wireless"))
        || QFileInfo::exists(dir + QStringLiteral("/phy80211")))
        return InterfaceKind { QStringLiteral("WiFi"), {} };
    const QString devType = ueventValue(dir, QStringLiteral("DEVTYPE"));
    if (devType == QLatin1String("wwan"))
        return InterfaceKind { QStringLiteral("Cellular"), {} };
    // A missing type file gives 0, which matches none of the link types tested below.
    const int linkType = readTrimmed(dir + QStringLiteral("/type")).toInt();
    if (linkType == kArphrdPpp)
        return InterfaceKind { QStringLiteral("VPN"), QStringLiteral("PPTP") };
    // WireGuard links, links with a tun_flags file, and headerless links named tun… all get the
    // IPSec subtype.
    if (devType == QLatin1String("wireguard")
        || QFileInfo::exists(dir + QStringLiteral("/tun_flags"))
        || (linkType == kArphrdNone && name.startsWith(QLatin1String("tun"))))
        return InterfaceKind { QStringLiteral("VPN"), QStringLiteral("IPSec") };
    // The device's subsystem link names its bus; only a target folder named usb counts.
    const QFileInfo subsystem(dir + QStringLiteral("/device/subsystem"));
    if (subsystem.isSymLink()
        && QFileInfo(subsystem.symLinkTarget()).fileName() == QLatin1String("usb"))
        return InterfaceKind { QStringLiteral("USB"), {} };
    // Links of any other kind, such as a card on another bus, get no kind and are left out of
    // availableInterfaces().
    return std::nullopt;
}

} // namespace

QVariantMap ZQSubnetInfo::toVariantMap() const
{
    return { { kStartIP, startIP }, { kEndIP, endIP }, { kNetworkAddress, networkAddress },
        { kBroadcastAddress, broadcastAddress }, { kHostCount, hostCount } };
}

std::optional<quint32> ZQNetTools::parseIPv4(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray ascii = text.toLatin1();
    if (ascii.contains('\0') || ascii.size() != text.size())
        return std::nullopt;
    in_addr addr {};
    if (inet_aton(ascii.constData(), &addr) == 0)
        return std::nullopt;
    // Converted to host order, so comparing and adding numbers follows the dotted order.
    return ntohl(addr.s_addr);
}

std::optional<quint32> ZQNetTools::parseTypedIPv4(const QString &text, bool *leadingZero)
{
    if (leadingZero)
        *leadingZero = false;
    // Unlike parseIPv4, this accepts only four plain decimal groups of 0 to 255.
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    bool zeroPadded = false;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        int value = 0;
        for (QChar c : part) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
        }
        if (value > 255)
            return std::nullopt;
        if (part.size() > 1 && part.front() == u'0')
            zeroPadded = true;
        address = (address << 8) | quint32(value);
    }
    if (zeroPadded) {
        if (leadingZero)
            *leadingZero = true;
        return std::nullopt;
    }
    return address;
}

QString ZQNetTools::ipv4ToString(quint32 hostOrder)
{
    // Top byte first, the reverse of parseIPv4: 0xC0A80102 prints as 192.168.1.2.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(hostOrder >> 24)
        .arg((hostOrder >> 16) & 0xff)
        .arg((hostOrder >> 8) & 0xff)
        .arg(hostOrder & 0xff);
}

std::optional<ZQSubnetInfo> ZQNetTools::networkInformationForIP(
    const QString &ip, const QString &subnet)
{
    // Only null text is caught here; empty text fails later, in parseIPv4.
    if (ip.isNull() || subnet.isNull())
        return std::nullopt;
    const auto address = parseIPv4(ip);
    if (!address) {
        qCWarning(lcModel) << "IP address not valid";
        return std::nullopt;
    }
    quint32 mask = 0;
    if (subnet.contains(u'.')) {
        const auto parsed = parseIPv4(subnet);
        if (!parsed) {
            qCWarning(lcModel) << "Netmask(as IP) not valid";
            return std::nullopt;
        }
        mask = *parsed;
        // Contiguous: every bit from the top down to the lowest set bit. The all-zero mask
        // would make a range of the whole address space, so it is refused as well.
        const quint32 lowest = mask & (~mask + 1);
        if (mask == 0 || mask != ~(lowest - 1)) {
            qCWarning(lcModel) << "Netmask(as hex) not valid";
            return std::nullopt;
        }
    } else {
        const int prefix = leadingInt(subnet);
        // Prefix lengths of 31 and 32 are refused here, which keeps the shift between 2 and 31; a
        // dotted mask can still give them. For 24 the mask is 0xFFFFFF00.
        if (prefix < 1 || prefix > 30) {
            qCWarning(lcModel) << "Netmask(as bit) not valid";
            return std::nullopt;
        }
        mask = ~quint32(0) << (32 - prefix);
    }

    const quint32 network = *address & mask;
    const quint32 broadcast = *address | ~mask;
    ZQSubnetInfo info;
    info.networkAddress = ipv4ToString(network);
    info.broadcastAddress = ipv4ToString(broadcast);
    if (mask == 0xffffffffu) {
        const QString self = ipv4ToString(*address);
        info.startIP = info.endIP = info.networkAddress = info.broadcastAddress = self;
        info.hostCount = QStringLiteral("1");
        return info;
    }
    info.startIP = ipv4ToString(network + 1);
    info.endIP = ipv4ToString(broadcast - 1);
    info.hostCount = QString::number(qint32(broadcast - network - 1));
    return info;
}

QList<ZQLocalAddress> ZQNetTools::getAllLocalIPs()
{
    QList<ZQLocalAddress> result;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return result;
    for (ifaddrs *it = list; it; it = it->ifa_next) {
        // Only IPv4 entries are kept. An interface with several IPv4 addresses gives one entry per
        // address, and one with no address, or only IPv6 addresses, gives none.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET)
            continue;
        ZQLocalAddress entry;
        entry.name = QString::fromLocal8Bit(it->ifa_name);
        entry.address
            = ipv4ToString(ntohl(reinterpret_cast<sockaddr_in *>(it->ifa_addr)->sin_addr.s_addr));
        // A missing or non-IPv4 netmask leaves netmask empty.
        if (it->ifa_netmask && it->ifa_netmask->sa_family == AF_INET)
            entry.netmask = ipv4ToString(
                ntohl(reinterpret_cast<sockaddr_in *>(it->ifa_netmask)->sin_addr.s_addr));
        entry.up = it->ifa_flags & IFF_UP;
        entry.loopback = it->ifa_flags & IFF_LOOPBACK;
        result.append(entry);
    }
    freeifaddrs(list);
    return result;
}

QString ZQNetTools::primaryInterfaceFromRouteTable(const QByteArray &table)
{
    // The default route with the lowest metric names the primary interface; with no default route
    // the name is empty.
    const QList<ZQDefaultRoute> routes = defaultRoutesFromRouteTable(table);
    return routes.isEmpty() ? QString() : routes.first().interface;
}

QList<ZQDefaultRoute> ZQNetTools::defaultRoutesFromRouteTable(const QByteArray &table)
{
    // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ... The addresses are
    // the kernel's network-order words printed as numbers, so their bytes read back in host
    // order.
    constexpr uint kRouteUp = 0x1;
    constexpr uint kRouteGateway = 0x2;
    QList<ZQDefaultRoute> routes;
    const auto lines = table.split('\n');
    // The table's first row holds the column headings, so parsing starts at the second.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // simplified() folds the tabs between columns into single spaces, so split(' ') gives the
        // columns.
        const auto fields = lines[i].simplified().split(' ');
        if (fields.size() < 8)
            continue;
        bool okDest = false, okGateway = false, okMask = false, okFlags = false, okMetric = false;
        const uint dest = fields[1].toUInt(&okDest, 16);
        const uint gateway = fields[2].toUInt(&okGateway, 16);
        const uint flags = fields[3].toUInt(&okFlags, 16);
        const qint64 metric = fields[6].toLongLong(&okMetric);
        const uint mask = fields[7].toUInt(&okMask, 16);
        // Only a default route that is up, with destination and mask both 0, is kept. A row with
        // any column that does not parse is skipped.
        if (!okDest || !okGateway || !okMask || !okFlags || !okMetric || dest != 0 || mask != 0
            || !(flags & kRouteUp))
            continue;
        ZQDefaultRoute route;
        route.interface = QString::fromLocal8Bit(fields[0]);
        // A gateway is recorded only when the gateway flag is set and the value is nonzero. On a
        // little-endian machine the field 0101A8C0 becomes 0xC0A80101, printed as 192.168.1.1.
        if ((flags & kRouteGateway) && gateway != 0)
            route.gateway = ipv4ToString(qFromBigEndian(quint32(gateway)));
        route.metric = metric;
        routes.append(route);
    }
    // The lowest metric first; among equals the table's order stands.
    std::stable_sort(routes.begin(), routes.end(),
        [](const ZQDefaultRoute &a, const ZQDefaultRoute &b) { return a.metric < b.metric; });
    return routes;
}

QString ZQNetTools::defaultGatewayInSubnet(const QByteArray &table,
    const QList<ZQLocalAddress> &localAddresses, const QString &networkAddress,
    const QString &broadcastAddress)
{
    const auto inside
        = [&](const QString &ip) { return isHostInSubnet(ip, networkAddress, broadcastAddress); };
    // Routes come lowest metric first, so the first one that qualifies is returned. An empty
    // gateway does not parse, so it is never inside.
    for (const ZQDefaultRoute &route : defaultRoutesFromRouteTable(table)) {
        if (!inside(route.gateway))
            continue;
        // The route must leave through an interface on the subnet, so that its gateway is
        // the machine at that address there, not one behind a tunnel that shares the numbers.
        const bool onTheSubnet = std::any_of(
            localAddresses.cbegin(), localAddresses.cend(), [&](const ZQLocalAddress &local) {
                return local.name == route.interface && inside(local.address);
            });
        if (onTheSubnet)
            return route.gateway;
    }
    return {};
}

QString ZQNetTools::defaultGatewayInSubnet(
    const QString &networkAddress, const QString &broadcastAddress)
{
    return defaultGatewayInSubnet(
        readRouteTable(), getAllLocalIPs(), networkAddress, broadcastAddress);
}

QString ZQNetTools::localIPFrom(
    const QList<ZQLocalAddress> &entries, const QString &primaryInterface)
{
    // Falls back step by step: the primary interface's address, then the first address that is up
    // and not loopback, then the last loopback address, and finally the text "not found".
    QString found;
    if (!primaryInterface.isEmpty()) {
        // Within one interface the last address listed wins.
        for (const auto &entry : entries) {
            if (entry.name == primaryInterface)
                found = entry.address;
        }
        if (!found.isEmpty())
            return found;
    }
    for (const auto &entry : entries) {
        // Here the first address listed wins, unlike within the primary interface.
        if (entry.up && !entry.loopback)
            return entry.address;
    }
    for (const auto &entry : entries) {
        if (entry.loopback)
            found = entry.address;
    }
    return found.isEmpty() ? QStringLiteral("not found") : found;
}

QString ZQNetTools::getLocalIP()
{
    return localIPFrom(getAllLocalIPs(), primaryInterfaceFromRouteTable(readRouteTable()));
}

QString ZQNetTools::getNextIPInSubnet(
    const QString &current, const QString &networkAddress, const QString &broadcastAddress)
{
    // Each group is read with leadingInt, and missing groups count as 0, so "10.0.0" reads as
    // 10.0.0.0.
    const auto parts = current.split(u'.');
    quint32 n = 0;
    for (qsizetype i = 0; i < 4; ++i)
        n = (n << 8) + quint32(i < parts.size() ? leadingInt(parts[i]) : 0);
    QString candidate = ipv4ToString(n + 1);
    if (candidate == networkAddress)
        candidate = ipv4ToString(n + 2);
    if (candidate == broadcastAddress)
        return {};
    return candidate;
}

bool ZQNetTools::isHostInSubnet(
    const QString &ip, const QString &networkAddress, const QString &broadcastAddress)
{
    const auto network = parseIPv4(networkAddress);
    const auto broadcast = parseIPv4(broadcastAddress);
    const auto address = parseIPv4(ip);
    // Strict comparisons, so the network and broadcast addresses themselves are not hosts; any
    // text that does not parse gives false.
    return network && broadcast && address && *network < *address && *address < *broadcast;
}

bool ZQNetTools::ipIsInScanRange(const QString &ip, const QString &startIP, const QString &endIP)
{
    if (ip.isNull() || startIP.isNull() || endIP.isNull())
        return false;
    const auto start = parseIPv4(startIP);
    if (!start)
        return false;
    const auto end = parseIPv4(endIP);
    if (!end)
        return false;
    const auto address = parseIPv4(ip);
    if (!address)
        return false;
    // Inclusive at both ends, unlike isHostInSubnet.
    return *start <= *address && *address <= *end;
}

quint32 ZQNetTools::getIPAsNumber(const QString &ip)
{
    // Text that does not parse gives 0, the same as 0.0.0.0.
    return parseIPv4(ip).value_or(0);
}

QMap<QString, QVariantMap> ZQNetTools::availableInterfaces(
    const QList<ZQLocalAddress> &entries, const QString &sysfsRoot)
{
    QMap<QString, QVariantMap> result;
    for (const auto &entry : entries) {
        // Addresses of links without a recognised kind are dropped.
        const auto kind = interfaceKind(sysfsRoot, entry.name);
        if (!kind)
            continue;
        QVariantMap record { { kName, entry.name }, { kIP, entry.address },
            { kNetmask, entry.netmask }, { kType, kind->type } };
        if (!kind->vpnSubtype.isEmpty())
            record.insert(kVPNSubtype, kind->vpnSubtype);
        // The map is keyed by kind, so the later of two entries of one kind replaces the earlier:
        // two VPN tunnels give one VPN record.
        result.insert(kind->type, record);
    }
    return result;
}

QMap<QString, QVariantMap> ZQNetTools::availableInterfaces()
{
    return availableInterfaces(getAllLocalIPs(), QStringLiteral("/sys"));
}

QVariantMap ZQNetTools::wifiInterface()
{
    // An empty map when no wireless interface is listed.
    return availableInterfaces().value(QStringLiteral("WiFi"));
}

bool ZQNetTools::vpnActive()
{
    // True when any link has the VPN kind, PPP and tunnel links alike.
    return availableInterfaces().contains(QStringLiteral("VPN"));
}

bool ZQNetTools::checkIPAddressValidity(const QVariant &address)
{
    // Only a string QVariant is checked; a number or a byte array is refused even where it would
    // convert.
    if (address.typeId() != QMetaType::QString)
        return false;
    const QString text = address.toString();
    if (text.isEmpty())
        return false;
    const bool hasColon = text.contains(u':');
    const bool hasDot = text.contains(u'.');
    // Colons without dots are treated as IPv6 text and checked only for their characters and group
    // count: "fe80:0:0:0:0:0:0:1" passes.
    if (hasColon && !hasDot) {
        if (!onlyCharacters(text,
                QLatin1StringView("0123456789:abcdefghijklmnopqrstuvwxyz"
                                  "ABCDEFGHIJKLMNOPQRSTUVWXYZ")))
            return false;
        // Only the full eight-group form is accepted; "::" shorthand is not.
        return text.split(u':').size() == 8;
    }
    // Text with both colons and dots, or with neither, is refused. Dotted text needs four nonempty
    // groups, each read by leadingInt as at most 255.
    if (!hasDot || hasColon)
        return false;
    if (!onlyCharacters(text,
            QLatin1StringView("0123456789.abcdefghijklmnopqrstuvwxyz"
                              "ABCDEFGHIJKLMNOPQRSTUVWXYZ")))
        return false;
    const auto parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty() || leadingInt(part) > 255)
            return false;
    }
    return true;
}

bool ZQNetTools::checkMACAddressValidity(const QString &mac)
{
    // Exactly six groups of two hex digits separated by colons, such as "00:1a:2b:3c:4d:5e".
    // One-digit groups fail here; convertMACAddressToTwoBytePerComponentState can pad them first.
    if (mac.isNull() || !onlyCharacters(mac, QLatin1StringView("0123456789:abcdefABCDEF")))
        return false;
    const auto parts = mac.split(u':');
    if (parts.size() != 6)
        return false;
    for (const QString &part : parts) {
        if (part.size() != 2)
            return false;
    }
    return true;
}

QString ZQNetTools::convertMACAddressToTwoBytePerComponentState(const QString &mac)
{
    auto parts = mac.split(u':');
    for (QString &part : parts) {
        // One-digit groups get a leading zero: "0:1a:2:3c:4d:5e" becomes "00:1a:02:3c:4d:5e", and
        // an empty group becomes "0".
        if (part.size() < 2)
            part.prepend(u'0');
    }
    return parts.join(u':');
}

bool ZQNetTools::convertAddressStringToSockAddr(const QString &address, sockaddr_in *out)
{
    if (address.isEmpty() || !out)
        return false;
    // Zeroed first, so the port and padding are 0 whatever the caller passed, and a failed look-up
    // leaves no earlier address behind.
    std::memset(out, 0, sizeof(*out));
    // A numeric text is taken as it is, without asking the resolver.
    if (const auto numeric = parseIPv4(address)) {
        out->sin_family = AF_INET;
        out->sin_addr.s_addr = htonl(*numeric);
        return true;
    }
    // Only IPv4 answers are asked for: an IPv6 answer does not fit this address and must
    // never be cut down into it.
    addrinfo hints {};
    hints.ai_family = AF_INET;
    addrinfo *answers = nullptr;
    // Any other text is resolved as a name, which blocks the thread until the resolver answers.
    if (getaddrinfo(address.toUtf8().constData(), nullptr, &hints, &answers) != 0 || !answers)
        return false;
    bool ok = false;
    for (addrinfo *it = answers; it; it = it->ai_next) {
        // The first IPv4 answer large enough for sockaddr_in is copied; the port stays 0.
        if (it->ai_family == AF_INET && it->ai_addrlen >= sizeof(sockaddr_in)) {
            out->sin_family = AF_INET;
            out->sin_addr = reinterpret_cast<sockaddr_in *>(it->ai_addr)->sin_addr;
            ok = true;
            break;
        }
    }
    freeaddrinfo(answers);
    return ok;
}
