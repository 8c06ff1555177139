/*
 * Connects the manager to the component interface. Interface() builds, once, a property table of
 * getter and setter lambdas keyed by mgr ids, and a method table joined from manager-specific,
 * shared and socket entries. The Fire methods pack message details into event arguments and raise
 * mgr events through m_events or RaiseMessageEvent.
 */
#include "snmp/SNMPMgrEventSink.h"

#include "snmp/SNMPMgrInterface.h"

namespace snmp {

// The event ids come from mgr::Event.
SNMPMgrEventSink::SNMPMgrEventSink(ComponentEventCallback callback, void *userData)
    : SNMPMgrSinkBase(callback, userData, EntityEventIdsOf<mgr::Event>())
{ }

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
    // Each entry gives the id, kind, a flag, a getter and a setter. ErrorDescription, ErrorIndex
    // and ErrorStatus have no setter. Text setters get their text from the 64-bit argument through
    // ArgumentText, and setters' return codes pass through to the caller.
    static const P properties[] = {
        VersionTextProperty(mgr::kVersionText),
        AcceptDataProperty(mgr::kAcceptData),
        ActiveProperty(mgr::kActive),
        { mgr::kAuthenticationPassword, K::Text, false,
            [](S &c, int, PropertyRead &r) { return r.Text(c.AuthenticationPassword()); },
            [](S &c, int, std::int64_t v, long) {
                return c.SetAuthenticationPassword(ArgumentText(v));
            } },
        { mgr::kAuthenticationProtocol, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.AuthenticationProtocol(); },
            [](S &c, int, std::int64_t v, long) { return c.SetAuthenticationProtocol(v); } },
        { mgr::kCommunity, K::Text, false,
            [](S &c, int, PropertyRead &r) { return r.Text(c.Community()); },
            [](S &c, int, std::int64_t v, long) { return c.SetCommunity(ArgumentText(v)); } },
        { mgr::kEncryptionAlgorithm, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.EncryptionAlgorithm(); },
            [](S &c, int, std::int64_t v, long) { return c.SetEncryptionAlgorithm(v); } },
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
        LocalEngineIdProperty(mgr::kLocalEngineId),
        LocalHostProperty(mgr::kLocalHost),
        LocalPortProperty(mgr::kLocalPort),
        ObjCountProperty(mgr::kObjCount),
        ObjTypeProperty(mgr::kObjType),
        ObjIdProperty(mgr::kObjId),
        ObjTypeStringProperty(mgr::kObjTypeString),
        ObjValueProperty(mgr::kObjValue),
        { mgr::kRemoteEngineBoots, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.RemoteEngineBoots(); },
            TARVIK_STORE(c.SetRemoteEngineBoots(std::uint32_t(v))) },
        { mgr::kRemoteEngineId, K::Bytes, false,
            [](S &c, int, PropertyRead &r) {
                // RemoteEngineId is returned as bytes with an explicit length, so its length is
                // given rather than taken from a terminator.
                return r.Bytes(c.RemoteEngineId().Data(), c.RemoteEngineId().Length());
            },
            [](S &c, int, std::int64_t v, long n) {
                // For Bytes properties `n` carries the argument's length, which the engine id
                // setter takes along with the data.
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
        RequestIdProperty(mgr::kRequestId),
        SNMPVersionProperty(mgr::kSNMPVersion),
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
        CodePageProperty(mgr::kCodePage),
        // Accepted for old callers; nothing readable changes.
        { 252, K::Integer, false, nullptr, [](S &, int, std::int64_t, long) { return 0; },
            BadIndexGet::EmptyTextWithError, true },
        { 254, K::Integer, false, nullptr, [](S &, int, std::int64_t, long) { return 0; },
            BadIndexGet::EmptyTextWithError, true },
        { 255, K::Integer, false, nullptr, [](S &, int, std::int64_t, long) { return 0; },
            BadIndexGet::EmptyTextWithError, true },
    };
#undef TARVIK_STORE

    // JoinEntries puts together the eight manager methods, six shared methods and the socket
    // methods. Walk reads its start OID from the call's input text.
    static const auto methods = JoinEntries(
        std::array<M, 8> {
            M { mgr::kDiscover, [](S &c, MethodCall &) { return c.Discover(); } },
            M { mgr::kSendGetBulkRequest,
                [](S &c, MethodCall &call) {
                    // Each argument is cut to 32 bits through int32, so -1 gives 0xFFFFFFFF. The
                    // bulk fields are set before the request is built.
                    c.SetBulkFields(std::uint32_t(std::int32_t(call.Argument(0))),
                        std::uint32_t(std::int32_t(call.Argument(1))));
                    return c.DoAction(ActionGetBulk);
                } },
            M { mgr::kSendGetNextRequest,
                [](S &c, MethodCall &) { return c.DoAction(ActionGetNext); } },
            M { mgr::kSendGetRequest, [](S &c, MethodCall &) { return c.DoAction(ActionGet); } },
            M { mgr::kSendInformRequest,
                [](S &c, MethodCall &) { return c.DoAction(ActionInform); } },
            M { mgr::kSendSetRequest, [](S &c, MethodCall &) { return c.DoAction(ActionSet); } },
            M { mgr::kWalk, [](S &c, MethodCall &call) { return c.Walk(call.InputText()); }, true },
            M { 255, [](S &, MethodCall &) { return 1; }, false, -1, true },
        },
        std::array<M, 6> { ConfigMethod(mgr::kConfig), DoEventsMethod(mgr::kDoEvents),
            HashPasswordsMethod(mgr::kHashPasswords), ResetMethod(mgr::kInterrupt),
            ResetMethod(mgr::kReset), ValueMethod(mgr::kValue) },
        SocketMethods());

    // The function-local static is built on the first call, and C++ makes that initialization
    // thread-safe; later calls return the same table.
    static const InterfaceTable<S> table = MakeInterface(properties, methods);
    return table;
}

