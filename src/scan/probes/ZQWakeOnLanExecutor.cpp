#include "scan/probes/ZQWakeOnLanExecutor.h"

#include "model/net/ZQNetTools.h"
#include "platform/Logging.h"
#include "scan/probes/ZQPingInterface.h"

#include <cerrno>
#include <cstdio>
#include <netinet/ether.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Accepts six colon-joined groups of one or two hex digits, so "a:b:c:d:e:f" gives bytes 0a to 0f
// and no group can exceed 255. Failing that, the whole text is looked up as a host name in the
// ethers database, and empty text skips that lookup. out is written only on success.
bool parseMac(const QString &text, quint8 out[6])
{
    const QByteArray latin = text.toLatin1();
    unsigned int v[6];
    if (std::sscanf(
            latin.constData(), "%2x:%2x:%2x:%2x:%2x:%2x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5])
        == 6) {
        for (int i = 0; i < 6; ++i)
            out[i] = quint8(v[i]);
        return true;
    }
    ether_addr fromTable {};
    if (!latin.isEmpty() && ether_hostton(latin.constData(), &fromTable) == 0) {
        for (int i = 0; i < 6; ++i)
            out[i] = fromTable.ether_addr_octet[i];
        return true;
    }
    return false;
}

// The broadcast address of the local subnet that holds ip, from the local address and its
// prefix; empty when ip is on no local subnet.
QString localSubnetBroadcastFor(const QString &ip)
{
    // An unparsable target matches no subnet, and the caller then falls back to the target's own
    // mask.
    const auto target = ZQNetTools::parseIPv4(ip);
    if (!target)
        return {};
    // Interfaces are tried in order and the first one whose subnet holds ip wins; down, loopback
    // and maskless ones are never used.
    for (const ZQLocalAddress &local : ZQNetTools::getAllLocalIPs()) {
        if (!local.up || local.loopback || local.netmask.isEmpty())
            continue;
        const auto subnet = ZQNetTools::networkInformationForIP(local.address, local.netmask);
        const auto mask = ZQNetTools::parseIPv4(local.netmask);
        const auto own = ZQNetTools::parseIPv4(local.address);
        // A /31 or /32 is a point-to-point link: no broadcast address to wake through.
        if (!subnet || !mask || !own || ~*mask < 3u)
            continue;
        if ((*target & *mask) == (*own & *mask))
            return subnet->broadcastAddress;
    }
    return {};
}

} // namespace

QByteArray ZQWakeOnLanExecutor::assembleMagicPacket(const QString &mac)
{
    quint8 address[6];
    if (!parseMac(mac, address)) {
        // errno tells the caller why the packet is empty.
        errno = EINVAL;
        return {};
    }
    // Six 0xFF bytes, then sixteen copies of the six MAC bytes: 6 + 16 × 6 = 102, the reserved
    // length.
    QByteArray packet(6, char(0xFF));
    packet.reserve(kMagicPacketLength);
    for (int i = 0; i < 16; ++i)
        packet.append(reinterpret_cast<const char *>(address), 6);
    return packet;
}

bool ZQWakeOnLanExecutor::sendMagicPacketToIP(
    const QString &ip, const QString &subnet, const QString &mac, quint16 port, bool sendLocally)
{
    // Without sendLocally the datagram goes to ip itself, and subnet is not read.
    QString destination = ip;
    if (sendLocally) {
        destination = QStringLiteral("255.255.255.255");
        // The machine's own address on the target's subnet knows its true prefix; the mask
        // that comes with the target is a record's guess (a /24 when none was stored), and
        // on a /23 or /25 it names a unicast address or one beyond the link.
        const QString local = localSubnetBroadcastFor(ip);
        if (!local.isEmpty()) {
            destination = local;
        } else if (!ip.isEmpty() && !subnet.isEmpty()) {
            if (const auto info = ZQNetTools::networkInformationForIP(ip, subnet))
                destination = info->broadcastAddress;
        }
    }
    const QByteArray packet = assembleMagicPacket(mac);
    if (packet.isEmpty()) {
        qCWarning(lcScan) << "Wake-on-LAN: not a MAC address";
        return false;
    }
    // Empty when the chosen destination text gives no address; nothing is sent then.
    const QByteArray address = ZQPingInterface::stringToSockaddrIn(destination, port);
    if (address.isEmpty())
        return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0)
        return false;
    const int on = 1;
    bool sent = false;
    // The kernel refuses a datagram to a broadcast address on a socket without SO_BROADCAST, so
    // the option is set for unicast sends too; if setting it fails, nothing is sent.
    if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0) {
        // Counts as sent only when the whole packet went out; MSG_NOSIGNAL keeps a socket error
        // from raising SIGPIPE.
        sent = ::sendto(fd, packet.constData(), size_t(packet.size()), MSG_NOSIGNAL,
                   reinterpret_cast<const sockaddr *>(address.constData()), sizeof(sockaddr_in))
            == packet.size();
    }
    ::close(fd);
    return sent;
}

bool ZQWakeOnLanExecutor::wakeHostLocallyWithMACAddress(
    const QString &mac, const QString &ipAddress, const QString &subnet)
{
    // Two identical datagrams go out, and the second is sent even if the first failed; the answer
    // is true only when both left.
    const bool first = sendMagicPacketToIP(ipAddress, subnet, mac, kLocalPort, true);
    const bool second = sendMagicPacketToIP(ipAddress, subnet, mac, kLocalPort, true);
    return first && second;
}

bool ZQWakeOnLanExecutor::wakeHostLocally(const ZQWakeOnLanTarget &target)
{
    return wakeHostLocallyWithMACAddress(target.macAddress, target.ipAddress, target.subnet);
}

bool ZQWakeOnLanExecutor::wakeHostViaInternet(const ZQWakeOnLanTarget &target, const QString &ip)
{
    // The local broadcast goes first, and the remote send happens whatever its outcome; the remote
    // one goes to ip at the target's internet port and needs no mask.
    const bool local
        = sendMagicPacketToIP(target.ipAddress, target.subnet, target.macAddress, kLocalPort, true);
    const bool remote
        = sendMagicPacketToIP(ip, QString(), target.macAddress, target.internetPortWOL, false);
    return local && remote;
}
