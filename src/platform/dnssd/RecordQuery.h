#pragma once

#include "platform/dnssd/DnsMessage.h"

#include <memory>

#include <QObject>

namespace platform::dnssd {

class RecordWatch;

// A query for the records of one name and type, kept running until stopped: the stand-in for
// a DNS-SD record query. Names under "local." (and the link-local reverse zones) go to
// multicast DNS, so do all names when ForceMulticast is given; others go to the system's DNS
// servers. Only records of the asked name, type and class are reported. Deleting the query
// from inside one of its signals is safe.
class RecordQuery : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(RecordQuery)

public:
    enum Flag
    {
        ForceMulticast = 0x400
    };

    explicit RecordQuery(QObject *parent = nullptr);
    ~RecordQuery() override;

    // Answers false for a malformed name or when no socket can be had.
    bool start(const QString &fullName, quint16 type, quint16 rrClass = 1, int flags = 0);
    void stop();
    bool isRunning() const;
    bool isMulticast() const;

signals:
    // `added` is false when a record went away (goodbye or expiry).
    void answered(const platform::dnssd::DnsRecord &record, bool added);
    void failed();

private:
    void deliver(const DnsRecord &record, bool added);

    std::unique_ptr<RecordWatch> m_watch;
    quint16 m_class = 1;
};

} // namespace platform::dnssd
