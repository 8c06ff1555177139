#pragma once

#include <cstddef>
#include <cstdint>

namespace snmp {

// The DES block cipher (FIPS 46-3) with one expanded key.
class Des
{
public:
    static constexpr std::size_t BlockSize = 8;

    explicit Des(const std::uint8_t *key8);
    ~Des();
    Des(const Des &) = delete;
    Des &operator=(const Des &) = delete;

    std::uint64_t EncryptBlock(std::uint64_t block) const { return crypt(block, false); }
    std::uint64_t DecryptBlock(std::uint64_t block) const { return crypt(block, true); }

private:
    std::uint64_t crypt(std::uint64_t block, bool decrypt) const;

    std::uint8_t m_subkeys[16][8]; // per round, eight 6-bit groups
};

// CBC mode over whole 8-byte blocks, in place. The caller pads; the IV is 8 bytes.
void DesCbcEncrypt(
    std::uint8_t *data, std::size_t blocks, const std::uint8_t *key8, const std::uint8_t *iv8);
void DesCbcDecrypt(
    std::uint8_t *data, std::size_t blocks, const std::uint8_t *key8, const std::uint8_t *iv8);

// Three-key triple DES, encrypt-decrypt-encrypt per block with an outer CBC chain
// (SP 800-67), in place; the key is 24 bytes, the IV 8.
void TripleDesCbcEncrypt(
    std::uint8_t *data, std::size_t blocks, const std::uint8_t *key24, const std::uint8_t *iv8);
void TripleDesCbcDecrypt(
    std::uint8_t *data, std::size_t blocks, const std::uint8_t *key24, const std::uint8_t *iv8);

} // namespace snmp
