#pragma once

#include <QString>

// A formatter kept for callers that expect it; it has no format of its own.
class APWNumberFormatters
{
public:
    APWNumberFormatters() = delete;
    // Always "".
    static QString shortAutoFormatStringForNumberInBytes(qint64 bytes);
};
