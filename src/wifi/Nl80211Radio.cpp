/*
 * Talks to the kernel's nl80211 family through libnl generic netlink. Each dump opens its own
 * Socket, sends one request, and collects every reply message as raw bytes. The bytes are returned
 * for the Nl80211Messages parsers to read. triggerScan uses two sockets: one joined to the "scan"
 * multicast group before the trigger is sent, and one for the request itself. It then polls the
 * first until results or an abort for the interface arrive, or the time runs out.
 */
#include "wifi/Nl80211Radio.h"

#include "wifi/Nl80211Messages.h"

#include <cerrno>
#include <linux/nl80211.h>
#include <netlink/errno.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/netlink.h>
#include <netlink/socket.h>
#include <poll.h>
#include <sys/socket.h>

#include <QDeadlineTimer>

namespace wifi {

namespace {

// The replies of one request, collected as raw messages (each padded to the netlink alignment,
// as they lie in a datagram).
struct Collector
{
    QByteArray bytes;
    int error = 0;
    bool done = false;
};

// Each valid message is copied whole, with zero padding up to NLMSG_ALIGN. For example, a 18-byte
// message gets 2 zero bytes, so forEachMessage's 4-byte stepping finds the next header.
int onValid(nl_msg *msg, void *arg)
{
    auto *c = static_cast<Collector *>(arg);
    const nlmsghdr *header = nlmsg_hdr(msg);
    c->bytes.append(reinterpret_cast<const char *>(header), header->nlmsg_len);
    c->bytes.append(QByteArray(NLMSG_ALIGN(header->nlmsg_len) - header->nlmsg_len, '\0'));
    return NL_OK;
}

// Serves both NLMSG_DONE and the ACK of a non-dump request; stopping ends the receive loop in
// request().
int onFinish(nl_msg *, void *arg)
{
    static_cast<Collector *>(arg)->done = true;
    return NL_STOP;
}

int onError(sockaddr_nl *, nlmsgerr *err, void *arg)
{
    auto *c = static_cast<Collector *>(arg);
    // A non-negative code carries no errno, so it is reported as EIO.
    c->error = err->error < 0 ? -err->error : EIO;
    c->done = true;
    return NL_STOP;
}

int errnoForLibnl(int code)
{
    // libnl codes arrive negative from its calls, so both signs are accepted. Codes not listed
    // become EIO.
    switch (code < 0 ? -code : code) {
    case NLE_AGAIN:
        return ETIMEDOUT;
    case NLE_PERM:
        return EPERM;
    case NLE_BUSY:
        return EBUSY;
    case NLE_NOMEM:
        return ENOMEM;
    case NLE_OBJ_NOTFOUND:
    case NLE_NODEV:
        return ENODEV;
    default:
        return EIO;
    }
}

class Socket
{
public:
    Socket() = default;
    ~Socket()
    {
        // Both handles are freed only if their allocation succeeded, so a partly failed open() is
        // cleaned up too.
        if (m_cb)
            nl_cb_put(m_cb);
        if (m_sk)
            nl_socket_free(m_sk);
    }
    // Copying is deleted and moving is never declared, because the callbacks hold the address of
    // m_collector.
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;

