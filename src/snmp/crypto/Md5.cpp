/*
 * Implements MD5 compression and finishing on top of BlockHash, which calls Transform on each
 * 64-byte block and Pad at the end. Final writes the four state words little-endian and then
 * re-initializes, so one object can hash several messages in turn. The destructor wipes the whole
 * object.
 */
#include "snmp/crypto/Md5.h"

#include "snmp/crypto/ByteOrder.h"
#include "snmp/crypto/SecureWipe.h"

#include <bit>

namespace snmp {

namespace {

// Additive constant for each of the 64 steps, indexed by step number.
constexpr std::uint32_t kSine[64] = {
    0xd76aa478,
    0xe8c7b756,
    0x242070db,
    0xc1bdceee,
    0xf57c0faf,
    0x4787c62a,
    0xa8304613,
    0xfd469501,
    0x698098d8,
    0x8b44f7af,
    0xffff5bb1,
    0x895cd7be,
    0x6b901122,
    0xfd987193,
    0xa679438e,
    0x49b40821,
    0xf61e2562,
    0xc040b340,
    0x265e5a51,
    0xe9b6c7aa,
    0xd62f105d,
    0x02441453,
    0xd8a1e681,
    0xe7d3fbc8,
    0x21e1cde6,
    0xc33707d6,
    0xf4d50d87,
    0x455a14ed,
    0xa9e3e905,
    0xfcefa3f8,
    0x676f02d9,
    0x8d2a4c8a,
    0xfffa3942,
    0x8771f681,
    0x6d9d6122,
    0xfde5380c,
    0xa4beea44,
    0x4bdecfa9,
    0xf6bb4b60,
    0xbebfbc70,
    0x289b7ec6,
    0xeaa127fa,
    0xd4ef3085,
    0x04881d05,
    0xd9d4d039,
    0xe6db99e5,
    0x1fa27cf8,
    0xc4ac5665,
    0xf4292244,
    0x432aff97,
    0xab9423a7,
    0xfc93a039,
    0x655b59c3,
    0x8f0ccc92,
    0xffeff47d,
    0x85845dd1,
    0x6fa87e4f,
    0xfe2ce6e0,
    0xa3014314,
    0x4e0811a1,
    0xf7537e82,
    0xbd3af235,
    0x2ad7d2bb,
    0xeb86d391,
};

// Rotate amounts: the row is the round (i >> 4) and the column cycles with i & 3, so step 21
// rotates by kShift[1][1], which is 9.
constexpr int kShift[4][4]
    = { { 7, 12, 17, 22 }, { 5, 9, 14, 20 }, { 4, 11, 16, 23 }, { 6, 10, 15, 21 } };

} // namespace

Md5::~Md5()
{
    SecureWipe(this, sizeof(*this));
}

void Md5::Init()
{
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    ResetLength();
}

void Md5::Transform(const std::uint8_t *block)
{
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLe32(block + 4 * i);
    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    // One loop per round, so that each loop has a fixed function and index step.
    auto step = [&](std::uint32_t f, int i, int g) {
        // The new b is b plus the rotated sum, and the other three words shift one place, with a
        // taking the old d.
        const std::uint32_t t = d;
        d = c;
        c = b;
        b = b + std::rotl(a + f + kSine[i] + x[g], kShift[i >> 4][i & 3]);
        a = t;
    };
    for (int i = 0; i < 16; ++i)
        step((b & c) | (~b & d), i, i);
    // Message word order for round two: step 17 uses word (5*17+1)&15 = 6.
    for (int i = 16; i < 32; ++i)
        step((d & b) | (~d & c), i, (5 * i + 1) & 15);
    for (int i = 32; i < 48; ++i)
        step(b ^ c ^ d, i, (3 * i + 5) & 15);
    for (int i = 48; i < 64; ++i)
        step(c ^ (b | ~d), i, (7 * i) & 15);
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    SecureWipe(x, sizeof(x));
}

Md5::Digest Md5::Final()
{
    Pad(false);
    Digest out;
    for (int i = 0; i < 4; ++i)
        StoreLe32(out.data() + 4 * i, m_state[i]);
    // Resetting after the digest is taken leaves the object ready for the next message.
    Init();
    return out;
}

Md5::Digest Md5::Hash(const void *data, std::size_t length)
{
    Md5 h;
    h.Update(data, length);
    return h.Final();
}

} // namespace snmp
