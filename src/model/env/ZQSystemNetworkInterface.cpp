#include "model/env/ZQSystemNetworkInterface.h"

#include "model/net/ZQNetTools.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>

namespace {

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
    if (!entry || !entry->ifa_addr)
        return;
    const int family = entry->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6)
        return;
    bsdName = QString::fromLocal8Bit(entry->ifa_name);
    const QString address = numericText(entry->ifa_addr);
    if (!address.isEmpty())
        ipAddress = address;
    if (family == AF_INET6) {
        isV6 = true;
    } else if ((entry->ifa_flags & IFF_BROADCAST) && entry->ifa_broadaddr) {
        broadcastAddress = numericText(entry->ifa_broadaddr);
    }
    netmask = numericText(entry->ifa_netmask);
    // IPv6 addresses and masks do not parse as IPv4: no subnet, the three stay nil.
    const auto subnet = ZQNetTools::networkInformationForIP(ipAddress, netmask);
    startIP = subnet ? subnet->startIP : QString();
    endIP = subnet ? subnet->endIP : QString();
    networkAddress = subnet ? subnet->networkAddress : QString();
}

std::unique_ptr<ZQSystemNetworkInterface> ZQSystemNetworkInterface::copy() const
{
    auto record = std::unique_ptr<ZQSystemNetworkInterface>(new ZQSystemNetworkInterface(*this));
    record->delegate = nullptr;
    return record;
}

void ZQSystemNetworkInterface::clearAddresses()
{
    ipAddress.clear();
    netmask.clear();
    broadcastAddress.clear();
    startIP.clear();
    endIP.clear();
    networkAddress.clear();
}
