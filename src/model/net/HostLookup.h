#pragma once

#include <functional>
#include <memory>

#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QStringList>

// A forward look-up that never holds up the program's end. The system resolver blocks until
// the name server answers or its time-outs run out (ten seconds and more with a machine's
// usual settings and a server that is down), and a look-up in a thread pool, Qt's own for a
// request by host name among them, is waited for when the program ends. This one runs on a
// thread of its own that nothing joins: cancelled, or with its context gone, it is forgotten,
// and the process ends without it. The answer comes on the context object's thread.
class HostLookup
{
    Q_DISABLE_COPY(HostLookup)

public:
    // Numeric addresses in the resolver's order; empty when the name has none.
    using Answer = std::function<void(const QStringList &addresses)>;

    explicit HostLookup(QObject *context);
    ~HostLookup();

    // Starts a look-up in place of any running one. A numeric address is its own answer,
    // given on the next turn of the event loop without asking the resolver.
    void lookUp(const QString &hostname, Answer answer);
    // The running look-up's answer is dropped.
    void cancel();
    bool isRunning() const { return static_cast<bool>(m_ticket); }

private:
    struct Ticket;
    // Throws std::system_error when no thread can be started.
    static void startThread(const std::shared_ptr<Ticket> &ticket, QObject *context,
        const QString &hostname, const std::function<void(const QStringList &)> &deliver);

    QObject *m_context;
    std::shared_ptr<Ticket> m_ticket;
};

// The request sent to a looked-up address instead of the URL's host name: the server still
// gets the name (Host header), and a TLS certificate is checked against it.
QNetworkRequest requestToAddress(QNetworkRequest request, const QString &address);
