#pragma once

#include <QHostAddress>
#include <QString>

namespace platform {

// How the kernel would send a packet to one IPv4 address (RTM_GETROUTE; nothing is sent).
struct RouteLookup
{
    enum class Path
    {
        None, // no route: the network is unreachable
        Local, // the address is one of this machine's own
        Direct, // on a link of this machine, no router between
        Gateway, // through a router
    };

    Path path = Path::None;
    QString interface;
    QString gateway; // dotted text, only for Path::Gateway
    QString source; // the address the kernel would send from

    // A route answer for the target; Path::None when there is none or the kernel cannot be asked.
    static RouteLookup lookup(const QHostAddress &target);
};

} // namespace platform
