#pragma once

#include <QString>

// A hardware-address text as the program keys it: ":" separators, lower case.
// One-way: a display text, never read back.
class MACAddressFormatterValueTransformer
{
public:
    MACAddressFormatterValueTransformer() = delete;
    static QString transformedValue(const QString &mac);
};
