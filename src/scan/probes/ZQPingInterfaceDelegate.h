#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>

class ZQPingInterface;

// What a ZQPingInterface reports. Datagrams handed on always start with an IPv4 header (a
// synthetic one where the kernel gave the bare ICMP message). The interface may be deleted
// from inside any of these.
class ZQPingInterfaceDelegate
{
public:
    virtual ~ZQPingInterfaceDelegate() = default;
    // After start(): the socket is open and the echoes go to this IPv4 socket address.
    virtual void zqPingInterfaceDidStartWithAddress(ZQPingInterface *, const QByteArray &) { }
    virtual void zqPingInterfaceDidFailWithError(ZQPingInterface *, const platform::Error &) { }
    virtual void zqPingInterfaceDidSendPacket(ZQPingInterface *, const QByteArray &) { }
    virtual void zqPingInterfaceDidFailToSendPacket(
        ZQPingInterface *, const QByteArray &, const platform::Error &)
    { }
    virtual void zqPingInterfaceDidReceivePingResponsePacket(
        ZQPingInterface *, const QByteArray &, const QString &)
    { }
    virtual void zqPingInterfaceDidReceiveUnexpectedPacket(
        ZQPingInterface *, const QByteArray &, const QString &)
    { }
};
