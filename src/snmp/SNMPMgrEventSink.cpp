#include "snmp/SNMPMgrEventSink.h"

#include "snmp/ConfigSetting.h"
#include "snmp/SNMPMgrInterface.h"

namespace snmp {

SNMPMgrEventSink::SNMPMgrEventSink(ComponentEventCallback callback, void *userData)
    : m_events(callback, userData)
{ }

SNMPMgrEventSink::~SNMPMgrEventSink()
{
    // Tell the host to stop watching while this object can still reach it; the port's own
    // destructor then closes the socket without delivering what is queued.
    if (Descriptor() >= 0)
        Attach(-1, 0, 0);
}

// ---- the property and method table ------------------------------------------------------

const InterfaceTable<SNMPMgrEventSink> &SNMPMgrEventSink::Interface()
{
    using S = SNMPMgrEventSink;
    using P = PropertyEntry<S>;
    using M = MethodEntry<S>;
    using K = PropertyKind;
    // Sets that only store a number and cannot fail.
#define TARVIK_STORE(call)                                                                         \
    [](S &c, int, std::int64_t v, long) {                                                          \
        call;                                                                                      \
        return 0;                                                                                  \
    }
    static const P properties[] = {
        { mgr::kVersionText, K::Text, false,
            [](S &, int, PropertyRead &r) { return r.Text(mgr::kVersionString); }, nullptr },
        { mgr::kAcceptData, K::Flag, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.AcceptData() ? 1 : 0; },
            TARVIK_STORE(c.SetAcceptData(v != 0)) },
        { mgr::kActive, K::Flag, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.Descriptor() >= 0 ? 1 : 0; },
            [](S &c, int, std::int64_t v, long) { return c.SetActive(v != 0); } },
        { mgr::kAuthenticationPassword, K::Text, false,
            [](S &c, int, PropertyRead &r) { return r.Text(c.AuthenticationPassword()); },
            [](S &c, int, std::int64_t v, long) {
                return c.SetAuthenticationPassword(ArgumentText(v));
            } },
        { mgr::kAuthenticationProtocol, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.AuthenticationProtocol(); },
            TARVIK_STORE(c.SetAuthenticationProtocol(int(v))) },
        { mgr::kCommunity, K::Text, false,
            [](S &c, int, PropertyRead &r) { return r.Text(c.Community()); },
            [](S &c, int, std::int64_t v, long) { return c.SetCommunity(ArgumentText(v)); } },
        { mgr::kEncryptionAlgorithm, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.EncryptionAlgorithm(); },
            TARVIK_STORE(c.SetEncryptionAlgorithm(int(v))) },
        { mgr::kEncryptionPassword, K::Text, false,
            [](S &c, int, PropertyRead &r) { return r.Text(c.EncryptionPassword()); },
            [](S &c, int, std::int64_t v, long) {
                return c.SetEncryptionPassword(ArgumentText(v));
            } },
        { mgr::kErrorDescription, K::Text, false,
            [](S &c, int, PropertyRead &r) { return r.Text(c.ErrorDescription()); }, nullptr },
        { mgr::kErrorIndex, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.ErrorIndex(); }, nullptr },
        { mgr::kErrorStatus, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.ErrorStatus(); }, nullptr },
        { mgr::kLocalEngineId, K::Bytes, false,
            [](S &c, int, PropertyRead &r) {
                return r.Bytes(c.LocalEngineId().Data(), c.LocalEngineId().Length());
            },
            [](S &c, int, std::int64_t v, long n) {
                return c.SetLocalEngineId(ArgumentText(v), n);
            } },
        { mgr::kLocalHost, K::Text, false,
            [](S &c, int, PropertyRead &r) { return r.Keep(c.GetLocalHost()); },
            [](S &c, int, std::int64_t v, long) { return c.SetLocalHost(ArgumentText(v)); } },
        { mgr::kLocalPort, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.GetLocalPort(); },
            [](S &c, int, std::int64_t v, long) { return c.SetLocalPort(int(v)); } },
        { mgr::kObjCount, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.ObjCount(); },
            [](S &c, int, std::int64_t v, long) { return c.SetObjCount(int(v)); } },
        { mgr::kObjType, K::Integer, true,
            [](S &c, int i, PropertyRead &) -> std::int64_t { return c.GetObjType(i); },
            [](S &c, int i, std::int64_t v, long) { return c.SetObjType(i, int(v)); },
            BadIndexGet::ZeroWithoutError },
        { mgr::kObjId, K::Text, true,
            [](S &c, int i, PropertyRead &r) { return r.Text(c.GetObjId(i)); },
            [](S &c, int i, std::int64_t v, long) { return c.SetObjId(i, ArgumentText(v)); } },
        { mgr::kObjTypeString, K::Text, true,
            [](S &c, int i, PropertyRead &r) { return r.Text(c.GetObjTypeString(i)); }, nullptr },
        { mgr::kObjValue, K::Bytes, true,
            [](S &c, int i, PropertyRead &r) {
                const InlineBuffer *value = c.GetObjValue(i);
                return value ? r.Bytes(value->Data(), value->Length()) : r.Text("");
            },
            [](S &c, int i, std::int64_t v, long n) {
                return c.SetObjValue(i, ArgumentText(v), n);
            } },
        { mgr::kRemoteEngineBoots, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.RemoteEngineBoots(); },
            TARVIK_STORE(c.SetRemoteEngineBoots(std::uint32_t(v))) },
        { mgr::kRemoteEngineId, K::Bytes, false,
            [](S &c, int, PropertyRead &r) {
                return r.Bytes(c.RemoteEngineId().Data(), c.RemoteEngineId().Length());
            },
            [](S &c, int, std::int64_t v, long n) {
                return c.SetRemoteEngineId(ArgumentText(v), n);
            } },
        { mgr::kRemoteEngineTime, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.RemoteEngineTime(); },
            TARVIK_STORE(c.SetRemoteEngineTime(std::uint32_t(v))) },
        { mgr::kRemoteHost, K::Text, false,
            [](S &c, int, PropertyRead &r) { return r.Keep(c.GetRemoteHost()); },
            [](S &c, int, std::int64_t v, long) { return c.SetRemoteHost(ArgumentText(v)); } },
        { mgr::kRemotePort, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.GetRemotePort(); },
            [](S &c, int, std::int64_t v, long) { return c.SetRemotePort(int(v)); } },
        { mgr::kRequestId, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.RequestId(); },
            TARVIK_STORE(c.SetRequestId(std::uint32_t(v))) },
        { mgr::kSNMPVersion, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.SNMPVersion(); },
            TARVIK_STORE(c.SetSNMPVersion(int(v))) },
        { mgr::kStoreWalkObjects, K::Flag, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.StoreWalkObjects() ? 1 : 0; },
            TARVIK_STORE(c.SetStoreWalkObjects(v != 0)) },
        { mgr::kTimeout, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.GetTimeout(); },
            TARVIK_STORE(c.SetTimeout(int(v))) },
        { mgr::kUser, K::Text, false, [](S &c, int, PropertyRead &r) { return r.Text(c.User()); },
            [](S &c, int, std::int64_t v, long) { return c.SetUser(ArgumentText(v)); } },
        { mgr::kWalkLimit, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.WalkLimit(); },
            TARVIK_STORE(c.SetWalkLimit(int(v))) },
        { mgr::kCodePage, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.CodePage(); }, nullptr },
        // Accepted for old callers; nothing readable changes.
        { 252, K::Integer, false, nullptr, [](S &, int, std::int64_t, long) { return 0; },
            BadIndexGet::EmptyTextWithError, true },
        { 254, K::Integer, false, nullptr, [](S &, int, std::int64_t, long) { return 0; },
            BadIndexGet::EmptyTextWithError, true },
        { 255, K::Integer, false, nullptr, [](S &, int, std::int64_t, long) { return 0; },
            BadIndexGet::EmptyTextWithError, true },
    };
