#pragma once

#include "snmp/SNMPMessage.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <sys/socket.h>
#include <thread>

#include <QByteArray>
#include <QList>

namespace snmp {
class UsmUser;
}

// A scripted SNMP agent on 127.0.0.1 for what a real agent never sends: each request it reads is
// handed to the test's handler, whose replies go back to the sender, from the agent's own port or
// from a second one. It runs on a thread of its own, so a blocking request of the engine under
// test can wait for it.
class FakeAgent
{
public:
    struct Binding
    {
        QByteArray oid;
        int type = 5;
        QByteArray value;
    };
    struct Reply
    {
        QByteArray datagram;
        bool fromOtherPort = false;
    };
    using Handler = std::function<QList<Reply>(
        const snmp::SNMPMessage &request, const QList<Binding> &bindings)>;
    // Sees every datagram as it came, also the v3 requests that the handler above never gets.
    using RawHandler = std::function<QList<Reply>(const QByteArray &datagram)>;

    explicit FakeAgent(Handler handler);
    explicit FakeAgent(RawHandler handler);
    ~FakeAgent();
    FakeAgent(const FakeAgent &) = delete;
    FakeAgent &operator=(const FakeAgent &) = delete;

    bool start();
    int port() const { return m_port; }
    int requests() const { return m_requests; }

    // A v1/v2c Response to `request` carrying `bindings`, with its request-id moved by
    // `requestIdDelta`.
    static QByteArray response(const snmp::SNMPMessage &request, const QList<Binding> &bindings,
        int errorStatus = 0, int requestIdDelta = 0);
    // A v3 Response (or another PDU: a Report) of `user` to the v3 `request` (authenticated
    // when the user has an authentication password, not encrypted), stamped with the clock of
    // an engine whose time is `timeOffset` (see UsmClock.h) and carrying `bindings`; empty
    // when the request cannot be read (an encrypted one is answered with request-id 0). Its request-id is the request's moved by
    // `requestIdDelta`.
    static QByteArray v3Response(const QByteArray &request, snmp::UsmUser &user,
        std::int64_t timeOffset, const QList<Binding> &bindings,
        std::uint8_t pduType = snmp::SNMPMessage::Response, int requestIdDelta = 0);

private:
    void run();
    void reply(const QList<Reply> &replies, const sockaddr_storage &to, socklen_t toLength);

    Handler m_handler;
    RawHandler m_rawHandler;
    int m_fd = -1;
    int m_otherFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_requests { 0 };
    std::thread m_thread;
};
