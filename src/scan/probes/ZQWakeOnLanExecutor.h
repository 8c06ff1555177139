#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What a Wake-on-LAN needs of a favourite: its address, netmask, MAC and the port to use
// through the internet.
struct ZQWakeOnLanTarget
{
    QString ipAddress;
    QString subnet;
    QString macAddress;
    quint16 internetPortWOL = 9;
};

// Builds the 102-byte magic packet (six 0xFF, then the MAC sixteen times) and sends it as one
// UDP datagram. Each call opens, uses and closes its own socket, so any thread may call.
// Every operation answers whether the packet left; callers may ignore it.
class ZQWakeOnLanExecutor
{
public:
    static constexpr int kMagicPacketLength = 102;
    static constexpr quint16 kLocalPort = 9;

    ZQWakeOnLanExecutor() = delete;

    // Twice to port 9 on the local subnet's broadcast address.
    static bool wakeHostLocally(const ZQWakeOnLanTarget &target);
    static bool wakeHostLocallyWithMACAddress(
        const QString &mac, const QString &ipAddress, const QString &subnet);
    // Once locally, then once to ip at the target's internet port.
    static bool wakeHostViaInternet(const ZQWakeOnLanTarget &target, const QString &ip);

    // One datagram. Locally: to the broadcast address of the local subnet that holds ip (from
    // the machine's own address and prefix there), else of ip/subnet when both are given and
    // make a subnet, else to 255.255.255.255; otherwise to ip itself.
    static bool sendMagicPacketToIP(const QString &ip, const QString &subnet, const QString &mac,
        quint16 port, bool sendLocally);
    // The packet for a MAC given as six groups of one or two hex digits joined by ":", or as
    // a host name of the ethers table; empty (errno EINVAL) when neither.
    static QByteArray assembleMagicPacket(const QString &mac);
};
