#pragma once

#include <QString>
#include <QVariantList>

// Addresses that open an open TCP port with the user's default application.
class ZQLaunchURLInterface
{
public:
    static bool canOpenPort(int port);
    // "<scheme>://<address>:<port>", or empty. Scheme prefixes of ports 21, 22 and 23 come from
    // the settings; a setting that names a scheme other than the port's own is ignored, and
    // only an IP literal or a valid host name makes an address.
    static QString launchURLForPort(int port, const QString &address);
    // {"name", "url"} for HTTP, FTP, Telnet, SSH, VNC and RDP.
    static QVariantList getAvailableLaunchURLs();
};
