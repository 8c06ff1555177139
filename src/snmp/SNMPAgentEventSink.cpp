#include "snmp/SNMPAgentEventSink.h"

#include "snmp/ConfigSetting.h"
#include "snmp/SNMPAgentInterface.h"

namespace snmp {

namespace {

constexpr const char *kVersionString = "ZQSNMP_VERSION_1_0_0";

const char *authName(int protocol)
{
    return protocol == 1 ? "MD5" : protocol == 2 ? "SHA1" : "";
}

const char *privName(int algorithm)
{
    return algorithm == 1 ? "DES" : algorithm == 2 ? "AES" : algorithm == 3 ? "3DES" : "";
}

const char *text(const MethodCall &call, int i)
{
    return ArgumentText(call.Argument(i));
}

} // namespace

SNMPAgentEventSink::SNMPAgentEventSink(ComponentEventCallback callback, void *userData)
    : m_events(callback, userData)
{ }

SNMPAgentEventSink::~SNMPAgentEventSink()
{
    // Tell the host to stop watching while this object can still reach it.
    if (Descriptor() >= 0)
        Attach(-1, 0, 0);
}

const InterfaceTable<SNMPAgentEventSink> &SNMPAgentEventSink::Interface()
{
    using S = SNMPAgentEventSink;
    using K = PropertyKind;
    static const PropertyEntry<S> properties[] = {
        { agent::kVersionText, K::Text, false,
            [](S &, int, PropertyRead &r) { return r.Text(kVersionString); }, nullptr },
        { agent::kAcceptData, K::Flag, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.AcceptData() ? 1 : 0; },
            [](S &c, int, std::int64_t v, long) {
                c.SetAcceptData(v != 0);
                return 0;
            } },
        { agent::kActive, K::Flag, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.Descriptor() >= 0 ? 1 : 0; },
            [](S &c, int, std::int64_t v, long) { return c.SetActive(v != 0); } },
        { agent::kLocalEngineId, K::Bytes, false,
            [](S &c, int, PropertyRead &r) {
                return r.Bytes(c.LocalEngineId().Data(), c.LocalEngineId().Length());
            },
            [](S &c, int, std::int64_t v, long n) {
                return c.SetLocalEngineId(ArgumentText(v), n);
            } },
        { agent::kLocalHost, K::Text, false,
            [](S &c, int, PropertyRead &r) { return r.Keep(c.GetLocalHost()); },
            [](S &c, int, std::int64_t v, long) { return c.SetLocalHost(ArgumentText(v)); } },
        { agent::kLocalPort, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.GetLocalPort(); },
            [](S &c, int, std::int64_t v, long) { return c.SetLocalPort(int(v)); } },
        { agent::kObjCount, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.ObjCount(); },
            [](S &c, int, std::int64_t v, long) { return c.SetObjCount(int(v)); } },
        { agent::kObjType, K::Integer, true,
            [](S &c, int i, PropertyRead &) -> std::int64_t { return c.GetObjType(i); },
            [](S &c, int i, std::int64_t v, long) { return c.SetObjType(i, int(v)); },
            BadIndexGet::ZeroWithoutError },
        { agent::kObjId, K::Text, true,
            [](S &c, int i, PropertyRead &r) { return r.Text(c.GetObjId(i)); },
            [](S &c, int i, std::int64_t v, long) { return c.SetObjId(i, ArgumentText(v)); } },
        { agent::kObjTypeString, K::Text, true,
            [](S &c, int i, PropertyRead &r) { return r.Text(c.GetObjTypeString(i)); }, nullptr },
        { agent::kObjValue, K::Bytes, true,
            [](S &c, int i, PropertyRead &r) {
                const InlineBuffer *value = c.GetObjValue(i);
                return value ? r.Bytes(value->Data(), value->Length()) : r.Text("");
            },
            [](S &c, int i, std::int64_t v, long n) {
                return c.SetObjValue(i, ArgumentText(v), n);
            } },
        { agent::kRequestId, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.RequestId(); },
            [](S &c, int, std::int64_t v, long) {
                c.SetRequestId(std::uint32_t(v));
                return 0;
            } },
        { agent::kSNMPVersion, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.SNMPVersion(); },
            [](S &c, int, std::int64_t v, long) {
                c.SetSNMPVersion(int(v));
                return 0;
            } },
        { agent::kSysUpTime, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return std::uint32_t(c.SysUpTime()); },
            [](S &c, int, std::int64_t v, long) {
                c.SetSysUpTime(std::uint32_t(v));
                return 0;
            } },
        { agent::kCodePage, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.CodePage(); }, nullptr },
    };

    static const MethodEntry<S> methods[] = {
        { agent::kAddUser,
            [](S &c, MethodCall &call) {
                return c.AddUser(call.InputText(), int(call.Argument(1)), text(call, 2),
                    int(call.Argument(3)), text(call, 4));
            },
            true },
        { agent::kClearCache,
            [](S &c, MethodCall &) {
                c.ClearCache();
                return 0;
            } },
        { agent::kRemoveUser,
            [](S &c, MethodCall &call) {
                c.RemoveUser(call.InputText());
                return 0;
            },
            true },
        { agent::kSendSecureResponse,
            [](S &c, MethodCall &call) {
                return c.SendSecureResponse(call.InputText(), int(call.Argument(1)),
                    std::uint32_t(call.Argument(2)), int(call.Argument(3)), int(call.Argument(4)),
                    text(call, 5), int(call.Argument(6)), text(call, 7), int(call.Argument(8)),
                    text(call, 9));
            },
            true },
        { agent::kSendSecureTrap,
            [](S &c, MethodCall &call) {
                return c.SendSecureTrap(call.InputText(), text(call, 1), text(call, 2),
                    int(call.Argument(3)), text(call, 4), int(call.Argument(5)), text(call, 6));
            },
            true },
        { agent::kShowCache,
            [](S &c, MethodCall &) {
                c.ShowCache();
                return 0;
            } },
        { agent::kConfig,
            [](S &c, MethodCall &call) {
                c.ClearError();
                const int rc = DispatchConfig(c, call.InputText(), c.m_methodResult);
                call.SetResult(c.m_methodResult);
                return rc;
            },
            true, 1 },
        { agent::kDoEvents,
            [](S &c, MethodCall &) {
                c.DoEvents();
                return 0;
            } },
        { agent::kHashPasswords,
            [](S &c, MethodCall &) {
                c.HashPasswords();
                return 0;
            } },
        { agent::kReset, [](S &c, MethodCall &) { return c.DoAction(ActionReset); } },
        { agent::kSendResponse,
            [](S &c, MethodCall &call) {
                return c.SendResponse(call.InputText(), int(call.Argument(1)),
                    std::uint32_t(call.Argument(2)), ArgumentText(call.Argument(3)),
                    int(call.Argument(4)), int(call.Argument(5)));
            },
            true },
        { agent::kSendTrap,
            [](S &c, MethodCall &call) {
                return c.SendTrap(call.InputText(), ArgumentText(call.Argument(1)));
            },
            true },
        { agent::kValue,
            [](S &c, MethodCall &call) {
                const int rc = c.FindValueByOid(call.InputText(), c.m_methodResult);
                call.SetResult(c.m_methodResult);
                return rc;
            },
            true, 1 },
        // Socket notification off and on, and one socket pass with zero wait.
        { 2000,
            [](S &c, MethodCall &) {
                c.SetAsyncNotification(false);
                return 0;
            },
            false, -1, true },
        { 2001,
            [](S &c, MethodCall &) {
                c.SetAsyncNotification(true);
                return 0;
            },
            false, -1, true },
        { 2002, [](S &c, MethodCall &) { return c.RunSocketLoopNoWait(); }, false, -1, true },
    };

    static const InterfaceTable<S> table {
        properties,
        methods,
        [](S &c, int index) { return c.CheckObjIndex(index); },
        [](S &c, int code) { return c.Finish(code); },
        true,
    };
    return table;
}

