#include "FakeAgent.h"

#include "snmp/VarBindList.h"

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
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

} // namespace

FakeAgent::FakeAgent(Handler handler)
    : m_handler(std::move(handler))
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
    m_fd = bindLoopback(&m_port);
    m_otherFd = bindLoopback(&other);
    if (m_fd < 0 || m_otherFd < 0)
        return false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void FakeAgent::run()
{
    std::uint8_t buffer[65536];
    while (!m_stop) {
        pollfd watch { m_fd, POLLIN, 0 };
        if (::poll(&watch, 1, 50) <= 0)
            continue;
        sockaddr_storage from {};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(
            m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (n <= 0)
            continue;
        snmp::SNMPMessage request;
        snmp::VarBindList list;
        if (request.ParseHeaders(buffer, std::size_t(n)) != 0 || request.ParsePdu(list) != 0)
            continue;
        ++m_requests;
        QList<Binding> bindings;
        for (int i = 0; i < list.Count(); ++i) {
            const auto *entry = list.Find(i);
            bindings.append({ QByteArray(entry->oid.Text()), entry->type,
                QByteArray(entry->value.Text(), int(entry->value.Length())) });
        }
        for (const Reply &reply : m_handler(request, bindings)) {
            ::sendto(reply.fromOtherPort ? m_otherFd : m_fd, reply.datagram.constData(),
                std::size_t(reply.datagram.size()), 0, reinterpret_cast<sockaddr *>(&from),
                fromLength);
        }
    }
}

QByteArray FakeAgent::response(const snmp::SNMPMessage &request, const QList<Binding> &bindings,
    int errorStatus, int requestIdDelta)
{
    snmp::SNMPMessage out;
    out.version = request.version;
    out.community.Assign(request.community.Text());
    out.requestId = request.requestId + std::uint32_t(requestIdDelta);
    out.errorStatus = std::uint32_t(errorStatus);
    snmp::VarBindList list;
    list.SetCount(int(qMin<qsizetype>(bindings.size(), snmp::VarBindList::Capacity)));
    for (int i = 0; i < list.Count(); ++i) {
        list.At(i)->oid.Assign(bindings[i].oid.constData());
        list.At(i)->type = bindings[i].type;
        list.At(i)->value.Assign(bindings[i].value.constData(), bindings[i].value.size());
    }
    if (out.Build(4, list) != 0)
        return {};
    return QByteArray(out.packet.Text(), int(out.packet.Length()));
}
