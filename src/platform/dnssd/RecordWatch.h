#pragma once

#include "platform/dnssd/DnsMessage.h"
#include "platform/dnssd/MdnsQuerier.h"

#include <memory>

#include <QObject>
#include <QTimer>

namespace platform::dnssd {

class UnicastDnsQuery;

// One question kept answered: by the multicast-DNS querier for link-local names, by unicast
// DNS otherwise (asked again when the shortest TTL of the answer runs out, so that records
// that went away are noticed). Reports the records that come and go, and the end of each
// batch of changes. Deleting the watch from inside one of its signals is safe.
class RecordWatch : public QObject, private MdnsQuerier::Listener
{
    Q_OBJECT
    Q_DISABLE_COPY(RecordWatch)

public:
    enum class Transport
    {
        Multicast,
        Unicast
    };

    RecordWatch(const DnsName &name, quint16 type, Transport transport, QObject *parent = nullptr);
    ~RecordWatch() override;

    // Multicast DNS for names under "local." and the link-local reverse zones, or when forced.
    static Transport transportFor(const DnsName &name, bool forceMulticast = false);

    bool start();
    // Multicast only: hears the records that come along with other answers without asking
    // for them. Set before start(); a unicast watch that only listens hears nothing.
    void setListenOnly(bool listenOnly) { m_listenOnly = listenOnly; }
    void stop();
    bool isRunning() const { return m_running; }
    const DnsName &name() const { return m_name; }
    quint16 type() const { return m_type; }
    Transport transport() const { return m_transport; }

signals:
    void recordAdded(const platform::dnssd::DnsRecord &record);
    void recordRemoved(const platform::dnssd::DnsRecord &record);
    void batchEnded();
    // Unicast only: no server answered this round.
    void failed();

private:
    void mdnsRecordAdded(const DnsRecord &record) override;
    void mdnsRecordRemoved(const DnsRecord &record) override;
    void mdnsBatchEnded() override;
    void unicastReply(const DnsMessage &reply);

    DnsName m_name;
    quint16 m_type;
    Transport m_transport;
    bool m_running = false;
    bool m_listenOnly = false;
    MdnsQuerier::QueryId m_queryId = 0;
    std::unique_ptr<UnicastDnsQuery> m_unicast;
    QList<DnsRecord> m_unicastRecords; // the answer of the last unicast round
    QTimer m_refresh;
};

} // namespace platform::dnssd
