#pragma once

#include "snmp/Ber.h"
#include "snmp/InlineBuffer.h"
#include "snmp/ShortInlineBuffer.h"

#include <cstdint>

namespace snmp {

class SNMPMessage;
class VarBindList;

// Where SNMPv3 plugs into the codec: the header, security parameters and (encrypted or signed)
// scoped PDU around the PDU item that the codec builds and reads. Without one, version 3 is
// unsupported (305).
class V3Codec
{
public:
    virtual ~V3Codec() = default;
    // Builds the whole v3 message for `action` around the encoded PDU item into message.packet.
    virtual int BuildV3(int action, SNMPMessage &message, ber::View pdu) = 0;
    // `run` holds the message's items after the version (item 0 is the version).
    virtual int ParseV3Headers(SNMPMessage &message, ber::View run) = 0;
    // Runs after the security checks: yields the PDU item's tag and contents.
    virtual int OpenScopedPdu(
        SNMPMessage &message, ber::View run, std::uint8_t &pduTag, ber::View &pduContents)
        = 0;
};

// One SNMP message: what the engine builds for an action, or what it read from a datagram.
class SNMPMessage
{
public:
    enum Version
    {
        V1 = 0,
        V2c = 1,
        V3 = 3
    };
    enum PduTag : std::uint8_t
    {
        GetRequest = 0xA0,
        GetNextRequest = 0xA1,
        Response = 0xA2,
        SetRequest = 0xA3,
        TrapV1 = 0xA4,
        GetBulkRequest = 0xA5,
        InformRequest = 0xA6,
        TrapV2 = 0xA7,
        Report = 0xA8
    };
    static constexpr int ErrUnsupportedVersion = 305;
    static constexpr int ErrUnknownPduType = 306;
    static constexpr int ErrInvalidAction = 304;

    SNMPMessage() = default;
    SNMPMessage(const SNMPMessage &) = delete;
    SNMPMessage &operator=(const SNMPMessage &) = delete;

    // Clears what one message carries; keeps the version, flags, community and the request-id
    // and msgID counters.
    void Reset(std::uint32_t maxPacketSize);

    // The PDU tag of a request-engine action, -1 for none.
    static int PduTagForAction(int action, int version);
    // A random first request-id or msgID (1 to 2^31 - 1). Each engine starts its counters at
    // one of its own (RFC 3412, 6.2), so that replies recorded from another engine object or
    // an earlier run of the program never carry an id that a request of ours waits for.
    static std::uint32_t RandomFirstId();
    // Builds the message for `action` into `packet`. The request-id written is `requestId`,
    // which then advances; builtRequestId and builtMsgId keep what a reply must carry. On failure
    // `failureText` names the stage that failed.
    int Build(int action, VarBindList &list);
    // The PDU item alone (tag, request-id and the rest, bindings) appended to `pdu`.
    int BuildPdu(std::uint8_t tag, bool emptyVarBinds, VarBindList &list, InlineBuffer &pdu);
    static int BuildVarBinds(const VarBindList &list, bool emptyList, InlineBuffer &out);

    // Copies the datagram and reads the version (and for v3 the header and security parameters).
    int ParseHeaders(const std::uint8_t *datagram, std::size_t length);
    // The PDU fields and the bindings, into `list`.
    int ParsePdu(VarBindList &list);
    int ParsePduContents(std::uint8_t tag, ber::View contents, VarBindList &list);
    static int ParseVarBinds(ber::View run, VarBindList &list);

    // The text form of a received value, by its tag.
    static int ValueToText(std::uint8_t tag, ber::View contents, InlineBuffer &text);
    // The request encoding of a binding's value text, by its type.
    static int AppendValue(InlineBuffer &out, int type, const InlineBuffer &value);

    void SetV3Codec(V3Codec *codec) { m_v3 = codec; }
    // Version number as the events give it: 1, 2 or 3.
    int VersionNumber() const { return version == V3 ? 3 : version == V2c ? 2 : 1; }

    InlineBuffer packet;
    std::uint32_t agentAddress = 0; // network order
    InlineBuffer enterprise;
    std::int32_t genericTrap = 0;
    std::int32_t specificTrap = 0;
    std::uint32_t timeStampHigh = 0;
    std::uint32_t timeStampLow = 0;
    InlineBuffer trapOid;
    InlineBuffer contextName;
    InlineBuffer contextEngineId;
    int version = V2c;
    std::uint8_t msgFlags = 0;
    std::uint8_t pduType = 0;
    std::uint8_t checkResult = 0;
    std::int32_t securityLevel = 0;
    InlineBuffer community;
    std::uint32_t requestId = 1;
    std::uint32_t errorStatus = 0;
    std::uint32_t errorIndex = 0;
    std::uint32_t msgId = 1;
    std::uint32_t msgMaxSize = 16384;
    std::uint32_t nonRepeaters = 0;
    std::uint32_t maxRepetitions = 0;
    std::uint32_t securityModel = 3;
    // The v3 user and authoritative engine of this message.
    ShortInlineBuffer userName;
    ShortInlineBuffer engineId;
    ShortInlineBuffer authParams;
    ShortInlineBuffer privParams;
    int userSlot = -1;
    int engineSlot = -1;

    std::uint32_t builtRequestId = 0;
    std::uint32_t builtMsgId = 0;
    const char *failureText = nullptr;

private:
    ber::View m_run; // the items of the outer SEQUENCE, inside `packet`
    V3Codec *m_v3 = nullptr;
};

} // namespace snmp
