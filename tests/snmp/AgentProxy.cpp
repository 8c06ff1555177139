/*
 * Relays UDP datagrams on loopback between a manager and an agent listening on a given port.
 * start() binds a manager-facing socket to a kernel-chosen port, connects an agent-facing socket
 * to the agent, then runs run() on its own thread. Each manager request passes through the hook
 * under m_lock, which can send a direct answer or stop forwarding. Agent replies are recorded and
 * relayed back to the last manager address seen.
 */
#include "AgentProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Port 0 lets bind pick a free port, which start() then reads back.
sockaddr_in loopback(int port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(std::uint16_t(port));
    return address;
}

} // namespace

AgentProxy::AgentProxy(int agentPort)
    : m_agentPort(agentPort)
{ }

AgentProxy::~AgentProxy()
{
    // run() checks this flag after each poll, which times out after 50 ms, so join returns soon
    // after; sockets close only after join so the thread never uses a closed descriptor.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_managerSide >= 0)
        ::close(m_managerSide);
    if (m_agentSide >= 0)
        ::close(m_agentSide);
}

bool AgentProxy::start()
{
    m_managerSide = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    m_agentSide = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_managerSide < 0 || m_agentSide < 0)
        return false;
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    const sockaddr_in agent = loopback(m_agentPort);
    if (::bind(m_managerSide, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(m_managerSide, reinterpret_cast<sockaddr *>(&address), &length) != 0
        || ::connect(m_agentSide, reinterpret_cast<const sockaddr *>(&agent), sizeof agent) != 0)
        return false;
    // getsockname filled in the chosen port; managers should send to m_port.
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
    return true;
}

void AgentProxy::setHook(Hook hook)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_hook = std::move(hook);
    // Resets the count so the new hook sees request indices from 0.
    m_requests = 0;
}

QList<QByteArray> AgentProxy::replies() const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_replies;
}

void AgentProxy::run()
{
    char buffer[65536];
    sockaddr_in manager {};
    while (!m_stop) {
        pollfd watch[2] = { { m_managerSide, POLLIN, 0 }, { m_agentSide, POLLIN, 0 } };
        // On timeout or error, loop again to recheck m_stop.
        if (::poll(watch, 2, 50) <= 0)
            continue;
        if (watch[0].revents & POLLIN) {
            socklen_t length = sizeof manager;
            const ssize_t n = ::recvfrom(m_managerSide, buffer, sizeof buffer, 0,
                reinterpret_cast<sockaddr *>(&manager), &length);
            if (n > 0) {
                const QByteArray request(buffer, int(n));
                QByteArray answer;
                // Default is to forward unchanged; the hook may clear this or fill answer.
                bool forward = true;
                {
                    const std::lock_guard<std::mutex> hold(m_lock);
                    if (m_hook)
                        m_hook(m_requests, request, answer, forward);
                    ++m_requests;
                }
                // An empty answer means no direct reply.
                if (!answer.isEmpty())
                    ::sendto(m_managerSide, answer.constData(), std::size_t(answer.size()), 0,
                        reinterpret_cast<const sockaddr *>(&manager), sizeof manager);
                if (forward)
                    ::send(m_agentSide, request.constData(), std::size_t(request.size()), 0);
            }
        }
        if (watch[1].revents & POLLIN) {
            const ssize_t n = ::recv(m_agentSide, buffer, sizeof buffer, 0);
            if (n > 0) {
                {
                    const std::lock_guard<std::mutex> hold(m_lock);
                    m_replies.append(QByteArray(buffer, int(n)));
                }
                ::sendto(m_managerSide, buffer, std::size_t(n), 0,
                    reinterpret_cast<const sockaddr *>(&manager), sizeof manager);
            }
        }
    }
}