int SNMPAgentEventSink::Finish(int code)
{
    SetErrorCodeOnly(code);
    if (code != 0 && !HasErrorText())
        SetErrorCode(code);
    return code;
}

std::int64_t SNMPAgentEventSink::GetProperty(int id, int index, int *length)
{
    return InterfaceGet(Interface(), *this, m_textResult, id, index, length);
}

int SNMPAgentEventSink::SetProperty(int id, int index, std::int64_t value, int length)
{
    return InterfaceSet(Interface(), *this, id, index, value, length);
}

int SNMPAgentEventSink::DoMethod(int id, int argCount, std::int64_t *args, int *lengths)
{
    return InterfaceDo(Interface(), *this, id, argCount, args, lengths);
}

// ---- events ------------------------------------------------------------------------------

void SNMPAgentEventSink::ShowCache()
{
    for (int i = 0; i < UsmSecurity::SlotCount; ++i) {
        UsmUser &slot = Usm().Slot(i);
        if (slot.IsFree())
            continue;
        EventArguments a;
        a.AddText(slot.UserName().Text());
        a.AddText(authName(slot.AuthProtocol()));
        a.AddText(slot.AuthPassword().Text());
        a.AddText(privName(slot.PrivAlgorithm()));
        a.AddText(slot.PrivPassword().Text());
        m_events.Raise(agent::kCacheEntry, a);
    }
}

