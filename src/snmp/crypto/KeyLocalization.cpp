/*
 * Turns a password into a key by hashing it repeated to 1,048,576 bytes, and localizes a key by
 * hashing the key, the engine id and the key again. The protocol number picks SHA-1 for
 * AuthHmacSha and MD5 for any other value. The result goes to a caller buffer of at least the
 * digest size, and the count written is returned.
 */
#include "snmp/crypto/KeyLocalization.h"

#include "snmp/crypto/Md5.h"
#include "snmp/crypto/SecureWipe.h"
#include "snmp/crypto/Sha1.h"

#include <cstring>
#include <vector>

namespace snmp {

namespace {

constexpr std::size_t kExpandedPasswordLength = 1048576;

template<class Hash>
std::size_t passwordToKey(const std::uint8_t *password, std::size_t length, std::uint8_t *out)
{
    // Every 64-byte chunk of the endless repetition is a window into this pattern.
    std::vector<std::uint8_t> pattern(length + 64);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = password[i % length];
    Hash hash;
    // Each step reads 64 bytes from offset done % length, which is always below length, so it fits
    // the length + 64 pattern. For a 10-byte password, the chunk at 64 starts at offset 4.
    for (std::size_t done = 0; done < kExpandedPasswordLength; done += 64)
        hash.Update(pattern.data() + done % length, 64);
    SecureWipe(pattern.data(), pattern.size());
    auto digest = hash.Final();
    std::memcpy(out, digest.data(), digest.size());
    SecureWipe(digest.data(), digest.size());
    return Hash::DigestSize;
}

template<class Hash>
std::size_t localizeKey(const std::uint8_t *key, std::size_t keyLength,
    const std::uint8_t *engineId, std::size_t engineIdLength, std::uint8_t *out)
{
    Hash hash;
    hash.Update(key, keyLength);
    hash.Update(engineId, engineIdLength);
    hash.Update(key, keyLength);
    auto digest = hash.Final();
    std::memcpy(out, digest.data(), digest.size());
    SecureWipe(digest.data(), digest.size());
    return Hash::DigestSize;
}

} // namespace

std::size_t KeySizeForProtocol(int protocol)
{
    return protocol == AuthHmacSha ? Sha1::DigestSize : Md5::DigestSize;
}

std::size_t PasswordToKey(
    int protocol, const std::uint8_t *password, std::size_t length, std::uint8_t *out)
{
    // Returning here also keeps the modulo by length in passwordToKey from dividing by zero.
    if (!length)
        return 0;
    return protocol == AuthHmacSha ? passwordToKey<Sha1>(password, length, out)
                                   : passwordToKey<Md5>(password, length, out);
}

std::size_t LocalizeKey(int protocol, const std::uint8_t *key, std::size_t keyLength,
    const std::uint8_t *engineId, std::size_t engineIdLength, std::uint8_t *out)
{
    if (!keyLength || !engineIdLength)
        return 0;
    return protocol == AuthHmacSha
        ? localizeKey<Sha1>(key, keyLength, engineId, engineIdLength, out)
        : localizeKey<Md5>(key, keyLength, engineId, engineIdLength, out);
}

} // namespace snmp