    // 0 or the errno that kept the socket from opening; ENODEV without the nl80211 family.
    int open()
    {
        m_sk = nl_socket_alloc();
        m_cb = nl_cb_alloc(NL_CB_CUSTOM);
        if (!m_sk || !m_cb)
            return ENOMEM;
        if (const int rc = genl_connect(m_sk); rc < 0)
            return errnoForLibnl(rc);
        // Peeking lets libnl size its buffer to the pending message, so large scan dumps are not
        // cut.
        nl_socket_enable_msg_peek(m_sk);
        // Splits the millisecond wait into seconds and microseconds: 2500 ms would give {2,
        // 500000}.
        const timeval wait { Nl80211Radio::kReplyWaitMs / 1000,
            (Nl80211Radio::kReplyWaitMs % 1000) * 1000 };
        setsockopt(nl_socket_get_fd(m_sk), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        m_family = genl_ctrl_resolve(m_sk, "nl80211");
        if (m_family < 0)
            return ENODEV;
        nl_cb_set(m_cb, NL_CB_VALID, NL_CB_CUSTOM, onValid, &m_collector);
        nl_cb_set(m_cb, NL_CB_FINISH, NL_CB_CUSTOM, onFinish, &m_collector);
        nl_cb_set(m_cb, NL_CB_ACK, NL_CB_CUSTOM, onFinish, &m_collector);
        nl_cb_err(m_cb, NL_CB_CUSTOM, onError, &m_collector);
        return 0;
    }

    nl_sock *sk() const { return m_sk; }

    // Sends one request and reads its replies up to the end of the dump, the ACK or an error.
    RadioReply request(int command, int ifindex, int flags)
    {
        nl_msg *msg = nlmsg_alloc();
        if (!msg)
            return RadioReply::failure(ENOMEM);
        // A null header from genlmsg_put means the message could not grow, so it is reported as
        // out of memory.
        int rc = genlmsg_put(msg, NL_AUTO_PORT, NL_AUTO_SEQ, m_family, 0, flags, quint8(command), 0)
            ? 0
            : -NLE_NOMEM;
        // An index of 0 sends no interface attribute, as for the interface dump.
        if (rc == 0 && ifindex > 0)
            rc = nla_put_u32(msg, NL80211_ATTR_IFINDEX, quint32(ifindex));
        if (rc == 0)
            rc = nl_send_auto(m_sk, msg);
        // The message is freed on every path, before any early return.
        nlmsg_free(msg);
        if (rc < 0)
            return RadioReply::failure(errnoForLibnl(rc));
        // Resetting the collector drops bytes from an earlier request on the same socket.
        m_collector = Collector();
        // A dump can span several receive batches, so reading goes on until a finish or error
        // callback sets done. A batch that neither finishes nor fails becomes EIO.
        while (!m_collector.done) {
            rc = nl_recvmsgs(m_sk, m_cb);
            if (m_collector.done)
                break;
            if (rc <= 0)
                return RadioReply::failure(rc < 0 ? errnoForLibnl(rc) : EIO);
        }
        if (m_collector.error)
            return RadioReply::failure(m_collector.error);
        return { m_collector.bytes, 0 };
    }

    // Reads whatever arrives (multicast events) into the collector.
    int receive()
    {
        // Multicast events do not carry the sequence number of a request, so the sequence check
        // would reject them.
        nl_socket_disable_seq_check(m_sk);
        return nl_recvmsgs(m_sk, m_cb);
    }
    Collector &collector() { return m_collector; }

private:
    nl_sock *m_sk = nullptr;
    nl_cb *m_cb = nullptr;
    int m_family = -1;
    Collector m_collector;
};

RadioReply dump(int command, int ifindex)
{
    // The socket lives only for this call and is closed by its destructor on every return.
    Socket socket;
    if (const int rc = socket.open())
        return RadioReply::failure(rc);
    return socket.request(command, ifindex, NLM_F_DUMP);
}

} // namespace

RadioReply Nl80211Radio::dumpInterfaces()
{
    return dump(NL80211_CMD_GET_INTERFACE, 0);
}

RadioReply Nl80211Radio::dumpScan(int ifindex)
{
    return dump(NL80211_CMD_GET_SCAN, ifindex);
}

RadioReply Nl80211Radio::dumpSurvey(int ifindex)
{
    return dump(NL80211_CMD_GET_SURVEY, ifindex);
}

RadioReply Nl80211Radio::triggerScan(int ifindex)
{
    // Listen before triggering, so the end of a quick scan is not missed.
    Socket events;
    if (const int rc = events.open())
        return RadioReply::failure(rc);
    // ENODEV is returned if the nl80211 family has no "scan" multicast group.
    const int group = genl_ctrl_resolve_grp(events.sk(), "nl80211", "scan");
    if (group < 0)
        return RadioReply::failure(ENODEV);
    if (const int rc = nl_socket_add_membership(events.sk(), group); rc < 0)
        return RadioReply::failure(errnoForLibnl(rc));

    Socket requests;
    if (const int rc = requests.open())
        return RadioReply::failure(rc);
    // Only a refused trigger returns here. Once the trigger is accepted, the result comes from the
    // events socket.
    if (RadioReply accepted = requests.request(NL80211_CMD_TRIGGER_SCAN, ifindex, 0);
        accepted.error)
        return accepted;

    QDeadlineTimer deadline(kScanWaitMs);
    while (!deadline.hasExpired()) {
        pollfd fd { nl_socket_get_fd(events.sk()), POLLIN, 0 };
        // The poll is given only the remaining time, so the total wait stays within kScanWaitMs.
        const int ready = poll(&fd, 1, int(qMax<qint64>(deadline.remainingTime(), 0)));
        // A signal interrupting the poll retries with the time left. Any other poll error, or a
        // timeout, ends the wait with ETIMEDOUT.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        events.collector() = Collector();
        // A failed read that brought no bytes is retried rather than ending the wait.
        if (events.receive() < 0 && events.collector().bytes.isEmpty())
            continue;
        switch (parseScanEvent(events.collector().bytes, ifindex)) {
        case ScanEvent::ResultsReady:
            return {};
        case ScanEvent::Aborted:
            return RadioReply::failure(ECANCELED);
        // Events for other interfaces or other commands are ignored, and the wait continues.
        case ScanEvent::None:
            break;
        }
    }
    return RadioReply::failure(ETIMEDOUT);
}

} // namespace wifi
