#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include <QByteArray>
#include <QList>

// A UDP relay on 127.0.0.1 between managers and an agent, standing where an attacker on the
// path would: it keeps every datagram the agent sends back, and a hook may answer a manager's
// datagram itself (a recorded or forged reply) before, or instead of, passing it on.
class AgentProxy
{
public:
    // For the manager's n-th datagram (from 0): `answer`, when set, goes back to the manager
    // first; the datagram reaches the agent unless `forward` is cleared.
    using Hook
        = std::function<void(int n, const QByteArray &request, QByteArray &answer, bool &forward)>;

    explicit AgentProxy(int agentPort);
    ~AgentProxy();
    AgentProxy(const AgentProxy &) = delete;
    AgentProxy &operator=(const AgentProxy &) = delete;

    bool start();
    int port() const { return m_port; }
    // Counts the manager's datagrams from 0 again.
    void setHook(Hook hook);
    // The agent's replies so far, in the order they came.
    QList<QByteArray> replies() const;

private:
    void run();

    int m_agentPort;
    int m_managerSide = -1;
    int m_agentSide = -1;
    int m_port = 0;
    mutable std::mutex m_lock;
    Hook m_hook;
    QList<QByteArray> m_replies;
    int m_requests = 0;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};
