/*
 * Runs a DNS-SD sweep in three stages. The type browser asks the meta-query for service types, and
 * each type it reports gets its own browser in m_typeBrowsers. Each instance those browsers report
 * becomes a NetService held in m_resolving until it resolves; it then moves to m_resolvedServices
 * and the delegate hears of it, while m_found and m_resolved count the two steps. initBonjourScan
 * must run before startScan, which does nothing without a type browser. Afterwards foundServices
 * turns the resolved services into plain records, and getAllFoundServicesInContext inserts those
 * records into a store context.
 */
#include "scan/bonjour/ZQBonjourScanner.h"

#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQNetService.h"
#include "platform/dnssd/NetService.h"
#include "platform/dnssd/ServiceBrowser.h"
#include "platform/store/ManagedObjectContext.h"
#include "scan/bonjour/ZQBonjourScannerDelegate.h"

#include <QPointer>

using namespace platform::dnssd;
using platform::store::ManagedObjectContext;

namespace {
// The DNS-SD meta-query name: its answers are service types, not instances, so they go to
// typeBrowserFoundService rather than being resolved.
const QString kServiceTypesQuery = QStringLiteral("_services._dns-sd._udp.");

// These are the types whose resolution also triggers the device-info delegate call. The match is
// exact, trailing dot included, against service->type().
bool announcesDeviceInfo(const QString &type)
{
    return type == QLatin1String("_afpovertcp._tcp.") || type == QLatin1String("_rfb._tcp.")
        || type == QLatin1String("_airport._tcp.");
}

// Non-owning views of the owned objects. They stay valid only while the scanner holds the objects;
// a resolved service keeps its address when it moves between the two vectors.
template<typename T> QList<T *> rawPointers(const std::vector<std::unique_ptr<T>> &owned)
{
    QList<T *> list;
    for (const auto &item : owned)
        list.append(item.get());
    return list;
}
} // namespace

ZQBonjourScanner::ZQBonjourScanner(QObject *parent)
    : QObject(parent)
{ }

ZQBonjourScanner::~ZQBonjourScanner()
{
    // Browsers and services go with their owners; none of them reports after this.
    m_typeBrowser.reset();
    m_typeBrowsers.clear();
    m_resolvedServices.clear();
    m_resolving.clear();
}

// The bool that didFindService passes is ignored. The result is true whenever make_unique returns.
bool ZQBonjourScanner::initBonjourScan()
{
    if (m_typeBrowser)
        m_typeBrowser->stop();
    m_typeBrowser = std::make_unique<ServiceBrowser>();
    connect(m_typeBrowser.get(), &ServiceBrowser::didFindService, this,
        [this](const ServiceInstance &entry, bool) { typeBrowserFoundService(entry); });
    return m_typeBrowser != nullptr;
}

void ZQBonjourScanner::startScan()
{
    if (m_typeBrowser)
        m_typeBrowser->searchForServicesOfType(kServiceTypesQuery, m_browseDomain);
}

// The stored domain is also used by every per-type browser created later in the sweep.
void ZQBonjourScanner::startScanInDomain(const QString &domain)
{
    m_browseDomain = domain;
    startScan();
}

// Nothing is freed and no counter is reset, so foundServices and the lists still answer after a
// stop.
void ZQBonjourScanner::stopBonjourScan()
{
    if (m_typeBrowser)
        m_typeBrowser->stop();
    for (const auto &browser : m_typeBrowsers)
        browser->stop();
    for (const auto &service : m_resolvedServices)
        service->stop();
}

// Example: name "_ipp" and type "_tcp.local." give "_ipp._tcp.". The entry's own domain is dropped
// in favour of m_browseDomain, and a type reported twice gets a second browser because nothing
// checks for repeats.
void ZQBonjourScanner::typeBrowserFoundService(const ServiceInstance &entry)
{
    // A type: its name is the service label ("_ipp"), its type starts with the transport
    // label ("_tcp.local.").
    const QString type = entry.name + QLatin1Char('.') + entry.type.section(QLatin1Char('.'), 0, 0)
        + QLatin1Char('.');
    auto browser = std::make_unique<ServiceBrowser>();
    connect(browser.get(), &ServiceBrowser::didFindService, this,
        [this](const ServiceInstance &instance, bool) { instanceFound(instance); });
    browser->searchForServicesOfType(type, m_browseDomain);
    m_typeBrowsers.push_back(std::move(browser));
}

// m_found counts every reported instance, repeats included, so m_found minus m_resolved is the
// number still pending or never resolved.
void ZQBonjourScanner::instanceFound(const ServiceInstance &instance)
{
    auto service = std::make_unique<NetService>(instance);
    connect(
        service.get(), &NetService::didResolveAddress, this, &ZQBonjourScanner::serviceResolved);
    // A service that does not resolve stays in the list and is never counted as resolved.
    service->resolveWithTimeout(kResolveTimeout);
    m_resolving.push_back(std::move(service));
    ++m_found;
}

