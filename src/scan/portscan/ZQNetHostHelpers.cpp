#include "scan/portscan/ZQNetHostHelpers.h"

#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetService.h"
#include "platform/dnssd/NetService.h"
#include "scan/portscan/LaunchUrl.h"

#include <pwd.h>
#include <unistd.h>

#include <QCollator>

namespace {

QString loginName()
{
    if (const passwd *entry = getpwuid(getuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::fromLocal8Bit(qgetenv("USER"));
}

bool sameText(const QString &a, const QString &b)
{
    static const QCollator collator;
    return collator.compare(a, b) == 0;
}

} // namespace

QHash<QString, QString> ZQNetHostHelpers::serviceNameToProtocolNameDictionary()
{
    return { { QStringLiteral("afp"), QStringLiteral("_afpovertcp") },
        { QStringLiteral("smb"), QStringLiteral("_smb") },
        { QStringLiteral("sftp"), QStringLiteral("_sftp-ssh") },
        { QStringLiteral("vnc"), QStringLiteral("_rfb") },
        { QStringLiteral("ftp"), QStringLiteral("_ftp") },
        { QStringLiteral("ssh"), QStringLiteral("_ssh") },
        { QStringLiteral("http"), QStringLiteral("_http") },
        { QStringLiteral("https"), QStringLiteral("_https") },
        { QStringLiteral("telnet"), QStringLiteral("_ssh") },
        { QStringLiteral("rdp"), QStringLiteral("_rdp") },
        { QStringLiteral("rfb"), QStringLiteral("_rfb") } };
}

QSet<QString> ZQNetHostHelpers::connectableBonjourServiceNames()
{
    const auto table = serviceNameToProtocolNameDictionary();
    return QSet<QString>(table.cbegin(), table.cend());
}

QString ZQNetHostHelpers::serviceNameStringFromServiceType(const QString &type)
{
    const qsizetype cut = type.indexOf(QLatin1String("._"));
    return cut < 0 ? type : type.left(cut);
}

bool ZQNetHostHelpers::canConnectWithServiceType(const QString &type)
{
    if (type.isEmpty())
        return false;
    const QString name = serviceNameStringFromServiceType(type);
    for (const QString &connectable : connectableBonjourServiceNames()) {
        if (sameText(name, connectable))
            return true;
    }
    return false;
}

QString ZQNetHostHelpers::iconNameForBonjourServiceType(const QString &serviceName)
{
    if (serviceName == QLatin1String("_afpovertcp") || serviceName == QLatin1String("_smb")
        || serviceName == QLatin1String("_sftp-ssh") || serviceName == QLatin1String("_ftp"))
        return QStringLiteral("_afpovertcp");
    if (serviceName == QLatin1String("_rfb"))
        return QStringLiteral("_rfb");
    if (serviceName == QLatin1String("_ssh") || serviceName == QLatin1String("_telnet"))
        return QStringLiteral("_ssh");
    if (serviceName == QLatin1String("_http") || serviceName == QLatin1String("_https"))
        return QStringLiteral("_http");
    return {};
}

QString ZQNetHostHelpers::bonjourServiceTypeForProtocol(const QString &protocol)
{
    static const QHash<QString, QString> table { { QStringLiteral("afp"),
                                                     QStringLiteral("_afpovertcp") },
        { QStringLiteral("smb"), QStringLiteral("_smb") },
        { QStringLiteral("ftp"), QStringLiteral("_sftp-ssh") },
        { QStringLiteral("vnc"), QStringLiteral("_rfb") },
        { QStringLiteral("ssh"), QStringLiteral("_ssh") },
        { QStringLiteral("rdp"), QStringLiteral("_rdp") },
        { QStringLiteral("telnet"), QStringLiteral("_telnet") },
        { QStringLiteral("http"), QStringLiteral("_http") },
        { QStringLiteral("https"), QStringLiteral("_https") } };
    return table.value(protocol);
}

QString ZQNetHostHelpers::protocolForBonjourServiceType(const QString &type)
{
    const QString name = serviceNameStringFromServiceType(type);
    const auto table = serviceNameToProtocolNameDictionary();
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (sameText(it.value(), name))
            return it.key();
    }
    return {};
}

QString ZQNetHostHelpers::launchURLForServiceTypeString(
    const QString &serviceName, const QString &hostName, qint64 port)
{
    struct Form
    {
        const char *service;
        const char *scheme;
        bool withUser;
    };
    static const Form forms[]
        = { { "_sftp-ssh", "sftp", true }, { "_ssh", "ssh", true }, { "_telnet", "telnet", true },
              { "_afpovertcp", "afp", false }, { "_smb", "smb", false }, { "_rfb", "vnc", false },
              { "_ftp", "ftp", false }, { "_http", "http", false }, { "_https", "https", false } };
    for (const Form &form : forms) {
        if (serviceName == QLatin1String(form.service)) {
            return LaunchUrl::build(QString::fromLatin1(form.scheme), hostName, port,
                form.withUser ? loginName() : QString());
        }
    }
    return {};
}

bool ZQNetHostHelpers::doServiceTypesSupportProtocol(
    const QStringList &serviceTypes, const QString &protocol)
{
    const QString wanted = bonjourServiceTypeForProtocol(protocol);
    if (wanted.isEmpty())
        return false;
    for (const QString &type : serviceTypes) {
        if (serviceNameStringFromServiceType(type) == wanted)
            return true;
    }
    return false;
}

QString ZQNetHostHelpers::launchURLForZQNetService(const ZQNetService *service)
{
    if (!service)
        return {};
    return launchURLForServiceTypeString(
        serviceNameStringFromServiceType(service->type()), service->hostName(), service->port());
}

QString ZQNetHostHelpers::launchURLForService(const platform::dnssd::NetService &service)
{
    // The instance carries the whole type ("_http._tcp."), the table its first label.
    return launchURLForServiceTypeString(
        serviceNameStringFromServiceType(service.type()), service.hostName(), service.port());
}

bool ZQNetHostHelpers::doesNetHostSupportProtocol(const ZQNetHost *host, const QString &protocol)
{
    if (!host)
        return false;
    QStringList types;
    for (const ZQNetService *service : host->bonjourServices())
        types << service->type();
    return doServiceTypesSupportProtocol(types, protocol);
}

bool ZQNetHostHelpers::doesDeviceAndNetHostSupportProtocol(
    const ZQNetHost *host, const QString &protocol)
{
    return doesNetHostSupportProtocol(host, protocol);
}

int ZQNetHostHelpers::numberOfSupportedProtocolsForDeviceAndHost(const ZQNetHost *host)
{
    static const QStringList protocols { QStringLiteral("afp"), QStringLiteral("smb"),
        QStringLiteral("ftp"), QStringLiteral("vnc"), QStringLiteral("ssh"),
        QStringLiteral("telnet"), QStringLiteral("rdp"), QStringLiteral("http"),
        QStringLiteral("https") };
    int count = 0;
    for (const QString &protocol : protocols) {
        if (doesNetHostSupportProtocol(host, protocol))
            ++count;
    }
    return count;
}
