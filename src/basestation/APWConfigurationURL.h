#pragma once

#include <QString>
#include <QUrl>

// The address that opens the station's configuration application: the manual-configuration
// address carrying the station's identifier when the station has a name and its "waMA" is a
// hardware address in the station's "-" form, else the application's bare address. The
// identifier goes in as a query value, so nothing the station announces can change the rest.
QUrl apwConfigurationURL(const QString &deviceName, const QString &waMA);
