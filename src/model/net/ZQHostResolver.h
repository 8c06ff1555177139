#pragma once

#include <QString>
#include <QStringList>

// Forward and reverse name look-ups through the system resolver (hosts file, DNS, whatever
// the name-service switch names). Each blocks its thread until the resolver answers, so none
// may run on the main thread. A failed look-up answers empty.
class ZQHostResolver
{
public:
    ZQHostResolver() = delete;

    // Numeric address texts (IPv4 or IPv6) in the resolver's order.
    static QStringList addressesForHostname(const QString &hostname);
    static QString addressForHostname(const QString &hostname);
    // The names of a numeric address; a text that is not a numeric address is never looked up.
    static QStringList hostnamesForAddress(const QString &address);
    static QString hostnameForAddress(const QString &address);
};
