/*
 * Hands out salts from one atomic counter, seeded on first use from the system's random source.
 */
#include "snmp/usm/SaltCounter.h"

#include <atomic>
#include <random>
#include <sys/random.h>

namespace snmp {

namespace {

std::uint64_t randomSeed()
{
    std::uint64_t seed = 0;
    // A short or failed read falls back to two random_device draws joined into 64 bits.
    if (getrandom(&seed, sizeof(seed), 0) == ssize_t(sizeof(seed)))
        return seed;
    std::random_device device;
    return (std::uint64_t(device()) << 32) ^ device();
}

} // namespace

std::uint64_t NextSalt()
{
    static std::atomic<std::uint64_t> counter { randomSeed() };
    return counter.fetch_add(1, std::memory_order_relaxed);
}

} // namespace snmp