// ---- events ------------------------------------------------------------------------------

void SNMPMgrEventSink::FireResponse(std::uint32_t requestId, int version, const char *community,
    const char *user, int securityLevel, const char *address, int port, int errorIndex,
    int errorStatus, const char *errorDescription)
{
    // A response has nothing to answer, so `respond` starts at 0.
    Request response { requestId, version, community, user, securityLevel, address, port,
        errorIndex, errorStatus, 0 };
    // The last argument is false here and true for an InformRequest.
    RaiseMessageEvent(mgr::kResponse, response, errorDescription, nullptr, false);
}

void SNMPMgrEventSink::FireTrap(std::uint32_t requestId, int version, const char *community,
    const char *user, int securityLevel, const char *trapOid, std::uint32_t timeStamp,
    const char *address, int port, const char *)
{
    // The manager's event has no place for a v1 trap's agent address.
    EventArguments a;
    // The arguments are added in the order the trap event lists them; the final, unnamed address
    // parameter is not passed on.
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
    // `respond` goes in with the caller's value and is copied back at the end, so a handler's
    // change reaches the caller.
    Request inform { requestId, version, community, user, securityLevel, address, port, errorIndex,
        errorStatus, respond };
    RaiseMessageEvent(mgr::kInformRequest, inform, errorDescription, nullptr, true);
    respond = inform.respond;
}

void SNMPMgrEventSink::FireDiscoveryResponse(const ShortInlineBuffer &engineId, std::uint32_t boots,
    std::uint32_t time, const char *user, int securityLevel, const char *address, int port)
{
    EventArguments a;
    // The discovered engine id, boots and time go into the arguments through the shared helper.
    AddDiscoveryArguments(a, engineId, boots, time, user, securityLevel, address, port);
    m_events.Raise(mgr::kDiscoveryResponse, a);
}

// Explicit instantiation makes the compiler emit ComponentEntryPoints' code for this sink in this
// translation unit.
template struct ComponentEntryPoints<SNMPMgrEventSink>;

} // namespace snmp
