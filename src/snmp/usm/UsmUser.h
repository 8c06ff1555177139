#pragma once

#include "snmp/ShortInlineBuffer.h"
#include "snmp/crypto/SecretKey.h"

#include <cstddef>
#include <cstdint>

namespace snmp {

class UsmHooks;

// One user at one authoritative engine in the user-based security model: passwords, protocols,
// the engine's clock as an offset, and the localised keys derived from them. A record with an
// empty user name describes an engine only. Keys are computed lazily and wiped when discarded.
class UsmUser
{
public:
    enum PrivAlgorithm : int
    {
        PrivDes = 1,
        PrivAes128 = 2,
        PrivTripleDes = 3
    };
    static constexpr std::size_t DigestLength = 12; // HMAC-MD5-96 and HMAC-SHA-96
    static constexpr std::size_t SaltLength = 8;

    UsmUser() = default;
    ~UsmUser() { Clear(); }
    UsmUser(const UsmUser &) = delete;
    UsmUser &operator=(const UsmUser &) = delete;

    const ShortInlineBuffer &EngineId() const { return m_engineId; }
    const ShortInlineBuffer &UserName() const { return m_userName; }
    const ShortInlineBuffer &AuthPassword() const { return m_authPassword; }
    const ShortInlineBuffer &PrivPassword() const { return m_privPassword; }
    int AuthProtocol() const { return m_authProtocol; }
    int AuthProtocolDefault() const { return m_authProtocolDefault; }
    int PrivAlgorithm() const { return m_privAlgorithm; }
    std::int64_t TimeOffset() const { return m_timeOffset; }
    UsmHooks *Owner() const { return m_owner; }
    bool IsFree() const { return m_engineId.IsEmpty(); }

    void SetOwner(UsmHooks *owner) { m_owner = owner; }
    void SetTimeOffset(std::int64_t offset) { m_timeOffset = offset; }
    void SetAuthProtocolDefault(int protocol) { m_authProtocolDefault = protocol; }
    int SetUserName(const void *bytes, std::size_t length);
    // A new engine id discards every key, as they are localised to the old one.
    int SetEngineId(const void *bytes, std::size_t length);
    // Changing a password discards the keys derived from it.
    int SetAuthPassword(const void *bytes, std::size_t length);
    int SetPrivPassword(const void *bytes, std::size_t length);
    void SetAuthProtocol(int protocol);
    void SetPrivAlgorithm(int algorithm);

    // A non-zero protocol or algorithm replaces the stored one; changed passwords or engine id
    // discard the keys that depend on them; then the keys are computed.
    int Set(const ShortInlineBuffer &engineId, int authProtocol,
        const ShortInlineBuffer &authPassword, int privAlgorithm,
        const ShortInlineBuffer &privPassword);
    // Optionally discards all keys, then computes the authentication and privacy keys for MD5
    // and for SHA-1.
    void HashPasswords(bool discard);

    // The localised key of the user's protocol (MD5 while it is 0), computed on first use;
    // empty without a password or engine id.
    const SecretKey &AuthKey();
    // The localised privacy key by the authentication protocol's hash, and its extension to at
    // least 32 bytes for triple DES.
    const SecretKey &PrivacyKey();
    const SecretKey &PrivacyKeyExtended();

    void CopyFrom(const UsmUser &other);
    void Clear();
    void DiscardKeys();

    // Checks the 12 digest bytes that lie at digestOffset in the message against the HMAC of
    // the message with those bytes counted as zeros. 0 when they match; negative when they do
    // not, when the window does not fit or when there is no key. A user whose protocol is 0 is
    // tried with MD5 and then SHA-1, and the protocol that matches is kept.
    int VerifyDigest(const std::uint8_t *message, std::size_t length, std::size_t digestOffset);
    // Writes the digest into the 12 bytes at digestOffset of a finished message; negative
    // without a key or when the window does not fit.
    int SignMessage(std::uint8_t *message, std::size_t length, std::size_t digestOffset);

    // Encrypts a scoped PDU in place (padded by the caller to a multiple of 8 bytes for DES and
    // triple DES) and writes the 8-byte msgPrivacyParameters. Negative without a key.
    int Encrypt(std::uint8_t *data, std::size_t length, std::uint32_t boots, std::uint32_t time,
        std::uint8_t *privParams);
    // The inverse, with the received msgPrivacyParameters (exactly 8 bytes) and, for AES, the
    // received engine boots and time. Negative on a wrong size or without a key.
    int Decrypt(std::uint8_t *data, std::size_t length, const std::uint8_t *privParams,
        std::size_t privParamsLength, std::uint32_t boots, std::uint32_t time);

private:
    int authHash() const; // the hash protocol that keys use: 2 for SHA-1, else 1 (MD5)
    bool computeAuthKey(int protocol);
    bool computePrivacyKeys(int protocol);
    int crypt(bool encrypt, std::uint8_t *data, std::size_t length, const std::uint8_t *privParams,
        std::uint32_t boots, std::uint32_t time);
    bool computeDigest(int protocol, const std::uint8_t *message, std::size_t length,
        std::size_t digestOffset, std::uint8_t *digest);
    std::size_t passwordToKey(const ShortInlineBuffer &password, int protocol, std::uint8_t *ku);
    void discardAuthKeys();
    void discardPrivacyKeys();

    ShortInlineBuffer m_engineId;
    ShortInlineBuffer m_authPassword;
    ShortInlineBuffer m_privPassword;
    UsmHooks *m_owner = nullptr; // the component that holds the record; not owned
    ShortInlineBuffer m_userName;
    int m_authProtocol = 0; // 0 not yet known, 1 HMAC-MD5-96, 2 HMAC-SHA-96
    int m_authProtocolDefault = 0; // assumed while m_authProtocol is 0 (1 when this is 0 too)
    std::int64_t m_timeOffset = 0; // (boots << 32 | time) minus the clock; 0 unknown
    int m_privAlgorithm = PrivDes;
    SecretKey m_authKeyMD5, m_authKeySHA;
    SecretKey m_privKeyMD5, m_privKeySHA;
    SecretKey m_privKeyMD5Ext, m_privKeySHAExt;
};

} // namespace snmp
