#pragma once

#include <QString>

// A number of bytes as a short text with its unit (KB, MB, GB).
// One-way: a display text, never read back.
class ZQShortStringWithUnitForBytesValueTransformer
{
public:
    ZQShortStringWithUnitForBytesValueTransformer() = delete;
    static QString transformedValue(qint64 bytes);
};
