#pragma once

#include <cstddef>

namespace snmp {

// Overwrites key material so that it does not linger in freed memory; the compiler may not
// drop the stores as it may for a plain memset before a free.
void SecureWipe(void *data, std::size_t length);

// Compares two byte strings in time that depends only on the length, so that a forged digest
// cannot be guessed byte by byte from response times.
bool ConstantTimeEqual(const void *a, const void *b, std::size_t length);

} // namespace snmp
