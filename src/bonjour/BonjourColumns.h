#pragma once

#include "bonjour/BonjourListModel.h"
#include "scan/bonjour/ZQBonjourScannerDelegate.h"

#include <memory>
#include <optional>

#include <QMap>
#include <QObject>

class ZQBonjourScanner;

namespace platform::dnssd {
class NetService;
class ServiceBrowser;
} // namespace platform::dnssd

namespace bonjour {

// The host a resolved service belongs to, as column 1 lists it: its host name with every
// "." + domain taken out ("Office-Mac.local." in "local." gives "Office-Mac").
QString hostNameInDomain(const QString &hostName, const QString &domain);
// The type that column 2 browses for a row of the type list: name "_http" with type
// "_tcp.local." gives "_http._tcp.".
QString typeToBrowse(const platform::dnssd::ServiceInstance &typeRow);

// Column 1: the service types of the domain (by type), or the hosts of every resolved service
// of the domain (by host), and in by-host mode the services of the selected host.
class BonjourServiceColumn : public QObject, public ZQBonjourScannerDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(BonjourServiceColumn)

public:
    explicit BonjourServiceColumn(QObject *parent = nullptr);
    ~BonjourServiceColumn() override;

    QString bonjourDomain() const { return m_bonjourDomain; }
    // A different domain is stored and browsing starts again in it.
    void setBonjourDomain(const QString &domain);
    bool showServicesByHostMode() const { return m_byHost; }
    void setShowServicesByHostMode(bool byHost);
    // Display mode 0 shows types by their descriptions; any other shows raw names.
    void setDisplayMode(int mode);

    // Drops the sweep, empties both lists and browses again in the current mode; false (and
    // "Error initializing Bonjour scan" in the log) when the browser or sweep cannot start.
    bool startBonjourScan();

    BonjourListModel *servicesModel() { return &m_services; }
    BonjourListModel *hostsModel() { return &m_hosts; }
    // The services of the selected host, keyed in the host record by name + type.
    BonjourListModel *instancesByHostModel() { return &m_instancesByHost; }
    void setSelectedHost(const QString &host);
    QString selectedHost() const { return m_selectedHost; }
    QList<platform::dnssd::ServiceInstance> servicesOfHost(const QString &host) const;

    ZQBonjourScanner *servicesByHostScanner() const { return m_scanner.get(); }
    platform::dnssd::ServiceBrowser *myNetServiceBrowser() const { return m_browser.get(); }

    // The handlers of the browser's and the sweep's reports.
    void didFindService(const platform::dnssd::ServiceInstance &service, bool moreComing);
    void didRemoveService(const platform::dnssd::ServiceInstance &service, bool moreComing);
    void resolvedService(const QString &name, const QString &type, const QString &domain,
        const QString &hostName, int interfaceIndex = 0);
    void zqBonjourScannerResolvedNewService(
        ZQBonjourScanner *scanner, platform::dnssd::NetService *service) override;

signals:
    void scanStarted();

private:
    void dropBrowsers();

    QString m_bonjourDomain;
    bool m_byHost = false;
    BonjourListModel m_services { BonjourListModel::Field::Name };
    BonjourListModel m_hosts { BonjourListModel::Field::HostName };
    BonjourListModel m_instancesByHost { BonjourListModel::Field::Type };
    QMap<QString, QMap<QString, platform::dnssd::ServiceInstance>> m_hostServices;
    QString m_selectedHost;
    std::unique_ptr<platform::dnssd::ServiceBrowser> m_browser;
    std::unique_ptr<ZQBonjourScanner> m_scanner;
};

// Column 2 in by-type mode: the instances of the type selected in column 1.
class BonjourInstanceColumn : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(BonjourInstanceColumn)

public:
    explicit BonjourInstanceColumn(QObject *parent = nullptr);
    ~BonjourInstanceColumn() override;

    QString bonjourDomain() const { return m_bonjourDomain; }
    void setBonjourDomain(const QString &domain) { m_bonjourDomain = domain; }

    std::optional<platform::dnssd::ServiceInstance> serviceToWatch() const { return m_watched; }
    // A different type row empties the list and browses its instances in the domain; none
    // only empties it.
    void setServiceToWatch(const std::optional<platform::dnssd::ServiceInstance> &typeRow);
    bool startBonjourScanForServiceType(const QString &type);
    // True from the start of a browse until a browser says its batch is complete.
    bool isWorking() const { return m_isWorking; }

    BonjourListModel *instancesModel() { return &m_instances; }

    void didFindService(
        const platform::dnssd::ServiceInstance &service, bool moreComing, const QObject *browser);
    void didRemoveService(
        const platform::dnssd::ServiceInstance &service, bool moreComing, const QObject *browser);

signals:
    void serviceToWatchChanged();
    void isWorkingChanged(bool working);

private:
    void setWorking(bool working);

    QString m_bonjourDomain = QStringLiteral("local.");
    std::optional<platform::dnssd::ServiceInstance> m_watched;
    bool m_isWorking = false;
    BonjourListModel m_instances { BonjourListModel::Field::Name };
    std::unique_ptr<platform::dnssd::ServiceBrowser> m_browser;
};

} // namespace bonjour
