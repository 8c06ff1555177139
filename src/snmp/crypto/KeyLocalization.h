#pragma once

#include <cstddef>
#include <cstdint>

namespace snmp {

// Authentication protocols by their numbers in the user table.
enum AuthProtocol : int
{
    AuthUnknown = 0,
    AuthHmacMd5 = 1,
    AuthHmacSha = 2
};

constexpr std::size_t MaxKeySize = 20;

// Digest size of the hash behind a protocol: 16 for MD5 (also for 0, which is assumed to be
// MD5), 20 for SHA-1.
std::size_t KeySizeForProtocol(int protocol);

// RFC 3414 A.2.1/A.2.2 password to key: the password repeated to fill 1,048,576 bytes and
// hashed. Writes KeySizeForProtocol bytes to out and returns their count, or 0 for an empty
// password (an empty key).
std::size_t PasswordToKey(
    int protocol, const std::uint8_t *password, std::size_t length, std::uint8_t *out);

// Localisation of a key to an authoritative engine: H(Ku | engineID | Ku). Returns the key
// size, or 0 when the key or the engine id is empty.
std::size_t LocalizeKey(int protocol, const std::uint8_t *key, std::size_t keyLength,
    const std::uint8_t *engineId, std::size_t engineIdLength, std::uint8_t *out);

} // namespace snmp
