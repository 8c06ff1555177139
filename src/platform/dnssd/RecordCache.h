#pragma once

#include "platform/dnssd/DnsMessage.h"

#include <vector>

#include <QHash>
#include <QList>

namespace platform::dnssd {

// The multicast-DNS record cache, driven by an outside clock in milliseconds so its timing can
// be tested without waiting. It follows the caching rules of multicast DNS: a record lives
// for its TTL; a goodbye (TTL 0) keeps it one more second and then removes it; a record that
// carries the cache-flush bit retires, one second later, every other record of its set that
// was received more than a second earlier; a record of such a set announced again after
// another one of the set was reported is reported anew, as the newest claim is the current one;
// a record that someone still asks for is queried again at 80, 85, 90 and 95 per cent of its
// lifetime.
class RecordCache
{
public:
    enum class Change
    {
        Added,
        Removed
    };
    struct Event
    {
        Change change;
        DnsRecord record;
    };

    // A hostile network must not be able to grow the cache without bound: past `capacity`
    // records the one closest to expiry leaves first.
    explicit RecordCache(int capacity = 4096);

    void insert(const DnsRecord &record, int interfaceIndex, qint64 nowMs, QList<Event> &events);
    // Removes what expired by nowMs.
    void expire(qint64 nowMs, QList<Event> &events);
    // Records whose next refresh point passed; each is handed out once per point.
    QList<DnsRecord> takeDueRefreshes(qint64 nowMs);
    // The next time expire() or takeDueRefreshes() has work; -1 when the cache is empty.
    qint64 nextDeadline() const;

    // Live records of that name and type (every type for ANY).
    QList<DnsRecord> lookup(const DnsName &name, quint16 type, qint64 nowMs) const;
    // Same, only those that still have more than half of their lifetime, as known answers.
    QList<DnsRecord> knownAnswers(const DnsName &name, quint16 type, qint64 nowMs) const;
    int interfaceIndexOf(const DnsRecord &record) const;
    int size() const { return m_size; }
    void clear();

private:
    struct Entry
    {
        DnsRecord record;
        int interfaceIndex = 0;
        qint64 receivedMs = 0;
        qint64 reportedMs = 0; // last told to listeners as added
        qint64 expiresMs = 0;
        int refreshesSent = 0; // of the four refresh points
        bool goodbye = false;
        bool retired = false; // by another record's cache-flush; goes with its expiry
        qint64 retiredMs = 0;
    };
    static QByteArray setKey(const DnsName &name, quint16 type, quint16 rrClass);
    static qint64 refreshPoint(const Entry &entry);
    void evictOne(QList<Event> &events);

    QHash<QByteArray, std::vector<Entry>> m_sets; // <name, type and class, records of that set>
    int m_size = 0;
    int m_capacity;
};

} // namespace platform::dnssd
