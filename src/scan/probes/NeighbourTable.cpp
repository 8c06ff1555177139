#include "scan/probes/NeighbourTable.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace probes {

namespace {

// A dump of a few thousand entries takes a handful of reads; this bounds a kernel that never
// says it is done.
constexpr int kMaxReads = 4096;

bool isUsable(quint16 state)
{
    return !(state & (NUD_INCOMPLETE | NUD_FAILED | NUD_NOARP)) && state != NUD_NONE;
}

class Socket
{
public:
    Socket()
        : m_fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE))
    { }
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

void NeighbourTable::parseMessages(const char *data, qsizetype length, quint32 sequence,
    quint32 portId, QList<NeighbourEntry> *entries, bool *done, bool *failed)
{
    int remaining = int(qMin<qsizetype>(length, INT_MAX));
    for (auto *h = reinterpret_cast<const nlmsghdr *>(data); NLMSG_OK(h, remaining);
         h = NLMSG_NEXT(h, remaining)) {
        if (h->nlmsg_seq != sequence || h->nlmsg_pid != portId)
            continue;
        if (h->nlmsg_type == NLMSG_DONE) {
            *done = true;
            return;
        }
        if (h->nlmsg_type == NLMSG_ERROR) {
            *failed = true;
            return;
        }
        if (h->nlmsg_type != RTM_NEWNEIGH || h->nlmsg_len < NLMSG_LENGTH(sizeof(ndmsg)))
            continue;
        const auto *nd = static_cast<const ndmsg *>(NLMSG_DATA(h));
        if (nd->ndm_family != AF_INET || !isUsable(nd->ndm_state))
            continue;
        NeighbourEntry entry;
        entry.state = nd->ndm_state;
        entry.interfaceIndex = nd->ndm_ifindex;
        bool hasAddress = false;
        int attributesLength = int(h->nlmsg_len - NLMSG_LENGTH(sizeof(ndmsg)));
        for (auto *a = reinterpret_cast<const rtattr *>(
                 reinterpret_cast<const char *>(nd) + NLMSG_ALIGN(sizeof(ndmsg)));
             RTA_OK(a, attributesLength); a = RTA_NEXT(a, attributesLength)) {
            const auto *payload = static_cast<const uchar *>(RTA_DATA(a));
            const int size = int(RTA_PAYLOAD(a));
            if (a->rta_type == NDA_DST && size == 4) {
                entry.address = (quint32(payload[0]) << 24) | (quint32(payload[1]) << 16)
                    | (quint32(payload[2]) << 8) | payload[3];
                hasAddress = true;
            } else if (a->rta_type == NDA_LLADDR) {
                entry.linkAddress = QByteArray(reinterpret_cast<const char *>(payload), size);
            }
        }
        if (hasAddress)
            entries->append(entry);
    }
}

std::optional<QList<NeighbourEntry>> NeighbourTable::dump(quint32 sequence, QString *error)
{
    auto fail = [error](const char *what) -> std::optional<QList<NeighbourEntry>> {
        if (error)
            *error = QStringLiteral("%1: %2").arg(
                QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    };
    Socket socket;
    if (socket.fd() < 0)
        return fail("netlink socket");
    timeval wait { 2, 0 };
    setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_nl local {};
    local.nl_family = AF_NETLINK;
    socklen_t localLength = sizeof local;
    if (::bind(socket.fd(), reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
        || getsockname(socket.fd(), reinterpret_cast<sockaddr *>(&local), &localLength) != 0)
        return fail("netlink bind");

    struct
    {
        nlmsghdr header;
        ndmsg message;
    } request {};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ndmsg));
    request.header.nlmsg_type = RTM_GETNEIGH;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = sequence;
    request.message.ndm_family = AF_INET;
    sockaddr_nl kernel {};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(socket.fd(), &request, request.header.nlmsg_len, 0,
            reinterpret_cast<sockaddr *>(&kernel), sizeof kernel)
        < 0)
        return fail("netlink request");

    QList<NeighbourEntry> entries;
    bool done = false;
    bool failed = false;
    std::vector<char> buffer(32768);
    for (int reads = 0; reads < kMaxReads && !done && !failed; ++reads) {
        const ssize_t n = ::recv(socket.fd(), buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail("netlink read");
        parseMessages(buffer.data(), n, sequence, local.nl_pid, &entries, &done, &failed);
    }
    if (!done) {
        errno = failed ? EPROTO : ETIMEDOUT;
        return fail("netlink dump");
    }
    std::stable_sort(entries.begin(), entries.end(),
        [](const NeighbourEntry &a, const NeighbourEntry &b) { return a.address < b.address; });
    return entries;
}

} // namespace probes
