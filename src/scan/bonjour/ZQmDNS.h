#pragma once

#include "platform/dnssd/DnsName.h"

#include <memory>

#include <QObject>
#include <QString>

class ZQmDNSDelegate;

namespace platform::dnssd {
class RecordQuery;
struct DnsRecord;
} // namespace platform::dnssd

// The host name of one IPv4 address by a reverse (PTR) query, over multicast DNS when asked
// (else through the DNS servers). Every answer for the name asked is reported; the lookup runs
// until it is deleted, which its delegate may do from inside the answer callback.
class ZQmDNS : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQmDNS)

public:
    explicit ZQmDNS(QObject *parent = nullptr);
    ~ZQmDNS() override;

    ZQmDNSDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQmDNSDelegate *delegate) { m_delegate = delegate; }
    bool useMulticast() const { return m_useMulticast; }

    // "192.168.1.20" -> "20.1.168.192.in-addr.arpa."; "" -> "in-addr.arpa.".
    static QString makeMDNSLookupString(const QString &ip);
    void mDNSReverseLookup(const QString &ip, bool useMulticastDNS);

private:
    void answerReceived(const platform::dnssd::DnsRecord &record, bool added);

    ZQmDNSDelegate *m_delegate = nullptr; // not owned
    bool m_useMulticast = false;
    platform::dnssd::DnsName m_queriedName;
    std::unique_ptr<platform::dnssd::RecordQuery> m_query;
};
