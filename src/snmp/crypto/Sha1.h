/*
 * Declares SHA-1 as a BlockHash subclass: the base drives Transform through the friend
 * declaration, and the five-word state is the only data the class adds.
 */
#pragma once

#include "snmp/crypto/BlockHash.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace snmp {

// SHA-1 message digest (FIPS 180-4), fed incrementally like Md5.
class Sha1 : public BlockHash<Sha1>
{
public:
    static constexpr std::size_t DigestSize = 20;
    using Digest = std::array<std::uint8_t, DigestSize>;

    Sha1() { Init(); }
    // Copies are allowed, so a partly fed hash can be forked.
    Sha1(const Sha1 &) = default;
    Sha1 &operator=(const Sha1 &) = default;
    ~Sha1();

    void Init();
    Digest Final();

    static Digest Hash(const void *data, std::size_t length);

private:
    friend class BlockHash<Sha1>;
    void Transform(const std::uint8_t *block);

    std::uint32_t m_state[5];
};

} // namespace snmp
