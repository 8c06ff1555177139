#pragma once

#include "basestation/ZedAdedIzuvuDevice.h"

#include <memory>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

namespace platform::dnssd {
class NetService;
class ServiceBrowser;
struct ServiceInstance;
} // namespace platform::dnssd

// Finds base stations by DNS-SD: browses "_airport._tcp." in "local.", makes one device per
// found service, resolves it to its addresses, decodes its TXT record after each resolve and
// each TXT change, and drops it when the service goes away. The mode controller shows what it
// finds. Main thread only.
class ZedAdedIzuvuDiscovery : public QObject
{
    Q_OBJECT

public:
    static constexpr double kResolveTimeout = 50.0;

    explicit ZedAdedIzuvuDiscovery(QObject *parent = nullptr);
    ~ZedAdedIzuvuDiscovery() override;

    // Stops an older browse (its late results are ignored), drops the stations it found and
    // makes a new browser.
    bool initBonjourScan();
    bool startBonjourScanForAirportRouter();
    void stopBonjourScan();

    // The found stations; the set is replaced as a whole on every change.
    QList<ZedAdedIzuvuDevice *> foundRouters() const { return m_foundRouters; }
    int servicesBeeingResolvedCount() const { return int(m_servicesBeeingResolved.size()); }

    ZedAdedIzuvuDevice *apwDeviceForNetService(const platform::dnssd::NetService *service) const;
    ZedAdedIzuvuDevice *apwDeviceForNetServiceName(
        const QString &name, const QString &domain) const;

    // Sets the device's address lists and primary address; false when none is usable.
    static bool extractAddresses(
        const platform::dnssd::NetService *service, ZedAdedIzuvuDevice *device);
    static bool extractAddresses(
        const QStringList &v4, const QStringList &v6, ZedAdedIzuvuDevice *device);
    static QString nonSelfAssignedIPAddressOfArray(const QStringList &addresses);
    static bool isSelfAssigned(const QString &v4Address);

    // Applied to every device made (tests: saved names, model set-up).
    void setDeviceSetUp(std::function<void(ZedAdedIzuvuDevice *)> setUp)
    {
        m_deviceSetUp = std::move(setUp);
    }

signals:
    void foundRoutersChanged();
    // The device has addresses and its TXT record was read.
    void deviceResolved(ZedAdedIzuvuDevice *device);
    // Its TXT record changed and was read again.
    void deviceUpdated(ZedAdedIzuvuDevice *device);
    // About to be dropped from the set (it is deleted later).
    void deviceRemoved(ZedAdedIzuvuDevice *device);

private:
    void didFindService(const platform::dnssd::ServiceInstance &service);
    void didRemoveService(const platform::dnssd::ServiceInstance &service);
    void didResolveAddress(platform::dnssd::NetService *service);
    void didNotResolve(platform::dnssd::NetService *service);
    void didUpdateTXTRecordData(platform::dnssd::NetService *service);

    std::unique_ptr<platform::dnssd::ServiceBrowser> m_myNetServiceBrowser;
    QList<ZedAdedIzuvuDevice *> m_foundRouters; // children
    QList<QPointer<platform::dnssd::NetService>> m_servicesBeeingResolved;
    std::function<void(ZedAdedIzuvuDevice *)> m_deviceSetUp;
};
