#include "scan/portscan/ZQLaunchURLInterface.h"

#include "platform/UserDefaults.h"
#include "scan/portscan/LaunchUrl.h"

#include <QVariantMap>

namespace {

// The scheme of a prefix setting such as "ssh://"; empty when it is not one we open.
QString schemeOfSetting(const QString &key)
{
    QString prefix = platform::UserDefaults::standard().stringValue(key).trimmed().toLower();
    if (!prefix.endsWith(QLatin1String("://")))
        return {};
    prefix.chop(3);
    return LaunchUrl::isAllowedScheme(prefix) ? prefix : QString();
}

} // namespace

bool ZQLaunchURLInterface::canOpenPort(int port)
{
    switch (port) {
    case 21:
    case 22:
    case 23:
    case 80:
    case 443:
    case 445:
    case 548:
    case 8080:
    case 8888:
        return true;
    default:
        return false;
    }
}

QString ZQLaunchURLInterface::launchURLForPort(int port, const QString &address)
{
    QString scheme;
    switch (port) {
    case 21:
        scheme = schemeOfSetting(QStringLiteral("pFTPLaunchURL"));
        break;
    case 22:
        scheme = schemeOfSetting(QStringLiteral("pSSHLaunchURL"));
        break;
    case 23:
        scheme = schemeOfSetting(QStringLiteral("pTelnetLaunchURL"));
        break;
    case 548:
        scheme = QStringLiteral("afp");
        break;
    case 445:
        scheme = QStringLiteral("smb");
        break;
    case 80:
    case 8080:
    case 8888:
        scheme = QStringLiteral("http");
        break;
    case 443:
        scheme = QStringLiteral("https");
        break;
    default:
        return {};
    }
    if (scheme.isEmpty())
        return {};
    return LaunchUrl::build(scheme, address, port);
}

QVariantList ZQLaunchURLInterface::getAvailableLaunchURLs()
{
    auto &defaults = platform::UserDefaults::standard();
    auto entry = [](const QString &name, const QString &url) {
        return QVariantMap { { QStringLiteral("name"), name }, { QStringLiteral("url"), url } };
    };
    return { entry(QStringLiteral("HTTP"), QStringLiteral("http://")),
        entry(QStringLiteral("FTP"), defaults.stringValue(QStringLiteral("pFTPLaunchURL"))),
        entry(QStringLiteral("Telnet"), defaults.stringValue(QStringLiteral("pTelnetLaunchURL"))),
        entry(QStringLiteral("SSH"), defaults.stringValue(QStringLiteral("pSSHLaunchURL"))),
        entry(QStringLiteral("VNC"), defaults.stringValue(QStringLiteral("pVNCLaunchURL"))),
        entry(QStringLiteral("RDP"), defaults.stringValue(QStringLiteral("pRDPLaunchURL"))) };
}
