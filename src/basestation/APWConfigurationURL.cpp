/*
 * Builds the address that opens a station's configuration application, or falls back to a bare
 * address.
 */
#include "basestation/APWConfigurationURL.h"

#include <QRegularExpression>
#include <QUrlQuery>

QUrl apwConfigurationURL(const QString &deviceName, const QString &waMA)
{
    // Only six hex pairs joined by "-" pass; colon-separated or empty identifiers fall back.
    static const QRegularExpression stationMac(
        QStringLiteral("^[0-9A-Fa-f]{2}(-[0-9A-Fa-f]{2}){5}$"));
    if (deviceName.isEmpty() || !stationMac.match(waMA).hasMatch())
        return QUrl(QStringLiteral("airport:"));
    QUrl url(QStringLiteral("apconfig:"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("macaddr"), waMA);
    url.setQuery(query);
    return url;
}
