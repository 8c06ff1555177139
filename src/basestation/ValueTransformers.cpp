/*
 * Turns raw numbers and address texts into display strings: kilobytes per second and bytes become
 * short texts with a unit, uptime seconds become a translated day, hour, minute and second phrase,
 * and hardware addresses are normalized to colon-separated lower case.
 */
#include "basestation/APWNumberFormatters.h"
#include "basestation/MACAddressFormatterValueTransformer.h"
#include "basestation/SecondsToHRUptimeValueTransformer.h"
#include "basestation/ZQShortStringWithUnitForBytesPerSecondValueTransformer.h"
#include "basestation/ZQShortStringWithUnitForBytesValueTransformer.h"

#include <QCoreApplication>

// The byte texts are computed in single precision, as the legends and tables always have been.

QString ZQShortStringWithUnitForBytesPerSecondValueTransformer::transformedValue(
    qint64 kilobytesPerSecond)
{
    const qint64 v = kilobytesPerSecond;
    // Boundaries are inclusive. 1024 gives "1024 KB/s", 1025 gives "1.00 MB/s", and 1048576 gives
    // "1024.00 MB/s".
    if (v <= 1024)
        return QString::asprintf("%.0f KB/s", double(float(v)));
    if (v <= 1048576)
        return QString::asprintf("%.2f MB/s", double(float(v) / 1024.0f));
    return QString::asprintf("%.2f GB/s", double(float(v) / 1048576.0f));
}

QString ZQShortStringWithUnitForBytesValueTransformer::transformedValue(qint64 bytes)
{
    const qint64 v = bytes;
    // 1500 gives "1 KB" because of "%.0f". 2000000 gives "1.91 MB". Exactly 1073741824 still gives
    // "1024.00 MB".
    if (v > 1073741824)
        return QString::asprintf("%.2f GB", double(float(v) / 1073741824.0f));
    if (v <= 1048576)
        return QString::asprintf("%.0f KB", double(float(v) / 1024.0f));
    return QString::asprintf("%.2f MB", double(float(v) / 1048576.0f));
}

QString SecondsToHRUptimeValueTransformer::transformedValue(qint64 seconds)
{
    auto word = [](const char *text) {
        return QCoreApplication::translate("SecondsToHRUptimeValueTransformer", text);
    };
    const qint32 s = qint32(seconds);
    QString out;
    // 90061 gives 1 day with 3661 left, then 1 hr with 61 left, then 1 min and 1 sec: "1 day, 1
    // hr, 1 min 1 sec". Zero or a negative count adds no part at all, so the result is empty.
    const qint32 days = s / 86400;
    if (days == 1)
        out += QStringLiteral("%1 %2,").arg(days).arg(word("day"));
    else if (days >= 2)
        out += QStringLiteral("%1 %2,").arg(days).arg(word("days"));
    const qint32 r = s % 86400;
    const qint32 hours = r / 3600;
    if (hours == 1)
        out += QStringLiteral(" %1 %2,").arg(hours).arg(word("hr"));
    else if (hours >= 2)
        out += QStringLiteral(" %1 %2,").arg(hours).arg(word("hrs"));
    const qint32 q = r % 3600;
    const qint32 minutes = q / 60;
    if (minutes == 1)
        out += QStringLiteral(" %1 %2").arg(minutes).arg(word("min"));
    else if (minutes >= 2)
        out += QStringLiteral(" %1 %2").arg(minutes).arg(word("mins"));
    // Equivalent to q % 60.
    const qint32 rest = q - 60 * minutes;
    if (rest == 1)
        out += QStringLiteral(" %1 %2").arg(rest).arg(word("sec"));
    else if (rest >= 2)
        out += QStringLiteral(" %1 %2").arg(rest).arg(word("secs"));
    return out;
}

QString MACAddressFormatterValueTransformer::transformedValue(const QString &mac)
{
    // "00-1A-2B" becomes "00:1a:2b". Text that already uses colons only changes case.
    QString out = mac;
    out.replace(QLatin1Char('-'), QLatin1Char(':'));
    return out.toLower();
}

QString APWNumberFormatters::shortAutoFormatStringForNumberInBytes(qint64)
{
    return QString();
}
