#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The recorded nl80211 replies of tests/wifi/fixtures (see make_nl80211_fixtures.cpp): the
// scan rounds hold, among others, one SSID on two access points (channels 6 and 36), a hidden
// SSID, one that is not UTF-8 and an IBSS, with unknown attributes and vendor elements.
inline QByteArray wifiFixture(const QString &name)
{
    QFile file(
        qEnvironmentVariable("TARVIK_SOURCE_DIR") + QStringLiteral("/tests/wifi/fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing Wi-Fi fixture %s", qPrintable(name));
    return file.readAll();
}
