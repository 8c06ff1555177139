#pragma once

#include <functional>

#include <QDateTime>
#include <QString>
#include <QVariant>

// Dates in words when they are recent: "A minute ago", "5 minutes ago", "Today, 14:05";
// anything a day or more old (or from an earlier calendar day) as the short date and time.
class CommonDatesDateFormatteriPhone
{
public:
    CommonDatesDateFormatteriPhone();

    // The clock the texts are measured against (tests give their own).
    void setNow(std::function<QDateTime()> now) { m_now = std::move(now); }

    // Null for a value that is not a date.
    QString stringForObjectValue(const QVariant &value) const;
    // Short date and short time in the user's locale.
    static QString formattedStringForDate(const QDateTime &date);

private:
    std::function<QDateTime()> m_now;
};
