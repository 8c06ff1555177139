/*
 * Wraps one RecordWatch and turns its added and removed records into `answered` reports, passing
 * on only those of the class asked for. start() parses the name, picks the transport, connects the
 * watch's signals and starts it. A watch that fails to start is dropped, so isRunning() and
 * isMulticast() then answer false.
 */
#include "platform/dnssd/RecordQuery.h"

#include "platform/dnssd/RecordWatch.h"

namespace platform::dnssd {

RecordQuery::RecordQuery(QObject *parent)
    : QObject(parent)
{ }

RecordQuery::~RecordQuery() = default;

bool RecordQuery::start(const QString &fullName, quint16 type, quint16 rrClass, int flags)
{
    // Any earlier watch is destroyed first, so its records stop reaching this query before the new
    // one is set up.
    stop();
    const std::optional<DnsName> name = DnsName::fromString(fullName);
    if (!name)
        return false;
    m_class = rrClass;
    m_watch = std::make_unique<RecordWatch>(
        *name, type, RecordWatch::transportFor(*name, (flags & ForceMulticast) != 0));
    connect(m_watch.get(), &RecordWatch::recordAdded, this,
        [this](const DnsRecord &record) { deliver(record, true); });
    connect(m_watch.get(), &RecordWatch::recordRemoved, this,
        [this](const DnsRecord &record) { deliver(record, false); });
    connect(m_watch.get(), &RecordWatch::failed, this, &RecordQuery::failed);
    if (!m_watch->start()) {
        // Dropping the failed watch leaves the query in the same state as after stop().
        m_watch.reset();
        return false;
    }
    return true;
}

void RecordQuery::deliver(const DnsRecord &record, bool added)
{
    // The watch already matched name and type; the class is ours to check.
    if (record.rrClass == m_class)
        emit answered(record, added);
}

void RecordQuery::stop()
{
    m_watch.reset();
}

bool RecordQuery::isRunning() const
{
    return m_watch && m_watch->isRunning();
}

bool RecordQuery::isMulticast() const
{
    return m_watch && m_watch->transport() == RecordWatch::Transport::Multicast;
}

} // namespace platform::dnssd