#undef TARVIK_STORE

    static const M methods[] = {
        { mgr::kConfig,
            [](S &c, MethodCall &call) {
                c.ClearError();
                const int rc = DispatchConfig(c, call.InputText(), c.m_methodResult);
                call.SetResult(c.m_methodResult);
                return rc;
            },
            true, 1 },
        { mgr::kDiscover, [](S &c, MethodCall &) { return c.Discover(); } },
        { mgr::kDoEvents,
            [](S &c, MethodCall &) {
                c.DoEvents();
                return 0;
            } },
        { mgr::kHashPasswords,
            [](S &c, MethodCall &) {
                c.HashPasswords();
                return 0;
            } },
        { mgr::kInterrupt, [](S &c, MethodCall &) { return c.DoAction(ActionReset); } },
        { mgr::kReset, [](S &c, MethodCall &) { return c.DoAction(ActionReset); } },
        { mgr::kSendGetBulkRequest,
            [](S &c, MethodCall &call) {
                c.SetBulkFields(std::uint32_t(std::int32_t(call.Argument(0))),
                    std::uint32_t(std::int32_t(call.Argument(1))));
                return c.DoAction(ActionGetBulk);
            } },
        { mgr::kSendGetNextRequest, [](S &c, MethodCall &) { return c.DoAction(ActionGetNext); } },
        { mgr::kSendGetRequest, [](S &c, MethodCall &) { return c.DoAction(ActionGet); } },
        { mgr::kSendInformRequest, [](S &c, MethodCall &) { return c.DoAction(ActionInform); } },
        { mgr::kSendSetRequest, [](S &c, MethodCall &) { return c.DoAction(ActionSet); } },
        { mgr::kValue,
            [](S &c, MethodCall &call) {
                c.ClearError();
                const int rc = c.FindValueByOid(call.InputText(), c.m_methodResult);
                if (rc != 0)
                    c.m_methodResult.Clear();
                call.SetResult(c.m_methodResult);
                return rc;
            },
            true, 1 },
        { mgr::kWalk, [](S &c, MethodCall &call) { return c.Walk(call.InputText()); }, true },
        { mgr::kSocketNotificationOff,
            [](S &c, MethodCall &) {
                c.SetAsyncNotification(false);
                return 0;
            },
            false, -1, true },
        { mgr::kSocketNotificationOn,
            [](S &c, MethodCall &) {
                c.SetAsyncNotification(true);
                return 0;
            },
            false, -1, true },
        { mgr::kSocketPass, [](S &c, MethodCall &) { return c.RunSocketLoopNoWait(); }, false, -1,
            true },
        { 255, [](S &, MethodCall &) { return 1; }, false, -1, true },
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

int SNMPMgrEventSink::Finish(int code)
{
    SetErrorCodeOnly(code);
    if (code != 0 && !HasErrorText())
        SetErrorCode(code);
    return code;
}

std::int64_t SNMPMgrEventSink::GetProperty(int id, int index, int *length)
{
    return InterfaceGet(Interface(), *this, m_textResult, id, index, length);
}

int SNMPMgrEventSink::SetProperty(int id, int index, std::int64_t value, int length)
{
    return InterfaceSet(Interface(), *this, id, index, value, length);
}

int SNMPMgrEventSink::DoMethod(int id, int argCount, std::int64_t *args, int *lengths)
{
    return InterfaceDo(Interface(), *this, id, argCount, args, lengths);
}

// ---- events ------------------------------------------------------------------------------

void SNMPMgrEventSink::FireBadPacket(const std::uint8_t *packet, int length, const char *address,
    int port, int code, const char *text, int &report)
{
    EventArguments a;
    a.AddBytes(packet, std::size_t(length < 0 ? 0 : length));
    a.AddText(address);
    a.AddInt(port);
    a.AddInt(code);
    a.AddText(text);
    const int slot = a.AddInOutInt(report);
    m_events.Raise(mgr::kBadPacket, a);
    report = int(a.IntAt(slot));
}

void SNMPMgrEventSink::RaiseMessageEvent(int eventId, std::uint32_t requestId, int version,
    const char *community, const char *user, int securityLevel, const char *address, int port,
    int errorIndex, int errorStatus, const char *errorDescription, int *respond)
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
    const int slot = respond ? a.AddInOutInt(*respond) : -1;
    m_events.Raise(eventId, a);
    if (respond)
        *respond = int(a.IntAt(slot));
}

