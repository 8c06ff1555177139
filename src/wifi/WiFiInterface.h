#pragma once

#include "platform/Error.h"
#include "wifi/Nl80211Messages.h"
#include "wifi/WiFiRadio.h"

#include <memory>

#include <QStringList>

namespace wifi {

// One wireless interface, opened by name on a radio: what the scan round needs of it.
class WiFiInterface
{
public:
    // The names of the radio's wireless interfaces, in the kernel's order; empty without any
    // (or without a wireless driver).
    static QStringList interfaceNames(WiFiRadio &radio);

    WiFiInterface(std::shared_ptr<WiFiRadio> radio, QString name);

    QString interfaceName() const { return m_name; }

    // One scan: a fresh scan when the kernel accepts the trigger, else (trigger refused for
    // want of CAP_NET_ADMIN, or a scan already running) the kernel's cached results, which
    // sets *fromCache. Any other failure answers no networks and sets *error (POSIX domain);
    // ENODEV when the interface is gone. Blocks; call it off the main thread.
    QList<ScannedNetwork> scanForNetworks(platform::Error *error, bool *fromCache = nullptr);

    // Trigger errors after which the cached results are read instead.
    static bool fallsBackToCache(int error);

private:
    std::shared_ptr<WiFiRadio> m_radio;
    QString m_name;
};

} // namespace wifi
