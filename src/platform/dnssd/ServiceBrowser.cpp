/*
 * Turns the PTR-record changes of one or more RecordWatches into browse reports. A service search
 * watches the type under the domain. A domain search watches the "b"/"db" or "r"/"dr" names under
 * "local." and under each system search domain. Each added or removed record goes through
 * recordChanged() into m_pending. When any watch ends a batch, flush() drops the reports that
 * repeat what m_seen already holds and emits the rest, with `moreComing` set on all but the last.
 * stop() clears the watches, the pending reports and m_seen, and bumps m_generation, so each
 * search starts fresh.
 */
#include "platform/dnssd/ServiceBrowser.h"

#include "platform/Logging.h"
#include "platform/dnssd/DnsConstants.h"
#include "platform/dnssd/RecordWatch.h"
#include "platform/dnssd/UnicastDnsQuery.h"

#include <QPointer>
#include <QTimer>

namespace platform::dnssd {

ServiceBrowser::ServiceBrowser(QObject *parent)
    : QObject(parent)
{ }

ServiceBrowser::~ServiceBrowser() = default;

// For example, "" and "." both give "local.", and "example.com" gives "example.com.".
QString ServiceBrowser::normalizedDomain(const QString &domain)
{
    if (domain.isEmpty() || domain == QLatin1String("."))
        return QStringLiteral("local.");
    return domain.endsWith(QLatin1Char('.')) ? domain : domain + QLatin1Char('.');
}

bool ServiceBrowser::addWatch(const DnsName &name)
{
    // The transport follows the watched name, so "local." names use multicast and others use
    // unicast.
    auto watch = std::make_unique<RecordWatch>(name, RRType::PTR, RecordWatch::transportFor(name));
    RecordWatch *raw = watch.get();
    connect(raw, &RecordWatch::recordAdded, this,
        [this](const DnsRecord &record) { recordChanged(record, true); });
    connect(raw, &RecordWatch::recordRemoved, this,
        [this](const DnsRecord &record) { recordChanged(record, false); });
    connect(raw, &RecordWatch::batchEnded, this, &ServiceBrowser::flush);
    // A watch that fails to start is destroyed here, and its connections go with it.
    if (!raw->start())
        return false;
    m_watches.push_back(std::move(watch));
    return true;
}

bool ServiceBrowser::searchForServicesOfType(const QString &type, const QString &domain)
{
    // A new search first ends the old one, so a search that is refused leaves the browser stopped.
    stop();
    const std::optional<DnsName> typeName = DnsName::fromString(type);
    const std::optional<DnsName> domainName = DnsName::fromString(normalizedDomain(domain));
    if (!typeName || typeName->isRoot() || !domainName)
        return false;
    m_mode = Mode::Services;
    m_typeName = *typeName;
    m_type = typeName->toString();
    m_domain = domainName->toString();
    // For example, "_http._tcp." and "local." give the watched name "_http._tcp.local.".
    return addWatch(typeName->appended(*domainName));
}

bool ServiceBrowser::searchForBrowsableDomains()
{
    return searchForDomains("b", "db");
}

bool ServiceBrowser::searchForRegistrationDomains()
{
    return searchForDomains("r", "dr");
}

bool ServiceBrowser::searchForDomains(const char *prefix, const char *defaultPrefix)
{
    stop();
    m_mode = Mode::Domains;
    const DnsName suffix = DnsName::parse(u"_dns-sd._udp.");
    QList<DnsName> zones { DnsName::parse(u"local.") };
    for (const QString &search : UnicastDnsQuery::systemSearchDomains()) {
        if (const std::optional<DnsName> zone = DnsName::fromString(search))
            zones.append(*zone);
    }
    // Each zone gets two watches, such as "b._dns-sd._udp.local." and "db._dns-sd._udp.local.".
    // This returns true even when no watch could start.
    for (const DnsName &zone : std::as_const(zones)) {
        for (const char *label : { prefix, defaultPrefix })
            addWatch(suffix.appended(zone).prepended(QByteArray(label)));
    }
    // "local." is always there; it is reported first, from the event loop.
    QTimer::singleShot(0, this, [this, generation = m_generation] {
        // A stop() or a new search before the event loop runs changes m_generation, which drops
        // this report.
        if (generation != m_generation)
            return;
        // Prepending puts "local." ahead of any domains the watches already queued. Going through
        // flush() lets m_seen drop a second "local." that a watch reports.
        m_pending.prepend({ true, {}, QStringLiteral("local.") });
        flush();
    });
    return true;
}

void ServiceBrowser::stop()
{
    ++m_generation;
    m_watches.clear();
    m_pending.clear();
    m_seen.clear();
}

void ServiceBrowser::recordChanged(const DnsRecord &record, bool added)
{
    // A PTR that points at the root names nothing to report.
    if (record.type != RRType::PTR || record.target.isRoot())
        return;
    if (m_mode == Mode::Domains) {
        m_pending.append({ added, {}, record.target.toString() });
        return;
    }
    ServiceInstance service;
    // The instance name is the first label of the target, so "Office Printer._ipp._tcp.local."
    // gives "Office Printer".
    service.name = record.target.labelText(0);
    service.domain = m_domain;
    service.interfaceIndex = MdnsQuerier::shared().interfaceIndexOf(record);
    static const DnsName metaType = DnsName::parse(u"_services._dns-sd._udp.");
    if (m_typeName == metaType) {
        // A service type: "_ipp" with "_tcp.local.".
        service.type = record.target.parent(1).toString();
    } else {
        service.type = m_type;
    }
    m_pending.append({ added, service, {} });
}

void ServiceBrowser::flush()
{
    // Taking the queue before emitting sends any reports queued by slots during emission to the
    // next flush.
    QList<Pending> batch = std::exchange(m_pending, {});
    // Each domain and each instance is found once and removed once: several zones may name
    // the same domain, and a responder that claims a shared record again with the cache-flush
    // bit makes the cache report it anew.
    QList<Pending> changes;
    for (const Pending &entry : std::as_const(batch)) {
        // Keys ignore case. An instance key looks like "_ipp._tcp./office printer".
        const QString key = m_mode == Mode::Domains
            ? entry.domain.toLower()
            : entry.service.type.toLower() + QLatin1Char('/') + entry.service.name.toLower();
        // A find of something already seen, or a removal of something never seen, is dropped. For
        // example, the same instance found by two announcements is reported once.
        if (entry.added == m_seen.contains(key))
            continue;
        if (entry.added)
            m_seen.insert(key);
        else
            m_seen.remove(key);
        changes.append(entry);
    }
    batch = changes;
    QPointer<ServiceBrowser> self(this);
    // The loop stops as soon as a slot deletes the browser.
    for (qsizetype i = 0; i < batch.size() && self; ++i) {
        const Pending &next = batch[i];
        const bool moreComing = i + 1 < batch.size();
        if (m_mode == Mode::Domains) {
            if (next.added)
                emit didFindDomain(next.domain, moreComing);
            else
                emit didRemoveDomain(next.domain, moreComing);
        } else if (next.added) {
            emit didFindService(next.service, moreComing);
        } else {
            emit didRemoveService(next.service, moreComing);
        }
    }
}

} // namespace platform::dnssd
