#include "ui/scanner/CommonDatesDateFormatteriPhone.h"

#include "platform/DateFormats.h"

#include <QCoreApplication>
#include <QLocale>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CommonDatesDateFormatteriPhone", text);
}

} // namespace

CommonDatesDateFormatteriPhone::CommonDatesDateFormatteriPhone()
    : m_now([] { return QDateTime::currentDateTime(); })
{ }

QString CommonDatesDateFormatteriPhone::formattedStringForDate(const QDateTime &date)
{
    return platform::shortDateShortTime(date);
}

QString CommonDatesDateFormatteriPhone::stringForObjectValue(const QVariant &value) const
{
    if (value.metaType().id() != QMetaType::QDateTime)
        return {};
    const QDateTime date = value.toDateTime();
    if (!date.isValid())
        return {};
    const QDateTime now = m_now();
    // A whole day or more (and so any month) gets the date itself.
    if (date.addDays(1) <= now)
        return formattedStringForDate(date);
    const qint64 minutes = date.secsTo(now) / 60;
    if (minutes < 2)
        return tr("A minute ago");
    if (minutes <= 10)
        return tr("%1 minutes ago").arg(minutes);
    // "Today" only for today: yesterday evening, seen after midnight, is not today.
    if (date.toLocalTime().date() != now.toLocalTime().date())
        return formattedStringForDate(date);
    return tr("Today, %1").arg(date.toLocalTime().toString(QStringLiteral("HH:mm")));
}
