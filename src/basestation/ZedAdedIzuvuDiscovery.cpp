/*
 * Keeps a list of base-station devices in step with a DNS-SD browse. Each service name found in a
 * domain becomes one device that owns a NetService, which is resolved once and then monitored for
 * TXT changes. A resolve sets the device's addresses and primary address, decodes its TXT record
 * and emits deviceResolved. A later TXT change decodes the record again and emits deviceUpdated. A
 * removal, a new browse or the destructor disconnects the service and stops the device's polling;
 * the first two also delete the device later.
 */
#include "basestation/ZedAdedIzuvuDiscovery.h"

#include "basestation/BaseStationContract.h"
#include "basestation/BaseStationLog.h"
#include "model/net/ZQNetTools.h"
#include "platform/dnssd/NetService.h"
#include "platform/dnssd/ServiceBrowser.h"

#include <QHostAddress>

namespace c = basestation::contract;
using platform::dnssd::NetService;
using platform::dnssd::ServiceBrowser;
using platform::dnssd::ServiceInstance;

ZedAdedIzuvuDiscovery::ZedAdedIzuvuDiscovery(QObject *parent)
    : QObject(parent)
{ }

ZedAdedIzuvuDiscovery::~ZedAdedIzuvuDiscovery()
{
    // The browser is disconnected before it is stopped, so nothing it emits while stopping reaches
    // this object as it is torn down.
    if (m_myNetServiceBrowser) {
        m_myNetServiceBrowser->disconnect(this);
        m_myNetServiceBrowser->stop();
    }
    // Entries are QPointers, so a service that is already deleted reads as null and is skipped.
    for (const QPointer<NetService> &service : std::as_const(m_servicesBeeingResolved)) {
        if (service) {
            service->disconnect(this);
            service->stopMonitoring();
            service->stop();
        }
    }
    // The devices (children) go with this object; each stops its own polling.
    for (ZedAdedIzuvuDevice *device : std::as_const(m_foundRouters))
        device->stopInfoGathering();
}

bool ZedAdedIzuvuDiscovery::initBonjourScan()
{
    // Calling this again is how a browse restarts: the old browser is stopped here and destroyed
    // when the pointer is replaced below.
    if (m_myNetServiceBrowser) {
        m_myNetServiceBrowser->disconnect(this);
        m_myNetServiceBrowser->stop();
    }
    // Every browse starts with an empty list; what the older one found goes.
    if (!m_foundRouters.isEmpty()) {
        for (ZedAdedIzuvuDevice *device : std::as_const(m_foundRouters)) {
            // deviceRemoved goes out while the device is still whole, so listeners can drop their
            // pointers. deleteLater defers the delete because this may run from a signal handler.
            emit deviceRemoved(device);
            device->netService()->disconnect(this);
            device->stopInfoGathering();
            device->deleteLater();
        }
        m_foundRouters.clear();
        // Pending resolves are forgotten along with their devices, whose children the services
        // are.
        m_servicesBeeingResolved.clear();
        emit foundRoutersChanged();
    }
    m_myNetServiceBrowser = std::make_unique<ServiceBrowser>();
    ServiceBrowser *browser = m_myNetServiceBrowser.get();
    // Reports of an earlier browser are not heard: each connection names its own browser.
    connect(browser, &ServiceBrowser::didFindService, this,
        [this, browser](const ServiceInstance &service, bool) {
            if (browser == m_myNetServiceBrowser.get())
                didFindService(service);
        });
    connect(browser, &ServiceBrowser::didRemoveService, this,
        [this, browser](const ServiceInstance &service, bool) {
            if (browser == m_myNetServiceBrowser.get())
                didRemoveService(service);
        });
    return m_myNetServiceBrowser != nullptr;
}

bool ZedAdedIzuvuDiscovery::startBonjourScanForAirportRouter()
{
    // Needs initBonjourScan first; without a browser there is nothing to start, so this returns
    // false.
    if (!m_myNetServiceBrowser)
        return false;
    return m_myNetServiceBrowser->searchForServicesOfType(c::kServiceType, c::kServiceDomain);
}

void ZedAdedIzuvuDiscovery::stopBonjourScan()
{
    // Only the browse stops; the found devices, their resolves and their TXT monitoring stay as
    // they are.
    if (m_myNetServiceBrowser)
        m_myNetServiceBrowser->stop();
}

ZedAdedIzuvuDevice *ZedAdedIzuvuDiscovery::apwDeviceForNetService(const NetService *service) const
{
    // Matches the service object itself, not its name.
    for (ZedAdedIzuvuDevice *device : m_foundRouters) {
        if (device->netService() == service)
            return device;
    }
    return nullptr;
}

ZedAdedIzuvuDevice *ZedAdedIzuvuDiscovery::apwDeviceForNetServiceName(
    const QString &name, const QString &domain) const
{
    // The name is compared exactly and case-sensitively. Both domains pass through
    // ServiceBrowser::normalizedDomain, so spellings it normalises alike count as one domain. A
    // device whose service is null never matches.
    const QString wanted = ServiceBrowser::normalizedDomain(domain);
    for (ZedAdedIzuvuDevice *device : m_foundRouters) {
        const NetService *service = device->netService();
        if (service && service->name() == name
            && ServiceBrowser::normalizedDomain(service->domain()) == wanted)
            return device;
    }
    return nullptr;
}

