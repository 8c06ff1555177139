#pragma once

#include <QString>

// A number of kilobytes per second as a short text with its unit (KB/s, MB/s, GB/s).
// One-way: a display text, never read back.
class ZQShortStringWithUnitForBytesPerSecondValueTransformer
{
public:
    ZQShortStringWithUnitForBytesPerSecondValueTransformer() = delete;
    static QString transformedValue(qint64 kilobytesPerSecond);
};
