/*
 * Wipes memory with explicit_bzero and compares byte strings without an early exit.
 */
#include "snmp/crypto/SecureWipe.h"

#include <string.h>

namespace snmp {

void SecureWipe(void *data, std::size_t length)
{
    if (data && length)
        explicit_bzero(data, length);
}

bool ConstantTimeEqual(const void *a, const void *b, std::size_t length)
{
    auto *pa = static_cast<const volatile unsigned char *>(a);
    auto *pb = static_cast<const volatile unsigned char *>(b);
    unsigned char diff = 0;
    // Differences are ORed over every byte, and a zero length compares equal.
    for (std::size_t i = 0; i < length; ++i)
        diff |= pa[i] ^ pb[i];
    return diff == 0;
}

} // namespace snmp
