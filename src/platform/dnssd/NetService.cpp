#include "platform/dnssd/NetService.h"

#include "platform/Logging.h"
#include "platform/dnssd/DnsConstants.h"
#include "platform/dnssd/DnsMessage.h"
#include "platform/dnssd/RecordWatch.h"
#include "platform/dnssd/ServiceBrowser.h"

#include <QNetworkInterface>
#include <QPointer>

namespace platform::dnssd {

namespace {
// A resolution that has host, port and an address but no TXT record yet, or addresses of one
// family only, waits this long for the rest before it reports what it has. A responder may
// hold a multicast answer back for up to half a second, and one that answers over IPv6 as
// well can send the host's IPv6 address well before its IPv4 address.
constexpr int kGraceMs = 1000;

bool hasFamily(const QList<QHostAddress> &addresses, QAbstractSocket::NetworkLayerProtocol family)
{
    return std::any_of(addresses.begin(), addresses.end(),
        [family](const QHostAddress &address) { return address.protocol() == family; });
}

// A self-assigned IPv4 address (169.254/16) is what a host announces while it waits for its
// lease; the address it gets a moment later is the one a caller can reach.
bool hasRoutableIPv4(const QList<QHostAddress> &addresses)
{
    return std::any_of(addresses.begin(), addresses.end(), [](const QHostAddress &address) {
        return address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLinkLocal();
    });
}
} // namespace

NetService::NetService(
    const QString &domain, const QString &type, const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_type(type)
    , m_domain(ServiceBrowser::normalizedDomain(domain))
{
    const std::optional<DnsName> typeName = DnsName::fromString(type);
    const std::optional<DnsName> domainName = DnsName::fromString(m_domain);
    const QByteArray label = name.toUtf8();
    if (typeName && !typeName->isRoot() && domainName && !label.isEmpty() && label.size() <= 63) {
        m_instanceName = typeName->appended(*domainName).prepended(label);
        m_validName = m_instanceName.wireLength() <= kMaxNameWireLength;
        m_type = typeName->toString();
        m_domain = domainName->toString();
    }
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &NetService::resolveTimedOut);
    m_grace.setSingleShot(true);
    connect(&m_grace, &QTimer::timeout, this, [this] { finishIfComplete(true); });
}

NetService::NetService(const ServiceInstance &instance, QObject *parent)
    : NetService(instance.domain, instance.type, instance.name, parent)
{
    m_interfaceIndex = instance.interfaceIndex;
}

NetService::~NetService() = default;

ServiceInstance NetService::instance() const
{
    return { m_name, m_type, m_domain, m_interfaceIndex };
}

TxtRecord NetService::dictionaryFromTXTRecordData(const QByteArray &data)
{
    return TxtRecord::decode(data);
}

std::unique_ptr<RecordWatch> NetService::makeWatch(const DnsName &name, quint16 type)
{
    return std::make_unique<RecordWatch>(name, type, RecordWatch::transportFor(m_instanceName));
}

void NetService::resolveWithTimeout(double seconds)
{
    QPointer<NetService> self(this);
    auto reportLater = [self](Error error) {
        QTimer::singleShot(0, self, [self, error] {
            if (self)
                emit self->didNotResolve(self, error);
        });
    };
    if (m_resolving) {
        reportLater(Error::ActivityInProgress);
        return;
    }
    if (!m_validName) {
        reportLater(Error::BadArgument);
        return;
    }
    m_resolving = true;
    m_port = -1;
    m_hostName.clear();
    m_addresses.clear();
    m_hostTypes.reset();
    m_haveTxt = false;
    m_srvWatch = makeWatch(m_instanceName, RRType::SRV);
    m_txtWatch = makeWatch(m_instanceName, RRType::TXT);
    connect(m_srvWatch.get(), &RecordWatch::recordAdded, this, &NetService::serviceRecordAdded);
    connect(m_txtWatch.get(), &RecordWatch::recordAdded, this, &NetService::serviceRecordAdded);
    for (RecordWatch *watch : { m_srvWatch.get(), m_txtWatch.get() })
        connect(watch, &RecordWatch::batchEnded, this, [this] { finishIfComplete(false); });
    if (!m_srvWatch->start() || !m_txtWatch->start()) {
        stopResolveWatches();
        reportLater(Error::NoSocket);
        return;
    }
    m_timeout.start(int(qBound(0.0, seconds, 24 * 3600.0) * 1000));
}

void NetService::serviceRecordAdded(const DnsRecord &record)
{
    if (record.type == RRType::TXT) {
        m_txtRecordData = record.rdata;
        m_haveTxt = true;
        return;
    }
    if (record.type != RRType::SRV || m_port >= 0)
        return;
    m_port = record.port;
    m_target = record.target;
    m_hostName = record.target.toString();
    m_v4Watch = makeWatch(m_target, RRType::A);
    m_v6Watch = makeWatch(m_target, RRType::AAAA);
    for (RecordWatch *watch : { m_v4Watch.get(), m_v6Watch.get() }) {
        connect(watch, &RecordWatch::recordAdded, this, &NetService::addressAdded);
        connect(watch, &RecordWatch::batchEnded, this, [this] { finishIfComplete(false); });
        watch->start();
    }
    // A responder that has addresses of one family only says so with an NSEC record for the
    // host, sent beside its addresses or in answer to the question for the other family. It
    // is not asked for: it comes with those answers.
    m_hostNsecWatch = makeWatch(m_target, RRType::NSEC);
    m_hostNsecWatch->setListenOnly(true);
    connect(
        m_hostNsecWatch.get(), &RecordWatch::recordAdded, this, [this](const DnsRecord &record) {
            if (!record.types.isEmpty())
                m_hostTypes = record.types;
        });
    connect(
        m_hostNsecWatch.get(), &RecordWatch::batchEnded, this, [this] { finishIfComplete(false); });
    m_hostNsecWatch->start();
}

void NetService::addressAdded(const DnsRecord &record)
{
    QHostAddress address = record.address;
    if (address.protocol() == QAbstractSocket::IPv6Protocol && address.isLinkLocal()) {
        // A link-local address means nothing without the link it was heard on.
        const int index = MdnsQuerier::shared().interfaceIndexOf(record);
        const QString interfaceName = QNetworkInterface::interfaceNameFromIndex(index);
        if (!interfaceName.isEmpty())
            address.setScopeId(interfaceName);
    }
    if (!m_addresses.contains(address))
        m_addresses.append(address);
}

void NetService::finishIfComplete(bool graceOver)
{
    if (!m_resolving || m_port < 0 || m_addresses.isEmpty())
        return;
    // Reporting at the first address could hand the caller, say, a link-local IPv6 address
    // alone while the IPv4 address it needs is on its way; so a family not yet heard of is
    // awaited for a moment, unless the host's responder said it has none.
    if (!graceOver && (!m_haveTxt || !knowsEveryFamily())) {
        if (!m_grace.isActive())
            m_grace.start(kGraceMs);
        return;
    }
    // Records that sit in the cache together reach us one event-loop turn apart (the IPv4
    // and IPv6 addresses of a host, say): report once they all had their turn.
    QPointer<NetService> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_resolving)
            return;
        self->stopResolveWatches();
        emit self->didResolveAddress(self);
    });
}

