/*
 * Supplies the streaming and padding for 64-byte-block hashes through CRTP. Update buffers partial
 * input and calls the derived Transform for each full block. Pad must follow the last Update; it
 * appends 0x80, zeros and the bit length so the input ends on a block boundary. m_length counts
 * every byte fed, and its remainder modulo 64 is the number of bytes buffered.
 */
#pragma once

#include "snmp/crypto/ByteOrder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace snmp {

// The buffering and padding that MD5 and SHA-1 share: 64-byte blocks, a 0x80 byte, zeros and
// the message length in bits. Derived supplies Transform(block).
template<class Derived> class BlockHash
{
public:
    static constexpr std::size_t BlockSize = 64;

    void Update(const void *data, std::size_t length)
    {
        if (!length)
            return;
        auto *p = static_cast<const std::uint8_t *>(data);
        const std::size_t used = m_length % BlockSize;
        m_length += length;
        if (used) {
            // Tops up the buffer first. With 60 bytes buffered and 10 new, 4 complete the block,
            // which is transformed, and 6 are buffered again.
            const std::size_t take = std::min(length, BlockSize - used);
            std::memcpy(m_buffer + used, p, take);
            p += take;
            length -= take;
            if (used + take < BlockSize)
                return;
            self().Transform(m_buffer);
        }
        // Full blocks are transformed straight from the caller's memory without copying.
        for (; length >= BlockSize; p += BlockSize, length -= BlockSize)
            self().Transform(p);
        if (length)
            std::memcpy(m_buffer, p, length);
    }

protected:
    void Pad(bool bigEndianLength)
    {
        static constexpr std::uint8_t pad[BlockSize] = { 0x80 };
        const std::uint64_t bits = m_length * 8;
        const std::size_t used = m_length % BlockSize;
        // Pads to 56 bytes modulo 64, leaving 8 for the length. used = 50 adds 6 bytes; used = 60
        // adds 60, reaching 56 in the next block. bits was taken before these Updates grew
        // m_length.
        Update(pad, (used < 56 ? 56 : 120) - used);
        std::uint8_t tail[8];
        if (bigEndianLength) {
            StoreBe64(tail, bits);
        } else {
            // Little-endian layout as two 32-bit halves, low half first.
            StoreLe32(tail, std::uint32_t(bits));
            StoreLe32(tail + 4, std::uint32_t(bits >> 32));
        }
        Update(tail, sizeof(tail));
    }

    // The buffer is not cleared, but with m_length at 0 no stale byte counts as buffered.
    void ResetLength() { m_length = 0; }

private:
    Derived &self() { return static_cast<Derived &>(*this); }

    std::uint64_t m_length = 0; // bytes fed so far
    std::uint8_t m_buffer[BlockSize] {};
};

} // namespace snmp
