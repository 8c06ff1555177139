/*
 * Asks the kernel's nl80211 family, over a generic-netlink socket, for a split dump of every
 * wireless device. It returns each reply message whole, as raw bytes, for
 * magicPacketWakeSupported() to parse. The socket is freed on every return after it was allocated,
 * and each failure is logged and gives no list.
 */
#include "iptools/WakeOnWirelessCheck.h"

#include "iptools/IpToolsLogging.h"

#include <linux/nl80211.h>
#include <netlink/errno.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/netlink.h>

namespace iptools {

namespace {

// libnl calls this for each valid message of the dump. It copies the message with its netlink
// header, nlmsg_len bytes in all, into the list passed as context, and NL_OK lets the dump go on.
int collect(nl_msg *message, void *context)
{
    const nlmsghdr *header = nlmsg_hdr(message);
    static_cast<QList<QByteArray> *>(context)->append(
        QByteArray(reinterpret_cast<const char *>(header), qsizetype(header->nlmsg_len)));
    return NL_OK;
}

} // namespace

std::optional<QList<QByteArray>> WakeOnWirelessCheck::dumpWiphys()
{
    nl_sock *socket = nl_socket_alloc();
    if (!socket)
        return std::nullopt;
    const auto done = [socket](std::optional<QList<QByteArray>> answer) {
        nl_socket_free(socket);
        return answer;
    };
    if (genl_connect(socket) < 0) {
        qCWarning(lcIpTools, "nl80211: no generic netlink socket");
        return done(std::nullopt);
    }
    const int family = genl_ctrl_resolve(socket, NL80211_GENL_NAME);
    // -NLE_OBJ_NOTFOUND means the kernel has no nl80211 family registered.
    if (family == -NLE_OBJ_NOTFOUND)
        return done(QList<QByteArray>()); // no wireless stack, so no wireless device
    if (family < 0) {
        qCWarning(lcIpTools, "nl80211: family lookup failed: %s", nl_geterror(family));
        return done(std::nullopt);
    }
    nl_msg *request = nlmsg_alloc();
    if (!request)
        return done(std::nullopt);
    QList<QByteArray> replies;
    int rc = -NLE_NOMEM;
    // The split-dump flag lets one device's attributes arrive in several messages, which the
    // parser joins by wiphy index.
    if (genlmsg_put(
            request, NL_AUTO_PORT, NL_AUTO_SEQ, family, 0, NLM_F_DUMP, NL80211_CMD_GET_WIPHY, 0)
        && nla_put_flag(request, NL80211_ATTR_SPLIT_WIPHY_DUMP) == 0) {
        nl_socket_modify_cb(socket, NL_CB_VALID, NL_CB_CUSTOM, collect, &replies);
        rc = nl_send_auto(socket, request);
        if (rc >= 0)
            rc = nl_recvmsgs_default(socket);
    }
    nlmsg_free(request);
    if (rc < 0) {
        qCWarning(lcIpTools, "nl80211: wiphy dump failed: %s", nl_geterror(rc));
        return done(std::nullopt);
    }
    return done(replies);
}

} // namespace iptools