void SNMPMgrEventSink::FireResponse(std::uint32_t requestId, int version, const char *community,
    const char *user, int securityLevel, const char *address, int port, int errorIndex,
    int errorStatus, const char *errorDescription)
{
    RaiseMessageEvent(mgr::kResponse, requestId, version, community, user, securityLevel, address,
        port, errorIndex, errorStatus, errorDescription);
}

void SNMPMgrEventSink::FireReport(std::uint32_t requestId, int version, const char *community,
    const char *user, int securityLevel, const char *address, int port, int errorIndex,
    int errorStatus, const char *errorDescription)
{
    RaiseMessageEvent(mgr::kReport, requestId, version, community, user, securityLevel, address,
        port, errorIndex, errorStatus, errorDescription);
}

void SNMPMgrEventSink::FireTrap(std::uint32_t requestId, int version, const char *community,
    const char *user, int securityLevel, const char *trapOid, std::uint32_t timeStamp,
    const char *address, int port, const char *)
{
    // The manager's event has no place for a v1 trap's agent address.
    EventArguments a;
    a.AddInt(requestId);
    a.AddInt(version);
    a.AddText(community);
    a.AddText(user);
    a.AddInt(securityLevel);
    a.AddText(trapOid);
    a.AddInt(timeStamp);
    a.AddText(address);
    a.AddInt(port);
    m_events.Raise(mgr::kTrap, a);
}

void SNMPMgrEventSink::FireInformRequest(std::uint32_t requestId, int version,
    const char *community, const char *user, int securityLevel, const char *address, int port,
    int errorIndex, int errorStatus, const char *errorDescription, int &respond)
{
    RaiseMessageEvent(mgr::kInformRequest, requestId, version, community, user, securityLevel,
        address, port, errorIndex, errorStatus, errorDescription, &respond);
}

