/*
 * Converts between the monotonic clock and engine boots and time by keeping a signed offset.
 */
#include "snmp/usm/UsmClock.h"

#include <time.h>

namespace snmp {

std::int64_t UsmClockSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec;
}

std::int64_t EngineTimeOffset(std::uint32_t boots, std::uint32_t time)
{
    if (boots == 0xffffffffu && time == 0xffffffffu)
        return 0;
    const std::int64_t offset
        = std::int64_t((std::uint64_t(boots) << 32) | time) - UsmClockSeconds();
    // Zero marks an unknown offset, so a real zero difference is stored as 1, one second off.
    return offset ? offset : 1;
}

std::uint64_t EngineTimeNow(std::int64_t offset)
{
    return std::uint64_t(offset + UsmClockSeconds());
}

} // namespace snmp
