#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class QObject;

// Forward and reverse name look-ups through the system resolver (hosts file, DNS, whatever
// the name-service switch names). The plain forms block their thread until the resolver
// answers and must never run on the main thread; the look-up forms run on worker threads and
// answer on the main thread. A failed look-up answers empty.
class ZQHostResolver
{
public:
    ZQHostResolver() = delete;

    using Answer = std::function<void(const QStringList &)>;

    // Numeric address texts (IPv4 or IPv6) in the resolver's order.
    static QStringList addressesForHostname(const QString &hostname);
    static QString addressForHostname(const QString &hostname);
    // The names of a numeric address; a text that is not a numeric address is never looked up.
    static QStringList hostnamesForAddress(const QString &address);
    static QString hostnameForAddress(const QString &address);

    // The same look-ups off the main thread. `answer` runs on the main thread, and only while
    // `context` still exists.
    static void lookUpAddressesForHostname(
        const QString &hostname, const QObject *context, Answer answer);
    static void lookUpHostnamesForAddress(
        const QString &address, const QObject *context, Answer answer);
};
