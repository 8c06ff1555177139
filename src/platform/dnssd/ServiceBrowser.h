#pragma once

#include "platform/dnssd/DnsName.h"
#include "platform/dnssd/ServiceInstance.h"

#include <memory>
#include <vector>

#include <QList>
#include <QObject>
#include <QSet>

namespace platform::dnssd {

class RecordWatch;
struct DnsRecord;

// Browses the instances of a service type in a domain, or the browsable or registration
// domains. Changes come in batches: every report but the last of a batch says more are
// coming. Searching "_services._dns-sd._udp." lists the announced service types. Deleting the
// browser from inside one of its signals is safe.
class ServiceBrowser : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ServiceBrowser)

public:
    explicit ServiceBrowser(QObject *parent = nullptr);
    ~ServiceBrowser() override;

    // `type` like "_http._tcp." (trailing dot optional); an empty domain means "local.".
    // Answers false when the type is malformed or no socket can be had.
    bool searchForServicesOfType(const QString &type, const QString &domain);
    // "local." at once, then the domains that the local link and the system's search
    // domains recommend for browsing.
    bool searchForBrowsableDomains();
    bool searchForRegistrationDomains();
    void stop();
    bool isSearching() const { return !m_watches.empty(); }

    static QString normalizedDomain(const QString &domain);

signals:
    void didFindService(const platform::dnssd::ServiceInstance &service, bool moreComing);
    void didRemoveService(const platform::dnssd::ServiceInstance &service, bool moreComing);
    void didFindDomain(const QString &domain, bool moreComing);
    void didRemoveDomain(const QString &domain, bool moreComing);

private:
    enum class Mode
    {
        Services,
        Domains
    };
    struct Pending
    {
        bool added;
        ServiceInstance service;
        QString domain;
    };

    bool searchForDomains(const char *prefix, const char *defaultPrefix);
    bool addWatch(const DnsName &name);
    void recordChanged(const DnsRecord &record, bool added);
    void flush();

    Mode m_mode = Mode::Services;
    DnsName m_typeName; // "_http._tcp."
    QString m_type;
    QString m_domain;
    std::vector<std::unique_ptr<RecordWatch>> m_watches;
    QList<Pending> m_pending;
    int m_generation = 0; // a stopped search's delayed report is dropped
    QSet<QString> m_seen; // the domains or instances reported found and not yet removed
};

} // namespace platform::dnssd
