#pragma once

#include <QString>
#include <QUrl>

// Launch addresses are built from names and ports that other devices announced. They are put
// together with QUrl's setters, only for an IP literal or a valid DNS host name, and only with
// the schemes the program opens, so an announced name can never smuggle in another scheme,
// a path or a query.
namespace LaunchUrl {

// The schemes a launch address may have.
bool isAllowedScheme(const QString &scheme);
// An IPv4 or IPv6 literal, or a host name of letters, digits and hyphens in dot-separated
// labels (internationalised names are taken in their ASCII form).
bool isValidHost(const QString &host);
// scheme://[user@]host:port, or an empty text when any part is refused.
QString build(const QString &scheme, const QString &host, qint64 port, const QString &user = {});

} // namespace LaunchUrl
