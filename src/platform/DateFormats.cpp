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

QString mediumDateShortTime(const QDateTime &moment, const QLocale &locale)
{
    return QStringLiteral("%1, %2").arg(
        mediumDate(moment.date(), locale), locale.toString(moment.time(), QLocale::ShortFormat));
}

QString shortDateShortTime(const QDateTime &moment, const QLocale &locale)
{
    return locale.toString(moment, QLocale::ShortFormat);
}

} // namespace platform
