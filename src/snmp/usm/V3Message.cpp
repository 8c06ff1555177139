/*
 * Builds outgoing SNMPv3 messages and takes received ones apart for the user-based security model,
 * using BER helpers that read one item at a time from a view. BuildV3Message builds the scoped
 * PDU, encrypts it when the privacy flag is set, and lays out the header and security parameters
 * while tracking where the 12 digest bytes land. It then signs the finished packet in place. On
 * receipt, ParseV3Headers fills a V3Header and the user record first. ReadScopedPdu, or
 * PlainPduTag for a quick look, then reads the scoped PDU through header.scopedPduData, a view
 * into the received packet, so that packet must outlive both calls.
 */
#include "snmp/usm/V3Message.h"

#include "snmp/ComponentBase.h"
#include "snmp/usm/UsmClock.h"
#include "snmp/usm/UsmUser.h"

namespace snmp {

namespace {

constexpr int ErrMalformed = ber::ErrMalformed;
constexpr std::uint32_t kMaxInt32 = 0x7fffffff;
constexpr std::size_t kMaxEngineIdLength = 32;
constexpr std::size_t kMaxUserNameLength = 32;
// RFC 3412: msgMaxSize is at least 484.
constexpr std::int64_t kMinMaxSize = 484;

// These actions speak for the local engine, so BuildV3Message stamps them with the local clock
// (boots left 0) and never needs the remote engine's time.
bool isLocalEngineAction(int action)
{
    return action == 4 || action == 5 || action == 10 || action == 11;
}

int appendBuffer(InlineBuffer &to, const InlineBuffer &from)
{
    return to.Append(from.Data(), long(from.Length()));
}

// The header bytes that wrapping added, so recorded positions can follow the contents.
int wrap(InlineBuffer &buffer, std::uint8_t tag, std::size_t &offset)
{
    // Measuring the length before and after works for any header size. A wrap of 200 bytes of
    // contents adds three header bytes (tag, 81, C8), so an offset of 22 becomes 25.
    const std::size_t before = buffer.Length();
    const int rc = ber::WrapConstructed(buffer, tag);
    offset += buffer.Length() - before;
    return rc;
}

// Consumes one item from the front of rest. Any failure gives ErrMalformed: a bad encoding, a tag
// other than INTEGER, an undecodable value, or one outside the inclusive range. The value may
// already be written when only the range check fails.
int nextInt(ber::View &rest, std::int64_t min, std::int64_t max, std::int64_t &value)
{
    std::uint8_t tag = 0;
    ber::View contents;
    if (ber::NextItem(rest, tag, contents) || tag != ber::Integer
        || !ber::DecodeInt(contents, value) || value < min || value > max)
        return ErrMalformed;
    return 0;
}

// Accepts any length from 0 up to maxLength inclusive. Callers that need an exact size check it
// afterwards.
int nextString(ber::View &rest, std::size_t maxLength, ber::View &contents)
{
    std::uint8_t tag = 0;
    if (ber::NextItem(rest, tag, contents) || tag != ber::OctetString
        || contents.length > maxLength)
        return ErrMalformed;
    return 0;
}

} // namespace

// Every field filled in from a received message returns to its declared default, so values from an
// earlier message cannot leak into the next one.
void V3Header::ResetReceived()
{
    msgFlags = 0;
    securityModel = SecurityModelUsm;
    engineBoots = engineTime = 0;
    authParams.Clear();
    privParams.Clear();
    authParamsOffset = 0;
    scopedPduTag = 0;
    scopedPduData = {};
    checkResult = 0;
    securityLevel = 0;
    userSlot = engineSlot = -1;
}

int BuildV3Message(int action, V3Header &header, UsmUser &user, std::int64_t remoteTimeOffset,
    ber::View contextEngineId, ber::View contextName, ber::View pdu, InlineBuffer &packet,
    ComponentBase &errors)
{
    const bool anonymous = action == 8;
    // Only requests ask for a report: a response, a trap or a report must not, or the receiver
    // answers a trap with a report of its own instead of taking it.
    const bool unconfirmed = action == 4 || action == 5 || action == 10 || action == 11;
    std::uint8_t flags = unconfirmed ? 0 : V3Header::FlagReportable;
    // Actions 8 and 11 go out at noAuthNoPriv whatever passwords the user has. Privacy needs
    // authentication, so a privacy password alone is an error rather than a silent downgrade.
    if (action != 8 && action != 11) {
        const bool auth = !user.AuthPassword().IsEmpty();
        const bool priv = !user.PrivPassword().IsEmpty();
        if (priv && !auth)
            return errors.SetError(ErrPrivacyWithoutAuth,
                "Encryption specified with no valid authentication password.");
        if (auth)
            flags |= V3Header::FlagAuth;
        if (priv)
            flags |= V3Header::FlagPriv;
    }
    if (anonymous)
        user.SetEngineId(nullptr, 0);

    std::uint32_t boots = 0, time = 0;
    if (isLocalEngineAction(action)) {
        time = std::uint32_t(UsmClockSeconds());
    } else if ((flags & V3Header::FlagAuth) && action != 9) {
        // An offset of 0 means the remote clock is unknown. Action 9 is let through with boots and
        // time at 0 because it is the exchange that learns them.
        if (!remoteTimeOffset)
            return errors.SetError(ErrRemoteTimeUnknown,
                "RemoteEngineTime must be known in order to complete the requested operation. "
                "Perform a discover first.");
        const std::uint64_t now = EngineTimeNow(remoteTimeOffset);
        // EngineTimeNow packs boots into the high 32 bits and time into the low ones. For example,
        // 0x0000000500000064 gives boots 5 and time 100.
        boots = std::uint32_t(now >> 32);
        time = std::uint32_t(now);
    }
    header.msgFlags = flags;
    header.engineBoots = boots;
    header.engineTime = time;

    if (!contextEngineId.length)
        contextEngineId = { user.EngineId().Data(), user.EngineId().Length() };
    InlineBuffer scoped;
    int rc = ber::AppendString(scoped, contextEngineId.data, long(contextEngineId.length));
    if (!rc)
        rc = ber::AppendString(scoped, contextName.data, long(contextName.length));
    if (!rc)
        rc = scoped.Append(pdu.data, long(pdu.length));
    std::size_t unused = 0;
    if (!rc)
        rc = wrap(scoped, ber::Sequence, unused);
    if (rc)
        return errors.SetError(rc, nullptr);

    // The salt stays zero and is sent with zero length unless privacy is on, in which case Encrypt
    // fills it.
    std::uint8_t salt[UsmUser::SaltLength] = {};
    if (flags & V3Header::FlagPriv) {
        // CBC ciphers need whole blocks; CFB (AES) needs no padding (RFC 3826, 3.1.3).
        if (user.PrivAlgorithm() != UsmUser::PrivAes128 && scoped.Length() % 8) {
            static constexpr std::uint8_t zeros[8] = {};
            // Pads to the next multiple of 8 with zeros. A 45-byte scoped PDU gets 3 bytes and
            // becomes 48.
            rc = scoped.Append(zeros, long(8 - scoped.Length() % 8));
            if (rc)
                return errors.SetError(rc, nullptr);
        }
        if (user.Encrypt(scoped.Data(), scoped.Length(), boots, time, salt))
            return errors.SetError(ber::ErrCannotEncode, "Error building SNMP packet.");
    }

    // msgSecurityParameters, recording where the 12 digest bytes will lie.
    InlineBuffer security;
    const ShortInlineBuffer empty;
    const ShortInlineBuffer &engineId = anonymous ? empty : user.EngineId();
    const ShortInlineBuffer &userName = anonymous ? empty : user.UserName();
    rc = ber::AppendString(security, engineId.Data(), long(engineId.Length()));
    if (!rc)
        rc = ber::AppendUnsigned(security, boots, ber::Integer);
    if (!rc)
        rc = ber::AppendUnsigned(security, time, ber::Integer);
    if (!rc)
        rc = ber::AppendString(security, userName.Data(), long(userName.Length()));
    std::size_t digestOffset = 0;
    if (!rc) {
        static constexpr std::uint8_t zeros[UsmUser::DigestLength] = {};
        const bool auth = flags & V3Header::FlagAuth;
        digestOffset = security.Length() + 2; // after the two-byte header 04 0C
        rc = ber::AppendString(security, zeros, auth ? long(sizeof(zeros)) : 0);
    }
    if (!rc)
        rc = ber::AppendString(
            security, salt, (flags & V3Header::FlagPriv) ? long(sizeof(salt)) : 0);
    if (!rc)
        rc = wrap(security, ber::Sequence, digestOffset);
    if (!rc)
        rc = wrap(security, ber::OctetString, digestOffset);

    InlineBuffer global;
    if (!rc)
        rc = ber::AppendInt(global, header.msgId);
    if (!rc)
        rc = ber::AppendInt(global, header.msgMaxSize);
    if (!rc)
        rc = ber::AppendString(global, &flags, 1);
    if (!rc)
        rc = ber::AppendInt(global, V3Header::SecurityModelUsm);
    if (!rc)
        rc = wrap(global, ber::Sequence, unused);

    packet.Clear();
    if (!rc)
        rc = ber::AppendInt(packet, 3);
    if (!rc)
        rc = appendBuffer(packet, global);
    digestOffset += packet.Length();
    if (!rc)
        rc = appendBuffer(packet, security);
    if (!rc) {
        // An encrypted scoped PDU travels as an OCTET STRING holding the ciphertext. A plain one
        // is appended as its own SEQUENCE.
        rc = (flags & V3Header::FlagPriv)
            ? ber::AppendItem(packet, ber::OctetString, ber::ViewOf(scoped))
            : appendBuffer(packet, scoped);
    }
    if (!rc)
        rc = wrap(packet, ber::Sequence, digestOffset);
    if (rc)
        return errors.SetError(rc, nullptr);

    header.privParams.Assign(salt, (flags & V3Header::FlagPriv) ? long(sizeof(salt)) : 0);
    header.authParamsOffset = (flags & V3Header::FlagAuth) ? digestOffset : 0;
    // Signing comes last because the HMAC covers every byte of the finished packet, with the 12
    // digest bytes still zero.
    if ((flags & V3Header::FlagAuth)
        && user.SignMessage(packet.Data(), packet.Length(), digestOffset))
        return errors.SetError(ber::ErrCannotEncode, "Error building SNMP packet.");
    // msgID is 0..2^31 - 1 on the wire (RFC 3412, 6); a counter started at random wraps.
    header.msgId = header.msgId >= kMaxInt32 ? 0 : header.msgId + 1;
    return 0;
}

// Unlike the built message, the packet is expected to start with its outer SEQUENCE and version
// here. A version other than 3 is reported as malformed.
int ParseV3Headers(ber::View packet, V3Header &header, UsmUser &user)
{
    std::uint8_t tag = 0;
    ber::View rest = packet, message;
    if (ber::NextItem(rest, tag, message) || tag != ber::Sequence)
        return ErrMalformed;

    std::int64_t version = 0;
    if (int rc = nextInt(message, 3, 3, version))
        return rc;

    ber::View global;
    if (ber::NextItem(message, tag, global) || tag != ber::Sequence)
        return ErrMalformed;
    std::int64_t msgId = 0, maxSize = 0, model = 0;
    ber::View flags;
    if (nextInt(global, 0, kMaxInt32, msgId) || nextInt(global, kMinMaxSize, kMaxInt32, maxSize)
        || nextString(global, 1, flags) || flags.length != 1
        || nextInt(global, 0, kMaxInt32, model))
        return ErrMalformed;
    header.msgId = std::uint32_t(msgId);
    header.msgMaxSize = std::uint32_t(maxSize);
    header.msgFlags = flags.data[0];
    header.securityModel = std::uint32_t(model);
    // The global header fields are stored before this check, so a caller still sees the msgId and
    // model of a message that is not USM.
    if (model != V3Header::SecurityModelUsm)
        return ErrNotUsm;

    ber::View wrapped, security;
    // The OCTET STRING must hold exactly one SEQUENCE. Leftover bytes after it make the message
    // malformed.
    if (nextString(message, packet.length, wrapped) || ber::NextItem(wrapped, tag, security)
        || tag != ber::Sequence || wrapped.length)
        return ErrMalformed;
    ber::View engineId, userName, authParams, privParams;
    std::int64_t boots = 0, time = 0;
    if (nextString(security, kMaxEngineIdLength, engineId) || nextInt(security, 0, kMaxInt32, boots)
        || nextInt(security, 0, kMaxInt32, time)
        || nextString(security, kMaxUserNameLength, userName)
        || nextString(security, UsmUser::DigestLength, authParams)
        || nextString(security, UsmUser::SaltLength, privParams))
        return ErrMalformed;
    if ((authParams.length && authParams.length != UsmUser::DigestLength)
        || (privParams.length && privParams.length != UsmUser::SaltLength))
        return ErrMalformed;

    ber::View scoped;
    if (ber::NextItem(message, tag, scoped) || (tag != ber::Sequence && tag != ber::OctetString))
        return ErrMalformed;

    header.engineBoots = std::uint32_t(boots);
    header.engineTime = std::uint32_t(time);
    header.authParams.Assign(authParams.data, long(authParams.length));
    header.privParams.Assign(privParams.data, long(privParams.length));
    // The offset is a pointer difference, valid only because authParams is a view into the same
    // packet. The digest can then be checked in place without searching.
    header.authParamsOffset = authParams.length ? std::size_t(authParams.data - packet.data) : 0;
    header.scopedPduTag = tag;
    header.scopedPduData = scoped;
    // The user record takes the engine id, user name and clock offset straight from the message,
    // even before any digest is checked.
    user.SetEngineId(engineId.data, engineId.length);
    user.SetUserName(userName.data, userName.length);
    user.SetTimeOffset(EngineTimeOffset(std::uint32_t(boots), std::uint32_t(time)));
    return 0;
}

int ReadScopedPdu(const V3Header &header, UsmUser &user, InlineBuffer &plain,
    InlineBuffer &contextEngineId, InlineBuffer &contextName, std::uint8_t &pduTag,
    ber::View &pduContents)
{
    // The wire form and the privacy flag must agree. An OCTET STRING without the flag, or a
    // SEQUENCE with it, is malformed.
    const bool encrypted = header.scopedPduTag == ber::OctetString;
    if (encrypted != bool(header.msgFlags & V3Header::FlagPriv))
        return ErrMalformed;
    // Once decrypted, a parse failure most likely means a wrong key or salt, so it is reported as
    // ErrDecryption rather than as malformed input.
    const int failure = encrypted ? ErrDecryption : ErrMalformed;
    ber::View scoped = header.scopedPduData;
    if (encrypted) {
        // The ciphertext is copied so that decryption happens in place without touching the
        // received packet. pduContents then points into plain, which must outlive it.
        if (const int rc = plain.Assign(scoped.data, long(scoped.length)))
            return rc;
        if (user.Decrypt(plain.Data(), plain.Length(), header.privParams.Data(),
                header.privParams.Length(), header.engineBoots, header.engineTime))
            return ErrDecryption;
        // The decrypted bytes must begin with the scoped PDU's SEQUENCE; padding may follow.
        ber::View rest = ber::ViewOf(plain);
        std::uint8_t tag = 0;
        if (ber::NextItem(rest, tag, scoped) || tag != ber::Sequence)
            return ErrDecryption;
    }
    ber::View engine, name;
    // A context name of up to 255 bytes is accepted. The PDU item is taken as it stands, tag and
    // contents, and anything after it is ignored.
    if (nextString(scoped, kMaxEngineIdLength, engine) || nextString(scoped, 255, name)
        || ber::NextItem(scoped, pduTag, pduContents))
        return failure;
    if (const int rc = contextEngineId.Assign(engine.data, long(engine.length)))
        return rc;
    return contextName.Assign(name.data, long(name.length));
}

std::uint8_t PlainPduTag(const V3Header &header)
{
    // Returns 0 both for an encrypted message and for a plain one that does not parse, so 0 is
    // never a valid answer here.
    if (header.scopedPduTag != ber::Sequence || (header.msgFlags & V3Header::FlagPriv))
        return 0;
    ber::View scoped = header.scopedPduData, engine, name, contents;
    std::uint8_t tag = 0;
    if (nextString(scoped, kMaxEngineIdLength, engine) || nextString(scoped, 255, name)
        || ber::NextItem(scoped, tag, contents))
        return 0;
    return tag;
}

} // namespace snmp
