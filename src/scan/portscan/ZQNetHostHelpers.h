#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// Maps between protocol names ("ssh"), DNS-SD service names (the first label of a service
// type, "_ssh") and icon names, and builds the address that opens a service.
class ZQNetHostHelpers
{
public:
    static QHash<QString, QString> serviceNameToProtocolNameDictionary();
    static QSet<QString> connectableBonjourServiceNames();
    // "_afpovertcp._tcp." -> "_afpovertcp"; the whole text when it holds no "._".
    static QString serviceNameStringFromServiceType(const QString &type);
    static bool canConnectWithServiceType(const QString &type);
    static QString iconNameForBonjourServiceType(const QString &serviceName);
    static QString bonjourServiceTypeForProtocol(const QString &protocol);
    static QString protocolForBonjourServiceType(const QString &type);
    // The address that opens a service of that type on host:port, or empty (also for a host
    // name that is not a valid DNS name or IP literal).
    static QString launchURLForServiceTypeString(
        const QString &serviceName, const QString &hostName, qint64 port);
    // True when one of the service types (first labels) carries the protocol.
    static bool doServiceTypesSupportProtocol(
        const QStringList &serviceTypes, const QString &protocol);
};
