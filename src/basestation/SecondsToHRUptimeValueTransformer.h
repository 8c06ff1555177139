#pragma once

#include <QString>

// Seconds of uptime as days, hours, minutes and seconds; empty for 0.
// One-way: a display text, never read back.
class SecondsToHRUptimeValueTransformer
{
public:
    SecondsToHRUptimeValueTransformer() = delete;
    static QString transformedValue(qint64 seconds);
};
