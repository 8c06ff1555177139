#include "snmp/SNMPMgrEventSink.h"

#include "snmp/ConfigSetting.h"
#include "snmp/SNMPMgrInterface.h"

namespace snmp {

namespace {

const char kBadIndexText[] = "Invalid object index: must be in [0..ObjCount-1].";

// Ids reached through the larger numbers of older callers.
int baseId(int id)
{
    if (id > 20000)
        return id - 20000;
    if (id > 10000)
        return id - 10000;
    return id;
}

const char *textArg(std::int64_t value)
{
    return ArgumentText(value);
}

} // namespace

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

std::int64_t SNMPMgrEventSink::KeepText(const std::string &text)
{
    m_textResult.Assign(text.c_str());
    return TextArgument(m_textResult.Text());
}

// ---- get ---------------------------------------------------------------------------------

std::int64_t SNMPMgrEventSink::GetProperty(int id, int index, int *length)
{
    SetErrorCodeOnly(0);
    if (length)
        *length = 0;
    id = baseId(id);

    // Indexed properties check the index first: a bad index gives 0 for the type without a
    // code, and an empty text with 432 for the others.
    if (id >= mgr::kObjType && id <= mgr::kObjValue) {
        if (CheckObjIndex(index) != 0) {
            if (id == mgr::kObjType) {
                SetErrorCodeOnly(0);
                return 0;
            }
            SetError(mgr::kErrBadIndex, kBadIndexText);
            return TextArgument("");
        }
        switch (id) {
        case mgr::kObjType:
            return GetObjType(index);
        case mgr::kObjId:
            return TextArgument(GetObjId(index));
        case mgr::kObjTypeString:
            return TextArgument(GetObjTypeString(index));
        default: {
            const InlineBuffer *value = GetObjValue(index);
            if (!value)
                return TextArgument("");
            if (length)
                *length = int(value->Length());
            return TextArgument(value->Text());
        }
        }
    }

    switch (id) {
    case mgr::kVersionText:
        return TextArgument(mgr::kVersionString);
    case mgr::kAcceptData:
        return AcceptData() ? 1 : 0;
    case mgr::kActive:
        return Descriptor() >= 0 ? 1 : 0;
    case mgr::kAuthenticationPassword:
        return TextArgument(AuthenticationPassword());
    case mgr::kAuthenticationProtocol:
        return AuthenticationProtocol();
    case mgr::kCommunity:
        return TextArgument(Community());
    case mgr::kEncryptionAlgorithm:
        return EncryptionAlgorithm();
    case mgr::kEncryptionPassword:
        return TextArgument(EncryptionPassword());
    case mgr::kErrorDescription:
        return TextArgument(ErrorDescription());
    case mgr::kErrorIndex:
        return ErrorIndex();
    case mgr::kErrorStatus:
        return ErrorStatus();
    case mgr::kLocalEngineId:
    case mgr::kRemoteEngineId: {
        const ShortInlineBuffer &engineId
            = id == mgr::kLocalEngineId ? LocalEngineId() : RemoteEngineId();
        if (length)
            *length = int(engineId.Length());
        return TextArgument(engineId.Text());
    }
    case mgr::kLocalHost:
        return KeepText(GetLocalHost());
    case mgr::kLocalPort:
        return GetLocalPort();
    case mgr::kObjCount:
        return ObjCount();
    case mgr::kRemoteEngineBoots:
        return RemoteEngineBoots();
    case mgr::kRemoteEngineTime:
        return RemoteEngineTime();
    case mgr::kRemoteHost:
        return KeepText(GetRemoteHost());
    case mgr::kRemotePort:
        return GetRemotePort();
    case mgr::kRequestId:
        return RequestId();
    case mgr::kSNMPVersion:
        return SNMPVersion();
    case mgr::kStoreWalkObjects:
        return StoreWalkObjects() ? 1 : 0;
    case mgr::kTimeout:
        return GetTimeout();
    case mgr::kUser:
        return TextArgument(User());
    case mgr::kWalkLimit:
        return WalkLimit();
    case mgr::kCodePage:
        return CodePage();
    default:
        return 0;
    }
}

// ---- set ---------------------------------------------------------------------------------

int SNMPMgrEventSink::Finish(int code)
{
    SetErrorCodeOnly(code);
    if (code != 0 && !HasErrorText())
        SetErrorCode(code);
    return code;
}

int SNMPMgrEventSink::SetProperty(int id, int index, std::int64_t value, int length)
{
    if (id == 252 || id == 254 || id == 255)
        return 0;
    if (id < mgr::kAcceptData || id > mgr::kWalkLimit || id == mgr::kErrorDescription
        || id == mgr::kErrorIndex || id == mgr::kErrorStatus || id == mgr::kObjTypeString)
        return -1;
    ClearError();
    const char *text = textArg(value);
    const long bytes = length < 0 ? 0 : length;

    if (id == mgr::kObjType || id == mgr::kObjId || id == mgr::kObjValue) {
        // The interface's own code for a bad index, kept as the last error so that a caller
        // who reads lastErrorCode sees the failure.
        if (CheckObjIndex(index) != 0)
            return SetError(mgr::kErrBadIndex, kBadIndexText);
    }

    int rc = 0;
    switch (id) {
    case mgr::kAcceptData:
        SetAcceptData(value != 0);
        break;
    case mgr::kActive:
        rc = SetActive(value != 0);
        break;
    case mgr::kAuthenticationPassword:
        rc = SetAuthenticationPassword(text);
        break;
    case mgr::kAuthenticationProtocol:
        SetAuthenticationProtocol(int(value));
        break;
    case mgr::kCommunity:
        rc = SetCommunity(text);
        break;
    case mgr::kEncryptionAlgorithm:
        SetEncryptionAlgorithm(int(value));
        break;
    case mgr::kEncryptionPassword:
        rc = SetEncryptionPassword(text);
        break;
    case mgr::kLocalEngineId:
        rc = SetLocalEngineId(text, bytes);
        break;
    case mgr::kRemoteEngineId:
        rc = SetRemoteEngineId(text, bytes);
        break;
    case mgr::kLocalHost:
        rc = SetLocalHost(text);
        break;
    case mgr::kLocalPort:
        rc = SetLocalPort(int(value));
        break;
    case mgr::kObjCount:
        rc = SetObjCount(int(value));
        break;
    case mgr::kObjType:
        rc = SetObjType(index, int(value));
        break;
    case mgr::kObjId:
        rc = SetObjId(index, text);
        break;
    case mgr::kObjValue:
        rc = SetObjValue(index, text, bytes);
        break;
    case mgr::kRemoteEngineBoots:
        SetRemoteEngineBoots(std::uint32_t(value));
        break;
    case mgr::kRemoteEngineTime:
        SetRemoteEngineTime(std::uint32_t(value));
        break;
    case mgr::kRemoteHost:
        rc = SetRemoteHost(text);
        break;
    case mgr::kRemotePort:
        rc = SetRemotePort(int(value));
        break;
    case mgr::kRequestId:
        SetRequestId(std::uint32_t(value));
        break;
    case mgr::kSNMPVersion:
        SetSNMPVersion(int(value));
        break;
    case mgr::kStoreWalkObjects:
        SetStoreWalkObjects(value != 0);
        break;
    case mgr::kTimeout:
        SetTimeout(int(value));
        break;
    case mgr::kUser:
        rc = SetUser(text);
        break;
    case mgr::kWalkLimit:
        SetWalkLimit(int(value));
        break;
    default:
        return -1;
    }
    return Finish(rc);
}

// ---- methods -----------------------------------------------------------------------------

int SNMPMgrEventSink::DoMethod(int id, int argCount, std::int64_t *args, int *lengths)
{
    (void)lengths;
    id = id > 10000 ? id - 10000 : id;
    auto arg = [&](int i) -> std::int64_t { return args && i < argCount ? args[i] : 0; };
    auto setResult = [&](int i, const char *text) {
        if (args && i < argCount)
            args[i] = TextArgument(text);
    };

    switch (id) {
    case mgr::kSocketNotificationOff:
        SetAsyncNotification(false);
        return 0;
    case mgr::kSocketNotificationOn:
        SetAsyncNotification(true);
        return 0;
    case mgr::kSocketPass:
        return RunSocketLoopNoWait();
    case 255:
        return 1;
    default:
        break;
    }
    if (id < mgr::kConfig || id > mgr::kWalk) {
        SetErrorCodeOnly(0);
        return 0;
    }

    // The argument text is copied first: a caller's buffer may be one the operation changes.
    const std::string input = textArg(arg(0));
    int rc = 0;
    switch (id) {
    case mgr::kConfig:
        ClearError();
        rc = DispatchConfig(*this, input.c_str(), m_methodResult);
        setResult(1, m_methodResult.Text());
        break;
    case mgr::kDiscover:
        rc = Discover();
        break;
    case mgr::kDoEvents:
        DoEvents();
        SetErrorCodeOnly(0);
        return 0;
    case mgr::kHashPasswords:
        HashPasswords();
        SetErrorCodeOnly(0);
        return 0;
    case mgr::kInterrupt:
    case mgr::kReset:
        rc = DoAction(ActionReset);
        break;
    case mgr::kSendGetBulkRequest:
        SetBulkFields(std::uint32_t(std::int32_t(arg(0))), std::uint32_t(std::int32_t(arg(1))));
        rc = DoAction(ActionGetBulk);
        break;
    case mgr::kSendGetNextRequest:
        rc = DoAction(ActionGetNext);
        break;
    case mgr::kSendGetRequest:
        rc = DoAction(ActionGet);
        break;
    case mgr::kSendInformRequest:
        rc = DoAction(ActionInform);
        break;
    case mgr::kSendSetRequest:
        rc = DoAction(ActionSet);
        break;
    case mgr::kValue:
        ClearError();
        rc = FindValueByOid(input.c_str(), m_methodResult);
        if (rc != 0)
            m_methodResult.Clear();
        setResult(1, m_methodResult.Text());
        if (args && lengths && argCount > 1)
            lengths[1] = int(m_methodResult.Length());
        break;
    case mgr::kWalk:
        rc = Walk(input.c_str());
        break;
    default:
        break;
    }
    return Finish(rc);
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
