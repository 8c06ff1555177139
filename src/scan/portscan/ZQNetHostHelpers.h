#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class ZQNetHost;
class ZQNetService;
namespace platform::dnssd {
class NetService;
}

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
    // The address that opens a stored service (its type, host name and port), or empty.
    static QString launchURLForZQNetService(const ZQNetService *service);
    // The same for a resolved service instance; empty while it is unresolved.
    static QString launchURLForService(const platform::dnssd::NetService &service);
    // True when one of the service types (first labels) carries the protocol.
    static bool doServiceTypesSupportProtocol(
        const QStringList &serviceTypes, const QString &protocol);
    // True when one of the host's Bonjour services carries the protocol ("ftp" is carried by
    // "_sftp-ssh", see bonjourServiceTypeForProtocol).
    static bool doesNetHostSupportProtocol(const ZQNetHost *host, const QString &protocol);
    static bool doesDeviceAndNetHostSupportProtocol(const ZQNetHost *host, const QString &protocol);
    // How many of afp, smb, ftp, vnc, ssh, telnet, rdp, http and https the host carries.
    static int numberOfSupportedProtocolsForDeviceAndHost(const ZQNetHost *host);
};
