/*
 * Encodes and decodes SNMP messages in BER for versions 1, 2c and 3. Build picks the PDU tag for
 * an action, BuildPdu writes the PDU fields and BuildVarBinds and AppendValue write the bindings.
 * For v1 and v2c, Build wraps version, community and PDU in a SEQUENCE in `packet`; for v3, the
 * attached V3Codec builds the message. Reading starts with ParseHeaders, which copies the datagram
 * into `packet` and keeps a view of its outer items in m_run. ParsePdu relies on that view and
 * passes the PDU to ParsePduContents and ParseVarBinds, which turn each value into text through
 * ValueToText.
 */
#include "snmp/SNMPMessage.h"

#include "snmp/TextHelpers.h"
#include "snmp/VarBindList.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <random>

namespace snmp {

namespace {

// failureText is pointed at these string literals, which live for the whole program, so a caller
// may keep the pointer after the message changes.
constexpr const char *PacketFailure = "Error building SNMP packet.";
constexpr const char *PduFailure = "Error building SNMP PDU.";

// Request-ids and the other PDU integers are Integer32 on the wire; the counters are unsigned.
int AppendInt32(InlineBuffer &out, std::uint32_t value)
{
    // The cast keeps the bits, so a counter of 0x80000000 goes on the wire as -2147483648 and
    // ReadInt32 turns it back into 0x80000000.
    return ber::AppendInt(out, static_cast<std::int32_t>(value));
}

// Reads item `index` of `run` as an INTEGER and keeps its low 32 bits, so a received -1 becomes
// 0xFFFFFFFF.
int ReadInt32(ber::View run, int index, std::uint32_t &value)
{
    std::int64_t v = 0;
    std::uint8_t tag = 0;
    if (const int rc = ber::ReadInt(run, index, v, &tag))
        return rc == ber::ErrMissing ? ber::ErrMalformed : rc;
    if (tag != ber::Integer)
        return ber::ErrMalformed;
    value = static_cast<std::uint32_t>(v);
    return 0;
}

// The run of bindings: a SEQUENCE item at `index`.
int FindSequence(ber::View run, int index, ber::View &contents)
{
    std::uint8_t tag = 0;
    // Any failure of FindItem, including an absent item, is reported as ErrMalformed.
    const int rc = ber::FindItem(run, index, tag, contents);
    if (rc)
        return ber::ErrMalformed;
    return tag == ber::Sequence ? 0 : ber::ErrMalformed;
}

// Decimal digits up to the first non-digit, as an unsigned 64-bit value.
std::uint64_t ParseUnsignedDigits(const char *text)
{
    std::uint64_t value = 0;
    // Reading stops at the first non-digit: "12a" gives 12, and "", "-5" or " 5" give 0.
    for (const char *p = text; *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + std::uint64_t(*p - '0');
    return value;
}

} // namespace

// Per-message fields go back to their defaults. contextName, contextEngineId, agentAddress,
// securityModel and the built ids are left as they are. Clearing m_run leaves no view into the old
// packet.
void SNMPMessage::Reset(std::uint32_t maxPacketSize)
{
    pduType = 0;
    checkResult = 0;
    errorStatus = 0;
    errorIndex = 0;
    nonRepeaters = 0;
    maxRepetitions = 0;
    enterprise.Clear();
    genericTrap = 0;
    specificTrap = 0;
    timeStampHigh = 0;
    timeStampLow = 0;
    trapOid.Clear();
    packet.Clear();
    authParams.Clear();
    privParams.Clear();
    securityLevel = 0;
    userName.Clear();
    engineId.Clear();
    userSlot = -1;
    engineSlot = -1;
    msgMaxSize = maxPacketSize;
    m_run = {};
    failureText = nullptr;
}

// A new random_device is used on each call. The range leaves out 0 and stays within positive
// Integer32, so the first id is encoded as a positive number.
std::uint32_t SNMPMessage::RandomFirstId()
{
    std::random_device source;
    std::uniform_int_distribution<std::uint32_t> range(1, 0x7fffffff);
    return range(source);
}

// Actions 1, 8 and 9 all send a GetRequest, and 10 and 11 both send a Report. Action 5 gives
// TrapV1 only for V1 and TrapV2 for any other version. Build turns the -1 for an unknown action
// into ErrInvalidAction.
int SNMPMessage::PduTagForAction(int action, int version)
{
    switch (action) {
    case 1:
    case 8:
    case 9:
        return GetRequest;
    case 2:
        return GetNextRequest;
    case 3:
        return SetRequest;
    case 4:
        return Response;
    case 5:
        return version == V1 ? TrapV1 : TrapV2;
    case 6:
        return GetBulkRequest;
    case 7:
        return InformRequest;
    case 10:
    case 11:
        return Report;
    default:
        return -1;
    }
}

int SNMPMessage::Build(int action, VarBindList &list)
{
    failureText = nullptr;
    const int tag = PduTagForAction(action, version);
    if (tag < 0)
        return ErrInvalidAction;
    // These are taken before BuildPdu advances requestId. For example, with requestId 7 the PDU
    // carries 7, builtRequestId is 7 and requestId is 8 afterwards.
    builtRequestId = requestId;
    builtMsgId = msgId;

    if (tag == GetRequest || tag == GetNextRequest) {
        // A request's binding is a Null: no value of an earlier answer stays under it (a
        // request that fails leaves the list as it was sent).
        for (int i = 0; i < list.Count(); ++i) {
            list.At(i)->type = ber::Null;
            list.At(i)->value.Clear();
        }
    }
    // Actions 8 and 9 send a GetRequest whose binding SEQUENCE is empty, whatever the list holds.
    const bool discovery = action == 8 || action == 9;
    InlineBuffer pdu;
    if (const int rc = BuildPdu(static_cast<std::uint8_t>(tag), discovery, list, pdu)) {
        failureText = PduFailure;
        return rc;
    }

    if (version == V3) {
        // Without a codec this yields ErrUnsupportedVersion, and failureText is still set to the
        // packet message.
        const int rc
            = m_v3 ? m_v3->BuildV3(action, *this, ber::ViewOf(pdu)) : ErrUnsupportedVersion;
        if (rc)
            failureText = PacketFailure;
        return rc;
    }
    packet.Clear();
    // The version field is 0 for V1 and 1 otherwise; V3 never reaches this line.
    int rc = ber::AppendInt(packet, version == V1 ? 0 : 1);
    if (!rc)
        rc = ber::AppendString(packet, community.Data(), static_cast<long>(community.Length()));
    if (!rc)
        rc = packet.Append(pdu.Data(), static_cast<long>(pdu.Length()));
    if (!rc)
        rc = ber::WrapConstructed(packet, ber::Sequence);
    if (rc)
        failureText = PacketFailure;
    return rc;
}

// A v1 trap has its own layout (enterprise, agent address, generic and specific trap, time stamp)
// with no request-id, so requestId does not advance for it. Every other PDU starts with the
// request-id and two integers. Those are nonRepeaters and maxRepetitions for GetBulk, and
// otherwise the error status (zero except for Response and Report) and errorIndex as held.
int SNMPMessage::BuildPdu(
    std::uint8_t tag, bool emptyVarBinds, VarBindList &list, InlineBuffer &pdu)
{
    InlineBuffer contents;
    int rc = 0;
    if (tag == TrapV1) {
        // agentAddress is already in network order, so its four bytes go out in memory order.
        std::uint32_t address = agentAddress;
        rc = ber::AppendOid(contents, enterprise.Text());
        if (!rc)
            rc = ber::AppendString(contents, &address, 4, ber::IpAddress);
        if (!rc)
            rc = ber::AppendInt(contents, genericTrap);
        if (!rc)
            rc = ber::AppendInt(contents, specificTrap);
        if (!rc) {
            // A non-zero high word picks the 64-bit form: high 1 and low 0 send 4294967296
            // TimeTicks.
            rc = timeStampHigh
                ? ber::AppendUnsigned64(contents, timeStampHigh, timeStampLow, ber::TimeTicks)
                : ber::AppendUnsigned(contents, timeStampLow, ber::TimeTicks);
        }
    } else {
        // Requests and traps carry no error of their own; a Response or Report carries ours.
        const bool carriesError = tag == Response || tag == Report;
        rc = AppendInt32(contents, requestId);
        if (!rc) {
            if (tag == GetBulkRequest) {
                rc = AppendInt32(contents, nonRepeaters);
                if (!rc)
                    rc = AppendInt32(contents, maxRepetitions);
            } else {
                rc = AppendInt32(contents, carriesError ? errorStatus : 0);
                if (!rc)
                    rc = AppendInt32(contents, errorIndex);
            }
        }
        // requestId advances once the header integers are written, even if the bindings fail
        // afterwards.
        if (!rc)
            ++requestId;
    }
    if (!rc) {
        InlineBuffer bindings;
        rc = BuildVarBinds(list, emptyVarBinds, bindings);
        if (!rc)
            rc = contents.Append(bindings.Data(), static_cast<long>(bindings.Length()));
    }
    if (!rc)
        rc = ber::AppendItem(pdu, tag, ber::ViewOf(contents));
    return rc;
}

// Each binding becomes SEQUENCE { OID, value }. Entries for which Find returns null are skipped.
// With emptyList the loop never runs and an empty SEQUENCE results.
int SNMPMessage::BuildVarBinds(const VarBindList &list, bool emptyList, InlineBuffer &out)
{
    out.Clear();
    for (int i = 0; !emptyList && i < list.Count(); ++i) {
        const VarBindList::Entry *entry = list.Find(i);
        if (!entry)
            continue;
        InlineBuffer binding;
        int rc = ber::AppendOid(binding, entry->oid.Text());
        if (!rc)
            rc = AppendValue(binding, entry->type, entry->value);
        if (!rc)
            rc = ber::WrapConstructed(binding, ber::Sequence);
        if (!rc)
            rc = out.Append(binding.Data(), static_cast<long>(binding.Length()));
        if (rc)
            return rc;
    }
    return ber::WrapConstructed(out, ber::Sequence);
}

// Integer text goes through ParseDecimal. The 32-bit unsigned types are cut to their low 32 bits,
// and TimeTicks and Counter64 are read as unsigned digits with no sign. Any other type from 0 to
// 0xFF sends the raw bytes under that tag, and anything outside that range cannot be a one-byte
// tag.
int SNMPMessage::AppendValue(InlineBuffer &out, int type, const InlineBuffer &value)
{
    const char *text = value.Text();
    switch (type) {
    case ber::Integer:
        return ber::AppendInt(out, ParseDecimal(text));
    case ber::Null:
    case ber::NoSuchObject:
    case ber::NoSuchInstance:
    case ber::EndOfMibView:
        return ber::AppendEmpty(out, static_cast<std::uint8_t>(type));
    case ber::ObjectId:
        return ber::AppendOid(out, text);
    case ber::IpAddress: {
        in_addr address {};
        // inet_pton returns 1 only for a valid dotted quad. It leaves s_addr in network order,
        // which is the byte order sent.
        if (inet_pton(AF_INET, text, &address) != 1)
            return ber::ErrCannotEncode;
        return ber::AppendString(out, &address.s_addr, 4, ber::IpAddress);
    }
    case ber::Counter32:
    case ber::Gauge32:
    case ber::UInteger32:
        return ber::AppendUnsigned(
            out, static_cast<std::uint32_t>(ParseDecimal(text)), static_cast<std::uint8_t>(type));
    case ber::TimeTicks:
    case ber::Counter64:
        return ber::AppendUnsigned(out, ParseUnsignedDigits(text), static_cast<std::uint8_t>(type));
    default:
        if (type < 0 || type > 0xFF)
            return ber::ErrCannotEncode;
        return ber::AppendString(
            out, value.Data(), static_cast<long>(value.Length()), static_cast<std::uint8_t>(type));
    }
}

// The datagram is copied so that m_run, a view into `packet`, stays valid until `packet` changes.
// Build clears `packet`, and Reset empties m_run. Versions 0 and 1 are accepted here, and 3 goes
// to the codec; any other value gives ErrUnsupportedVersion.
int SNMPMessage::ParseHeaders(const std::uint8_t *datagram, std::size_t length)
{
    m_run = {};
    if (const int rc = packet.Assign(datagram, static_cast<long>(length)))
        return rc;
    ber::View rest = ber::ViewOf(packet);
    std::uint8_t tag = 0;
    ber::View contents;
    // Only the first item of the datagram is read, and it must be the outer SEQUENCE.
    if (ber::NextItem(rest, tag, contents) != 0 || tag != ber::Sequence)
        return ber::ErrMalformed;
    m_run = contents;
    std::int64_t received = 0;
    if (ber::ReadInt(m_run, 0, received, &tag) != 0 || tag != ber::Integer)
        return ber::ErrMalformed;
    if (received == V1 || received == V2c) {
        version = static_cast<int>(received);
        return 0;
    }
    if (received != V3 || !m_v3)
        return ErrUnsupportedVersion;
    version = V3;
    return m_v3->ParseV3Headers(*this, m_run);
}

// Needs a successful ParseHeaders first, because it reads m_run. For v1 and v2c, item 1 must be
// the OCTET STRING community, and item 2, the PDU, may carry any tag; ParsePduContents checks that
// tag.
int SNMPMessage::ParsePdu(VarBindList &list)
{
    std::uint8_t tag = 0;
    ber::View contents;
    if (version == V3) {
        if (!m_v3)
            return ErrUnsupportedVersion;
        if (const int rc = m_v3->OpenScopedPdu(*this, m_run, tag, contents))
            return rc;
    } else {
        std::uint8_t communityTag = 0;
        ber::View communityBytes;
        if (ber::FindItem(m_run, 1, communityTag, communityBytes) != 0
            || communityTag != ber::OctetString)
            return ber::ErrMalformed;
        if (const int rc
            = community.Assign(communityBytes.data, static_cast<long>(communityBytes.length)))
            return rc;
        if (ber::FindItem(m_run, 2, tag, contents) != 0)
            return ber::ErrMalformed;
    }
    return ParsePduContents(tag, contents, list);
}

int SNMPMessage::ParsePduContents(std::uint8_t tag, ber::View contents, VarBindList &list)
{
    // The range 0xA0 to 0xA8 covers all nine PduTag values.
    if (tag < GetRequest || tag > Report)
        return ErrUnknownPduType;
    pduType = tag;
    ber::View bindings;
    int rc = 0;
    // The trap layout is read only for a V1 message; a TrapV1 tag under v2c is read with the
    // request-id layout.
    if (tag == TrapV1 && version == V1) {
        std::uint8_t itemTag = 0;
        ber::View item;
        std::uint32_t generic = 0;
        std::uint32_t specific = 0;
        rc = ber::ReadOid(contents, 0, enterprise, &itemTag);
        if (rc || itemTag != ber::ObjectId)
            return ber::ErrMalformed;
        // The agent address is exactly four bytes; anything else would be read past its end.
        if (ber::FindItem(contents, 1, itemTag, item) != 0 || itemTag != ber::IpAddress
            || item.length != 4)
            return ber::ErrMalformed;
        std::memcpy(&agentAddress, item.data, 4);
        if (ReadInt32(contents, 2, generic) || ReadInt32(contents, 3, specific))
            return ber::ErrMalformed;
        // Going through uint32 to int32 keeps the bits, so a negative value sent by BuildPdu comes
        // back unchanged.
        genericTrap = static_cast<std::int32_t>(generic);
        specificTrap = static_cast<std::int32_t>(specific);
        std::uint64_t stamp = 0;
        if (ber::ReadUnsigned64(contents, 4, stamp, &itemTag) != 0 || itemTag != ber::TimeTicks)
            return ber::ErrMalformed;
        // The 64-bit stamp is split as BuildPdu joins it: 4294967296 gives high 1 and low 0.
        timeStampHigh = static_cast<std::uint32_t>(stamp >> 32);
        timeStampLow = static_cast<std::uint32_t>(stamp);
        rc = FindSequence(contents, 5, bindings);
    } else {
        rc = ReadInt32(contents, 0, requestId);
        if (!rc)
            rc = ReadInt32(contents, 1, tag == GetBulkRequest ? nonRepeaters : errorStatus);
        if (!rc)
            rc = ReadInt32(contents, 2, tag == GetBulkRequest ? maxRepetitions : errorIndex);
        if (!rc)
            rc = FindSequence(contents, 3, bindings);
    }
    if (rc)
        return rc;
    return ParseVarBinds(bindings, list);
}

// The list is emptied first and grows one entry per binding, so a failure leaves the entries read
// so far. Reaching the end of the run (ErrMissing) is success. Items after the value inside a
// binding are not read.
int SNMPMessage::ParseVarBinds(ber::View run, VarBindList &list)
{
    if (const int rc = list.SetCount(0))
        return rc;
    std::uint8_t tag = 0;
    ber::View binding;
    for (int i = 0; i < VarBindList::Capacity; ++i) {
        const int rc = ber::NextItem(run, tag, binding);
        if (rc == ber::ErrMissing)
            return 0;
        if (rc || tag != ber::Sequence)
            return ber::ErrMalformed;
        std::uint8_t nameTag = 0;
        std::uint8_t valueTag = 0;
        ber::View name;
        ber::View value;
        if (ber::NextItem(binding, nameTag, name) != 0 || nameTag != ber::ObjectId
            || ber::NextItem(binding, valueTag, value) != 0)
            return ber::ErrMalformed;
        if (const int grown = list.SetCount(i + 1))
            return grown;
        VarBindList::Entry *entry = list.At(i);
        if (ber::OidContentsToText(name, entry->oid) != 0)
            return ber::ErrMalformed;
        entry->type = valueTag;
        if (const int converted = ValueToText(valueTag, value, entry->value))
            return converted;
    }
    // Bindings past the table's 1024 entries are ignored.
    return 0;
}

// `number` holds 32 characters, enough for any int64 or dotted quad. Exception tags become fixed
// texts, and unknown tags, OCTET STRING among them, keep their raw bytes.
int SNMPMessage::ValueToText(std::uint8_t tag, ber::View contents, InlineBuffer &text)
{
    char number[32];
    switch (tag) {
    case ber::Integer: {
        std::int64_t v = 0;
        if (!ber::DecodeInt(contents, v))
            return ber::ErrMalformed;
        // The length given is what snprintf wrote: at most 20 characters for an int64, so it
        // always fits.
        return text.Assign(number, std::snprintf(number, sizeof number, "%lld", (long long)v));
    }
    case ber::Null:
        return text.Assign("", 0);
    case ber::ObjectId:
        return ber::OidContentsToText(contents, text);
    case ber::IpAddress:
        // Only a four-byte address is accepted, so the four reads that follow stay inside the
        // contents.
        if (contents.length != 4)
            return ber::ErrMalformed;
        return text.Assign(number,
            std::snprintf(number, sizeof number, "%d.%d.%d.%d", contents.data[0], contents.data[1],
                contents.data[2], contents.data[3]));
    case ber::Counter32:
    case ber::Gauge32:
    case ber::UInteger32: {
        std::uint32_t v = 0;
        if (!ber::DecodeUnsigned32(contents, v))
            return ber::ErrMalformed;
        return FormatUnsignedDecimal(v, text);
    }
    case ber::TimeTicks:
    case ber::Counter64: {
        // A TimeTicks past 32 bits keeps its full value.
        std::uint64_t v = 0;
        if (!ber::DecodeUnsigned64(contents, v))
            return ber::ErrMalformed;
        return FormatUnsignedDecimal(v, text);
    }
    case ber::NoSuchObject:
        return text.Assign("error: noSuchObject");
    case ber::NoSuchInstance:
        return text.Assign("error: noSuchInstance");
    case ber::EndOfMibView:
        return text.Assign("error: endOfMibView");
    default:
        return text.Assign(contents.data, static_cast<long>(contents.length));
    }
}

} // namespace snmp
