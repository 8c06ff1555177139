#include "platform/DateFormats.h"

#include <QRegularExpression>

namespace platform {

QString mediumDate(const QDate &date, const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    // The weekday and whatever joins it to the rest ("dddd, " or ", dddd").
    static const QRegularExpression weekday(QStringLiteral("[,\\s]*d{4}[,.\\s]*"));
    format.replace(weekday, QStringLiteral(" "));
    format = format.trimmed();
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(date, format);
}

namespace {

// A short time has hours and minutes only. Every real locale's short format says so; the C
// locale's (what a system without a configured language gets) adds the seconds.
QString withoutSeconds(QString format)
{
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    return format.remove(seconds);
}

} // namespace

QString shortTime(const QTime &time, const QLocale &locale)
{
    return locale.toString(time, withoutSeconds(locale.timeFormat(QLocale::ShortFormat)));
}

QString mediumDateShortTime(const QDateTime &moment, const QLocale &locale)
{
    return QStringLiteral("%1, %2").arg(
        mediumDate(moment.date(), locale), shortTime(moment.time(), locale));
}

QString shortDateShortTime(const QDateTime &moment, const QLocale &locale)
{
    return locale.toString(moment, withoutSeconds(locale.dateTimeFormat(QLocale::ShortFormat)));
}

} // namespace platform
