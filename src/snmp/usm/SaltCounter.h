#pragma once

#include <cstdint>

namespace snmp {

// The 64-bit integer behind msgPrivacyParameters. One counter for the process, started at a
// value from the system's random source and advanced for every encrypted message, so that no
// two messages share a salt (and with it an IV) under one key, and salts cannot be predicted
// from the clock.
std::uint64_t NextSalt();

} // namespace snmp
