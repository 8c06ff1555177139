/*
 * Looks up the kernel's route to one IPv4 address with a single rtnetlink RTM_GETROUTE request,
 * then turns the one reply into an interface, source address, gateway and path kind. The deleters
 * let unique_ptr free the libnl socket, message and route on every early return. The takeRoute
 * callback captures the parsed route into a pointer owned by lookup().
 */
#include "platform/netlink/RouteLookup.h"

#include "platform/Logging.h"

#include <arpa/inet.h>
#include <linux/rtnetlink.h>
#include <memory>
#include <net/if.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <netlink/route/link.h>
#include <netlink/route/route.h>
#include <netlink/socket.h>

namespace platform {

namespace {

struct SocketFree
{
    void operator()(nl_sock *sock) const { nl_socket_free(sock); }
};
struct MessageFree
{
    void operator()(nl_msg *msg) const { nlmsg_free(msg); }
};
struct RouteFree
{
    void operator()(rtnl_route *route) const { rtnl_route_put(route); }
};

QString addressText(nl_addr *address)
{
    if (!address || nl_addr_get_family(address) != AF_INET || nl_addr_get_len(address) != 4)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, nl_addr_get_binary_addr(address), text, sizeof text);
    return QString::fromLatin1(text);
}

// arg points at lookup()'s route holder. NL_STOP ends receiving after the first valid message. A
// parse failure leaves the holder empty, and lookup() treats that as no route.
int takeRoute(nl_msg *msg, void *arg)
{
    auto *out = static_cast<std::unique_ptr<rtnl_route, RouteFree> *>(arg);
    rtnl_route *route = nullptr;
    if (rtnl_route_parse(nlmsg_hdr(msg), &route) >= 0)
        out->reset(route);
    return NL_STOP;
}

} // namespace

RouteLookup RouteLookup::lookup(const QHostAddress &target)
{
    RouteLookup result;
    bool isV4 = false;
    // Any address that is not IPv4 returns the default result, with Path::None.
    const quint32 hostOrder = target.toIPv4Address(&isV4);
    if (!isV4)
        return result;

    std::unique_ptr<nl_sock, SocketFree> sock(nl_socket_alloc());
    if (!sock || nl_connect(sock.get(), NETLINK_ROUTE) < 0) {
        qCWarning(lcNetlink) << "route look-up: no rtnetlink socket";
        return result;
    }
    // No ACK is requested, so the only answer is the route message or an error.
    nl_socket_disable_auto_ack(sock.get());

    std::unique_ptr<nl_msg, MessageFree> msg(nlmsg_alloc_simple(RTM_GETROUTE, NLM_F_REQUEST));
    rtmsg header {};
    header.rtm_family = AF_INET;
    // A destination length of 32 asks about this single host. RTA_DST must be in network byte
    // order, hence the htonl of the host-order value.
    header.rtm_dst_len = 32;
    if (!msg || nlmsg_append(msg.get(), &header, sizeof header, NLMSG_ALIGNTO) < 0
        || nla_put_u32(msg.get(), RTA_DST, htonl(hostOrder)) < 0)
        return result;
    if (nl_send_auto(sock.get(), msg.get()) < 0)
        return result;

    std::unique_ptr<rtnl_route, RouteFree> route;
    nl_socket_modify_cb(sock.get(), NL_CB_VALID, NL_CB_CUSTOM, &takeRoute, &route);
    // An unreachable target comes back as a netlink error (ENETUNREACH): no route.
    if (nl_recvmsgs_default(sock.get()) < 0 || !route || rtnl_route_get_nnexthops(route.get()) < 1)
        return result;

    rtnl_nexthop *hop = rtnl_route_nexthop_n(route.get(), 0);
    char name[IF_NAMESIZE] = {};
    // The name is resolved from the index at this moment; if the link has gone, the interface
    // stays empty.
    if (if_indextoname(rtnl_route_nh_get_ifindex(hop), name))
        result.interface = QString::fromLocal8Bit(name);
    result.source = addressText(rtnl_route_get_pref_src(route.get()));
    switch (rtnl_route_get_type(route.get())) {
    case RTN_LOCAL:
        result.path = Path::Local;
        break;
    case RTN_UNICAST:
        result.gateway = addressText(rtnl_route_nh_get_gateway(hop));
        result.path = result.gateway.isEmpty() ? Path::Direct : Path::Gateway;
        break;
    default:
        break; // broadcast, multicast and the like are not paths to a host
    }
    return result;
}

} // namespace platform
