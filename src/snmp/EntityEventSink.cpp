/*
 * Carries the engine's callbacks out to the host. Each Fire override checks the member's event id.
 * When the id is 0 it calls the engine's own version; otherwise it packs the arguments into an
 * EventArguments in a fixed order, raises the event through m_events and copies each in-out slot
 * back into the caller's variable. The host hooks raise the fixed host events the same way, with
 * no id check. The static factories build the property and method entries the members share, as
 * lambdas that reach the Sink only through its accessors.
 */
#include "snmp/EntityEventSink.h"

#include "snmp/ConfigSetting.h"
#include "snmp/ReceiverInterface.h"
#include "snmp/SNMPAgentEventSink.h"
#include "snmp/SNMPMgrEventSink.h"
#include "snmp/SNMPTrapMgrEventSink.h"

namespace snmp {

const char *AuthProtocolName(int protocol)
{
    // Any other number, 0 and negatives included, gives the empty text, never a null pointer.
    return protocol == 1 ? "MD5" : protocol == 2 ? "SHA1" : "";
}

const char *PrivAlgorithmName(int algorithm)
{
    return algorithm == 1 ? "DES" : algorithm == 2 ? "AES" : algorithm == 3 ? "3DES" : "";
}

// ---- events ------------------------------------------------------------------------------

void AddDiscoveryArguments(EventArguments &a, const ShortInlineBuffer &engineId,
    std::uint32_t boots, std::uint32_t time, const char *user, int securityLevel,
    const char *address, int port)
{
    // The engine id goes in as bytes with its length, so a zero byte inside it does not cut it
    // short.
    a.AddBytes(engineId.Data(), engineId.Length());
    a.AddInt(boots);
    a.AddInt(time);
    a.AddText(user);
    a.AddInt(securityLevel);
    a.AddText(address);
    a.AddInt(port);
}

template<class Sink, class Engine>
void EntityEventSink<Sink, Engine>::FireBadPacket(const std::uint8_t *packet, int length,
    const char *address, int port, int code, const char *text, int &report)
{
    // The qualified Engine:: call runs the base version directly instead of dispatching back to
    // this override, which would recurse.
    if (!m_ids.badPacket)
        return Engine::FireBadPacket(packet, length, address, port, code, text, report);
    EventArguments a;
    // A negative length is clamped to 0 before the conversion; otherwise -1 would become a huge
    // size_t.
    a.AddBytes(packet, std::size_t(length < 0 ? 0 : length));
    a.AddText(address);
    a.AddInt(port);
    a.AddInt(code);
    a.AddText(text);
    // AddInOutInt returns the slot it used, and the handler may overwrite it. For example, report
    // passed in as 1 and set to 0 by the handler comes back as 0.
    const int slot = a.AddInOutInt(report);
    m_events.Raise(m_ids.badPacket, a);
    report = int(a.IntAt(slot));
}

template<class Sink, class Engine>
void EntityEventSink<Sink, Engine>::RaiseMessageEvent(
    int eventId, Request &request, const char *errorDescription, const int *bulk, bool withRespond)
{
    EventArguments a;
    a.AddInt(request.requestId);
    a.AddInt(request.version);
    a.AddText(request.community);
    a.AddText(request.user);
    a.AddInt(request.securityLevel);
    a.AddText(request.address);
    a.AddInt(request.port);
    // The two bulk fields shift every later argument by two, which is why the in-out positions are
    // taken from AddInOutInt instead of being fixed numbers.
    if (bulk) {
        a.AddInt(bulk[0]);
        a.AddInt(bulk[1]);
    }
    const int indexSlot = a.AddInOutInt(request.errorIndex);
    const int statusSlot = a.AddInOutInt(request.errorStatus);
    a.AddText(errorDescription);
    // -1 marks "no respond slot"; it is never read, because the read-back below is guarded by the
    // same flag.
    const int respondSlot = withRespond ? a.AddInOutInt(request.respond) : -1;
    m_events.Raise(eventId, a);
    request.errorIndex = int(a.IntAt(indexSlot));
    request.errorStatus = int(a.IntAt(statusSlot));
    if (withRespond)
        request.respond = int(a.IntAt(respondSlot));
}

template<class Sink, class Engine>
void EntityEventSink<Sink, Engine>::FireReport(std::uint32_t requestId, int version,
    const char *community, const char *user, int securityLevel, const char *address, int port,
    int errorIndex, int errorStatus, const char *errorDescription)
{
    if (!m_ids.report)
        return Engine::FireReport(requestId, version, community, user, securityLevel, address, port,
            errorIndex, errorStatus, errorDescription);
    // FireReport receives its error fields by value, so whatever the handler writes back stays in
    // this local Request. respond starts at 0 and is not offered.
    Request request { requestId, version, community, user, securityLevel, address, port, errorIndex,
        errorStatus, 0 };
    // There are no bulk fields and no respond argument for a report.
    RaiseMessageEvent(m_ids.report, request, errorDescription, nullptr, false);
}

template<class Sink, class Engine>
void EntityEventSink<Sink, Engine>::FirePacketTrace(
    const std::uint8_t *packet, int length, int direction, const char *address, int port)
{
    if (!m_ids.packetTrace)
        return Engine::FirePacketTrace(packet, length, direction, address, port);
    EventArguments a;
    // The same clamp as in FireBadPacket keeps a negative length from wrapping.
    a.AddBytes(packet, std::size_t(length < 0 ? 0 : length));
    a.AddInt(direction);
    a.AddText(address);
    a.AddInt(port);
    m_events.Raise(m_ids.packetTrace, a);
}

template<class Sink, class Engine>
void EntityEventSink<Sink, Engine>::FireDiscoveryRequest(const ShortInlineBuffer &engineId,
    std::uint32_t boots, std::uint32_t time, const char *user, int securityLevel,
    const char *address, int port, int &respond)
{
    if (!m_ids.discoveryRequest)
        return Engine::FireDiscoveryRequest(
            engineId, boots, time, user, securityLevel, address, port, respond);
    EventArguments a;
    // The argument order is shared with the other discovery events, so the in-out respond always
    // follows the port.
    AddDiscoveryArguments(a, engineId, boots, time, user, securityLevel, address, port);
    const int slot = a.AddInOutInt(respond);
    m_events.Raise(m_ids.discoveryRequest, a);
    respond = int(a.IntAt(slot));
}

template<class Sink, class Engine>
void EntityEventSink<Sink, Engine>::FireHashPassword(
    const char *password, int protocol, InlineBuffer &hash)
{
    if (!m_ids.hashPassword)
        return Engine::FireHashPassword(password, protocol, hash);
    EventArguments a;
    a.AddText(password);
    a.AddInt(protocol);
    // The current hash is offered as the starting text. The buffer is then reassigned from
    // whatever the slot holds, so if the handler leaves the slot alone the hash comes back
    // unchanged.
    const int slot = a.AddInOutText(hash.Text());
    m_events.Raise(m_ids.hashPassword, a);
    hash.Assign(a.TextAt(slot));
}

template<class Sink, class Engine>
void EntityEventSink<Sink, Engine>::FireError(int code, const char *text)
{
    if (!m_ids.error)
        return Engine::FireError(code, text);
    EventArguments a;
    a.AddInt(code);
    a.AddText(text);
    m_events.Raise(m_ids.error, a);
}

template<class Sink, class Engine> void EntityEventSink<Sink, Engine>::FireReadyToSend()
{
    if (!m_ids.readyToSend)
        return Engine::FireReadyToSend();
    // This event carries no arguments at all.
    m_events.Raise(m_ids.readyToSend);
}

template<class Sink, class Engine>
void EntityEventSink<Sink, Engine>::UserSecurityLevel(
    const char *userName, const ShortInlineBuffer &engineId, int &level)
{
    if (!m_ids.getUserSecurityLevel)
        return Engine::UserSecurityLevel(userName, engineId, level);
    EventArguments a;
    a.AddText(userName);
    // The engine id goes in as raw bytes with its length, as in AddDiscoveryArguments.
    a.AddBytes(engineId.Data(), engineId.Length());
    const int slot = a.AddInOutInt(level);
    m_events.Raise(m_ids.getUserSecurityLevel, a);
    level = int(a.IntAt(slot));
}

template<class Sink, class Engine>
void EntityEventSink<Sink, Engine>::RaiseUserPassword(int eventId, const char *userName, int kind,
    const ShortInlineBuffer *engineId, ShortInlineBuffer &password, int &privAlgorithm)
{
    // The password starts as the user table's; the handler may supply or replace it.
    EventArguments a;
    a.AddInt(kind);
    a.AddText(userName);
    // When no engine id is given, the password and algorithm slots move up by one; their positions
    // come from the Add calls rather than being fixed.
    if (engineId)
        a.AddBytes(engineId->Data(), engineId->Length());
    const int passwordSlot = a.AddInOutText(password.Text());
    const int algorithmSlot = a.AddInOutInt(privAlgorithm);
    m_events.Raise(eventId, a);
    password.Assign(a.TextAt(passwordSlot));
    privAlgorithm = int(a.IntAt(algorithmSlot));
}

// There is no id check here: the host hooks always raise their fixed event.
template<class Sink, class Engine> int EntityEventSink<Sink, Engine>::HostWait(int &millis)
{
    EventArguments a;
    const int slot = a.AddInOutInt(millis);
    const int result = m_events.Raise(kHostEventWait, a);
    millis = int(a.IntAt(slot));
    // Only -1 passes through; any other result, for example 5, becomes 0.
    return result == -1 ? -1 : 0;
}

template<class Sink, class Engine>
void EntityEventSink<Sink, Engine>::HostRegister(int fd, int mask, intptr_t &handle)
{
    EventArguments a;
    a.AddInt(fd);
    a.AddInt(mask);
    // The handle travels through an integer slot and is cast back to intptr_t after the host fills
    // it in.
    const int slot = a.AddInOutInt(handle);
    m_events.Raise(kHostEventStartNotify, a);
    handle = intptr_t(a.IntAt(slot));
}

template<class Sink, class Engine>
void EntityEventSink<Sink, Engine>::HostUnregister(intptr_t handle)
{
    EventArguments a;
    a.AddInt(handle);
    m_events.Raise(kHostEventStopNotify, a);
}

template<class Sink, class Engine> int EntityEventSink<Sink, Engine>::Finish(int code)
{
    // A call that succeeded leaves no text of a failure that happened on its way (a datagram
    // that a socket pass dropped): code and text tell the same.
    if (code == 0) {
        // A success also wipes the text a dropped datagram may have left earlier in the same call.
        this->ClearError();
        return 0;
    }
    // The code is stored first, keeping any text the failing call already set. SetErrorCode then
    // fills in text only when there was none.
    this->SetErrorCodeOnly(code);
    if (!this->HasErrorText())
        this->SetErrorCode(code);
    return code;
}

// ---- shared properties -------------------------------------------------------------------

template<class Sink, class Engine>
auto EntityEventSink<Sink, Engine>::VersionTextProperty(int id) -> Property
{
    // The text is fixed, and the entry has no setter.
    return { id, PropertyKind::Text, false,
        [](Sink &, int, PropertyRead &r) { return r.Text("ZQSNMP_VERSION_1_0_0"); }, nullptr };
}

template<class Sink, class Engine>
auto EntityEventSink<Sink, Engine>::AcceptDataProperty(int id) -> Property
{
    // The third field is false for unindexed entries. Only the Obj* entries below pass true, and
    // only their lambdas use the index.
    return { id, PropertyKind::Flag, false,
        [](Sink &c, int, PropertyRead &) -> std::int64_t { return c.AcceptData() ? 1 : 0; },
        [](Sink &c, int, std::int64_t v, long) {
            // Any nonzero value turns the flag on. This setter reports 0 whatever happens.
            c.SetAcceptData(v != 0);
            return 0;
        } };
}

template<class Sink, class Engine>
auto EntityEventSink<Sink, Engine>::ActiveProperty(int id) -> Property
{
    return { id, PropertyKind::Flag, false,
        [](Sink &c, int, PropertyRead &) -> std::int64_t { return c.Descriptor() >= 0 ? 1 : 0; },
        [](Sink &c, int, std::int64_t v, long) { return c.SetActive(v != 0); } };
}

template<class Sink, class Engine>
auto EntityEventSink<Sink, Engine>::LocalEngineIdProperty(int id) -> Property
{
    return { id, PropertyKind::Bytes, false,
        [](Sink &c, int, PropertyRead &r) {
            // The read hands over the bytes with an explicit length, so an engine id containing
            // zero bytes is returned whole.
            return r.Bytes(c.LocalEngineId().Data(), c.LocalEngineId().Length());
        },
        [](Sink &c, int, std::int64_t v, long n) {
            // The value arrives as the 64-bit argument plus its length n; ArgumentText turns the
            // argument into the text passed to the setter.
            return c.SetLocalEngineId(ArgumentText(v), n);
        } };
}

template<class Sink, class Engine>
auto EntityEventSink<Sink, Engine>::LocalHostProperty(int id) -> Property
{
    return { id, PropertyKind::Text, false,
        [](Sink &c, int, PropertyRead &r) { return r.Keep(c.GetLocalHost()); },
        [](Sink &c, int, std::int64_t v, long) { return c.SetLocalHost(ArgumentText(v)); } };
}

template<class Sink, class Engine>
auto EntityEventSink<Sink, Engine>::LocalPortProperty(int id) -> Property
{
    // The 64-bit value is narrowed to int before reaching the setter.
    return { id, PropertyKind::Integer, false,
        [](Sink &c, int, PropertyRead &) -> std::int64_t { return c.GetLocalPort(); },
        [](Sink &c, int, std::int64_t v, long) { return c.SetLocalPort(int(v)); } };
}

template<class Sink, class Engine>
auto EntityEventSink<Sink, Engine>::ObjCountProperty(int id) -> Property
{
    return { id, PropertyKind::Integer, false,
        [](Sink &c, int, PropertyRead &) -> std::int64_t { return c.ObjCount(); },
        [](Sink &c, int, std::int64_t v, long) { return c.SetObjCount(int(v)); } };
}

template<class Sink, class Engine>
auto EntityEventSink<Sink, Engine>::ObjTypeProperty(int id) -> Property
{
    return { id, PropertyKind::Integer, true,
        [](Sink &c, int i, PropertyRead &) -> std::int64_t { return c.GetObjType(i); },
        [](Sink &c, int i, std::int64_t v, long) { return c.SetObjType(i, int(v)); },
        BadIndexGet::ZeroWithoutError };
}

template<class Sink, class Engine>
auto EntityEventSink<Sink, Engine>::ObjIdProperty(int id) -> Property
{
    return { id, PropertyKind::Text, true,
        [](Sink &c, int i, PropertyRead &r) { return r.Text(c.GetObjId(i)); },
        [](Sink &c, int i, std::int64_t v, long) { return c.SetObjId(i, ArgumentText(v)); } };
}

template<class Sink, class Engine>
auto EntityEventSink<Sink, Engine>::ObjTypeStringProperty(int id) -> Property
{
    return { id, PropertyKind::Text, true,
        [](Sink &c, int i, PropertyRead &r) { return r.Text(c.GetObjTypeString(i)); }, nullptr };
}

template<class Sink, class Engine>
auto EntityEventSink<Sink, Engine>::ObjValueProperty(int id) -> Property
{
    return { id, PropertyKind::Bytes, true,
        [](Sink &c, int i, PropertyRead &r) {
            const InlineBuffer *value = c.GetObjValue(i);
            // A null value is reported as empty text rather than as bytes.
            return value ? r.Bytes(value->Data(), value->Length()) : r.Text("");
        },
        [](Sink &c, int i, std::int64_t v, long n) {
            return c.SetObjValue(i, ArgumentText(v), n);
        } };
}

template<class Sink, class Engine>
auto EntityEventSink<Sink, Engine>::RequestIdProperty(int id) -> Property
{
    return { id, PropertyKind::Integer, false,
        [](Sink &c, int, PropertyRead &) -> std::int64_t { return c.RequestId(); },
        [](Sink &c, int, std::int64_t v, long) {
            // The value wraps modulo 2^32. For example, -1 becomes 4294967295 and 2^32 + 5 becomes
            // 5. The setter always reports 0.
            c.SetRequestId(std::uint32_t(v));
            return 0;
        } };
}

template<class Sink, class Engine>
auto EntityEventSink<Sink, Engine>::SNMPVersionProperty(int id) -> Property
{
    return { id, PropertyKind::Integer, false,
        [](Sink &c, int, PropertyRead &) -> std::int64_t { return c.SNMPVersion(); },
        [](Sink &c, int, std::int64_t v, long) {
            // The value is stored as given, with no range check here, and the setter reports 0.
            c.SetSNMPVersion(int(v));
            return 0;
        } };
}

template<class Sink, class Engine>
auto EntityEventSink<Sink, Engine>::CodePageProperty(int id) -> Property
{
    return { id, PropertyKind::Integer, false,
        [](Sink &c, int, PropertyRead &) -> std::int64_t { return c.CodePage(); }, nullptr };
}

template<class Sink, class Engine>
auto EntityEventSink<Sink, Engine>::ReceiverProperties() -> std::array<Property, 13>
{
    // The entries are built in receiver id order. SNMPVersionProperty is not among them.
    return { VersionTextProperty(receiver::kVersionText), AcceptDataProperty(receiver::kAcceptData),
        ActiveProperty(receiver::kActive), LocalEngineIdProperty(receiver::kLocalEngineId),
        LocalHostProperty(receiver::kLocalHost), LocalPortProperty(receiver::kLocalPort),
        ObjCountProperty(receiver::kObjCount), ObjTypeProperty(receiver::kObjType),
        ObjIdProperty(receiver::kObjId), ObjTypeStringProperty(receiver::kObjTypeString),
        ObjValueProperty(receiver::kObjValue), RequestIdProperty(receiver::kRequestId),
        CodePageProperty(receiver::kCodePage) };
}

// ---- shared methods ----------------------------------------------------------------------

template<class Sink, class Engine>
auto EntityEventSink<Sink, Engine>::ConfigMethod(int id) -> Method
{
    return { id,
        [](Sink &c, MethodCall &call) {
            // Unlike ValueMethod, this call clears the last error before dispatching.
            c.ClearError();
            // m_methodResult is shared with ValueMethod, so each call of either replaces the
            // previous result. That result stays owned by the object after SetResult.
            const int rc = DispatchConfig(c, call.InputText(), c.m_methodResult);
            call.SetResult(c.m_methodResult);
            return rc;
        },
        true, 1 };
}

template<class Sink, class Engine>
auto EntityEventSink<Sink, Engine>::DoEventsMethod(int id) -> Method
{
    return { id, [](Sink &c, MethodCall &) {
                // This method reports 0 regardless of what DoEvents did.
                c.DoEvents();
                return 0;
            } };
}

template<class Sink, class Engine>
auto EntityEventSink<Sink, Engine>::HashPasswordsMethod(int id) -> Method
{
    return { id, [](Sink &c, MethodCall &) {
                // This method always reports 0.
                c.HashPasswords();
                return 0;
            } };
}

template<class Sink, class Engine> auto EntityEventSink<Sink, Engine>::ResetMethod(int id) -> Method
{
    // The method's code is DoAction's own code for the engine's reset action.
    return { id, [](Sink &c, MethodCall &) { return c.DoAction(Engine::ActionReset); } };
}

template<class Sink, class Engine> auto EntityEventSink<Sink, Engine>::ValueMethod(int id) -> Method
{
    // The value text comes back as argument 1; a missing OID leaves it empty with 322.
    return { id,
        [](Sink &c, MethodCall &call) {
            // FindValueByOid writes straight into the shared m_methodResult buffer, the same one
            // ConfigMethod uses.
            const int rc = c.FindValueByOid(call.InputText(), c.m_methodResult);
            call.SetResult(c.m_methodResult);
            return rc;
        },
        true, 1 };
}

template<class Sink, class Engine>
auto EntityEventSink<Sink, Engine>::ClearCacheMethod(int id) -> Method
{
    return { id, [](Sink &c, MethodCall &) {
                // This empties the USM user cache and always reports 0.
                c.Usm().ClearUsers();
                return 0;
            } };
}

template<class Sink, class Engine>
auto EntityEventSink<Sink, Engine>::SocketMethods() -> std::array<Method, 3>
{
    // The result is the call's own and does not become the last error.
    return { Method { 2000,
                 [](Sink &c, MethodCall &) {
                     // Each of these entries passes true as its last field, which ConfigMethod and
                     // ValueMethod leave at its default.
                     c.SetAsyncNotification(false);
                     return 0;
                 },
                 false, -1, true },
        Method { 2001,
            [](Sink &c, MethodCall &) {
                c.SetAsyncNotification(true);
                return 0;
            },
            false, -1, true },
        Method { 2002, [](Sink &c, MethodCall &) { return c.RunSocketLoopNoWait(); }, false, -1,
            true } };
}

// The member templates are defined only in this file, so these three pairings are the only ones
// that link.
template class EntityEventSink<SNMPMgrEventSink, SNMPMgr>;
template class EntityEventSink<SNMPAgentEventSink, SNMPAgent>;
template class EntityEventSink<SNMPTrapMgrEventSink, SNMPTrapMgr>;

} // namespace snmp
