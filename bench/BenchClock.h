#pragma once

#include <chrono>

// The wall clock the benchmarks time with.
namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace bench
