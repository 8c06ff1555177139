#pragma once

#include <memory>

#include <QObject>
#include <QString>

namespace platform::dnssd {
class NetService;
class ServiceBrowser;
struct ServiceInstance;
} // namespace platform::dnssd

class BonjourServiceChecker;

class BonjourServiceCheckerDelegate
{
public:
    virtual ~BonjourServiceCheckerDelegate() = default;
    // Resolve mode: the named service resolved.
    virtual void bonjourServiceCheckerDidFindService(BonjourServiceChecker *) { }
    // Browse mode: a service of the browsed type appeared.
    virtual void bonjourServiceCheckerDidFindService(
        BonjourServiceChecker *, const QString & /*type*/, const QString & /*name*/)
    { }
};

// One presence question over DNS-SD: does the named service resolve (resolve mode), or which
// services of a type appear (browse mode). Deleting the checker ends its resolve or browse.
class BonjourServiceChecker : public QObject
{
    Q_OBJECT

public:
    static constexpr double kDefaultTimeout = 50.0;

    // Resolve mode.
    BonjourServiceChecker(const QString &name, const QString &serviceType, const QString &domain,
        QObject *parent = nullptr);
    // Browse mode.
    BonjourServiceChecker(
        const QString &serviceType, const QString &domain, QObject *parent = nullptr);
    ~BonjourServiceChecker() override;

    bool allInformationAvailableMode() const { return m_resolveMode; }
    QString serviceType() const { return m_serviceType; }
    QString domain() const { return m_domain; }
    double timeout() const { return m_timeout; }
    void setTimeout(double seconds) { m_timeout = seconds; }
    void setDelegate(BonjourServiceCheckerDelegate *delegate) { m_delegate = delegate; }

    // Browse mode: (re)makes the browser; answers whether one exists.
    bool initBonjourScan();
    virtual void start();

private:
    void serviceResolved();
    void serviceFound(const platform::dnssd::ServiceInstance &service);

    bool m_resolveMode = false;
    QString m_serviceType;
    QString m_domain;
    double m_timeout = kDefaultTimeout;
    BonjourServiceCheckerDelegate *m_delegate = nullptr; // not owned
    std::unique_ptr<platform::dnssd::NetService> m_watchedForNetService;
    std::unique_ptr<platform::dnssd::ServiceBrowser> m_myNetServiceBrowser;
};