namespace {

void addDiscoveryArguments(EventArguments &a, const ShortInlineBuffer &engineId,
    std::uint32_t boots, std::uint32_t time, const char *user, int securityLevel,
    const char *address, int port)
{
    a.AddBytes(engineId.Data(), engineId.Length());
    a.AddInt(boots);
    a.AddInt(time);
    a.AddText(user);
    a.AddInt(securityLevel);
    a.AddText(address);
    a.AddInt(port);
}

} // namespace

void SNMPMgrEventSink::FireDiscoveryRequest(const ShortInlineBuffer &engineId, std::uint32_t boots,
    std::uint32_t time, const char *user, int securityLevel, const char *address, int port,
    int &respond)
{
    EventArguments a;
    addDiscoveryArguments(a, engineId, boots, time, user, securityLevel, address, port);
    const int slot = a.AddInOutInt(respond);
    m_events.Raise(mgr::kDiscoveryRequest, a);
    respond = int(a.IntAt(slot));
}

void SNMPMgrEventSink::FireDiscoveryResponse(const ShortInlineBuffer &engineId, std::uint32_t boots,
    std::uint32_t time, const char *user, int securityLevel, const char *address, int port)
{
    EventArguments a;
    addDiscoveryArguments(a, engineId, boots, time, user, securityLevel, address, port);
    m_events.Raise(mgr::kDiscoveryResponse, a);
}

void SNMPMgrEventSink::FireHashPassword(const char *password, int protocol, InlineBuffer &hash)
{
    EventArguments a;
    a.AddText(password);
    a.AddInt(protocol);
    const int slot = a.AddInOutText(hash.Text());
    m_events.Raise(mgr::kHashPassword, a);
    hash.Assign(a.TextAt(slot));
}

void SNMPMgrEventSink::FirePacketTrace(
    const std::uint8_t *packet, int length, int direction, const char *address, int port)
{
    EventArguments a;
    a.AddBytes(packet, std::size_t(length < 0 ? 0 : length));
    a.AddInt(direction);
    a.AddText(address);
    a.AddInt(port);
    m_events.Raise(mgr::kPacketTrace, a);
}

void SNMPMgrEventSink::FireError(int code, const char *text)
{
    EventArguments a;
    a.AddInt(code);
    a.AddText(text);
    m_events.Raise(mgr::kError, a);
}

void SNMPMgrEventSink::FireReadyToSend()
{
    m_events.Raise(mgr::kReadyToSend);
}

int SNMPMgrEventSink::HostWait(int &millis)
{
    EventArguments a;
    const int slot = a.AddInOutInt(millis);
    const int result = m_events.Raise(kHostEventWait, a);
    millis = int(a.IntAt(slot));
    return result == -1 ? -1 : 0;
}

void SNMPMgrEventSink::HostRegister(int fd, int mask, intptr_t &handle)
{
    EventArguments a;
    a.AddInt(fd);
    a.AddInt(mask);
    const int slot = a.AddInOutInt(handle);
    m_events.Raise(kHostEventStartNotify, a);
    handle = intptr_t(a.IntAt(slot));
}

void SNMPMgrEventSink::HostUnregister(intptr_t handle)
{
    EventArguments a;
    a.AddInt(handle);
    m_events.Raise(kHostEventStopNotify, a);
}

// ---- the numbered entry points -----------------------------------------------------------

SNMPMgrEventSink *SNMPMgr_Create(ComponentEventCallback callback, void *userData)
{
    try {
        return new SNMPMgrEventSink(callback, userData);
    } catch (...) {
        return nullptr;
    }
}

int SNMPMgr_Destroy(SNMPMgrEventSink *component)
{
    delete component;
    return 0;
}

std::int64_t SNMPMgr_Get(SNMPMgrEventSink *component, int propertyId, int index, int *length)
{
    return component ? component->GetProperty(propertyId, index, length) : 0;
}

int SNMPMgr_Set(
    SNMPMgrEventSink *component, int propertyId, int index, std::int64_t value, int length)
{
    return component ? component->SetProperty(propertyId, index, value, length) : -1;
}

int SNMPMgr_Do(
    SNMPMgrEventSink *component, int methodId, int argCount, std::int64_t *args, int *lengths)
{
    return component ? component->DoMethod(methodId, argCount, args, lengths) : -1;
}

const char *SNMPMgr_GetLastError(SNMPMgrEventSink *component)
{
    return component ? component->LastError() : "";
}

int SNMPMgr_GetLastErrorCode(SNMPMgrEventSink *component)
{
    return component ? component->LastErrorCode() : 0;
}

} // namespace snmp
