/*
 * Gives an IP address record its links to the kinds of parent that may hold it: a network
 * interface, a service, a network's start or end address, and several fields of a scan. Each link
 * is one named to-one relationship, with a getter and setter using the same key. It also turns raw
 * socket-address bytes into the record's text form and version flag.
 */
#include "model/entities/ZQIPAddress.h"

#include "model/entities/ZQNetService.h"
#include "model/entities/ZQNetwork.h"
#include "model/entities/ZQNetworkInterface.h"
#include "model/entities/ZQNetworkScan.h"
#include "platform/Logging.h"

#include <cstddef>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QHostAddress>

ZQNetworkInterface *ZQIPAddress::parentInterface() const
{
    return toOneAs<ZQNetworkInterface>(QStringLiteral("parentInterface"));
}

void ZQIPAddress::setParentInterface(ZQNetworkInterface *v)
{
    setToOne(QStringLiteral("parentInterface"), v);
}

ZQNetService *ZQIPAddress::parentNetService() const
{
    return toOneAs<ZQNetService>(QStringLiteral("parentNetService"));
}

void ZQIPAddress::setParentNetService(ZQNetService *v)
{
    setToOne(QStringLiteral("parentNetService"), v);
}

ZQNetwork *ZQIPAddress::parentNetworkStartIP() const
{
    return toOneAs<ZQNetwork>(QStringLiteral("parentNetworkStartIP"));
}

void ZQIPAddress::setParentNetworkStartIP(ZQNetwork *v)
{
    setToOne(QStringLiteral("parentNetworkStartIP"), v);
}

ZQNetwork *ZQIPAddress::parentNetworkEndIP() const
{
    return toOneAs<ZQNetwork>(QStringLiteral("parentNetworkEndIP"));
}

void ZQIPAddress::setParentNetworkEndIP(ZQNetwork *v)
{
    setToOne(QStringLiteral("parentNetworkEndIP"), v);
}

ZQNetworkScan *ZQIPAddress::parentNetworkScanBroadcastAddress() const
{
    return toOneAs<ZQNetworkScan>(QStringLiteral("parentNetworkScanBroadcastAddress"));
}

void ZQIPAddress::setParentNetworkScanBroadcastAddress(ZQNetworkScan *v)
{
    setToOne(QStringLiteral("parentNetworkScanBroadcastAddress"), v);
}

ZQNetworkScan *ZQIPAddress::parentNetworkScanEndIP() const
{
    return toOneAs<ZQNetworkScan>(QStringLiteral("parentNetworkScanEndIP"));
}

void ZQIPAddress::setParentNetworkScanEndIP(ZQNetworkScan *v)
{
    setToOne(QStringLiteral("parentNetworkScanEndIP"), v);
}

ZQNetworkScan *ZQIPAddress::parentNetworkScanNetworkAddress() const
{
    return toOneAs<ZQNetworkScan>(QStringLiteral("parentNetworkScanNetworkAddress"));
}

void ZQIPAddress::setParentNetworkScanNetworkAddress(ZQNetworkScan *v)
{
    setToOne(QStringLiteral("parentNetworkScanNetworkAddress"), v);
}

ZQNetworkScan *ZQIPAddress::parentNetworkScanOwnIP() const
{
    return toOneAs<ZQNetworkScan>(QStringLiteral("parentNetworkScanOwnIP"));
}

void ZQIPAddress::setParentNetworkScanOwnIP(ZQNetworkScan *v)
{
    setToOne(QStringLiteral("parentNetworkScanOwnIP"), v);
}

ZQNetworkScan *ZQIPAddress::parentNetworkScanStartIP() const
{
    return toOneAs<ZQNetworkScan>(QStringLiteral("parentNetworkScanStartIP"));
}

void ZQIPAddress::setParentNetworkScanStartIP(ZQNetworkScan *v)
{
    setToOne(QStringLiteral("parentNetworkScanStartIP"), v);
}

void ZQIPAddress::fillWithAddressData(const QByteArray &data)
{
    // Starts as AF_UNSPEC, so data too short to hold even the family field falls through to the
    // warning branch.
    sa_family_t family = AF_UNSPEC;
    if (data.size() >= qsizetype(sizeof(sa_family_t)))
        std::memcpy(&family, data.constData() + offsetof(sockaddr, sa_family), sizeof(family));
    // Each branch checks the full struct size before copying, so a buffer whose family says IPv4
    // but is shorter than sockaddr_in is never over-read.
    if (family == AF_INET && data.size() >= qsizetype(sizeof(sockaddr_in))) {
        sockaddr_in sin;
        std::memcpy(&sin, data.constData(), sizeof(sin));
        // s_addr is in network byte order, and ntohl turns it into the host-order integer
        // QHostAddress expects; e.g. the bytes C0 A8 01 0A become 0xC0A8010A and the text
        // 192.168.1.10.
        setIp(QHostAddress(ntohl(sin.sin_addr.s_addr)).toString());
        setIsV6(false);
    } else if (family == AF_INET6 && data.size() >= qsizetype(sizeof(sockaddr_in6))) {
        sockaddr_in6 sin6;
        std::memcpy(&sin6, data.constData(), sizeof(sin6));
        // The 16 IPv6 address bytes are passed as they are, so no byte swap is needed; the port
        // and scope id in the struct are not used.
        setIp(QHostAddress(sin6.sin6_addr.s6_addr).toString());
        setIsV6(true);
    } else {
        // The logged family is AF_UNSPEC when the bytes were too short to read it, otherwise the
        // value read from them.
        qCWarning(lcModel) << "Unknown IP family..." << family;
    }
}
