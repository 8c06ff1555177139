#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace platform {

// A date with the month by its short name and the full year, without the weekday: "Dec 13,
// 2026" in American English, "13 Dec 2026" in British English. Qt offers long and short formats
// only; this one is the locale's long format with its weekday taken out and its month shortened.
QString mediumDate(const QDate &date, const QLocale &locale = QLocale());
// Hours and minutes as the locale writes them ("6:29 PM", "18:29", "18.29"), never seconds.
QString shortTime(const QTime &time, const QLocale &locale = QLocale());
// The medium date and the locale's short time, as file names and scan names show a moment.
QString mediumDateShortTime(const QDateTime &moment, const QLocale &locale = QLocale());
QString shortDateShortTime(const QDateTime &moment, const QLocale &locale = QLocale());

} // namespace platform
