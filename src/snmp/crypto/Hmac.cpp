/*
 * Computes HMAC with MD5 or SHA-1 through one template that treats a byte range of the message as
 * zeros, so a signature field can stay in the buffer while the message is signed or checked. The
 * inner hash runs over the key block XOR 0x36, then the message with the window replaced by zero
 * chunks. The outer hash runs over the key block XOR 0x5c, then the inner digest. The plain
 * HmacMd5 and HmacSha1 pass an empty window.
 */
#include "snmp/crypto/Hmac.h"

#include "snmp/crypto/SecureWipe.h"

#include <cstring>

namespace snmp {

namespace {

template<class Hash>
std::optional<typename Hash::Digest> hmacWindow(const std::uint8_t *key, std::size_t keyLength,
    const std::uint8_t *message, std::size_t messageLength, std::size_t windowOffset,
    std::size_t windowLength)
{
    // The check subtracts instead of adding, so offset plus length cannot overflow: with
    // messageLength 100, offset 90 and length 20, the test 20 > 10 gives no digest.
    if (windowOffset > messageLength || windowLength > messageLength - windowOffset)
        return std::nullopt;

    std::uint8_t block[Hash::BlockSize] = {};
    if (keyLength > Hash::BlockSize) {
        const auto keyHash = Hash::Hash(key, keyLength);
        std::memcpy(block, keyHash.data(), keyHash.size());
    } else if (keyLength) {
        std::memcpy(block, key, keyLength);
    }

    std::uint8_t pad[Hash::BlockSize];
    for (std::size_t i = 0; i < Hash::BlockSize; ++i)
        pad[i] = block[i] ^ 0x36;
    Hash inner;
    inner.Update(pad, sizeof(pad));
    inner.Update(message, windowOffset);
    static constexpr std::uint8_t zeros[64] = {};
    // The window is fed from a fixed zero buffer in chunks of at most 64 bytes, so a window of 150
    // goes in as 64, 64 and 22.
    for (std::size_t left = windowLength; left;) {
        const std::size_t n = left < sizeof(zeros) ? left : sizeof(zeros);
        inner.Update(zeros, n);
        left -= n;
    }
    const std::size_t rest = windowOffset + windowLength;
    inner.Update(message + rest, messageLength - rest);
    auto innerDigest = inner.Final();

    for (std::size_t i = 0; i < Hash::BlockSize; ++i)
        pad[i] = block[i] ^ 0x5c;
    Hash outer;
    outer.Update(pad, sizeof(pad));
    outer.Update(innerDigest.data(), innerDigest.size());

    SecureWipe(block, sizeof(block));
    SecureWipe(pad, sizeof(pad));
    SecureWipe(innerDigest.data(), innerDigest.size());
    return outer.Final();
}

} // namespace

std::optional<Md5::Digest> HmacMd5Window(const std::uint8_t *key, std::size_t keyLength,
    const std::uint8_t *message, std::size_t messageLength, std::size_t windowOffset,
    std::size_t windowLength)
{
    return hmacWindow<Md5>(key, keyLength, message, messageLength, windowOffset, windowLength);
}

std::optional<Sha1::Digest> HmacSha1Window(const std::uint8_t *key, std::size_t keyLength,
    const std::uint8_t *message, std::size_t messageLength, std::size_t windowOffset,
    std::size_t windowLength)
{
    return hmacWindow<Sha1>(key, keyLength, message, messageLength, windowOffset, windowLength);
}

Md5::Digest HmacMd5(const std::uint8_t *key, std::size_t keyLength, const std::uint8_t *message,
    std::size_t messageLength)
{
    // An empty window at offset 0 always passes the bounds check, so this dereference never meets
    // an empty optional.
    return *hmacWindow<Md5>(key, keyLength, message, messageLength, 0, 0);
}

Sha1::Digest HmacSha1(const std::uint8_t *key, std::size_t keyLength, const std::uint8_t *message,
    std::size_t messageLength)
{
    return *hmacWindow<Sha1>(key, keyLength, message, messageLength, 0, 0);
}

} // namespace snmp
