#pragma once

#include "scan/bonjour/ZQBonjourFoundService.h"

#include <memory>
#include <optional>
#include <vector>

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class ZQBonjourScannerDelegate;
class ZQIPAddress;
class ZQNetService;

namespace platform::store {
class ManagedObjectContext;
}

namespace platform::dnssd {
class NetService;
class ServiceBrowser;
struct ServiceInstance;
} // namespace platform::dnssd

// Sweeps the DNS-SD services of a domain: asks for every announced service type, browses
// each type, resolves every instance (50 s at most) and hands resolved services to its
// delegate. Counts found and resolved instances so that a network scan can tell when to go on.
// Main thread only.
class ZQBonjourScanner : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQBonjourScanner)

public:
    static constexpr double kResolveTimeout = 50.0;

    explicit ZQBonjourScanner(QObject *parent = nullptr);
    ~ZQBonjourScanner() override;

    // Replaces the type browser (stopping an earlier one); lists and counters stay.
    bool initBonjourScan();
    void startScan();
    void startScanInDomain(const QString &domain);
    // Stops the type browser, every per-type browser and every resolved service; services
    // still resolving go on.
    void stopBonjourScan();

    // The resolved services as the service records take them, in the order of resolution.
    QList<ZQBonjourFoundService> foundServices() const;
    static std::optional<ZQBonjourAddress> extractAddress(const QHostAddress &address);

    // One new `ZQNetService` record (with its address records) per resolved service, inserted
    // into the context, in the order of resolution. The host link is left to the caller. Use
    // on the context's thread.
    QList<ZQNetService *> getAllFoundServicesInContext(
        platform::store::ManagedObjectContext *context) const;
    static ZQNetService *insertNetService(
        const ZQBonjourFoundService &service, platform::store::ManagedObjectContext *context);
    // A new address record for an IPv4 or IPv6 address (IPv4 leaves isV6 unset); nil for any
    // other address.
    static ZQIPAddress *extractAddress(
        const QHostAddress &address, platform::store::ManagedObjectContext *context);

    platform::dnssd::ServiceBrowser *myNetServiceBrowser() const { return m_typeBrowser.get(); }
    QList<platform::dnssd::ServiceBrowser *> detailBBrowserArray() const;
    QList<platform::dnssd::NetService *> servicesBeeingResolved() const;
    QList<platform::dnssd::NetService *> bonjourResolvedServices() const;
    qint32 numberOfBonjourServicesFound() const { return m_found; }
    qint32 numberOfBonjourServicesResolved() const { return m_resolved; }
    ZQBonjourScannerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQBonjourScannerDelegate *delegate) { m_delegate = delegate; }
    QString browseDomain() const { return m_browseDomain; }
    void setBrowseDomain(const QString &domain) { m_browseDomain = domain; }

private:
    static ZQIPAddress *insertAddress(
        const ZQBonjourAddress &address, platform::store::ManagedObjectContext *context);
    void typeBrowserFoundService(const platform::dnssd::ServiceInstance &entry);
    void instanceFound(const platform::dnssd::ServiceInstance &instance);
    void serviceResolved(platform::dnssd::NetService *service);

    std::unique_ptr<platform::dnssd::ServiceBrowser> m_typeBrowser;
    std::vector<std::unique_ptr<platform::dnssd::ServiceBrowser>> m_typeBrowsers; // one per type
    std::vector<std::unique_ptr<platform::dnssd::NetService>> m_resolving;
    std::vector<std::unique_ptr<platform::dnssd::NetService>> m_resolvedServices;
    qint32 m_found = 0;
    qint32 m_resolved = 0;
    ZQBonjourScannerDelegate *m_delegate = nullptr; // not owned
    QString m_browseDomain; // "": the default domain
};