void SNMPAgentEventSink::UserSecurityLevel(
    const char *userName, const ShortInlineBuffer &engineId, int &level)
{
    EventArguments a;
    a.AddText(userName);
    a.AddBytes(engineId.Data(), engineId.Length());
    const int slot = a.AddInOutInt(level);
    m_events.Raise(agent::kGetUserSecurityLevel, a);
    level = int(a.IntAt(slot));
}

bool SNMPAgentEventSink::UserPassword(
    const char *userName, int kind, ShortInlineBuffer &password, int &privAlgorithm)
{
    // The password starts as the user table's; the handler may supply or replace it. Never
    // logged.
    EventArguments a;
    a.AddInt(kind);
    a.AddText(userName);
    const int passwordSlot = a.AddInOutText(password.Text());
    const int algorithmSlot = a.AddInOutInt(privAlgorithm);
    m_events.Raise(agent::kGetUserPassword, a);
    password.Assign(a.TextAt(passwordSlot));
    privAlgorithm = int(a.IntAt(algorithmSlot));
    return true;
}

void SNMPAgentEventSink::RaiseRequest(int eventId, Request &request, const int *bulk)
{
    if (request.version == 3)
        RememberRequest(request.requestId, request.address, request.port);
    EventArguments a;
    a.AddInt(request.requestId);
    a.AddInt(request.version);
    a.AddText(request.community);
    a.AddText(request.user);
    a.AddInt(request.securityLevel);
    a.AddText(request.address);
    a.AddInt(request.port);
    if (bulk) {
        a.AddInt(bulk[0]);
        a.AddInt(bulk[1]);
    }
    const int indexSlot = a.AddInOutInt(request.errorIndex);
    const int statusSlot = a.AddInOutInt(request.errorStatus);
    a.AddText(ErrorStatusName(request.errorStatus));
    const int respondSlot = a.AddInOutInt(request.respond);
    m_events.Raise(eventId, a);
    request.errorIndex = int(a.IntAt(indexSlot));
    request.errorStatus = int(a.IntAt(statusSlot));
    request.respond = int(a.IntAt(respondSlot));
}

void SNMPAgentEventSink::FireGetRequest(Request &request)
{
    RaiseRequest(agent::kGetRequest, request, nullptr);
}

void SNMPAgentEventSink::FireGetNextRequest(Request &request)
{
    RaiseRequest(agent::kGetNextRequest, request, nullptr);
}

void SNMPAgentEventSink::FireSetRequest(Request &request)
{
    RaiseRequest(agent::kSetRequest, request, nullptr);
}

void SNMPAgentEventSink::FireGetBulkRequest(Request &request, int nonRepeaters, int maxRepetitions)
{
    const int bulk[2] = { nonRepeaters, maxRepetitions };
    RaiseRequest(agent::kGetBulkRequest, request, bulk);
}

void SNMPAgentEventSink::FireBadPacket(const std::uint8_t *packet, int length, const char *address,
    int port, int code, const char *text, int &report)
{
    EventArguments a;
    a.AddBytes(packet, std::size_t(length < 0 ? 0 : length));
    a.AddText(address);
    a.AddInt(port);
    a.AddInt(code);
    a.AddText(text);
    const int slot = a.AddInOutInt(report);
    m_events.Raise(agent::kBadPacket, a);
    report = int(a.IntAt(slot));
}

void SNMPAgentEventSink::FireReport(std::uint32_t requestId, int version, const char *community,
    const char *user, int securityLevel, const char *address, int port, int errorIndex,
    int errorStatus, const char *errorDescription)
{
    EventArguments a;
    a.AddInt(requestId);
    a.AddInt(version);
    a.AddText(community);
    a.AddText(user);
    a.AddInt(securityLevel);
    a.AddText(address);
    a.AddInt(port);
    a.AddInt(errorIndex);
    a.AddInt(errorStatus);
    a.AddText(errorDescription);
    m_events.Raise(agent::kReport, a);
}

