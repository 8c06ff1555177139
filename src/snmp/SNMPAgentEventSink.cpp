/*
 * Connects the agent engine to the numbered interface. Interface() builds its table of properties
 * and methods once. The methods lambdas unpack each MethodCall by position into SNMPAgent calls.
 * The overridden request hooks raise numbered events through the base's callback, and v3 requests
 * are remembered first. ShowCache raises one event per occupied user slot.
 */
#include "snmp/SNMPAgentEventSink.h"

#include "snmp/SNMPAgentInterface.h"

namespace snmp {

namespace {

// Argument i of the call read as text through ArgumentText, for the string parameters after
// argument 0.
const char *text(const MethodCall &call, int i)
{
    return ArgumentText(call.Argument(i));
}

} // namespace

SNMPAgentEventSink::SNMPAgentEventSink(ComponentEventCallback callback, void *userData)
    : SNMPAgentSinkBase(callback, userData, EntityEventIdsOf<agent::Event>())
{ }

const InterfaceTable<SNMPAgentEventSink> &SNMPAgentEventSink::Interface()
{
    using S = SNMPAgentEventSink;
    // Static locals are built on the first call and then shared by every instance. The receiver's
    // properties come first, then SNMPVersion and SysUpTime under their own ids.
    static const auto properties = JoinEntries(ReceiverProperties(),
        std::array<Property, 2> { SNMPVersionProperty(agent::kSNMPVersion),
            Property { agent::kSysUpTime, PropertyKind::Integer, false,
                [](S &c, int, PropertyRead &) -> std::int64_t {
                    // The engine keeps uptime as 64-bit centiseconds and only the low 32 bits are
                    // read, so 4294967301 (2^32 + 5) reads as 5.
                    return std::uint32_t(c.SysUpTime());
                },
                [](S &c, int, std::int64_t v, long) {
                    // The value wraps to 32 bits before it moves the clock base, so -1 sets
                    // 4294967295 centiseconds.
                    c.SetSysUpTime(std::uint32_t(v));
                    return 0;
                } } });

    // Argument 0 of every method comes through InputText (host or user), and the rest by the
    // positions listed in agent::Method.
    static const auto methods = JoinEntries(
        std::array<Method, 7> {
            Method { agent::kAddUser,
                [](S &c, MethodCall &call) {
                    return c.AddUser(call.InputText(), int(call.Argument(1)), text(call, 2),
                        int(call.Argument(3)), text(call, 4));
                },
                true },
            Method { agent::kRemoveUser,
                [](S &c, MethodCall &call) {
                    c.RemoveUser(call.InputText());
                    return 0;
                },
                true },
            Method { agent::kSendResponse,
                [](S &c, MethodCall &call) {
                    return c.SendResponse(call.InputText(), int(call.Argument(1)),
                        std::uint32_t(call.Argument(2)), text(call, 3), int(call.Argument(4)),
                        int(call.Argument(5)));
                },
                true },
            Method { agent::kSendSecureResponse,
                [](S &c, MethodCall &call) {
                    return c.SendSecureResponse(call.InputText(), int(call.Argument(1)),
                        std::uint32_t(call.Argument(2)), int(call.Argument(3)),
                        int(call.Argument(4)), text(call, 5), int(call.Argument(6)), text(call, 7),
                        int(call.Argument(8)), text(call, 9));
                },
                true },
            Method { agent::kSendSecureTrap,
                [](S &c, MethodCall &call) {
                    return c.SendSecureTrap(call.InputText(), text(call, 1), text(call, 2),
                        int(call.Argument(3)), text(call, 4), int(call.Argument(5)), text(call, 6));
                },
                true },
            Method { agent::kSendTrap,
                [](S &c, MethodCall &call) { return c.SendTrap(call.InputText(), text(call, 1)); },
                true },
            Method { agent::kShowCache,
                [](S &c, MethodCall &) {
                    c.ShowCache();
                    return 0;
                } },
        },
        std::array<Method, 6> { ClearCacheMethod(agent::kClearCache), ConfigMethod(agent::kConfig),
            DoEventsMethod(agent::kDoEvents), HashPasswordsMethod(agent::kHashPasswords),
            ResetMethod(agent::kReset), ValueMethod(agent::kValue) },
        SocketMethods());

    // The table joins both lists for lookup by id and is built once, like the lists above.
    static const InterfaceTable<S> table = MakeInterface(properties, methods);
    return table;
}

// ---- events ------------------------------------------------------------------------------

void SNMPAgentEventSink::ShowCache()
{
    // Every slot of the security model is visited, and free ones raise nothing.
    for (int i = 0; i < UsmSecurity::SlotCount; ++i) {
        UsmUser &slot = Usm().Slot(i);
        if (slot.IsFree())
            continue;
        // The texts are added in the order the kCacheEntry event lists: user, auth protocol name,
        // auth password, privacy protocol name, privacy password.
        EventArguments a;
        a.AddText(slot.UserName().Text());
        a.AddText(AuthProtocolName(slot.AuthProtocol()));
        a.AddText(slot.AuthPassword().Text());
        a.AddText(PrivAlgorithmName(slot.PrivAlgorithm()));
        a.AddText(slot.PrivPassword().Text());
        m_events.Raise(agent::kCacheEntry, a);
    }
}

bool SNMPAgentEventSink::UserPassword(
    const char *userName, int kind, ShortInlineBuffer &password, int &privAlgorithm)
{
    // The handler fills password and privAlgorithm through their references. The lookup always
    // reports success, whatever the handler left in them.
    RaiseUserPassword(agent::kGetUserPassword, userName, kind, nullptr, password, privAlgorithm);
    return true;
}

void SNMPAgentEventSink::RaiseRequest(int eventId, Request &request, const int *bulk)
{
    // Only v3 requests are remembered, because a later answer must carry their msgID and context.
    // The 16-entry ring in SNMPAgent holds them.
    if (request.version == 3)
        RememberRequest(request.requestId, request.address, request.port);
    // The error status is passed both as a number inside request and as its name, e.g. 2 as
    // "noSuchName".
    RaiseMessageEvent(eventId, request, ErrorStatusName(request.errorStatus), bulk, true);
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
    // The order is nonRepeaters, then maxRepetitions, matching kGetBulkRequest's arguments. The
    // array lives only for this call.
    const int bulk[2] = { nonRepeaters, maxRepetitions };
    RaiseRequest(agent::kGetBulkRequest, request, bulk);
}

// These are the explicit instantiations that the extern template declarations in
// SNMPAgentInterface.h rely on.
template struct ComponentEntryPoints<SNMPAgentEventSink>;
template struct ReceiverEntryPoints<SNMPAgentEventSink>;

} // namespace snmp