bool NetService::knowsEveryFamily() const
{
    const bool anyV4 = hasFamily(m_addresses, QAbstractSocket::IPv4Protocol);
    const bool v4 = hasRoutableIPv4(m_addresses);
    const bool v6 = hasFamily(m_addresses, QAbstractSocket::IPv6Protocol);
    if (v4 && v6)
        return true;
    if (!m_hostTypes)
        return false;
    // The NSEC record lists the types the host has; a family it leaves out does not exist.
    // Some responders list the missing types instead: a list that denies a family we hold
    // an address of is read that way.
    const bool listsA = m_hostTypes->contains(RRType::A);
    const bool listsAaaa = m_hostTypes->contains(RRType::AAAA);
    const bool inverted = (anyV4 && !listsA) || (v6 && !listsAaaa);
    const bool deniesV4 = inverted ? listsA : !listsA;
    const bool deniesV6 = inverted ? listsAaaa : !listsAaaa;
    return (v4 || deniesV4) && (v6 || deniesV6);
}

void NetService::stopResolveWatches()
{
    m_resolving = false;
    m_timeout.stop();
    m_grace.stop();
    m_srvWatch.reset();
    m_txtWatch.reset();
    m_v4Watch.reset();
    m_v6Watch.reset();
    m_hostNsecWatch.reset();
}

void NetService::resolveTimedOut()
{
    if (!m_resolving)
        return;
    if (m_port >= 0 && !m_addresses.isEmpty()) {
        // Time ran out during the grace: what was found is the answer.
        stopResolveWatches();
        emit didResolveAddress(this);
        return;
    }
    stopResolveWatches();
    emit didNotResolve(this, Error::Timeout);
}

void NetService::stop()
{
    stopResolveWatches();
}

void NetService::startMonitoring()
{
    if (m_monitor || !m_validName)
        return;
    m_monitor = makeWatch(m_instanceName, RRType::TXT);
    connect(m_monitor.get(), &RecordWatch::recordAdded, this, [this](const DnsRecord &record) {
        m_txtRecordData = record.rdata;
        m_haveTxt = true;
        emit didUpdateTXTRecordData(this, record.rdata);
    });
    if (!m_monitor->start())
        m_monitor.reset();
}

void NetService::stopMonitoring()
{
    m_monitor.reset();
}

} // namespace platform::dnssd