void SNMPAgentEventSink::FirePacketTrace(
    const std::uint8_t *packet, int length, int direction, const char *address, int port)
{
    EventArguments a;
    a.AddBytes(packet, std::size_t(length < 0 ? 0 : length));
    a.AddInt(direction);
    a.AddText(address);
    a.AddInt(port);
    m_events.Raise(agent::kPacketTrace, a);
}

void SNMPAgentEventSink::FireDiscoveryRequest(const ShortInlineBuffer &engineId,
    std::uint32_t boots, std::uint32_t time, const char *user, int securityLevel,
    const char *address, int port, int &respond)
{
    EventArguments a;
    a.AddBytes(engineId.Data(), engineId.Length());
    a.AddInt(boots);
    a.AddInt(time);
    a.AddText(user);
    a.AddInt(securityLevel);
    a.AddText(address);
    a.AddInt(port);
    const int slot = a.AddInOutInt(respond);
    m_events.Raise(agent::kDiscoveryRequest, a);
    respond = int(a.IntAt(slot));
}

void SNMPAgentEventSink::FireHashPassword(const char *password, int protocol, InlineBuffer &hash)
{
    EventArguments a;
    a.AddText(password);
    a.AddInt(protocol);
    const int slot = a.AddInOutText(hash.Text());
    m_events.Raise(agent::kHashPassword, a);
    hash.Assign(a.TextAt(slot));
}

void SNMPAgentEventSink::FireError(int code, const char *text)
{
    EventArguments a;
    a.AddInt(code);
    a.AddText(text);
    m_events.Raise(agent::kError, a);
}

void SNMPAgentEventSink::FireReadyToSend()
{
    m_events.Raise(agent::kReadyToSend);
}

int SNMPAgentEventSink::HostWait(int &millis)
{
    EventArguments a;
    const int slot = a.AddInOutInt(millis);
    const int result = m_events.Raise(kHostEventWait, a);
    millis = int(a.IntAt(slot));
    return result == -1 ? -1 : 0;
}

void SNMPAgentEventSink::HostRegister(int fd, int mask, intptr_t &handle)
{
    EventArguments a;
    a.AddInt(fd);
    a.AddInt(mask);
    const int slot = a.AddInOutInt(handle);
    m_events.Raise(kHostEventStartNotify, a);
    handle = intptr_t(a.IntAt(slot));
}

void SNMPAgentEventSink::HostUnregister(intptr_t handle)
{
    EventArguments a;
    a.AddInt(handle);
    m_events.Raise(kHostEventStopNotify, a);
}

// ---- the numbered entry points -----------------------------------------------------------

SNMPAgentEventSink *SNMPAgent_Create(ComponentEventCallback callback, void *userData)
{
    try {
        return new SNMPAgentEventSink(callback, userData);
    } catch (...) {
        return nullptr;
    }
}

int SNMPAgent_Destroy(SNMPAgentEventSink *component)
{
    delete component;
    return 0;
}

std::int64_t SNMPAgent_Get(SNMPAgentEventSink *component, int propertyId, int index, int *length)
{
    return component ? component->GetProperty(propertyId, index, length) : 0;
}

int SNMPAgent_Set(
    SNMPAgentEventSink *component, int propertyId, int index, std::int64_t value, int length)
{
    return component ? component->SetProperty(propertyId, index, value, length) : -1;
}

int SNMPAgent_Do(
    SNMPAgentEventSink *component, int methodId, int argCount, std::int64_t *args, int *lengths)
{
    return component ? component->DoMethod(methodId, argCount, args, lengths) : -1;
}

const char *SNMPAgent_GetLastError(SNMPAgentEventSink *component)
{
    return component ? component->LastError() : "";
}

int SNMPAgent_GetLastErrorCode(SNMPAgentEventSink *component)
{
    return component ? component->LastErrorCode() : 0;
}

int SNMPAgent_CheckIndex(SNMPAgentEventSink *component, int propertyId, int index)
{
    if (!component)
        return -1;
    if (propertyId < agent::kObjType || propertyId > agent::kObjValue)
        return 0;
    if (index >= 0 && index < component->ObjCount())
        return 0;
    return component->SetError(agent::kErrIndexCheck, kInvalidObjectIndexText);
}

} // namespace snmp
