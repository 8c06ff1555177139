/*
 * Backs two browser columns. BonjourServiceColumn lists the service types of one domain by
 * browsing the DNS-SD meta-type. In by-host mode it instead lets a ZQBonjourScanner resolve
 * services and groups them by host. BonjourInstanceColumn browses the instances of one chosen type
 * and shows a working flag until a batch ends. Changing the domain or the watched type retires the
 * old browser, and reports from browsers that are no longer current are ignored.
 */
#include "bonjour/BonjourColumns.h"

#include "bonjour/BonjourBrowsing.h"
#include "bonjour/BonjourLogging.h"
#include "platform/dnssd/NetService.h"
#include "platform/dnssd/ServiceBrowser.h"
#include "scan/bonjour/ZQBonjourScanner.h"

using platform::dnssd::ServiceBrowser;
using platform::dnssd::ServiceInstance;

namespace bonjour {

namespace {

// Browsing this type returns one entry per service type advertised in the domain, not service
// instances.
const QString kServicesMetaType = QStringLiteral("_services._dns-sd._udp.");

} // namespace

// Removes every case-insensitive occurrence of "." + domain: "Printer.local." in "local." gives
// "Printer".
QString hostNameInDomain(const QString &hostName, const QString &domain)
{
    if (domain.isEmpty())
        return hostName;
    QString host = hostName;
    host.remove(QLatin1Char('.') + domain, Qt::CaseInsensitive);
    return host;
}

// A meta-type entry carries the service in its name and the protocol first in its type: name
// "_http" with type "_tcp.local." gives "_http._tcp.".
QString typeToBrowse(const ServiceInstance &typeRow)
{
    return typeRow.name + QLatin1Char('.') + typeRow.type.section(QLatin1Char('.'), 0, 0)
        + QLatin1Char('.');
}

BonjourServiceColumn::BonjourServiceColumn(QObject *parent)
    : QObject(parent)
{
    m_services.setShowsDescriptions(true);
    m_instancesByHost.setShowsDescriptions(true);
}

BonjourServiceColumn::~BonjourServiceColumn()
{
    // The scanner calls back through its delegate rather than a signal, so the pointer is cleared
    // before the scanner goes.
    if (m_scanner)
        m_scanner->setDelegate(nullptr);
}

void BonjourServiceColumn::setBonjourDomain(const QString &domain)
{
    if (domain == m_bonjourDomain)
        return;
    m_bonjourDomain = domain;
    startBonjourScan();
}

void BonjourServiceColumn::setShowServicesByHostMode(bool byHost)
{
    // Takes effect only at the next startBonjourScan.
    m_byHost = byHost;
}

void BonjourServiceColumn::setDisplayMode(int mode)
{
    m_services.setShowsDescriptions(mode == 0);
    m_instancesByHost.setShowsDescriptions(mode == 0);
}

void BonjourServiceColumn::dropBrowsers()
{
    // retire() only disconnects signals, and the scanner lives until the event loop turns, so its
    // delegate is cleared first.
    if (m_scanner)
        m_scanner->setDelegate(nullptr);
    retire(m_scanner, this);
    retire(m_browser, this);
}

bool BonjourServiceColumn::startBonjourScan()
{
    // Every start drops the old browser and all rows and emits scanStarted, even when the new
    // browser then fails and none is kept.
    dropBrowsers();
    m_services.clear();
    m_hosts.clear();
    m_hostServices.clear();
    m_instancesByHost.clear();
    emit scanStarted();
    if (m_byHost) {
        auto scanner = std::make_unique<ZQBonjourScanner>();
        if (!scanner->initBonjourScan()) {
            qCWarning(lcBonjour, "Error initializing Bonjour scan");
            return false;
        }
        scanner->setDelegate(this);
        m_scanner = std::move(scanner);
        m_scanner->startScanInDomain(m_bonjourDomain);
        return true;
    }
    auto browser = std::make_unique<ServiceBrowser>();
    connect(browser.get(), &ServiceBrowser::didFindService, this,
        &BonjourServiceColumn::didFindService);
    connect(browser.get(), &ServiceBrowser::didRemoveService, this,
        &BonjourServiceColumn::didRemoveService);
    if (!browser->searchForServicesOfType(kServicesMetaType, m_bonjourDomain)) {
        qCWarning(lcBonjour, "Error initializing Bonjour scan");
        return false;
    }
    m_browser = std::move(browser);
    return true;
}

void BonjourServiceColumn::didFindService(const ServiceInstance &service, bool)
{
    // Only the current browser's reports are taken. A call with no sender passes, and so does any
    // call while no browser is kept (by-host mode).
    if (m_browser && sender() && sender() != m_browser.get())
        return;
    // A type announced over several protocols or interfaces is listed once; the check runs
    // over every row, not only those the search leaves visible.
    if (m_services.indexOfName(service.name) >= 0)
        return;
    m_services.append(service);
}

void BonjourServiceColumn::didRemoveService(const ServiceInstance &service, bool)
{
    if (m_browser && sender() && sender() != m_browser.get())
        return;
    m_services.removeService(service);
}

void BonjourServiceColumn::resolvedService(const QString &name, const QString &type,
    const QString &domain, const QString &hostName, int interfaceIndex)
{
    const QString key = QStringLiteral("%1%2").arg(name, type);
    const QString host = hostNameInDomain(hostName, m_bonjourDomain);
    // Keys join name and type: "Office" with "_ipp._tcp." gives "Office_ipp._tcp.". A repeated key
    // from another interface is ignored, so the first report's domain and interface stay.
    if (m_hosts.indexOfName(host) < 0) {
        m_hosts.append({ host, {}, m_bonjourDomain, 0 });
        m_hostServices.insert(host, {});
    }
    auto &services = m_hostServices[host];
    if (services.contains(key))
        return;
    services.insert(key, { name, type, domain, interfaceIndex });
    // Other hosts' rows are loaded by setSelectedHost.
    if (host == m_selectedHost)
        m_instancesByHost.append({ name, type, domain, interfaceIndex });
}

void BonjourServiceColumn::zqBonjourScannerResolvedNewService(
    ZQBonjourScanner *scanner, platform::dnssd::NetService *service)
{
    // Reports from a scanner already dropped, or without a service, are ignored.
    if (scanner != m_scanner.get() || !service)
        return;
    // Only the service's names are kept: the sweep owns the service object.
    resolvedService(service->name(), service->type(), service->domain(), service->hostName(),
        service->instance().interfaceIndex);
}

void BonjourServiceColumn::setSelectedHost(const QString &host)
{
    m_selectedHost = host;
    // The rows come out of the QMap in name+type key order. A host not yet seen gives an empty
    // list.
    m_instancesByHost.setRowsList(servicesOfHost(host));
}

QList<ServiceInstance> BonjourServiceColumn::servicesOfHost(const QString &host) const
{
    return m_hostServices.value(host).values();
}

BonjourInstanceColumn::BonjourInstanceColumn(QObject *parent)
    : QObject(parent)
{ }

BonjourInstanceColumn::~BonjourInstanceColumn() = default;

void BonjourInstanceColumn::setServiceToWatch(const std::optional<ServiceInstance> &typeRow)
{
    // The same type, or none twice, changes nothing.
    if (typeRow == m_watched)
        return;
    m_watched = typeRow;
    m_instances.clear();
    retire(m_browser, this);
    if (m_watched) {
        // The working flag rises only when the browser starts; on failure it has already been
        // lowered.
        if (startBonjourScanForServiceType(typeToBrowse(*m_watched)))
            setWorking(true);
    } else {
        setWorking(false);
    }
    emit serviceToWatchChanged();
}

bool BonjourInstanceColumn::startBonjourScanForServiceType(const QString &type)
{
    retire(m_browser, this);
    auto browser = std::make_unique<ServiceBrowser>();
    const ServiceBrowser *raw = browser.get();
    connect(browser.get(), &ServiceBrowser::didFindService, this,
        [this, raw](const ServiceInstance &service, bool moreComing) {
            didFindService(service, moreComing, raw);
        });
    connect(browser.get(), &ServiceBrowser::didRemoveService, this,
        [this, raw](const ServiceInstance &service, bool moreComing) {
            didRemoveService(service, moreComing, raw);
        });
    if (!browser->searchForServicesOfType(type, m_bonjourDomain)) {
        qCWarning(lcBonjour, "Error initializing Bonjour scan");
        setWorking(false);
        return false;
    }
    m_browser = std::move(browser);
    return true;
}

void BonjourInstanceColumn::didFindService(
    const ServiceInstance &service, bool moreComing, const QObject *browser)
{
    // An instance that is already listed is not appended again.
    if (browser == m_browser.get() && m_instances.indexOf(service) < 0)
        m_instances.append(service);
    // Whichever browser ends its batch, the column stops showing work.
    if (!moreComing)
        setWorking(false);
}

void BonjourInstanceColumn::didRemoveService(
    const ServiceInstance &service, bool moreComing, const QObject *browser)
{
    if (browser == m_browser.get())
        m_instances.removeService(service);
    if (!moreComing)
        setWorking(false);
}

void BonjourInstanceColumn::setWorking(bool working)
{
    if (m_isWorking == working)
        return;
    m_isWorking = working;
    emit isWorkingChanged(working);
}

} // namespace bonjour
