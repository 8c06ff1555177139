/*
 * Sends one DNS question over UDP to the nameservers listed in the resolver configuration and
 * reports the first matching reply or a failure. start() reads the servers, binds a fresh socket
 * and sends the first attempt. The single-shot timer calls sendAttempt() again after each wait,
 * and readReply() handles incoming datagrams. Both use m_attempt, which counts the datagrams sent
 * so far and selects which server is current. abort() stops the timer and drops the socket, which
 * ends the query from any of these paths.
 */
#include "platform/dnssd/UnicastDnsQuery.h"

#include "platform/Logging.h"
#include "platform/dnssd/DnsConstants.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QPointer>
#include <QRandomGenerator>
#include <QUdpSocket>

namespace platform::dnssd {

namespace {
constexpr int kAttemptTimeoutMs = 2000;
constexpr int kAttemptsPerServer = 2;
constexpr int kMaxServers = 3; // as the system resolver uses at most three

// A function-local static, so the setter and every reader share one path that is set up on first
// use; no lock guards it.
QString &resolverConfigurationFile()
{
    static QString path = QStringLiteral("/etc/resolv.conf");
    return path;
}

// simplified() turns tabs and runs of spaces into single spaces, so split(' ') yields no empty
// words. An unreadable file gives no lines, which leaves no servers and makes start() fail.
QList<QByteArrayList> resolvConfLines()
{
    QList<QByteArrayList> lines;
    QFile file(resolverConfigurationFile());
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(4096).simplified();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';'))
            continue;
        lines.append(line.split(' '));
    }
    return lines;
}
} // namespace

UnicastDnsQuery::UnicastDnsQuery(QObject *parent)
    : QObject(parent)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &UnicastDnsQuery::sendAttempt);
}

UnicastDnsQuery::~UnicastDnsQuery() = default;

void UnicastDnsQuery::DeleteLater::operator()(QObject *object) const
{
    object->disconnect();
    object->deleteLater();
}

void UnicastDnsQuery::setResolverConfigurationFile(const QString &path)
{
    resolverConfigurationFile() = path;
}

QList<QHostAddress> UnicastDnsQuery::systemNameservers()
{
    QList<QHostAddress> servers;
    for (const QByteArrayList &words : resolvConfLines()) {
        // A line whose address does not parse takes no slot, and the loop keeps reading after
        // three servers are kept. For example, "nameserver foo" followed by four valid lines keeps
        // the first three valid ones.
        if (words.size() >= 2 && words[0] == "nameserver") {
            const QHostAddress address(QString::fromLatin1(words[1]));
            if (!address.isNull() && servers.size() < kMaxServers)
                servers.append(address);
        }
    }
    return servers;
}

QStringList UnicastDnsQuery::systemSearchDomains()
{
    QStringList domains;
    for (const QByteArrayList &words : resolvConfLines()) {
        if (words.size() >= 2 && (words[0] == "search" || words[0] == "domain")) {
            domains.clear(); // the last such line wins
            for (qsizetype i = 1; i < words.size(); ++i)
                domains.append(QString::fromLatin1(words[i]));
        }
    }
    return domains;
}

bool UnicastDnsQuery::start(const DnsName &name, quint16 type)
{
    // Aborting first means a restart drops the old socket and timer, so a reply to the previous
    // question can no longer be read.
    abort();
    m_servers = systemNameservers();
    if (m_servers.isEmpty()) {
        qCDebug(lcDnssd) << "No DNS server to ask for" << name.toString();
        return false;
    }
    m_name = name;
    m_type = type;
    m_attempt = 0;
    // Binding to port 0 lets the system pick an ephemeral port for this query alone.
    m_socket.reset(new QUdpSocket);
    if (!m_socket->bind(QHostAddress(QHostAddress::Any), 0)) {
        m_socket.reset();
        return false;
    }
    connect(m_socket.get(), &QUdpSocket::readyRead, this, &UnicastDnsQuery::readReply);
    sendAttempt();
    return true;
}

void UnicastDnsQuery::abort()
{
    m_timeout.stop();
    m_socket.reset();
}

void UnicastDnsQuery::sendAttempt()
{
    if (!m_socket)
        return;
    // With 3 servers, calls at m_attempt 0 to 5 send to servers 0,0,1,1,2,2, and the seventh call
    // (m_attempt 6) reports failure.
    if (m_attempt >= int(m_servers.size()) * kAttemptsPerServer) {
        abort();
        emit failed();
        return;
    }
    const QHostAddress server = m_servers[m_attempt / kAttemptsPerServer];
    ++m_attempt;
    // Each attempt gets a fresh ID, so a late reply to an earlier attempt no longer matches m_id
    // and is dropped.
    m_id = quint16(QRandomGenerator::global()->generate());
    DnsMessage query;
    query.id = m_id;
    query.flags = kFlagRecursionDesired;
    query.questions.append({ m_name, m_type, RRClass::IN, false });
    m_socket->writeDatagram(query.encode(), server, kDnsPort);
    // Restarting the timer on every send gives each attempt its own full wait.
    m_timeout.start(kAttemptTimeoutMs);
}

void UnicastDnsQuery::readReply()
{
    // Datagrams that fail any check below are still consumed, so they do not stay queued.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram(65536);
        // m_attempt - 1 is the attempt sent last. Only the server of that attempt is accepted, so
        // once the query moves to the second server, a reply from the first is ignored.
        if (m_attempt <= 0 || datagram.senderPort() != kDnsPort)
            continue;
        const QHostAddress asked = m_servers[(m_attempt - 1) / kAttemptsPerServer];
        // TolerantConversion lets an IPv4-mapped IPv6 sender equal the IPv4 server that was asked.
        if (!datagram.senderAddress().isEqual(asked, QHostAddress::TolerantConversion))
            continue;
        const std::optional<DnsMessage> reply = DnsMessage::parse(datagram.data());
        if (!reply || !reply->isResponse() || reply->id != m_id || reply->questions.size() != 1
            || reply->questions[0].name != m_name || reply->questions[0].type != m_type)
            continue;
        // Aborting before the emit lets a finished() handler start a new query.
        abort();
        emit finished(*reply);
        return;
    }
}

} // namespace platform::dnssd
