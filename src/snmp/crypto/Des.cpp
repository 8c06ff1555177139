/*
 * Implements DES from the FIPS 46-3 tables, Triple DES on top of it, and CBC mode over whole
 * 8-byte blocks in place. At compile time the bit permutations and S-boxes become lookup tables.
 * The initial and final permutations each become eight byte-indexed tables, and each S-box is
 * merged with P, so f(R, K) is eight lookups. The constructor turns the key into sixteen rounds of
 * eight 6-bit subkey groups. crypt runs the Feistel network forward, or with the subkeys in
 * reverse order. The CBC functions take a count of blocks, not bytes, and build the cipher anew
 * for each call.
 */
#include "snmp/crypto/Des.h"

#include "snmp/crypto/ByteOrder.h"
#include "snmp/crypto/SecureWipe.h"

#include <array>
#include <bit>

namespace snmp {

namespace {

// Tables of FIPS 46-3; bit positions count from 1 at the most significant bit.
constexpr std::uint8_t kInitialPermutation[64]
    = { 58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4, 62, 54, 46, 38, 30, 22, 14, 6,
          64, 56, 48, 40, 32, 24, 16, 8, 57, 49, 41, 33, 25, 17, 9, 1, 59, 51, 43, 35, 27, 19, 11,
          3, 61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7 };

constexpr std::uint8_t kPermutationP[32] = { 16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18,
    31, 10, 2, 8, 24, 14, 32, 27, 3, 9, 19, 13, 30, 6, 22, 11, 4, 25 };

constexpr std::uint8_t kPermutedChoice1[56] = { 57, 49, 41, 33, 25, 17, 9, 1, 58, 50, 42, 34, 26,
    18, 10, 2, 59, 51, 43, 35, 27, 19, 11, 3, 60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7, 62, 54,
    46, 38, 30, 22, 14, 6, 61, 53, 45, 37, 29, 21, 13, 5, 28, 20, 12, 4 };

constexpr std::uint8_t kPermutedChoice2[48] = { 14, 17, 11, 24, 1, 5, 3, 28, 15, 6, 21, 10, 23, 19,
    12, 4, 26, 8, 16, 7, 27, 20, 13, 2, 41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39,
    56, 34, 53, 46, 42, 50, 36, 29, 32 };

// Left rotations of C and D for each round; they add up to 28, so both halves are back where they
// started after round 16.
constexpr int kKeyShifts[16] = { 1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1 };

// Indexed [box][row][column], as makeSpTable reads them.
constexpr std::uint8_t kSBoxes[8][4][16] = {
    { { 14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7 },
        { 0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8 },
        { 4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0 },
        { 15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13 } },
    { { 15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10 },
        { 3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5 },
        { 0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15 },
        { 13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9 } },
    { { 10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8 },
        { 13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1 },
        { 13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7 },
        { 1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12 } },
    { { 7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15 },
        { 13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9 },
        { 10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4 },
        { 3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14 } },
    { { 2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9 },
        { 14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6 },
        { 4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14 },
        { 11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3 } },
    { { 12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11 },
        { 10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8 },
        { 9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6 },
        { 4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13 } },
    { { 4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1 },
        { 13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6 },
        { 1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2 },
        { 6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12 } },
    { { 13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7 },
        { 1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2 },
        { 7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8 },
        { 2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11 } },
};

// Output bit i takes input bit table[i], counted from 1 at the top of an inBits-wide value.
// table[0] = 58 with inBits 64 reads bit 6 from the bottom.
constexpr std::uint64_t permute(
    std::uint64_t in, int inBits, const std::uint8_t *table, int outBits)
{
    std::uint64_t out = 0;
    for (int i = 0; i < outBits; ++i)
        out = (out << 1) | ((in >> (inBits - table[i])) & 1);
    return out;
}

using ByteTable = std::array<std::array<std::uint64_t, 256>, 8>;

// A 64-bit permutation as eight lookups, one per input byte, instead of 64 bit moves.
constexpr ByteTable byteTable(const std::uint8_t *table)
{
    ByteTable t {};
    for (int pos = 0; pos < 8; ++pos)
        for (int v = 0; v < 256; ++v)
            t[pos][v] = permute(std::uint64_t(v) << (56 - 8 * pos), 64, table, 64);
    return t;
}

constexpr std::array<std::uint8_t, 64> inverse(const std::uint8_t *table)
{
    std::array<std::uint8_t, 64> inv {};
    for (int i = 0; i < 64; ++i)
        inv[table[i] - 1] = std::uint8_t(i + 1);
    return inv;
}

// The final permutation is derived as the inverse of IP rather than listed.
constexpr std::array<std::uint8_t, 64> kFinalPermutation = inverse(kInitialPermutation);
constexpr ByteTable kIpTable = byteTable(kInitialPermutation);
constexpr ByteTable kFpTable = byteTable(kFinalPermutation.data());

// S-box j and the permutation P together: the contribution of one 6-bit group to f(R, K).
constexpr std::array<std::array<std::uint32_t, 64>, 8> makeSpTable()
{
    std::array<std::array<std::uint32_t, 64>, 8> sp {};
    for (int j = 0; j < 8; ++j) {
        for (int v = 0; v < 64; ++v) {
            // The row comes from the outer two bits and the column from the middle four. v = 33
            // (100001) gives row 3, column 0.
            const int row = ((v >> 4) & 2) | (v & 1);
            const int col = (v >> 1) & 15;
            // Box j's four output bits sit at positions 4j+1..4j+4 from the top, where P expects
            // them.
            const std::uint64_t s = std::uint64_t(kSBoxes[j][row][col]) << (28 - 4 * j);
            sp[j][v] = std::uint32_t(permute(s, 32, kPermutationP, 32));
        }
    }
    return sp;
}

constexpr auto kSpTable = makeSpTable();

std::uint64_t applyTable(const ByteTable &t, std::uint64_t x)
{
    std::uint64_t out = 0;
    for (int pos = 0; pos < 8; ++pos)
        out |= t[pos][(x >> (56 - 8 * pos)) & 0xff];
    return out;
}

} // namespace

Des::Des(const std::uint8_t *key8)
{
    // PC-1 drops the eight parity bits; the 56 that remain split into the 28-bit halves C and D.
    const std::uint64_t cd = permute(LoadBe64(key8), 64, kPermutedChoice1, 56);
    std::uint32_t c = std::uint32_t(cd >> 28), d = std::uint32_t(cd & 0x0fffffff);
    for (int round = 0; round < 16; ++round) {
        for (int s = 0; s < kKeyShifts[round]; ++s) {
            // Rotates left within 28 bits; the mask clears the bit carried past bit 27.
            c = ((c << 1) | (c >> 27)) & 0x0fffffff;
            d = ((d << 1) | (d >> 27)) & 0x0fffffff;
        }
        // PC-2 picks 48 of the 56 bits. They are stored as eight 6-bit groups, the most
        // significant as group 0, matching the group order that crypt uses.
        const std::uint64_t k = permute((std::uint64_t(c) << 28) | d, 56, kPermutedChoice2, 48);
        for (int j = 0; j < 8; ++j)
            m_subkeys[round][j] = std::uint8_t((k >> (42 - 6 * j)) & 0x3f);
    }
}

Des::~Des()
{
    SecureWipe(m_subkeys, sizeof(m_subkeys));
}

std::uint64_t Des::crypt(std::uint64_t block, bool decrypt) const
{
    const std::uint64_t ip = applyTable(kIpTable, block);
    std::uint32_t l = std::uint32_t(ip >> 32), r = std::uint32_t(ip);
    for (int round = 0; round < 16; ++round) {
        // Decryption is the same network with the subkeys in reverse order.
        const std::uint8_t *k = m_subkeys[decrypt ? 15 - round : round];
        // The terms are combined with OR because each kSpTable entry sets only the bits that P
        // routes from its own box, and no two boxes share a bit.
        std::uint32_t f = 0;
        // The expansion E gives group j the bits 4j..4j+5 of R, counted cyclically from 1.
        for (int j = 0; j < 8; ++j)
            f |= kSpTable[j][(std::rotl(r, 4 * j + 5) & 0x3f) ^ k[j]];
        const std::uint32_t t = r;
        r = l ^ f;
        l = t;
    }
    // Placing R before L undoes the swap of round 16; the final permutation is then applied.
    return applyTable(kFpTable, (std::uint64_t(r) << 32) | l);
}

namespace {

class TripleDes
{
public:
    explicit TripleDes(const std::uint8_t *key24)
        : m_k1(key24)
        , m_k2(key24 + 8)
        , m_k3(key24 + 16)
    { }
    std::uint64_t EncryptBlock(std::uint64_t b) const
    {
        // Encrypt-decrypt-encrypt with three 8-byte keys; decryption runs the inverse steps in
        // reverse key order. With three equal keys the result equals single DES.
        return m_k3.EncryptBlock(m_k2.DecryptBlock(m_k1.EncryptBlock(b)));
    }
    std::uint64_t DecryptBlock(std::uint64_t b) const
    {
        return m_k1.DecryptBlock(m_k2.EncryptBlock(m_k3.DecryptBlock(b)));
    }

private:
    Des m_k1, m_k2, m_k3;
};

template<class Cipher>
void cbcEncrypt(
    const Cipher &cipher, std::uint8_t *data, std::size_t blocks, const std::uint8_t *iv8)
{
    // The chain starts at the IV, and each ciphertext block becomes the next block's chain value.
    std::uint64_t chain = LoadBe64(iv8);
    for (std::size_t i = 0; i < blocks; ++i, data += 8) {
        chain = cipher.EncryptBlock(LoadBe64(data) ^ chain);
        StoreBe64(data, chain);
    }
}

template<class Cipher>
void cbcDecrypt(
    const Cipher &cipher, std::uint8_t *data, std::size_t blocks, const std::uint8_t *iv8)
{
    std::uint64_t chain = LoadBe64(iv8);
    for (std::size_t i = 0; i < blocks; ++i, data += 8) {
        const std::uint64_t c = LoadBe64(data);
        // c is read before the block is overwritten in place, because it is the next chain value.
        StoreBe64(data, cipher.DecryptBlock(c) ^ chain);
        chain = c;
    }
}

} // namespace

void DesCbcEncrypt(
    std::uint8_t *data, std::size_t blocks, const std::uint8_t *key8, const std::uint8_t *iv8)
{
    // The Des temporary lives until the call returns; its destructor then wipes the subkeys.
    cbcEncrypt(Des(key8), data, blocks, iv8);
}

void DesCbcDecrypt(
    std::uint8_t *data, std::size_t blocks, const std::uint8_t *key8, const std::uint8_t *iv8)
{
    cbcDecrypt(Des(key8), data, blocks, iv8);
}

void TripleDesCbcEncrypt(
    std::uint8_t *data, std::size_t blocks, const std::uint8_t *key24, const std::uint8_t *iv8)
{
    // key24 holds the three DES keys back to back, at offsets 0, 8 and 16.
    cbcEncrypt(TripleDes(key24), data, blocks, iv8);
}

void TripleDesCbcDecrypt(
    std::uint8_t *data, std::size_t blocks, const std::uint8_t *key24, const std::uint8_t *iv8)
{
    cbcDecrypt(TripleDes(key24), data, blocks, iv8);
}

} // namespace snmp
