/*
 * Answers one DNS-SD presence question and reports the answer to a delegate. The constructor
 * chosen fixes the mode: resolve mode watches one named service, and browse mode keeps a browser
 * for a type. Nothing is asked until start(). A resolution, or each service found, calls the
 * matching delegate method, and destruction stops whatever is running.
 */
#include "basestation/BonjourServiceChecker.h"

#include "platform/dnssd/NetService.h"
#include "platform/dnssd/ServiceBrowser.h"

using platform::dnssd::NetService;
using platform::dnssd::ServiceBrowser;
using platform::dnssd::ServiceInstance;

BonjourServiceChecker::BonjourServiceChecker(
    const QString &name, const QString &serviceType, const QString &domain, QObject *parent)
    : QObject(parent)
    , m_resolveMode(true)
    , m_serviceType(serviceType)
    , m_domain(domain)
{
    m_watchedForNetService = std::make_unique<NetService>(domain, serviceType, name);
    connect(m_watchedForNetService.get(), &NetService::didResolveAddress, this,
        &BonjourServiceChecker::serviceResolved);
}

BonjourServiceChecker::BonjourServiceChecker(
    const QString &serviceType, const QString &domain, QObject *parent)
    : QObject(parent)
{
    initBonjourScan();
    m_serviceType = serviceType;
    m_domain = domain;
}

BonjourServiceChecker::~BonjourServiceChecker()
{
    // Disconnecting before stop keeps any signal the stopping service emits from reaching the
    // checker being destroyed.
    if (m_watchedForNetService) {
        m_watchedForNetService->disconnect(this);
        m_watchedForNetService->stop();
    }
    if (m_myNetServiceBrowser) {
        m_myNetServiceBrowser->disconnect(this);
        m_myNetServiceBrowser->stop();
    }
}

bool BonjourServiceChecker::initBonjourScan()
{
    if (m_myNetServiceBrowser) {
        m_myNetServiceBrowser->disconnect(this);
        m_myNetServiceBrowser->stop();
    }
    m_myNetServiceBrowser = std::make_unique<ServiceBrowser>();
    connect(m_myNetServiceBrowser.get(), &ServiceBrowser::didFindService, this,
        [this](const ServiceInstance &service, bool) { serviceFound(service); });
    // make_unique yields an object or throws, so this answers true.
    return m_myNetServiceBrowser != nullptr;
}

void BonjourServiceChecker::start()
{
    if (m_resolveMode) {
        if (m_watchedForNetService)
            m_watchedForNetService->resolveWithTimeout(m_timeout);
        return;
    }
    if (m_myNetServiceBrowser)
        m_myNetServiceBrowser->searchForServicesOfType(m_serviceType, m_domain);
}

void BonjourServiceChecker::serviceResolved()
{
    // The service is stopped once it resolves; another answer needs another start().
    m_watchedForNetService->stop();
    if (m_resolveMode && m_delegate)
        m_delegate->bonjourServiceCheckerDidFindService(this);
}

void BonjourServiceChecker::serviceFound(const ServiceInstance &service)
{
    if (!m_resolveMode && m_delegate)
        m_delegate->bonjourServiceCheckerDidFindService(this, service.type, service.name);
}
