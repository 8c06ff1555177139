#pragma once

#include "platform/dnssd/DnsMessage.h"
#include "platform/dnssd/RecordCache.h"

#include <memory>

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

class QUdpSocket;
class QNetworkDatagram;

namespace platform::dnssd {

// The process's one multicast-DNS querier. It shares UDP port 5353 with a responder daemon on
// the same machine (address and port reuse), joins the multicast groups on every interface
// that can carry them, keeps the record cache, and runs continuous queries: each question is
// asked at once, then after 1, 2, 4 ... seconds up to an hour, with the answers it already
// knows listed so responders stay quiet about them. When port 5353 cannot be had it falls
// back to an ephemeral port, where responders answer by unicast (legacy queries); it then
// hears no announcements of its own accord.
//
// Main thread only. Listeners are told of records added to and removed from the cache that
// match their question, then once more at the end of each response that told them anything.
// A listener may stop its query (and be destroyed) from inside any of its callbacks.
class MdnsQuerier : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(MdnsQuerier)

public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void mdnsRecordAdded(const DnsRecord &record) { Q_UNUSED(record); }
        virtual void mdnsRecordRemoved(const DnsRecord &record) { Q_UNUSED(record); }
        virtual void mdnsBatchEnded() { }
    };
    using QueryId = quint64;

    static MdnsQuerier &shared();

    explicit MdnsQuerier(QObject *parent = nullptr);
    ~MdnsQuerier() override;

    // Starts a continuous query. Records already in the cache reach the listener from the
    // event loop shortly after, never from inside this call. Answers 0 when no socket could
    // be opened. A query that only listens asks nothing on the wire: it hears the records of
    // its name and type that come along with other answers.
    QueryId startQuery(
        const DnsName &name, quint16 type, Listener *listener, bool listenOnly = false);
    void stopQuery(QueryId id);

    QList<DnsRecord> cachedRecords(const DnsName &name, quint16 type) const;
    int interfaceIndexOf(const DnsRecord &record) const;
    // True when listening on port 5353 beside other users of the port.
    bool isOnSharedPort() const { return m_sharedPort; }
    bool isOpen() const;

    // Drops every cached record without telling listeners (tests, interface changes).
    void flushCache();

private:
    struct Query
    {
        DnsName name;
        quint16 type = 0;
        Listener *listener = nullptr;
        qint64 nextSendMs = 0;
        qint64 intervalMs = 0;
        bool listenOnly = false;
        bool touched = false; // told something during the current response
        QList<DnsRecord> cachedAtStart; // handed over from the event loop after startQuery
    };

    bool open();
    void joinGroups();
    void readPending(QUdpSocket *socket);
    void handleDatagram(const QNetworkDatagram &datagram);
    bool isFromLocalLink(const QNetworkDatagram &datagram) const;
    void deliver(const QList<RecordCache::Event> &events);
    void deliverCached(QueryId id);
    void finishBatch();
    void sendDueQueries();
    void sendQuestions(const QList<DnsQuestion> &questions);
    void sendPacket(const QByteArray &packet);
    void reschedule();
    void onTimer();
    qint64 now() const { return m_clock.elapsed(); }
    static bool matches(const Query &query, const DnsRecord &record);

    std::unique_ptr<QUdpSocket> m_v4;
    std::unique_ptr<QUdpSocket> m_v6;
    bool m_sharedPort = false;
    bool m_opened = false;
    QSet<int> m_joinedV4; // interface indexes
    QSet<int> m_joinedV6;
    RecordCache m_cache;
    QHash<QueryId, Query> m_queries;
    QueryId m_nextId = 1;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_sendScheduled = false;
};

} // namespace platform::dnssd
