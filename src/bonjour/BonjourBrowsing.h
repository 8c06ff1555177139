#pragma once

#include "bonjour/BonjourLogging.h"
#include "platform/dnssd/NetService.h"
#include "platform/dnssd/ServiceBrowser.h"

#include <memory>
#include <type_traits>

// How the browser's models start and drop the browsers and services they own.
namespace bonjour {

// Drops a browser, scanner or service: it stops reporting to `receiver` and stops, and goes
// after the event loop's turn, since it may be the sender of the signal being handled.
template<typename T> void retire(std::unique_ptr<T> &object, QObject *receiver)
{
    if (!object)
        return;
    object->disconnect(receiver);
    if constexpr (std::is_same_v<T, platform::dnssd::NetService>)
        object->stopMonitoring();
    if constexpr (std::is_same_v<T,
                      platform::dnssd::
                          ServiceBrowser> || std::is_same_v<T, platform::dnssd::NetService>)
        object->stop();
    object.release()->deleteLater();
}

// A browser of the browsable domains that reports found and removed domains (with the "more
// coming" flag) to `receiver`'s handlers; none, and "Error initializing Bonjour scan" in the
// log, when it cannot start.
template<typename Receiver, typename Found, typename Removed>
std::unique_ptr<platform::dnssd::ServiceBrowser> browseDomains(
    Receiver *receiver, Found found, Removed removed)
{
    using platform::dnssd::ServiceBrowser;
    auto browser = std::make_unique<ServiceBrowser>();
    QObject::connect(browser.get(), &ServiceBrowser::didFindDomain, receiver, found);
    QObject::connect(browser.get(), &ServiceBrowser::didRemoveDomain, receiver, removed);
    if (!browser->searchForBrowsableDomains()) {
        qCWarning(lcBonjour, "Error initializing Bonjour scan");
        return nullptr;
    }
    return browser;
}

} // namespace bonjour
