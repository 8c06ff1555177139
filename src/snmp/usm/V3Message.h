#pragma once

#include "snmp/Ber.h"
#include "snmp/InlineBuffer.h"
#include "snmp/ShortInlineBuffer.h"

#include <cstddef>
#include <cstdint>

namespace snmp {

class ComponentBase;
class UsmUser;

// The parts of an SNMPv3 message around its scoped PDU (RFC 3412 header, RFC 3414 security
// parameters), and what the security checks found out about a received one.
struct V3Header
{
    enum Flags : std::uint8_t
    {
        FlagAuth = 1,
        FlagPriv = 2,
        FlagReportable = 4
    };
    static constexpr std::uint32_t SecurityModelUsm = 3;

    std::uint32_t msgId = 1;
    std::uint32_t msgMaxSize = 16384;
    std::uint8_t msgFlags = 0;
    std::uint32_t securityModel = SecurityModelUsm;
    std::uint32_t engineBoots = 0;
    std::uint32_t engineTime = 0;
    ShortInlineBuffer authParams; // msgAuthenticationParameters as received
    ShortInlineBuffer privParams; // msgPrivacyParameters as sent or received
    // Where the 12 digest bytes lie in the packet, recorded while building or parsing so that
    // the digest is never looked for by searching; 0 when the message carries none.
    std::size_t authParamsOffset = 0;
    std::uint8_t scopedPduTag = 0; // SEQUENCE when plain, OCTET STRING when encrypted
    ber::View scopedPduData; // contents of the scoped PDU item, inside the received packet

    // Received messages only.
    std::uint8_t checkResult = 0; // 0, 21 unknown engine id, 22 not in time window, 24 malformed
    int securityLevel = 0; // -1 unknown user, 0 noAuthNoPriv, 1 authNoPriv, 2 authPriv
    int userSlot = -1;
    int engineSlot = -1;

    // Back to a fresh incoming message; keeps msgId and msgMaxSize.
    void ResetReceived();
};

constexpr int ErrRemoteTimeUnknown = 311;
constexpr int ErrDecryption = 313;
constexpr int ErrNotUsm = 316;
constexpr int ErrPrivacyWithoutAuth = 330;

// Builds a whole v3 message into `packet` for a request-engine action (8 and 9 are the two
// discovery exchanges; 4 Response, 5 Trap, 10 and 11 Report speak for the local engine). The
// message carries header.msgId, which is then advanced.
// `user` carries the engine id, user name, passwords and keys; `remoteTimeOffset` is the remote
// engine's clock. `pdu` is the encoded PDU item; the scoped PDU is built around it with the
// context engine id (the user's engine id when empty) and context name, encrypted when the
// privacy flag is set, and the finished message is signed in place when the authentication
// flag is set. Errors: 311, 330, 445, 200, or -1 with its text when signing or encrypting
// cannot be done.
int BuildV3Message(int action, V3Header &header, UsmUser &user, std::int64_t remoteTimeOffset,
    ber::View contextEngineId, ber::View contextName, ber::View pdu, InlineBuffer &packet,
    ComponentBase &errors);

// Parses the header and security parameters of a received v3 message (its version already
// read as 3) into `header` and the message's user record (engine id, user name and the
// engine's clock as an offset). Sizes are checked exactly: msgFlags one byte, engine id and
// user name at most 32 bytes, msgAuthenticationParameters 0 or 12 bytes, msgPrivacyParameters
// 0 or 8, boots and time within 0..2^31-1. 0, 446 malformed, 316 not the user-based model.
int ParseV3Headers(ber::View packet, V3Header &header, UsmUser &user);

// The scoped PDU of a parsed message: decrypted into `plain` when it came encrypted, else
// copied. Then the context engine id, context name and the PDU item (tag and contents) are
// read from it. 0, 313 when decryption fails or its result does not parse, 446 malformed.
int ReadScopedPdu(const V3Header &header, UsmUser &user, InlineBuffer &plain,
    InlineBuffer &contextEngineId, InlineBuffer &contextName, std::uint8_t &pduTag,
    ber::View &pduContents);

// The PDU tag of a parsed message whose scoped PDU came in plain; 0 when it came encrypted or
// does not parse.
std::uint8_t PlainPduTag(const V3Header &header);

} // namespace snmp