// A service not found in m_resolving returns early, for example a second resolve signal for one
// already moved, so each service is counted and reported at most once.
void ZQBonjourScanner::serviceResolved(NetService *service)
{
    service->stop();
    auto it = std::find_if(m_resolving.begin(), m_resolving.end(),
        [service](const auto &owned) { return owned.get() == service; });
    if (it == m_resolving.end())
        return;
    // Moving the unique_ptr keeps the NetService at the same address, so `service` stays usable
    // for the delegate calls below.
    m_resolvedServices.push_back(std::move(*it));
    m_resolving.erase(it);
    ++m_resolved;
    if (!m_delegate)
        return;
    // If the first delegate call deletes the scanner, the QPointer goes null and the second call
    // is skipped. m_delegate is read again because the delegate may also have been cleared.
    QPointer<ZQBonjourScanner> self(this);
    if (announcesDeviceInfo(service->type()))
        m_delegate->zqBonjourScannerPossibleDeviceInfoVia(this, service);
    if (self && m_delegate)
        m_delegate->zqBonjourScannerResolvedNewService(this, service);
}

QList<ServiceBrowser *> ZQBonjourScanner::detailBBrowserArray() const
{
    return rawPointers(m_typeBrowsers);
}

QList<NetService *> ZQBonjourScanner::servicesBeeingResolved() const
{
    return rawPointers(m_resolving);
}

QList<NetService *> ZQBonjourScanner::bonjourResolvedServices() const
{
    return rawPointers(m_resolvedServices);
}

// The IPv6 scope is dropped, so "fe80::1%en0" is stored as "fe80::1". Any other protocol gives
// nullopt and that address is skipped.
std::optional<ZQBonjourAddress> ZQBonjourScanner::extractAddress(const QHostAddress &address)
{
    switch (address.protocol()) {
    case QAbstractSocket::IPv4Protocol:
        return ZQBonjourAddress { address.toString(), false };
    case QAbstractSocket::IPv6Protocol: {
        QHostAddress bare(address);
        bare.setScopeId(QString());
        return ZQBonjourAddress { bare.toString(), true };
    }
    default:
        return std::nullopt;
    }
}

QList<ZQBonjourFoundService> ZQBonjourScanner::foundServices() const
{
    QList<ZQBonjourFoundService> found;
    for (const auto &service : m_resolvedServices) {
        ZQBonjourFoundService record;
        record.name = service->name();
        record.port = qint32(service->port());
        record.hostName = service->hostName();
        // Example: "_ipp._tcp." splits into "_ipp", "_tcp" and "", giving type "_ipp" and
        // transport "_tcp". A type with no dot is kept whole, with an empty transport.
        const QStringList parts = service->type().split(QLatin1Char('.'));
        if (parts.size() >= 2) {
            record.type = parts[0];
            record.transportType = parts[1];
        } else {
            record.type = service->type();
        }
        record.domain = service->domain();
        for (const QHostAddress &address : service->addresses()) {
            if (const std::optional<ZQBonjourAddress> extracted = extractAddress(address))
                record.addresses.append(*extracted);
        }
        record.txtRecordData = service->txtRecordData();
        found.append(record);
    }
    return found;
}

ZQIPAddress *ZQBonjourScanner::extractAddress(
    const QHostAddress &address, ManagedObjectContext *context)
{
    // This yields nullptr for a null context or for an address that is neither IPv4 nor IPv6.
    const std::optional<ZQBonjourAddress> extracted = extractAddress(address);
    if (!extracted || !context)
        return nullptr;
    return insertAddress(*extracted, context);
}

ZQIPAddress *ZQBonjourScanner::insertAddress(
    const ZQBonjourAddress &address, ManagedObjectContext *context)
{
    // Every call inserts a new record, and nothing looks for an existing one with the same ip, so
    // each service gets its own address records.
    auto *record = context->insertNewObject<ZQIPAddress>();
    record->setIp(address.ip);
    // Service addresses mark only IPv6; IPv4 records leave the flag unset.
    if (address.isV6)
        record->setIsV6(true);
    return record;
}

ZQNetService *ZQBonjourScanner::insertNetService(
    const ZQBonjourFoundService &service, ManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *record = context->insertNewObject<ZQNetService>();
    record->setName(service.name);
    record->setPort(service.port);
    record->setHostName(service.hostName);
    record->setType(service.type);
    // An empty transport, like null TXT data below, leaves the attribute unset rather than storing
    // an empty value.
    if (!service.transportType.isEmpty())
        record->setTransportType(service.transportType);
    record->setDomain(service.domain);
    for (const ZQBonjourAddress &address : service.addresses)
        record->addAddressesObject(insertAddress(address, context));
    if (!service.txtRecordData.isNull())
        record->setTXTRecordData(service.txtRecordData);
    return record;
}

// Each call inserts a fresh set of records, so calling it twice with one context stores every
// service twice. A null context gives an empty list.
QList<ZQNetService *> ZQBonjourScanner::getAllFoundServicesInContext(
    ManagedObjectContext *context) const
{
    QList<ZQNetService *> records;
    if (!context)
        return records;
    for (const ZQBonjourFoundService &service : foundServices())
        records.append(insertNetService(service, context));
    return records;
}
