#pragma once

#include <cstddef>
#include <cstdint>

namespace snmp {

// The AES-128 forward cipher (FIPS 197). CFB mode needs no inverse cipher, so there is none.
class Aes128
{
public:
    static constexpr std::size_t BlockSize = 16;
    static constexpr std::size_t KeySize = 16;

    explicit Aes128(const std::uint8_t *key16);
    ~Aes128();
    Aes128(const Aes128 &) = delete;
    Aes128 &operator=(const Aes128 &) = delete;

    void EncryptBlock(const std::uint8_t *in16, std::uint8_t *out16) const;

private:
    std::uint32_t m_roundKeys[44];
};

// CFB mode with 128-bit feedback (SP 800-38A, as RFC 3826 uses it), in place, any length: the
// last partial block takes only as many key-stream bytes as it has.
void Aes128CfbEncrypt(
    std::uint8_t *data, std::size_t length, const std::uint8_t *key16, const std::uint8_t *iv16);
void Aes128CfbDecrypt(
    std::uint8_t *data, std::size_t length, const std::uint8_t *key16, const std::uint8_t *iv16);

} // namespace snmp
