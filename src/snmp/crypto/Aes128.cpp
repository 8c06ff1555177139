/*
 * Implements the AES-128 forward cipher, and CFB mode on top of it. The S-box is derived at
 * compile time from field arithmetic. Four word tables fold SubBytes, ShiftRows and MixColumns
 * together, so each of the nine middle rounds is sixteen lookups and XORs; the tenth round uses
 * the S-box alone. The constructor expands the key into 44 round-key words, which EncryptBlock
 * reads four per round, and the destructor wipes them. cfb128 builds a cipher for each call and
 * runs the key stream over the buffer in place.
 */
#include "snmp/crypto/Aes128.h"

#include "snmp/crypto/ByteOrder.h"
#include "snmp/crypto/SecureWipe.h"

#include <array>
#include <bit>
#include <cstring>

namespace snmp {

namespace {

constexpr std::uint8_t xtime(std::uint8_t x)
{
    // Multiplies by 2 in GF(2^8): a set top bit is shifted out and reduced by XOR with 0x1b. So
    // 0x57 gives 0xae, and 0x80 gives 0x1b.
    return std::uint8_t((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

constexpr std::uint8_t rotl8(std::uint8_t x, int n)
{
    // Rotates left within the byte; this file only uses n from 1 to 4.
    return std::uint8_t((x << n) | (x >> (8 - n)));
}

// The S-box from its definition: multiplicative inverse in GF(2^8) followed by the affine map.
// p walks the field by powers of 3 while q walks it by powers of 3's inverse, so q = 1/p.
constexpr std::array<std::uint8_t, 256> makeSBox()
{
    std::array<std::uint8_t, 256> s {};
    std::uint8_t p = 1, q = 1;
    do {
        // Multiplies p by 3 (p + 2p).
        p = std::uint8_t(p ^ xtime(p));
        // This step and the next three divide q by 3, so q stays the inverse of p.
        q = std::uint8_t(q ^ (q << 1));
        q = std::uint8_t(q ^ (q << 2));
        q = std::uint8_t(q ^ (q << 4));
        if (q & 0x80)
            q ^= 0x09;
        // The affine map: q XOR four left rotations of itself XOR 0x63.
        s[p] = std::uint8_t(q ^ rotl8(q, 1) ^ rotl8(q, 2) ^ rotl8(q, 3) ^ rotl8(q, 4) ^ 0x63);
    } while (p != 1);
    // 0 has no inverse; its entry is the affine map applied to 0.
    s[0] = 0x63;
    return s;
}

constexpr auto kSBox = makeSBox();

// SubBytes, ShiftRows' column and MixColumns of one byte as one word; the other three tables
// are its byte rotations.
constexpr std::array<std::uint32_t, 256> makeTe0()
{
    std::array<std::uint32_t, 256> t {};
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t s = kSBox[i];
        const std::uint8_t s2 = xtime(s);
        const std::uint8_t s3 = std::uint8_t(s2 ^ s);
        // Bytes from most significant down are s times 2, 1, 1 and 3, the MixColumns coefficients
        // for a byte in row 0.
        t[i] = (std::uint32_t(s2) << 24) | (std::uint32_t(s) << 16) | (std::uint32_t(s) << 8) | s3;
    }
    return t;
}

constexpr auto kTe0 = makeTe0();

constexpr std::array<std::uint32_t, 256> rotated(int bits)
{
    std::array<std::uint32_t, 256> t {};
    for (int i = 0; i < 256; ++i)
        t[i] = std::rotr(kTe0[i], bits);
    return t;
}

constexpr auto kTe1 = rotated(8);
constexpr auto kTe2 = rotated(16);
constexpr auto kTe3 = rotated(24);

std::uint32_t subWord(std::uint32_t w)
{
    return (std::uint32_t(kSBox[w >> 24]) << 24) | (std::uint32_t(kSBox[(w >> 16) & 0xff]) << 16)
        | (std::uint32_t(kSBox[(w >> 8) & 0xff]) << 8) | kSBox[w & 0xff];
}

} // namespace

Aes128::Aes128(const std::uint8_t *key16)
{
    std::uint8_t rcon = 1;
    for (int i = 0; i < 4; ++i)
        m_roundKeys[i] = LoadBe32(key16 + 4 * i);
    // 44 words are eleven 4-word round keys: one for the first AddRoundKey and one for each of the
    // ten rounds.
    for (int i = 4; i < 44; ++i) {
        std::uint32_t t = m_roundKeys[i - 1];
        if (i % 4 == 0) {
            // Every fourth word uses RotWord, SubWord and the round constant in its top byte.
            // xtime makes the constants 1, 2, 4 … 0x80, then 0x1b and 0x36.
            t = subWord(std::rotl(t, 8)) ^ (std::uint32_t(rcon) << 24);
            rcon = xtime(rcon);
        }
        m_roundKeys[i] = m_roundKeys[i - 4] ^ t;
    }
}

Aes128::~Aes128()
{
    // Round keys are wiped so they do not outlive the object in memory.
    SecureWipe(m_roundKeys, sizeof(m_roundKeys));
}

void Aes128::EncryptBlock(const std::uint8_t *in16, std::uint8_t *out16) const
{
    const std::uint32_t *rk = m_roundKeys;
    std::uint32_t s0 = LoadBe32(in16) ^ rk[0];
    std::uint32_t s1 = LoadBe32(in16 + 4) ^ rk[1];
    std::uint32_t s2 = LoadBe32(in16 + 8) ^ rk[2];
    std::uint32_t s3 = LoadBe32(in16 + 12) ^ rk[3];
    for (int round = 1; round < 10; ++round) {
        rk += 4;
        // Each new column takes row 0 from its own column, row 1 from the next, row 2 from two
        // columns on and row 3 from three on. This index pattern is ShiftRows.
        const std::uint32_t t0 = kTe0[s0 >> 24] ^ kTe1[(s1 >> 16) & 0xff] ^ kTe2[(s2 >> 8) & 0xff]
            ^ kTe3[s3 & 0xff] ^ rk[0];
        const std::uint32_t t1 = kTe0[s1 >> 24] ^ kTe1[(s2 >> 16) & 0xff] ^ kTe2[(s3 >> 8) & 0xff]
            ^ kTe3[s0 & 0xff] ^ rk[1];
        const std::uint32_t t2 = kTe0[s2 >> 24] ^ kTe1[(s3 >> 16) & 0xff] ^ kTe2[(s0 >> 8) & 0xff]
            ^ kTe3[s1 & 0xff] ^ rk[2];
        const std::uint32_t t3 = kTe0[s3 >> 24] ^ kTe1[(s0 >> 16) & 0xff] ^ kTe2[(s1 >> 8) & 0xff]
            ^ kTe3[s2 & 0xff] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    // rk now points at words 40..43, the last round key.
    rk += 4;
    // The last round has no MixColumns.
    auto last = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        return (std::uint32_t(kSBox[a >> 24]) << 24)
            | (std::uint32_t(kSBox[(b >> 16) & 0xff]) << 16)
            | (std::uint32_t(kSBox[(c >> 8) & 0xff]) << 8) | kSBox[d & 0xff];
    };
    // The argument order repeats the ShiftRows pattern of the main rounds.
    StoreBe32(out16, last(s0, s1, s2, s3) ^ rk[0]);
    StoreBe32(out16 + 4, last(s1, s2, s3, s0) ^ rk[1]);
    StoreBe32(out16 + 8, last(s2, s3, s0, s1) ^ rk[2]);
    StoreBe32(out16 + 12, last(s3, s0, s1, s2) ^ rk[3]);
}

namespace {

void cfb128(std::uint8_t *data, std::size_t length, const std::uint8_t *key16,
    const std::uint8_t *iv16, bool decrypt)
{
    const Aes128 aes(key16);
    std::uint8_t feedback[16];
    std::uint8_t stream[16];
    std::memcpy(feedback, iv16, sizeof(feedback));
    while (length) {
        // The key stream is the encryption of the previous ciphertext block (the IV first), so
        // only the forward cipher is needed.
        aes.EncryptBlock(feedback, stream);
        // 20 bytes run as 16 and then 4; the last 12 stream bytes are never used.
        const std::size_t n = length < 16 ? length : 16;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t in = data[i];
            data[i] = in ^ stream[i];
            // Feedback must be the ciphertext in both directions: the output byte when encrypting,
            // the input byte when decrypting. Otherwise the two would not invert each other.
            feedback[i] = decrypt ? in : data[i];
        }
        data += n;
        length -= n;
    }
    // The last key-stream block is wiped; aes wipes its own round keys when it leaves scope.
    SecureWipe(stream, sizeof(stream));
}

} // namespace

void Aes128CfbEncrypt(
    std::uint8_t *data, std::size_t length, const std::uint8_t *key16, const std::uint8_t *iv16)
{
    cfb128(data, length, key16, iv16, false);
}

void Aes128CfbDecrypt(
    std::uint8_t *data, std::size_t length, const std::uint8_t *key16, const std::uint8_t *iv16)
{
    cfb128(data, length, key16, iv16, true);
}

} // namespace snmp
