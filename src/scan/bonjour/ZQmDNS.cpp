#include "scan/bonjour/ZQmDNS.h"

#include "platform/Logging.h"
#include "platform/dnssd/DnsConstants.h"
#include "platform/dnssd/RecordQuery.h"
#include "scan/bonjour/ZQmDNSDelegate.h"

using namespace platform::dnssd;

namespace {
// The code logged when no answer could be had (no socket, no DNS server answering).
constexpr int kQueryFailed = -1;
// The reverse name holds the four parts of the address before "in-addr.arpa.".
constexpr int kReverseLabels = 6;
} // namespace

ZQmDNS::ZQmDNS(QObject *parent)
    : QObject(parent)
{ }

ZQmDNS::~ZQmDNS() = default;

QString ZQmDNS::makeMDNSLookupString(const QString &ip)
{
    QString name;
    if (!ip.isEmpty()) {
        const QStringList parts = ip.split(QLatin1Char('.'));
        for (auto part = parts.crbegin(); part != parts.crend(); ++part)
            name += *part + QLatin1Char('.');
    }
    return name + QStringLiteral("in-addr.arpa.");
}

void ZQmDNS::mDNSReverseLookup(const QString &ip, bool useMulticastDNS)
{
    m_useMulticast = useMulticastDNS;
    const QString lookup = makeMDNSLookupString(ip);
    m_queriedName = DnsName::parse(lookup);
    m_query = std::make_unique<RecordQuery>();
    connect(m_query.get(), &RecordQuery::answered, this, &ZQmDNS::answerReceived);
    connect(m_query.get(), &RecordQuery::failed, this,
        [] { qCWarning(lcScan, "MyQueryRecordCallback returned %d\n", kQueryFailed); });
    if (!m_query->start(
            lookup, RRType::PTR, RRClass::IN, useMulticastDNS ? RecordQuery::ForceMulticast : 0)) {
        qCWarning(lcScan, "MyQueryRecordCallback returned %d\n", kQueryFailed);
        m_query.reset();
    }
}

void ZQmDNS::answerReceived(const DnsRecord &record, bool added)
{
    if (!added || record.type != RRType::PTR || record.rrClass != RRClass::IN)
        return;
    // Only an answer for the very name asked names this address.
    if (record.name != m_queriedName || m_queriedName.labelCount() != kReverseLabels)
        return;
    QString name;
    for (const QByteArray &label : record.target.labels())
        name += QString::fromUtf8(label) + QLatin1Char('.');
    const QString firstLabel = name.left(254).section(QLatin1Char('.'), 0, 0);
    if (firstLabel.isEmpty() || !m_delegate)
        return;
    const QString ip = QStringLiteral("%1.%2.%3.%4")
                           .arg(m_queriedName.labelText(3), m_queriedName.labelText(2),
                               m_queriedName.labelText(1), m_queriedName.labelText(0));
    // The delegate may delete this lookup: nothing of it is touched after the call.
    m_delegate->zqmDNSFoundNameForIPViaMulticastDNS(this, firstLabel, ip, m_useMulticast);
}
