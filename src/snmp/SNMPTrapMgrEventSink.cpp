#include "snmp/SNMPTrapMgrEventSink.h"

#include "snmp/ConfigSetting.h"
#include "snmp/SNMPTrapMgrInterface.h"
#include "snmp/usm/UsmClock.h"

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

} // namespace

SNMPTrapMgrEventSink::SNMPTrapMgrEventSink(ComponentEventCallback callback, void *userData)
    : m_events(callback, userData)
{ }

SNMPTrapMgrEventSink::~SNMPTrapMgrEventSink()
{
    if (Descriptor() >= 0)
        Attach(-1, 0, 0);
}

const InterfaceTable<SNMPTrapMgrEventSink> &SNMPTrapMgrEventSink::Interface()
{
    using S = SNMPTrapMgrEventSink;
    using K = PropertyKind;
    static const PropertyEntry<S> properties[] = {
        { trapmgr::kVersionText, K::Text, false,
            [](S &, int, PropertyRead &r) { return r.Text(kVersionString); }, nullptr },
        { trapmgr::kAcceptData, K::Flag, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.AcceptData() ? 1 : 0; },
            [](S &c, int, std::int64_t v, long) {
                c.SetAcceptData(v != 0);
                return 0;
            } },
        { trapmgr::kActive, K::Flag, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.Descriptor() >= 0 ? 1 : 0; },
            [](S &c, int, std::int64_t v, long) { return c.SetActive(v != 0); } },
        { trapmgr::kLocalEngineId, K::Bytes, false,
            [](S &c, int, PropertyRead &r) {
                return r.Bytes(c.LocalEngineId().Data(), c.LocalEngineId().Length());
            },
            [](S &c, int, std::int64_t v, long n) {
                return c.SetLocalEngineId(ArgumentText(v), n);
            } },
        { trapmgr::kLocalHost, K::Text, false,
            [](S &c, int, PropertyRead &r) { return r.Keep(c.GetLocalHost()); },
            [](S &c, int, std::int64_t v, long) { return c.SetLocalHost(ArgumentText(v)); } },
        { trapmgr::kLocalPort, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.GetLocalPort(); },
            [](S &c, int, std::int64_t v, long) { return c.SetLocalPort(int(v)); } },
        { trapmgr::kObjCount, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.ObjCount(); },
            [](S &c, int, std::int64_t v, long) { return c.SetObjCount(int(v)); } },
        { trapmgr::kObjType, K::Integer, true,
            [](S &c, int i, PropertyRead &) -> std::int64_t { return c.GetObjType(i); },
            [](S &c, int i, std::int64_t v, long) { return c.SetObjType(i, int(v)); },
            BadIndexGet::ZeroWithoutError },
        { trapmgr::kObjId, K::Text, true,
            [](S &c, int i, PropertyRead &r) { return r.Text(c.GetObjId(i)); },
            [](S &c, int i, std::int64_t v, long) { return c.SetObjId(i, ArgumentText(v)); } },
        { trapmgr::kObjTypeString, K::Text, true,
            [](S &c, int i, PropertyRead &r) { return r.Text(c.GetObjTypeString(i)); }, nullptr },
        { trapmgr::kObjValue, K::Bytes, true,
            [](S &c, int i, PropertyRead &r) {
                const InlineBuffer *value = c.GetObjValue(i);
                return value ? r.Bytes(value->Data(), value->Length()) : r.Text("");
            },
            [](S &c, int i, std::int64_t v, long n) {
                return c.SetObjValue(i, ArgumentText(v), n);
            } },
        { trapmgr::kRequestId, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.RequestId(); },
            [](S &c, int, std::int64_t v, long) {
                c.SetRequestId(std::uint32_t(v));
                return 0;
            } },
        { trapmgr::kCodePage, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.CodePage(); }, nullptr },
    };

    static const MethodEntry<S> methods[] = {
        { trapmgr::kAddEngine,
            [](S &c, MethodCall &call) {
                return c.AddEngine(ArgumentText(call.Argument(0)), call.Length(0),
                    std::uint32_t(call.Argument(1)), std::uint32_t(call.Argument(2)));
            } },
        { trapmgr::kAddUser,
            [](S &c, MethodCall &call) {
                return c.AddUser(call.InputText(), ArgumentText(call.Argument(1)), call.Length(1),
                    int(call.Argument(2)), ArgumentText(call.Argument(3)), int(call.Argument(4)),
                    ArgumentText(call.Argument(5)));
            },
            true },
        { trapmgr::kClearCache,
            [](S &c, MethodCall &) {
                c.ClearCache();
                return 0;
            } },
        { trapmgr::kConfig,
            [](S &c, MethodCall &call) {
                c.ClearError();
                const int rc = DispatchConfig(c, call.InputText(), c.m_methodResult);
                call.SetResult(c.m_methodResult);
                return rc;
            },
            true, 1 },
        { trapmgr::kDoEvents,
            [](S &c, MethodCall &) {
                c.DoEvents();
                return 0;
            } },
        { trapmgr::kHashPasswords,
            [](S &c, MethodCall &) {
                c.HashPasswords();
                return 0;
            } },
        { trapmgr::kRemoveEngine,
            [](S &c, MethodCall &call) {
                c.RemoveEngine(ArgumentText(call.Argument(0)), call.Length(0));
                return 0;
            } },
        { trapmgr::kRemoveUser,
            [](S &c, MethodCall &call) {
                c.RemoveUser(call.InputText(), ArgumentText(call.Argument(1)), call.Length(1));
                return 0;
            },
            true },
        { trapmgr::kReset, [](S &c, MethodCall &) { return c.DoAction(ActionReset); } },
        { trapmgr::kShowCache,
            [](S &c, MethodCall &) {
                c.ShowCache();
                return 0;
            } },
        { trapmgr::kValue,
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

int SNMPTrapMgrEventSink::Finish(int code)
{
    SetErrorCodeOnly(code);
    if (code != 0 && !HasErrorText())
        SetErrorCode(code);
    return code;
}

std::int64_t SNMPTrapMgrEventSink::GetProperty(int id, int index, int *length)
{
    return InterfaceGet(Interface(), *this, m_textResult, id, index, length);
}

int SNMPTrapMgrEventSink::SetProperty(int id, int index, std::int64_t value, int length)
{
    return InterfaceSet(Interface(), *this, id, index, value, length);
}

int SNMPTrapMgrEventSink::DoMethod(int id, int argCount, std::int64_t *args, int *lengths)
{
    return InterfaceDo(Interface(), *this, id, argCount, args, lengths);
}

void SNMPTrapMgrEventSink::ShowCache()
{
    for (int i = 0; i < UsmSecurity::SlotCount; ++i) {
        UsmUser &slot = Usm().Slot(i);
        if (slot.IsFree())
            continue;
        const std::uint64_t clock = slot.TimeOffset() ? EngineTimeNow(slot.TimeOffset()) : 0;
        EventArguments a;
        a.AddBytes(slot.EngineId().Data(), slot.EngineId().Length());
        a.AddInt(std::uint32_t(clock >> 32));
        a.AddInt(std::uint32_t(clock));
        a.AddText(slot.UserName().Text());
        a.AddText(authName(slot.AuthProtocol()));
        a.AddText(slot.AuthPassword().Text());
        a.AddText(privName(slot.PrivAlgorithm()));
        a.AddText(slot.PrivPassword().Text());
        m_events.Raise(trapmgr::kCacheEntry, a);
    }
}

// ---- events ------------------------------------------------------------------------------

void SNMPTrapMgrEventSink::FireTrap(std::uint32_t requestId, int version, const char *community,
    const char *user, int securityLevel, const char *trapOid, std::uint32_t timeStamp,
    const char *address, int port, const char *agentAddress)
{
    EventArguments a;
    a.AddInt(requestId);
    a.AddInt(version);
    a.AddText(community);
    a.AddText(user);
    a.AddInt(securityLevel);
    a.AddText(trapOid);
    a.AddInt(timeStamp);
    a.AddText(agentAddress);
    a.AddText(address);
    a.AddInt(port);
    m_events.Raise(trapmgr::kTrap, a);
}

void SNMPTrapMgrEventSink::FireInform(Request &request)
{
    EventArguments a;
    a.AddInt(request.requestId);
    a.AddInt(request.version);
    a.AddText(request.community);
    a.AddText(request.user);
    a.AddInt(request.securityLevel);
    a.AddText(request.address);
    a.AddInt(request.port);
    const int indexSlot = a.AddInOutInt(request.errorIndex);
    const int statusSlot = a.AddInOutInt(request.errorStatus);
    a.AddText(ErrorStatusName(request.errorStatus));
    const int respondSlot = a.AddInOutInt(request.respond);
    m_events.Raise(trapmgr::kInformRequest, a);
    request.errorIndex = int(a.IntAt(indexSlot));
    request.errorStatus = int(a.IntAt(statusSlot));
    request.respond = int(a.IntAt(respondSlot));
}

void SNMPTrapMgrEventSink::UserSecurityLevel(
    const char *userName, const ShortInlineBuffer &engineId, int &level)
{
    EventArguments a;
    a.AddText(userName);
    a.AddBytes(engineId.Data(), engineId.Length());
    const int slot = a.AddInOutInt(level);
    m_events.Raise(trapmgr::kGetUserSecurityLevel, a);
    level = int(a.IntAt(slot));
}

bool SNMPTrapMgrEventSink::UserPassword(
    const char *userName, int kind, ShortInlineBuffer &password, int &privAlgorithm)
{
    // The password starts as the user table's; the handler may supply or replace it. Never
    // logged.
    EventArguments a;
    a.AddInt(kind);
    a.AddText(userName);
    a.AddBytes(IncomingEngineId().Data(), IncomingEngineId().Length());
    const int passwordSlot = a.AddInOutText(password.Text());
    const int algorithmSlot = a.AddInOutInt(privAlgorithm);
    m_events.Raise(trapmgr::kGetUserPassword, a);
    password.Assign(a.TextAt(passwordSlot));
    privAlgorithm = int(a.IntAt(algorithmSlot));
    return true;
}

void SNMPTrapMgrEventSink::FireBadPacket(const std::uint8_t *packet, int length,
    const char *address, int port, int code, const char *text, int &report)
{
    EventArguments a;
    a.AddBytes(packet, std::size_t(length < 0 ? 0 : length));
    a.AddText(address);
    a.AddInt(port);
    a.AddInt(code);
    a.AddText(text);
    const int slot = a.AddInOutInt(report);
    m_events.Raise(trapmgr::kBadPacket, a);
    report = int(a.IntAt(slot));
}

void SNMPTrapMgrEventSink::FirePacketTrace(
    const std::uint8_t *packet, int length, int direction, const char *address, int port)
{
    EventArguments a;
    a.AddBytes(packet, std::size_t(length < 0 ? 0 : length));
    a.AddInt(direction);
    a.AddText(address);
    a.AddInt(port);
    m_events.Raise(trapmgr::kPacketTrace, a);
}

void SNMPTrapMgrEventSink::FireDiscoveryRequest(const ShortInlineBuffer &engineId,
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
    m_events.Raise(trapmgr::kDiscoveryRequest, a);
    respond = int(a.IntAt(slot));
}

void SNMPTrapMgrEventSink::FireHashPassword(const char *password, int protocol, InlineBuffer &hash)
{
    EventArguments a;
    a.AddText(password);
    a.AddInt(protocol);
    const int slot = a.AddInOutText(hash.Text());
    m_events.Raise(trapmgr::kHashPassword, a);
    hash.Assign(a.TextAt(slot));
}

void SNMPTrapMgrEventSink::FireError(int code, const char *text)
{
    EventArguments a;
    a.AddInt(code);
    a.AddText(text);
    m_events.Raise(trapmgr::kError, a);
}

int SNMPTrapMgrEventSink::HostWait(int &millis)
{
    EventArguments a;
    const int slot = a.AddInOutInt(millis);
    const int result = m_events.Raise(kHostEventWait, a);
    millis = int(a.IntAt(slot));
    return result == -1 ? -1 : 0;
}

void SNMPTrapMgrEventSink::HostRegister(int fd, int mask, intptr_t &handle)
{
    EventArguments a;
    a.AddInt(fd);
    a.AddInt(mask);
    const int slot = a.AddInOutInt(handle);
    m_events.Raise(kHostEventStartNotify, a);
    handle = intptr_t(a.IntAt(slot));
}

void SNMPTrapMgrEventSink::HostUnregister(intptr_t handle)
{
    EventArguments a;
    a.AddInt(handle);
    m_events.Raise(kHostEventStopNotify, a);
}

// ---- the numbered entry points -----------------------------------------------------------

SNMPTrapMgrEventSink *SNMPTrapMgr_Create(ComponentEventCallback callback, void *userData)
{
    try {
        return new SNMPTrapMgrEventSink(callback, userData);
    } catch (...) {
        return nullptr;
    }
}

int SNMPTrapMgr_Destroy(SNMPTrapMgrEventSink *component)
{
    delete component;
    return 0;
}

std::int64_t SNMPTrapMgr_Get(
    SNMPTrapMgrEventSink *component, int propertyId, int index, int *length)
{
    return component ? component->GetProperty(propertyId, index, length) : 0;
}

int SNMPTrapMgr_Set(
    SNMPTrapMgrEventSink *component, int propertyId, int index, std::int64_t value, int length)
{
    return component ? component->SetProperty(propertyId, index, value, length) : -1;
}

int SNMPTrapMgr_Do(
    SNMPTrapMgrEventSink *component, int methodId, int argCount, std::int64_t *args, int *lengths)
{
    return component ? component->DoMethod(methodId, argCount, args, lengths) : -1;
}

const char *SNMPTrapMgr_GetLastError(SNMPTrapMgrEventSink *component)
{
    return component ? component->LastError() : "";
}

int SNMPTrapMgr_GetLastErrorCode(SNMPTrapMgrEventSink *component)
{
    return component ? component->LastErrorCode() : 0;
}

int SNMPTrapMgr_CheckIndex(SNMPTrapMgrEventSink *component, int propertyId, int index)
{
    if (!component)
        return -1;
    if (propertyId < trapmgr::kObjType || propertyId > trapmgr::kObjValue)
        return 0;
    if (index >= 0 && index < component->ObjCount())
        return 0;
    return component->SetError(280, kInvalidObjectIndexText);
}

} // namespace snmp
