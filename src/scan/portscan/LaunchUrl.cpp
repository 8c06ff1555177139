#include "scan/portscan/LaunchUrl.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace LaunchUrl {

bool isAllowedScheme(const QString &scheme)
{
    static const QStringList schemes { QStringLiteral("http"), QStringLiteral("https"),
        QStringLiteral("afp"), QStringLiteral("smb"), QStringLiteral("ftp"), QStringLiteral("sftp"),
        QStringLiteral("ssh"), QStringLiteral("telnet"), QStringLiteral("vnc"),
        QStringLiteral("rdp") };
    return schemes.contains(scheme);
}

bool isValidHost(const QString &host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    QHostAddress literal;
    if (literal.setAddress(host))
        return true;
    QString name = host.endsWith(QLatin1Char('.')) ? host.chopped(1) : host;
    const QString ascii = QString::fromLatin1(QUrl::toAce(name));
    if (ascii.isEmpty() || ascii.size() > 253)
        return false;
    static const QRegularExpression label(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    for (const QString &part : ascii.split(QLatin1Char('.'))) {
        if (!label.match(part).hasMatch())
            return false;
    }
    return true;
}

QString build(const QString &scheme, const QString &host, qint64 port, const QString &user)
{
    if (!isAllowedScheme(scheme) || !isValidHost(host) || port < 1 || port > 65535)
        return {};
    QUrl url;
    url.setScheme(scheme);
    if (!user.isEmpty())
        url.setUserName(user);
    QString name = host.endsWith(QLatin1Char('.')) ? host.chopped(1) : host;
    url.setHost(name);
    url.setPort(int(port));
    if (!url.isValid())
        return {};
    return url.toString(QUrl::FullyEncoded);
}

} // namespace LaunchUrl
