#pragma once

#include "snmp/crypto/Md5.h"
#include "snmp/crypto/Sha1.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace snmp {

// HMAC (RFC 2104) of a message in which the windowLength bytes at windowOffset count as zero
// bytes, without changing the message: how a v3 message is signed and checked with its
// msgAuthenticationParameters in place. A window that does not lie inside the message gives
// no digest. A key longer than the 64-byte block is replaced by its hash first.
std::optional<Md5::Digest> HmacMd5Window(const std::uint8_t *key, std::size_t keyLength,
    const std::uint8_t *message, std::size_t messageLength, std::size_t windowOffset,
    std::size_t windowLength);
std::optional<Sha1::Digest> HmacSha1Window(const std::uint8_t *key, std::size_t keyLength,
    const std::uint8_t *message, std::size_t messageLength, std::size_t windowOffset,
    std::size_t windowLength);

// Plain HMAC of a whole message.
Md5::Digest HmacMd5(const std::uint8_t *key, std::size_t keyLength, const std::uint8_t *message,
    std::size_t messageLength);
Sha1::Digest HmacSha1(const std::uint8_t *key, std::size_t keyLength, const std::uint8_t *message,
    std::size_t messageLength);

} // namespace snmp
