#include "platform/dnssd/RecordCache.h"

#include "platform/dnssd/DnsConstants.h"

#include <algorithm>
#include <limits>

#include <QtEndian>

namespace platform::dnssd {

namespace {
constexpr qint64 kGoodbyeDelayMs = 1000;
constexpr qint64 kFlushGraceMs = 1000;
} // namespace

RecordCache::RecordCache(int capacity)
    : m_capacity(qMax(1, capacity))
{ }

QByteArray RecordCache::setKey(const DnsName &name, quint16 type, quint16 rrClass)
{
    QByteArray key = name.key();
    char buffer[4];
    qToBigEndian(type, buffer);
    qToBigEndian(rrClass, buffer + 2);
    key.append(buffer, 4);
    return key;
}

qint64 RecordCache::refreshPoint(const Entry &entry)
{
    if (entry.goodbye || entry.refreshesSent >= 4)
        return -1;
    const qint64 lifetime = entry.expiresMs - entry.receivedMs;
    return entry.receivedMs + lifetime * (80 + 5 * entry.refreshesSent) / 100;
}

void RecordCache::insert(
    const DnsRecord &record, int interfaceIndex, qint64 nowMs, QList<Event> &events)
{
    if (record.type == RRType::OPT || record.type == RRType::ANY)
        return;
    const QByteArray key = setKey(record.name, record.type, record.rrClass);
    std::vector<Entry> &set = m_sets[key];

    if (record.cacheFlush) {
        for (Entry &entry : set) {
            if (!entry.record.sameRecord(record) && entry.receivedMs < nowMs - kFlushGraceMs) {
                entry.expiresMs = qMin(entry.expiresMs, nowMs + kFlushGraceMs);
                entry.retired = true;
                entry.retiredMs = nowMs;
            }
        }
    }

    for (Entry &entry : set) {
        if (!entry.record.sameRecord(record))
            continue;
        entry.interfaceIndex = interfaceIndex;
        if (record.ttl == 0) {
            entry.goodbye = true;
            entry.expiresMs = qMin(entry.expiresMs, nowMs + kGoodbyeDelayMs);
        } else {
            // Another record of the set was reported after this one was last heard, and this
            // one now claims the set again: a TXT record changed and changed back while the
            // first was still fresh enough to be kept (received within the second before the
            // change, as an answer to a query). The newest claim is what listeners must hold,
            // or they keep the record it replaced. Records of one set refreshed together are
            // reported once, as their reports are not newer than their receipt.
            const qint64 heardMs = entry.receivedMs;
            const bool superseded
                = record.cacheFlush && std::any_of(set.begin(), set.end(), [&](const Entry &other) {
                      return !other.record.sameRecord(record) && !other.goodbye
                          && other.expiresMs > nowMs && other.reportedMs > heardMs;
                  });
            entry.record.ttl = record.ttl;
            entry.goodbye = false;
            entry.receivedMs = nowMs;
            entry.expiresMs = nowMs + qint64(record.ttl) * 1000;
            entry.refreshesSent = 0;
            // Retired by another record's cache-flush and announced again before it went (a
            // TXT record changed and changed back): it is the set's current record once more,
            // which its listeners must hear, or they keep the record that retired it. Retired
            // by a record of the same packet, it is only a member of the same set.
            const bool retiredBefore = entry.retired && entry.retiredMs < nowMs;
            entry.retired = false;
            if (retiredBefore || superseded) {
                entry.reportedMs = nowMs;
                events.append({ Change::Added, entry.record });
            }
        }
        return;
    }
    if (record.ttl == 0) {
        if (set.empty())
            m_sets.remove(key);
        return; // a goodbye for something never seen
    }

    Entry entry;
    entry.record = record;
    entry.record.cacheFlush = false;
    entry.interfaceIndex = interfaceIndex;
    entry.receivedMs = nowMs;
    entry.reportedMs = nowMs;
    entry.expiresMs = nowMs + qint64(record.ttl) * 1000;
    set.push_back(entry);
    ++m_size;
    events.append({ Change::Added, entry.record });
    while (m_size > m_capacity)
        evictOne(events);
}

void RecordCache::evictOne(QList<Event> &events)
{
    auto victimSet = m_sets.end();
    size_t victimIndex = 0;
    qint64 earliest = std::numeric_limits<qint64>::max();
    for (auto it = m_sets.begin(); it != m_sets.end(); ++it) {
        for (size_t i = 0; i < it->size(); ++i) {
            if ((*it)[i].expiresMs < earliest) {
                earliest = (*it)[i].expiresMs;
                victimSet = it;
                victimIndex = i;
            }
        }
    }
    if (victimSet == m_sets.end())
        return;
    events.append({ Change::Removed, (*victimSet)[victimIndex].record });
    victimSet->erase(victimSet->begin() + victimIndex);
    --m_size;
    if (victimSet->empty())
        m_sets.erase(victimSet);
}

void RecordCache::expire(qint64 nowMs, QList<Event> &events)
{
    for (auto it = m_sets.begin(); it != m_sets.end();) {
        std::vector<Entry> &set = *it;
        for (auto entry = set.begin(); entry != set.end();) {
            if (entry->expiresMs <= nowMs) {
                events.append({ Change::Removed, entry->record });
                entry = set.erase(entry);
                --m_size;
            } else {
                ++entry;
            }
        }
        it = set.empty() ? m_sets.erase(it) : std::next(it);
    }
}

QList<DnsRecord> RecordCache::takeDueRefreshes(qint64 nowMs)
{
    QList<DnsRecord> due;
    for (std::vector<Entry> &set : m_sets) {
        for (Entry &entry : set) {
            const qint64 point = refreshPoint(entry);
            if (point < 0 || point > nowMs)
                continue;
            due.append(entry.record);
            // Skip the points that already passed, so a late timer asks only once.
            while (refreshPoint(entry) >= 0 && refreshPoint(entry) <= nowMs)
                ++entry.refreshesSent;
        }
    }
    return due;
}

qint64 RecordCache::nextDeadline() const
{
    qint64 next = -1;
    for (const std::vector<Entry> &set : m_sets) {
        for (const Entry &entry : set) {
            qint64 candidate = entry.expiresMs;
            const qint64 refresh = refreshPoint(entry);
            if (refresh >= 0)
                candidate = qMin(candidate, refresh);
            if (next < 0 || candidate < next)
                next = candidate;
        }
    }
    return next;
}

QList<DnsRecord> RecordCache::lookup(const DnsName &name, quint16 type, qint64 nowMs) const
{
    QList<DnsRecord> found;
    auto collect = [&](const std::vector<Entry> &set) {
        for (const Entry &entry : set) {
            if (entry.expiresMs > nowMs && !entry.goodbye) {
                DnsRecord record = entry.record;
                record.ttl = quint32((entry.expiresMs - nowMs + 999) / 1000);
                found.append(record);
            }
        }
    };
    if (type != RRType::ANY) {
        auto it = m_sets.constFind(setKey(name, type, RRClass::IN));
        if (it != m_sets.constEnd())
            collect(*it);
        return found;
    }
    for (const std::vector<Entry> &set : m_sets) {
        if (!set.empty() && set.front().record.name == name)
            collect(set);
    }
    return found;
}

QList<DnsRecord> RecordCache::knownAnswers(const DnsName &name, quint16 type, qint64 nowMs) const
{
    QList<DnsRecord> known;
    auto it = m_sets.constFind(setKey(name, type, RRClass::IN));
    if (it == m_sets.constEnd())
        return known;
    for (const Entry &entry : *it) {
        const qint64 lifetime = entry.expiresMs - entry.receivedMs;
        if (entry.goodbye || (entry.expiresMs - nowMs) * 2 <= lifetime)
            continue;
        DnsRecord record = entry.record;
        record.ttl = quint32((entry.expiresMs - nowMs) / 1000);
        known.append(record);
    }
    return known;
}

int RecordCache::interfaceIndexOf(const DnsRecord &record) const
{
    auto it = m_sets.constFind(setKey(record.name, record.type, record.rrClass));
    if (it == m_sets.constEnd())
        return 0;
    for (const Entry &entry : *it) {
        if (entry.record.sameRecord(record))
            return entry.interfaceIndex;
    }
    return 0;
}

void RecordCache::clear()
{
    m_sets.clear();
    m_size = 0;
}

} // namespace platform::dnssd
