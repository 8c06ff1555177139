/*
 * Keeps one name-and-type question answered and reports the records that come and go. A multicast
 * watch registers with the shared MdnsQuerier as its listener and passes the querier's callbacks
 * on as signals. A unicast watch runs a UnicastDnsQuery and compares each reply with the previous
 * one, held in m_unicastRecords, to report removals, then additions, then the end of the batch.
 * The single-shot m_refresh timer asks the question again, 10 to 3600 seconds later. stop() clears
 * all of this state, so start() can be called again.
 */
#include "platform/dnssd/RecordWatch.h"

#include "platform/dnssd/DnsConstants.h"
#include "platform/dnssd/UnicastDnsQuery.h"

#include <QPointer>

namespace platform::dnssd {

namespace {
// Unicast answers are asked again within these bounds, whatever their TTL says.
constexpr int kMinRefreshSeconds = 10;
constexpr int kMaxRefreshSeconds = 3600;

bool containsRecord(const QList<DnsRecord> &records, const DnsRecord &record)
{
    return std::any_of(records.begin(), records.end(),
        [&record](const DnsRecord &r) { return r.sameRecord(record); });
}
} // namespace

RecordWatch::RecordWatch(const DnsName &name, quint16 type, Transport transport, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_type(type)
    , m_transport(transport)
{
    m_refresh.setSingleShot(true);
    // Each timeout asks the unicast question again. If that start fails, the next try comes only
    // after the longest interval, one hour.
    connect(&m_refresh, &QTimer::timeout, this, [this] {
        if (m_running && m_unicast && !m_unicast->start(m_name, m_type))
            m_refresh.start(kMaxRefreshSeconds * 1000);
    });
}

RecordWatch::~RecordWatch()
{
    stop();
}

RecordWatch::Transport RecordWatch::transportFor(const DnsName &name, bool forceMulticast)
{
    static const DnsName local = DnsName::parse(u"local.");
    static const DnsName linkLocalV4 = DnsName::parse(u"254.169.in-addr.arpa.");
    static const QList<DnsName> linkLocalV6
        = { DnsName::parse(u"8.e.f.ip6.arpa."), DnsName::parse(u"9.e.f.ip6.arpa."),
              DnsName::parse(u"a.e.f.ip6.arpa."), DnsName::parse(u"b.e.f.ip6.arpa.") };
    // The four IPv6 zones together cover the fe80::/10 link-local addresses.
    if (forceMulticast || name.endsWith(local) || name.endsWith(linkLocalV4))
        return Transport::Multicast;
    for (const DnsName &zone : linkLocalV6) {
        if (name.endsWith(zone))
            return Transport::Multicast;
    }
    return Transport::Unicast;
}

bool RecordWatch::start()
{
    // Calling start() while running does nothing and still answers true.
    if (m_running)
        return true;
    if (m_transport == Transport::Multicast) {
        m_queryId = MdnsQuerier::shared().startQuery(m_name, m_type, this, m_listenOnly);
        // The querier returns id 0 when it cannot run the query, and that is taken as failure.
        m_running = m_queryId != 0;
        return m_running;
    }
    if (m_listenOnly)
        return false;
    m_unicast = std::make_unique<UnicastDnsQuery>();
    connect(m_unicast.get(), &UnicastDnsQuery::finished, this, &RecordWatch::unicastReply);
    connect(m_unicast.get(), &UnicastDnsQuery::failed, this, [this] {
        // A round that no server answered is tried again after the shortest interval, 10 seconds.
        m_refresh.start(kMinRefreshSeconds * 1000);
        emit failed();
    });
    m_running = m_unicast->start(m_name, m_type);
    if (!m_running)
        m_unicast.reset();
    return m_running;
}

void RecordWatch::stop()
{
    // The shared querier is told only when a multicast query was registered.
    if (m_queryId != 0)
        MdnsQuerier::shared().stopQuery(m_queryId);
    m_queryId = 0;
    m_unicast.reset();
    m_unicastRecords.clear();
    m_refresh.stop();
    m_running = false;
}

void RecordWatch::mdnsRecordAdded(const DnsRecord &record)
{
    emit recordAdded(record);
}

void RecordWatch::mdnsRecordRemoved(const DnsRecord &record)
{
    emit recordRemoved(record);
}

void RecordWatch::mdnsBatchEnded()
{
    emit batchEnded();
}

void RecordWatch::unicastReply(const DnsMessage &reply)
{
    QList<DnsRecord> current;
    // Starting at the maximum means a reply with no matching record is asked again after an hour.
    // For example, TTLs of 120 and 4500 give 120 seconds, and a TTL of 2 is raised to 10.
    quint32 shortestTtl = kMaxRefreshSeconds;
    for (const DnsRecord &record : reply.answers) {
        if (record.name == m_name && (m_type == RRType::ANY || record.type == m_type)) {
            current.append(record);
            shortestTtl = qMin(shortestTtl, record.ttl);
        }
    }
    m_refresh.start(
        int(qBound<quint32>(kMinRefreshSeconds, shortestTtl, kMaxRefreshSeconds)) * 1000);
    // The new answer is stored before anything is emitted, so a slot that looks at this watch, or
    // restarts it, sees the current set.
    const QList<DnsRecord> previous = std::exchange(m_unicastRecords, current);

    // A slot may delete this watch. After a deletion the loop returns at once and touches no
    // member.
    QPointer<RecordWatch> self(this);
    bool changed = false;
    for (const DnsRecord &record : previous) {
        if (!containsRecord(current, record)) {
            changed = true;
            emit recordRemoved(record);
            if (!self)
                return;
        }
    }
    for (const DnsRecord &record : current) {
        if (!containsRecord(previous, record)) {
            changed = true;
            emit recordAdded(record);
            if (!self)
                return;
        }
    }
    // An unchanged reply stays silent. After an empty previous answer, including the first round,
    // the batch end is always reported, so a listener learns that the question was answered even
    // when it was answered with nothing.
    if (changed || previous.isEmpty())
        emit batchEnded();
}

} // namespace platform::dnssd
