#pragma once

#include "platform/dnssd/DnsName.h"

#include <optional>

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

namespace platform::dnssd {

struct DnsQuestion
{
    DnsName name;
    quint16 type = 0;
    quint16 qclass = 1; // without the unicast-response bit
    bool unicastResponse = false;
};

// One resource record. `rdata` is kept in canonical form: names inside PTR, CNAME, NS, SRV and
// NSEC data are stored expanded, so two copies of a record compare equal however they were
// compressed. The typed fields are filled for the types that carry them.
struct DnsRecord
{
    DnsName name;
    quint16 type = 0;
    quint16 rrClass = 1; // without the cache-flush bit
    bool cacheFlush = false;
    quint32 ttl = 0;
    QByteArray rdata;

    DnsName target; // PTR, CNAME, NS, SRV
    quint16 priority = 0; // SRV
    quint16 weight = 0; // SRV
    quint16 port = 0; // SRV
    QHostAddress address; // A, AAAA
    QList<quint16> types; // NSEC: the types its bitmap lists, ascending

    // Same name, type, class and data: the identity of a record in a cache.
    bool sameRecord(const DnsRecord &other) const;
    QString toString() const;

    static DnsRecord makePtr(const DnsName &name, const DnsName &target, quint32 ttl);
    static DnsRecord makeSrv(const DnsName &name, quint16 port, const DnsName &target, quint32 ttl);
    static DnsRecord makeTxt(const DnsName &name, const QByteArray &txt, quint32 ttl);
    static DnsRecord makeAddress(const DnsName &name, const QHostAddress &address, quint32 ttl);
};

enum class ParseError
{
    None,
    ShortHeader,
    BadQuestion,
    BadRecord,
    BadRecordData,
};

struct DnsMessage
{
    quint16 id = 0;
    quint16 flags = 0;
    QList<DnsQuestion> questions;
    QList<DnsRecord> answers;
    QList<DnsRecord> authorities;
    QList<DnsRecord> additionals;

    bool isResponse() const;
    int opcode() const { return (flags >> 11) & 0xF; }
    int rcode() const { return flags & 0xF; }
    bool isTruncated() const;

    // Parses a whole datagram. Every count and length is checked against the datagram; a
    // record whose data does not fit its type (an A record of 5 bytes, a PTR whose name runs
    // past its data) makes the message invalid. Trailing bytes after the last section are
    // ignored.
    static std::optional<DnsMessage> parse(const QByteArray &datagram, ParseError *error = nullptr);
    // Uncompressed wire form.
    QByteArray encode() const;
};

QString parseErrorText(ParseError error);

} // namespace platform::dnssd
