/*
 * Keeps one USM user's name, engine id, passwords, protocol choices and time offset, and derives
 * from them the localised MD5 and SHA keys, caching each key until the password or engine id it
 * came from changes. Each setter discards only the keys its change makes stale, and AuthKey,
 * PrivacyKey and PrivacyKeyExtended compute what is missing, using the protocol chosen by
 * authHash. When an owner is set, turning a password into a key first asks the owner for a cached
 * hex key and, failing that, hands the computed key back through the same hook. Digests are
 * computed and checked in place at a recorded offset, and encryption builds the salt and IV before
 * running DES, triple DES or AES-128 CFB.
 */
#include "snmp/usm/UsmUser.h"

#include "snmp/InlineBuffer.h"
#include "snmp/crypto/Aes128.h"
#include "snmp/crypto/ByteOrder.h"
#include "snmp/crypto/Des.h"
#include "snmp/crypto/Hmac.h"
#include "snmp/crypto/KeyLocalization.h"
#include "snmp/crypto/SecureWipe.h"
#include "snmp/usm/SaltCounter.h"
#include "snmp/usm/UsmHooks.h"

#include <algorithm>

namespace snmp {

namespace {

// Passwords are wiped before they are replaced, so that neither the inline store nor a heap
// block given back by the buffer keeps the old one.
int assignSecret(ShortInlineBuffer &buffer, const void *bytes, std::size_t length)
{
    SecureWipe(buffer.Data(), buffer.Length());
    return buffer.Assign(bytes, long(length));
}

// Wipes and empties a buffer that held a key as hex text; passwordToKey calls it after each hook
// exchange.
void wipe(InlineBuffer &buffer)
{
    SecureWipe(buffer.Data(), buffer.Length());
    buffer.Clear();
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Any non-hex character gives -1, and parseHexKey then rejects the whole text.
    return -1;
}

// A host's cached key is taken only when it is exactly one key of the right size in hex;
// anything else is ignored and the key is computed.
bool parseHexKey(const InlineBuffer &text, std::uint8_t *out, std::size_t size)
{
    // The length must match exactly: a 16-byte key needs exactly 32 characters, so text with
    // spaces or separators is refused.
    if (text.Length() != 2 * size)
        return false;
    for (std::size_t i = 0; i < size; ++i) {
        const int hi = hexValue(text.Text()[2 * i]);
        const int lo = hexValue(text.Text()[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // The high nibble comes first, so "3f" becomes 0x3f, which is 63.
        out[i] = std::uint8_t(hi << 4 | lo);
    }
    return true;
}

void appendHex(InlineBuffer &text, const std::uint8_t *bytes, std::size_t length)
{
    static const char digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < length; ++i) {
        // This is the inverse of parseHexKey and writes lowercase digits, so byte 0xa5 becomes
        // "a5".
        const char pair[2] = { digits[bytes[i] >> 4], digits[bytes[i] & 15] };
        text.Append(pair, 2);
    }
}

} // namespace

int UsmUser::SetUserName(const void *bytes, std::size_t length)
{
    return m_userName.Assign(bytes, long(length));
}

int UsmUser::SetEngineId(const void *bytes, std::size_t length)
{
    // Setting the same id again keeps the cached keys. Any real change discards every key, because
    // all of them are localised to the engine id.
    if (m_engineId.Equals(bytes, length))
        return 0;
    DiscardKeys();
    return m_engineId.Assign(bytes, long(length));
}

int UsmUser::SetAuthPassword(const void *bytes, std::size_t length)
{
    if (m_authPassword.Equals(bytes, length))
        return 0;
    discardAuthKeys();
    // The privacy keys are hashed with the authentication protocol, not the password: they stay.
    return assignSecret(m_authPassword, bytes, length);
}

int UsmUser::SetPrivPassword(const void *bytes, std::size_t length)
{
    if (m_privPassword.Equals(bytes, length))
        return 0;
    discardPrivacyKeys();
    return assignSecret(m_privPassword, bytes, length);
}

void UsmUser::SetAuthProtocol(int protocol)
{
    m_authProtocol = protocol;
}

void UsmUser::SetPrivAlgorithm(int algorithm)
{
    m_privAlgorithm = algorithm;
}

int UsmUser::Set(const ShortInlineBuffer &engineId, int authProtocol,
    const ShortInlineBuffer &authPassword, int privAlgorithm, const ShortInlineBuffer &privPassword)
{
    // A zero protocol or algorithm keeps the current one. The first failing setter stops the ones
    // after it and its code is returned.
    if (authProtocol)
        m_authProtocol = authProtocol;
    if (privAlgorithm)
        m_privAlgorithm = privAlgorithm;
    int rc = SetAuthPassword(authPassword.Data(), authPassword.Length());
    if (!rc)
        rc = SetPrivPassword(privPassword.Data(), privPassword.Length());
    if (!rc)
        rc = SetEngineId(engineId.Data(), engineId.Length());
    if (rc)
        return rc;
    // With a known protocol, only that protocol's keys are built. Otherwise both MD5 and SHA sets
    // are built, so VerifyDigest can try each one without hashing on the spot.
    if (m_authProtocol) {
        computeAuthKey(m_authProtocol);
        computePrivacyKeys(m_authProtocol);
    } else {
        HashPasswords(false);
    }
    return 0;
}

void UsmUser::HashPasswords(bool discard)
{
    if (discard)
        DiscardKeys();
    // Without discard, this only fills the keys that are empty, because both compute functions
    // return early on a cached key.
    for (int protocol : { AuthHmacMd5, AuthHmacSha }) {
        computeAuthKey(protocol);
        computePrivacyKeys(protocol);
    }
}

int UsmUser::authHash() const
{
    const int protocol = m_authProtocol ? m_authProtocol : m_authProtocolDefault;
    // Any value other than SHA maps to MD5, so a user with neither protocol nor default set hashes
    // with MD5.
    return protocol == AuthHmacSha ? AuthHmacSha : AuthHmacMd5;
}

const SecretKey &UsmUser::AuthKey()
{
    const int protocol = authHash();
    computeAuthKey(protocol);
    return protocol == AuthHmacSha ? m_authKeySHA : m_authKeyMD5;
}

const SecretKey &UsmUser::PrivacyKey()
{
    const int protocol = authHash();
    computePrivacyKeys(protocol);
    return protocol == AuthHmacSha ? m_privKeySHA : m_privKeyMD5;
}

const SecretKey &UsmUser::PrivacyKeyExtended()
{
    const int protocol = authHash();
    computePrivacyKeys(protocol);
    return protocol == AuthHmacSha ? m_privKeySHAExt : m_privKeyMD5Ext;
}

std::size_t UsmUser::passwordToKey(
    const ShortInlineBuffer &password, int protocol, std::uint8_t *ku)
{
    // An empty password gives length 0 and does not call the owner.
    if (password.IsEmpty())
        return 0;
    const std::size_t size = KeySizeForProtocol(protocol);
    if (m_owner) {
        InlineBuffer hash;
        // The first call passes an empty buffer as a query. Only a well-formed hex key of the
        // right size is used; anything else falls through to computing the key.
        m_owner->OnHashPassword(password.Text(), protocol, hash);
        const bool cached = parseHexKey(hash, ku, size);
        wipe(hash);
        if (cached)
            return size;
    }
    PasswordToKey(protocol, password.Data(), password.Length(), ku);
    if (m_owner) {
        InlineBuffer hash;
        appendHex(hash, ku, size);
        // On a miss, the owner is called a second time, now with the computed key in hex, so that
        // it can cache it.
        m_owner->OnHashPassword(password.Text(), protocol, hash);
        wipe(hash);
    }
    return size;
}

bool UsmUser::computeAuthKey(int protocol)
{
    SecretKey &key = protocol == AuthHmacSha ? m_authKeySHA : m_authKeyMD5;
    // A cached key wins. Without an engine id there is nothing to localise against, so the method
    // returns false and computes nothing.
    if (!key.IsEmpty())
        return true;
    if (m_engineId.IsEmpty())
        return false;
    std::uint8_t ku[MaxKeySize], kul[MaxKeySize];
    const std::size_t n = passwordToKey(m_authPassword, protocol, ku);
    const std::size_t m = LocalizeKey(protocol, ku, n, m_engineId.Data(), m_engineId.Length(), kul);
    key.Assign(kul, m);
    // These wipe the stack copies of the unlocalised and localised key on every path after
    // computing.
    SecureWipe(ku, sizeof(ku));
    SecureWipe(kul, sizeof(kul));
    return !key.IsEmpty();
}

bool UsmUser::computePrivacyKeys(int protocol)
{
    SecretKey &key = protocol == AuthHmacSha ? m_privKeySHA : m_privKeyMD5;
    SecretKey &extended = protocol == AuthHmacSha ? m_privKeySHAExt : m_privKeyMD5Ext;
    // The method returns early only when both the plain and the extended key are present;
    // otherwise both are rebuilt.
    if (!key.IsEmpty() && !extended.IsEmpty())
        return true;
    if (m_engineId.IsEmpty())
        return false;
    std::uint8_t ku[MaxKeySize], kul[MaxKeySize];
    std::size_t n = passwordToKey(m_privPassword, protocol, ku);
    std::size_t m = LocalizeKey(protocol, ku, n, m_engineId.Data(), m_engineId.Length(), kul);
    key.Assign(kul, m);
    // Triple DES needs 32 bytes: the localised key, followed by the localisation of that key
    // taken as a password, until there are enough.
    extended = key;
    // Each round feeds the latest localised key back in as a password. For example, an MD5 key of
    // 16 bytes gains 16 more and reaches 32; a SHA key of 20 gains 20 and stops at 40. An empty
    // key ends the loop at once.
    while (!extended.IsEmpty() && extended.Length() < 32) {
        n = PasswordToKey(protocol, kul, m, ku);
        m = LocalizeKey(protocol, ku, n, m_engineId.Data(), m_engineId.Length(), kul);
        extended.Append(kul, m);
    }
    SecureWipe(ku, sizeof(ku));
    SecureWipe(kul, sizeof(kul));
    return !key.IsEmpty();
}

void UsmUser::discardAuthKeys()
{
    m_authKeyMD5.Clear();
    m_authKeySHA.Clear();
}

void UsmUser::discardPrivacyKeys()
{
    m_privKeyMD5.Clear();
    m_privKeySHA.Clear();
    m_privKeyMD5Ext.Clear();
    m_privKeySHAExt.Clear();
}

void UsmUser::DiscardKeys()
{
    discardAuthKeys();
    discardPrivacyKeys();
}

void UsmUser::CopyFrom(const UsmUser &other)
{
    // Copying onto itself would wipe the source passwords inside assignSecret before they were
    // read.
    if (this == &other)
        return;
    m_userName.Assign(other.m_userName.Data(), long(other.m_userName.Length()));
    m_engineId.Assign(other.m_engineId.Data(), long(other.m_engineId.Length()));
    assignSecret(m_authPassword, other.m_authPassword.Data(), other.m_authPassword.Length());
    assignSecret(m_privPassword, other.m_privPassword.Data(), other.m_privPassword.Length());
    m_authProtocol = other.m_authProtocol;
    m_authProtocolDefault = other.m_authProtocolDefault;
    m_privAlgorithm = other.m_privAlgorithm;
    // The time offset is copied as well, so the callers in UsmSecurity that must keep their own
    // offset save it before this call and restore it after.
    m_timeOffset = other.m_timeOffset;
    m_authKeyMD5 = other.m_authKeyMD5;
    m_authKeySHA = other.m_authKeySHA;
    m_privKeyMD5 = other.m_privKeyMD5;
    m_privKeySHA = other.m_privKeySHA;
    m_privKeyMD5Ext = other.m_privKeyMD5Ext;
    m_privKeySHAExt = other.m_privKeySHAExt;
}

void UsmUser::Clear()
{
    DiscardKeys();
    // Both passwords are wiped, not only emptied. The privacy algorithm goes back to DES rather
    // than to 0.
    assignSecret(m_authPassword, nullptr, 0);
    assignSecret(m_privPassword, nullptr, 0);
    m_engineId.Clear();
    m_userName.Clear();
    m_authProtocol = 0;
    m_authProtocolDefault = 0;
    m_timeOffset = 0;
    m_privAlgorithm = PrivDes;
}

bool UsmUser::computeDigest(int protocol, const std::uint8_t *message, std::size_t length,
    std::size_t digestOffset, std::uint8_t *digest)
{
    // Computing the key fails when there is no engine id, so no digest can be made.
    if (!computeAuthKey(protocol))
        return false;
    if (protocol == AuthHmacSha) {
        const auto full = HmacSha1Window(m_authKeySHA.Data(), m_authKeySHA.Length(), message,
            length, digestOffset, DigestLength);
        // Only the first DigestLength bytes of the full HMAC are kept as the digest.
        if (full)
            std::copy_n(full->data(), DigestLength, digest);
        return full.has_value();
    }
    const auto full = HmacMd5Window(
        m_authKeyMD5.Data(), m_authKeyMD5.Length(), message, length, digestOffset, DigestLength);
    if (full)
        std::copy_n(full->data(), DigestLength, digest);
    return full.has_value();
}

int UsmUser::VerifyDigest(const std::uint8_t *message, std::size_t length, std::size_t digestOffset)
{
    // A digest that does not fit inside the message gives -1, while a mismatch gives -2.
    // ProcessIncomingSecurity treats any non-zero result as a failure.
    if (digestOffset > length || length - digestOffset < DigestLength)
        return -1;
    auto matches = [&](int protocol) {
        std::uint8_t digest[DigestLength];
        // The comparison takes constant time, against the digest bytes as they were received.
        return computeDigest(protocol, message, length, digestOffset, digest)
            && ConstantTimeEqual(digest, message + digestOffset, DigestLength);
    };
    if (m_authProtocol)
        return matches(m_authProtocol) ? 0 : -2;
    // With no protocol set, MD5 is tried and then SHA. The one that verifies is recorded, so that
    // later signing with authHash uses the same hash.
    for (int protocol : { AuthHmacMd5, AuthHmacSha }) {
        if (matches(protocol)) {
            m_authProtocol = protocol;
            return 0;
        }
    }
    return -2;
}

int UsmUser::SignMessage(std::uint8_t *message, std::size_t length, std::size_t digestOffset)
{
    std::uint8_t digest[DigestLength];
    if (!computeDigest(authHash(), message, length, digestOffset, digest))
        return -1;
    // The digest overwrites the message bytes at its offset, so the caller signs the final encoded
    // packet in place.
    std::copy_n(digest, DigestLength, message + digestOffset);
    return 0;
}

namespace {

// DES and triple DES: the salt is the engine boots followed by 32 bits of the salt counter
// (RFC 3414, 8.1.1.1), and the IV is the key's pre-IV XOR the salt.
void desIv(const std::uint8_t *preIv, const std::uint8_t *salt, std::uint8_t *iv)
{
    for (int i = 0; i < 8; ++i)
        iv[i] = preIv[i] ^ salt[i];
}

void aesIv(std::uint32_t boots, std::uint32_t time, const std::uint8_t *salt, std::uint8_t *iv)
{
    StoreBe32(iv, boots);
    StoreBe32(iv + 4, time);
    std::copy_n(salt, 8, iv + 8);
}

} // namespace

int UsmUser::Encrypt(std::uint8_t *data, std::size_t length, std::uint32_t boots,
    std::uint32_t time, std::uint8_t *privParams)
{
    // A new salt is drawn for each message.
    const std::uint64_t counter = NextSalt();
    if (m_privAlgorithm == PrivAes128) {
        // For AES the salt bytes go least significant first: a counter of 0x0102 gives 02 01 00 00
        // 00 00 00 00.
        for (int i = 0; i < 8; ++i)
            privParams[i] = std::uint8_t(counter >> (8 * i));
    } else {
        // For DES the salt is big-endian, with boots above the low 32 bits of the counter: boots 5
        // and counter 7 give 00 00 00 05 00 00 00 07.
        StoreBe64(privParams, (std::uint64_t(boots) << 32) | std::uint32_t(counter));
    }
    return crypt(true, data, length, privParams, boots, time);
}

int UsmUser::Decrypt(std::uint8_t *data, std::size_t length, const std::uint8_t *privParams,
    std::size_t privParamsLength, std::uint32_t boots, std::uint32_t time)
{
    // A received salt of any other length is refused before any key is built.
    if (privParamsLength != SaltLength)
        return -1;
    return crypt(false, data, length, privParams, boots, time);
}

int UsmUser::crypt(bool encrypt, std::uint8_t *data, std::size_t length,
    const std::uint8_t *privParams, std::uint32_t boots, std::uint32_t time)
{
    if (m_privAlgorithm == PrivAes128) {
        const SecretKey &key = PrivacyKey();
        // AES needs at least Aes128::KeySize bytes of privacy key. Its IV is the boots, then the
        // time, then the 8 salt bytes, making 16 bytes.
        if (key.Length() < Aes128::KeySize)
            return -1;
        std::uint8_t iv[16];
        aesIv(boots, time, privParams, iv);
        (encrypt ? Aes128CfbEncrypt : Aes128CfbDecrypt)(data, length, key.Data(), iv);
        return 0;
    }
    const bool triple = m_privAlgorithm == PrivTripleDes;
    const SecretKey &key = triple ? PrivacyKeyExtended() : PrivacyKey();
    // DES uses 8 key bytes followed by an 8-byte pre-IV at offset 8, and triple DES uses 24 key
    // bytes with the pre-IV at offset 24. CBC works in whole 8-byte blocks: 40 bytes are 5 blocks,
    // while 41 bytes give -1.
    if (key.Length() < (triple ? 32u : 16u) || length % 8)
        return -1;
    std::uint8_t iv[8];
    desIv(key.Data() + (triple ? 24 : 8), privParams, iv);
    if (triple)
        (encrypt ? TripleDesCbcEncrypt : TripleDesCbcDecrypt)(data, length / 8, key.Data(), iv);
    else
        (encrypt ? DesCbcEncrypt : DesCbcDecrypt)(data, length / 8, key.Data(), iv);
    return 0;
}

} // namespace snmp