void ZedAdedIzuvuDiscovery::didFindService(const ServiceInstance &instance)
{
    // The same station may be reported once per interface: it stays one device.
    if (apwDeviceForNetServiceName(instance.name, instance.domain))
        return;
    // The device takes the service as its child and this object takes the device, so both go when
    // this object does.
    auto *service = new NetService(instance);
    auto *device = new ZedAdedIzuvuDevice(service, this);
    // The set-up hook runs before the device is listed or its service starts, so it sees the
    // device before any resolve or TXT data.
    if (m_deviceSetUp)
        m_deviceSetUp(device);
    m_foundRouters.append(device);
    // The handlers are connected before monitoring and resolving start, so no early report is
    // lost. The device is already listed, so apwDeviceForNetService finds it from inside them.
    connect(
        service, &NetService::didResolveAddress, this, &ZedAdedIzuvuDiscovery::didResolveAddress);
    connect(service, &NetService::didNotResolve, this,
        [this](NetService *s, NetService::Error) { didNotResolve(s); });
    connect(service, &NetService::didUpdateTXTRecordData, this,
        [this](NetService *s, const QByteArray &) { didUpdateTXTRecordData(s); });
    service->startMonitoring();
    service->resolveWithTimeout(kResolveTimeout);
    // Counted as pending until didResolveAddress or didNotResolve reports, or until its device is
    // removed.
    m_servicesBeeingResolved.append(service);
    emit foundRoutersChanged();
}

void ZedAdedIzuvuDiscovery::didRemoveService(const ServiceInstance &instance)
{
    ZedAdedIzuvuDevice *device = apwDeviceForNetServiceName(instance.name, instance.domain);
    if (!device)
        return;
    // Emitted before the device leaves the list, while it is still whole.
    emit deviceRemoved(device);
    m_foundRouters.removeOne(device);
    m_servicesBeeingResolved.removeAll(device->netService());
    device->netService()->disconnect(this);
    device->stopInfoGathering();
    device->deleteLater();
    emit foundRoutersChanged();
}

void ZedAdedIzuvuDiscovery::didResolveAddress(NetService *service)
{
    // Resolving ends at the first address report. The service leaves the pending list whether or
    // not an address turns out to be usable.
    service->stop();
    m_servicesBeeingResolved.removeAll(service);
    ZedAdedIzuvuDevice *device = apwDeviceForNetService(service);
    // With no usable address the device stays listed but unresolved, and no signal is emitted.
    if (!device || !extractAddresses(service, device))
        return;
    // Monitoring is restarted if it is off after the stop, so later TXT changes still reach
    // didUpdateTXTRecordData.
    if (!service->isMonitoring())
        service->startMonitoring();
    device->interpretTXTData();
    emit deviceResolved(device);
}

void ZedAdedIzuvuDiscovery::didNotResolve(NetService *service)
{
    // The station stays listed without an address and cannot be monitored.
    m_servicesBeeingResolved.removeAll(service);
    qCInfo(lcBaseStation, "base station %s did not resolve", qPrintable(service->name()));
}

void ZedAdedIzuvuDiscovery::didUpdateTXTRecordData(NetService *service)
{
    // A report for a service whose device was removed is ignored.
    ZedAdedIzuvuDevice *device = apwDeviceForNetService(service);
    if (!device)
        return;
    device->interpretTXTData();
    emit deviceUpdated(device);
}

bool ZedAdedIzuvuDiscovery::extractAddresses(const NetService *service, ZedAdedIzuvuDevice *device)
{
    QStringList v4;
    QStringList v6;
    // Addresses of any other protocol are skipped.
    for (const QHostAddress &address : service->addresses()) {
        // A link-local IPv6 address keeps its scope ("fe80::1%eth0"): without it the address
        // cannot be reached.
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            v4 << address.toString();
        else if (address.protocol() == QAbstractSocket::IPv6Protocol)
            v6 << address.toString();
    }
    return extractAddresses(v4, v6, device);
}

bool ZedAdedIzuvuDiscovery::extractAddresses(
    const QStringList &v4, const QStringList &v6, ZedAdedIzuvuDevice *device)
{
    // The lists are stored even when the call then returns false.
    device->setIPAddresses(v4, v6);
    // With only IPv6 addresses, the first one becomes primary with no further check.
    if (v4.isEmpty()) {
        if (v6.isEmpty())
            return false;
        device->setPrimaryIP(v6.first());
        device->setResolved(true);
        return true;
    }
    const QString candidate = nonSelfAssignedIPAddressOfArray(v4);
    if (candidate.isNull() || !ZQNetTools::checkIPAddressValidity(candidate))
        return false;
    device->setPrimaryIP(candidate);
    device->setResolved(true);
    return true;
}

bool ZedAdedIzuvuDiscovery::isSelfAssigned(const QString &v4Address)
{
    const QHostAddress address(v4Address);
    return address.protocol() == QAbstractSocket::IPv4Protocol
        && address.isInSubnet(QHostAddress(QStringLiteral("169.254.0.0")), 16);
}

QString ZedAdedIzuvuDiscovery::nonSelfAssignedIPAddressOfArray(const QStringList &addresses)
{
    // A single address is taken even when it is self-assigned. From several, the first one outside
    // 169.254/16 is taken. An empty list, or one where every address is self-assigned, gives a
    // null QString.
    if (addresses.size() == 1)
        return addresses.first();
    for (const QString &address : addresses) {
        if (!isSelfAssigned(address))
            return address;
    }
    return QString();
}
