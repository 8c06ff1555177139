/*
 * Implements SHA-1 compression and finishing on top of BlockHash. Transform reads big-endian words
 * and runs 80 steps over five working words. Final pads, stores the state big-endian and
 * re-initializes for reuse. The destructor wipes the whole object.
 */
#include "snmp/crypto/Sha1.h"

#include "snmp/crypto/ByteOrder.h"
#include "snmp/crypto/SecureWipe.h"

#include <bit>

namespace snmp {

Sha1::~Sha1()
{
    SecureWipe(this, sizeof(*this));
}

void Sha1::Init()
{
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    m_state[4] = 0xc3d2e1f0;
    ResetLength();
}

void Sha1::Transform(const std::uint8_t *block)
{
    // The message schedule is kept as a 16-word ring instead of 80 words.
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = LoadBe32(block + 4 * i);
    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3], e = m_state[4];
    // Slot w[i & 15] still holds W[i-16], and the other slots hold W[i-3], W[i-8] and W[i-14]; at
    // i = 16 these are slots 13, 8, 2 and 0. The result overwrites the oldest slot, so the steps
    // must call this in increasing order, once each.
    auto schedule = [&w](int i) {
        if (i < 16)
            return w[i];
        const std::uint32_t wi
            = std::rotl(w[(i + 13) & 15] ^ w[(i + 8) & 15] ^ w[(i + 2) & 15] ^ w[i & 15], 1);
        w[i & 15] = wi;
        return wi;
    };
    auto step = [&](std::uint32_t f, std::uint32_t k, int i) {
        const std::uint32_t t = std::rotl(a, 5) + f + e + k + schedule(i);
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = t;
    };
    // One loop per round, so that each loop has a fixed function and constant.
    for (int i = 0; i < 20; ++i)
        step((b & c) | (~b & d), 0x5a827999, i);
    for (int i = 20; i < 40; ++i)
        step(b ^ c ^ d, 0x6ed9eba1, i);
    for (int i = 40; i < 60; ++i)
        step((b & c) | (b & d) | (c & d), 0x8f1bbcdc, i);
    for (int i = 60; i < 80; ++i)
        step(b ^ c ^ d, 0xca62c1d6, i);
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
    SecureWipe(w, sizeof(w));
}

Sha1::Digest Sha1::Final()
{
    Pad(true);
    Digest out;
    for (int i = 0; i < 5; ++i)
        StoreBe32(out.data() + 4 * i, m_state[i]);
    // Re-initializing after the digest leaves the object ready for a new message.
    Init();
    return out;
}

Sha1::Digest Sha1::Hash(const void *data, std::size_t length)
{
    Sha1 h;
    h.Update(data, length);
    return h.Final();
}

} // namespace snmp
