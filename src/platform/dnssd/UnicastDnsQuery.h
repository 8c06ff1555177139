#pragma once

#include "platform/dnssd/DnsMessage.h"

#include <memory>

#include <QHostAddress>
#include <QObject>
#include <QTimer>

class QUdpSocket;

namespace platform::dnssd {

// One question to the system's DNS servers (the nameserver lines of /etc/resolv.conf), from an
// ephemeral port. Each server is tried twice with a 2 s wait; a reply counts only when it
// comes from the server asked, carries our random ID and repeats our question.
class UnicastDnsQuery : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(UnicastDnsQuery)

public:
    explicit UnicastDnsQuery(QObject *parent = nullptr);
    ~UnicastDnsQuery() override;

    // Starts (or restarts) the query; answers false when there is no server or no socket.
    bool start(const DnsName &name, quint16 type);
    void abort();
    bool isRunning() const { return m_socket != nullptr; }

    static QList<QHostAddress> systemNameservers();
    static QStringList systemSearchDomains();
    // The resolver configuration read above; /etc/resolv.conf unless a test points elsewhere.
    static void setResolverConfigurationFile(const QString &path);

signals:
    // Any well-formed reply, also NXDOMAIN and empty ones.
    void finished(const platform::dnssd::DnsMessage &reply);
    void failed();

private:
    void sendAttempt();
    void readReply();

    DnsName m_name;
    quint16 m_type = 0;
    quint16 m_id = 0;
    QList<QHostAddress> m_servers;
    int m_attempt = 0;
    // The socket may be dropped from inside its own readyRead, so it is deleted later.
    struct DeleteLater
    {
        void operator()(QObject *object) const;
    };
    std::unique_ptr<QUdpSocket, DeleteLater> m_socket;
    QTimer m_timeout;
};

} // namespace platform::dnssd
