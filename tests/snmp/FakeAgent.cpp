/*
 * A scripted loopback UDP agent. start binds two loopback sockets, the agent's port and a second
 * one, then runs run on a thread of its own. run polls the agent socket, reads each datagram and
 * hands it either unparsed to the raw handler, or parsed as a message and its bindings to the
 * typed handler. Whatever the handler returns goes back to the sender through reply, from either
 * socket. response and v3Response build datagrams a handler can return. The destructor sets the
 * stop flag and joins the thread before closing both sockets, so the thread never reads a closed
 * descriptor.
 */
#include "FakeAgent.h"

#include "snmp/ComponentBase.h"
#include "snmp/VarBindList.h"
#include "snmp/usm/UsmUser.h"
#include "snmp/usm/V3Message.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int bindLoopback(int *port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname reads the kernel's chosen port back into address, because bind with port 0 does
    // not report it.
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

void fill(snmp::VarBindList &list, const QList<FakeAgent::Binding> &bindings)
{
    // At most VarBindList::Capacity bindings are copied; any beyond that are dropped without
    // notice.
    list.SetCount(int(qMin<qsizetype>(bindings.size(), snmp::VarBindList::Capacity)));
    for (int i = 0; i < list.Count(); ++i) {
        list.At(i)->oid.Assign(bindings[i].oid.constData());
        list.At(i)->type = bindings[i].type;
        list.At(i)->value.Assign(bindings[i].value.constData(), bindings[i].value.size());
    }
}

} // namespace

FakeAgent::FakeAgent(Handler handler)
    : m_handler(std::move(handler))
{ }

FakeAgent::FakeAgent(RawHandler handler)
    : m_rawHandler(std::move(handler))
{ }

FakeAgent::~FakeAgent()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_otherFd >= 0)
        ::close(m_otherFd);
}

bool FakeAgent::start()
{
    int other = 0;
    // If either bind fails, start returns false without a thread, and the destructor still closes
    // whichever socket did open; only the second socket is kept, not its port.
    m_fd = bindLoopback(&m_port);
    m_otherFd = bindLoopback(&other);
    if (m_fd < 0 || m_otherFd < 0)
        return false;
    // The thread starts last, so run never sees an unbound descriptor.
    m_thread = std::thread([this] { run(); });
    return true;
}

void FakeAgent::run()
{
    // 65536 bytes holds the largest UDP payload, so no datagram is cut short.
    std::uint8_t buffer[65536];
    while (!m_stop) {
        pollfd watch { m_fd, POLLIN, 0 };
        // The 50 ms timeout bounds how long the destructor waits for the stop flag to be seen;
        // timeouts and poll errors just go round again.
        if (::poll(&watch, 1, 50) <= 0)
            continue;
        sockaddr_storage from {};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(
            m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (n <= 0)
            continue;
        // With a raw handler every non-empty datagram counts as a request, parsed or not.
        if (m_rawHandler) {
            ++m_requests;
            reply(m_rawHandler(QByteArray(reinterpret_cast<const char *>(buffer), int(n))), from,
                fromLength);
            continue;
        }
        snmp::SNMPMessage request;
        snmp::VarBindList list;
        // A datagram that fails either parse is dropped uncounted and unanswered.
        if (request.ParseHeaders(buffer, std::size_t(n)) != 0 || request.ParsePdu(list) != 0)
            continue;
        ++m_requests;
        QList<Binding> bindings;
        for (int i = 0; i < list.Count(); ++i) {
            const auto *entry = list.Find(i);
            // The value is copied with its length so embedded zero bytes survive; the OID is taken
            // as text.
            bindings.append({ QByteArray(entry->oid.Text()), entry->type,
                QByteArray(entry->value.Text(), int(entry->value.Length())) });
        }
        // The handler runs on the agent's thread, not the test's, while the test may be blocked in
        // a request.
        reply(m_handler(request, bindings), from, fromLength);
    }
}

void FakeAgent::reply(const QList<Reply> &replies, const sockaddr_storage &to, socklen_t toLength)
{
    // Each reply goes to the request's sender in the order returned; sendto failures are ignored.
    for (const Reply &reply : replies) {
        ::sendto(reply.fromOtherPort ? m_otherFd : m_fd, reply.datagram.constData(),
            std::size_t(reply.datagram.size()), 0, reinterpret_cast<const sockaddr *>(&to),
            toLength);
    }
}

QByteArray FakeAgent::response(const snmp::SNMPMessage &request, const QList<Binding> &bindings,
    int errorStatus, int requestIdDelta)
{
    snmp::SNMPMessage out;
    out.version = request.version;
    out.community.Assign(request.community.Text());
    // The delta is added as unsigned, so a negative delta wraps back: request-id 5 with delta -1
    // gives 4.
    out.requestId = request.requestId + std::uint32_t(requestIdDelta);
    out.errorStatus = std::uint32_t(errorStatus);
    snmp::VarBindList list;
    fill(list, bindings);
    // A build failure yields an empty datagram, which reply still sends as a zero-length datagram.
    if (out.Build(4, list) != 0)
        return {};
    return QByteArray(out.packet.Text(), int(out.packet.Length()));
}

QByteArray FakeAgent::v3Response(const QByteArray &request, snmp::UsmUser &user,
    std::int64_t timeOffset, const QList<Binding> &bindings, std::uint8_t pduType,
    int requestIdDelta)
{
    const snmp::ber::View packet { reinterpret_cast<const std::uint8_t *>(request.constData()),
        std::size_t(request.size()) };
    snmp::V3Header header;
    snmp::UsmUser sender;
    snmp::InlineBuffer plain, contextEngineId, contextName;
    std::uint8_t tag = 0;
    snmp::ber::View contents;
    snmp::SNMPMessage asked;
    snmp::VarBindList askedList;
    // Without a parseable v3 header there is nothing to answer, so the result is empty.
    if (snmp::ParseV3Headers(packet, header, sender) != 0)
        return {};
    // An encrypted request cannot be read on the path: the answer then carries request-id 0
    // (as a forger's would), answering the msgID alone.
    const bool readable
        = snmp::ReadScopedPdu(header, sender, plain, contextEngineId, contextName, tag, contents)
            == 0
        && asked.ParsePduContents(tag, contents, askedList) == 0;
    // An unreadable request that is not flagged as encrypted yields an empty result; only an
    // encrypted one is still answered.
    if (!readable && !(header.msgFlags & snmp::V3Header::FlagPriv))
        return {};
    if (!readable)
        asked.requestId = 0;

    snmp::SNMPMessage out;
    out.requestId = asked.requestId + std::uint32_t(requestIdDelta);
    snmp::VarBindList list;
    fill(list, bindings);
    snmp::InlineBuffer pdu;
    if (out.BuildPdu(pduType, false, list, pdu) != 0)
        return {};
    // Built as a request is, since only those take the clock they are given; the reply echoes
    // the request's msgID.
    snmp::V3Header replyHeader;
    // Only msgID is taken from the request header; every other header field keeps its default.
    replyHeader.msgId = header.msgId;
    snmp::ComponentBase errors;
    snmp::InlineBuffer datagram;
    // The reply is keyed and stamped for `user` at `timeOffset`, and carries the context engine id
    // and name as ReadScopedPdu left them.
    if (snmp::BuildV3Message(1, replyHeader, user, timeOffset, snmp::ber::ViewOf(contextEngineId),
            snmp::ber::ViewOf(contextName), snmp::ber::ViewOf(pdu), datagram, errors)
        != 0)
        return {};
    return QByteArray(reinterpret_cast<const char *>(datagram.Data()), int(datagram.Length()));
}
