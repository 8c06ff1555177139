#pragma once

#include "snmp/crypto/BlockHash.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace snmp {

// MD5 message digest (RFC 1321), fed incrementally so that the 1 MB password expansion of
// key localisation never has to exist as one buffer.
class Md5 : public BlockHash<Md5>
{
public:
    static constexpr std::size_t DigestSize = 16;
    using Digest = std::array<std::uint8_t, DigestSize>;

    Md5() { Init(); }
    Md5(const Md5 &) = default;
    Md5 &operator=(const Md5 &) = default;
    ~Md5();

    void Init();
    Digest Final();

    static Digest Hash(const void *data, std::size_t length);

private:
    friend class BlockHash<Md5>;
    void Transform(const std::uint8_t *block);

    std::uint32_t m_state[4];
};

} // namespace snmp
