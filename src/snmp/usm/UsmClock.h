#pragma once

#include <cstdint>

namespace snmp {

// Seconds on the clock that engine time offsets are kept against (a user's timeOffset, the
// remote engine's boots and time). Monotonic, so that a change of the wall clock does not move
// a remote engine's time or throw a message out of the time window.
std::int64_t UsmClockSeconds();

// The offset of an engine's ((boots << 32) | time) from the clock; 0 means unknown, so a
// computed 0 becomes 1. Boots and time both all ones mean an unknown time (offset 0).
std::int64_t EngineTimeOffset(std::uint32_t boots, std::uint32_t time);

// Boots (high half) and time (low half) now of an engine with that offset.
std::uint64_t EngineTimeNow(std::int64_t offset);

} // namespace snmp
