/*
 * Fills an interface record from one getifaddrs entry: its name, numeric address and mask texts,
 * and the IPv6 flag. For IPv4 it also sets a broadcast address checked against the subnet, and the
 * subnet's first, last and network addresses from ZQNetTools. It also copies records without their
 * delegate and clears the address fields.
 */
#include "model/env/ZQSystemNetworkInterface.h"

#include "model/net/ZQNetTools.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>

namespace {

// A null address or a failed conversion gives an empty string. The length follows the family, and
// any family other than IPv6 is treated as IPv4.
QString numericText(const sockaddr *address)
{
    if (!address)
        return {};
    char text[NI_MAXHOST] = {};
    const socklen_t length
        = address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (getnameinfo(address, length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return QString::fromLatin1(text);
}

} // namespace

std::unique_ptr<ZQSystemNetworkInterface>
ZQSystemNetworkInterface::networkInterfaceWithBSDInterface(const ifaddrs *entry)
{
    auto record = std::make_unique<ZQSystemNetworkInterface>();
    record->analyzeBSDInterface(entry);
    return record;
}

void ZQSystemNetworkInterface::analyzeBSDInterface(const ifaddrs *entry)
{
    // Entries without an address, or of another family, return before any field is set.
    if (!entry || !entry->ifa_addr)
        return;
    const int family = entry->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6)
        return;
    bsdName = QString::fromLocal8Bit(entry->ifa_name);
    const QString address = numericText(entry->ifa_addr);
    // A failed conversion keeps any earlier ipAddress.
    if (!address.isEmpty())
        ipAddress = address;
    if (family == AF_INET6) {
        isV6 = true;
    } else if ((entry->ifa_flags & IFF_BROADCAST) && entry->ifa_broadaddr) {
        broadcastAddress = numericText(entry->ifa_broadaddr);
    }
    netmask = numericText(entry->ifa_netmask);
    if (!isV6)
        broadcastAddress = subnetBroadcastAddress(ipAddress, netmask, broadcastAddress);
    // IPv6 addresses and masks do not parse as IPv4: no subnet, the three stay nil.
    const auto subnet = ZQNetTools::networkInformationForIP(ipAddress, netmask);
    startIP = subnet ? subnet->startIP : QString();
    endIP = subnet ? subnet->endIP : QString();
    networkAddress = subnet ? subnet->networkAddress : QString();
}

QString ZQSystemNetworkInterface::subnetBroadcastAddress(
    const QString &ip, const QString &netmask, const QString &reported)
{
    const auto address = ZQNetTools::parseIPv4(ip);
    const auto mask = ZQNetTools::parseIPv4(netmask);
    // A /31 or /32 has no broadcast address of its own (point-to-point links).
    if (!address || !mask || ~*mask < 3u || !ZQNetTools::networkInformationForIP(ip, netmask))
        return reported;
    const quint32 network = *address & *mask;
    const quint32 broadcast = *address | ~*mask;
    if (const auto given = ZQNetTools::parseIPv4(reported)) {
        // Any reported address inside the subnet other than the host's own is kept, even when it
        // is not the top address.
        if (*given != *address && *given >= network && *given <= broadcast)
            return reported;
    }
    return ZQNetTools::ipv4ToString(broadcast);
}

std::unique_ptr<ZQSystemNetworkInterface> ZQSystemNetworkInterface::copy() const
{
    // Copies every field through the protected copy constructor, then detaches the copy from the
    // original's delegate.
    auto record = std::unique_ptr<ZQSystemNetworkInterface>(new ZQSystemNetworkInterface(*this));
    record->delegate = nullptr;
    return record;
}

// interfaceType, bsdName and isV6 are kept.
void ZQSystemNetworkInterface::clearAddresses()
{
    ipAddress.clear();
    netmask.clear();
    broadcastAddress.clear();
    startIP.clear();
    endIP.clear();
    networkAddress.clear();
}
