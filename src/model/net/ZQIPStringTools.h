#pragma once

#include <QString>

// Ordering and family of address texts. Stateless and safe from any thread.
class ZQIPStringTools
{
public:
    ZQIPStringTools() = delete;

    // The address-family codes the stored records and callers use, whatever the kernel's own.
    static constexpr int kFamilyIPv4 = 2;
    static constexpr int kFamilyIPv6 = 30;
    static constexpr int kFamilyNone = -1;

    // -1, 0 or 1 as the first IPv4 address is below, equal to or above the second as a 32-bit
    // number; 0 when either does not parse.
    static int compareIPAddress(const QString &first, const QString &second);
    // kFamilyIPv4, kFamilyIPv6, or kFamilyNone when the text is not a numeric address. Never
    // looks a name up.
    static int addressTypeOfIP(const QString &address);
};
