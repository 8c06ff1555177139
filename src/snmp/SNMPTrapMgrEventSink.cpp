/*
 * Puts the trap manager behind numbered ids: the table built in Interface maps each method id to
 * an engine call, and the overrides turn traps, informs and password lookups into callback events.
 * Event arguments are collected in EventArguments in the order each event documents and are raised
 * through m_events. ShowCache reads the USM slots directly, and UserPassword takes the engine id
 * that SNMPTrapMgr stored when the message arrived.
 */
#include "snmp/SNMPTrapMgrEventSink.h"

#include "snmp/SNMPTrapMgrInterface.h"
#include "snmp/usm/UsmClock.h"

namespace snmp {

SNMPTrapMgrEventSink::SNMPTrapMgrEventSink(ComponentEventCallback callback, void *userData)
    : SNMPTrapMgrSinkBase(callback, userData, EntityEventIdsOf<trapmgr::Event>())
{ }

const InterfaceTable<SNMPTrapMgrEventSink> &SNMPTrapMgrEventSink::Interface()
{
    using S = SNMPTrapMgrEventSink;
    // These function-local statics are built on the first call and shared by every instance
    // afterwards.
    static const auto properties = ReceiverProperties();
    static const auto methods = JoinEntries(
        std::array<Method, 5> {
            Method { trapmgr::kAddEngine,
                [](S &c, MethodCall &call) {
                    // Argument 0 holds the engine id bytes and Length(0) their count; boots and
                    // time are narrowed to 32 bits.
                    return c.AddEngine(ArgumentText(call.Argument(0)), call.Length(0),
                        std::uint32_t(call.Argument(1)), std::uint32_t(call.Argument(2)));
                } },
            Method { trapmgr::kAddUser,
                [](S &c, MethodCall &call) {
                    // The user name comes from the call's input text, not from argument 0.
                    return c.AddUser(call.InputText(), ArgumentText(call.Argument(1)),
                        call.Length(1), int(call.Argument(2)), ArgumentText(call.Argument(3)),
                        int(call.Argument(4)), ArgumentText(call.Argument(5)));
                },
                true },
            Method { trapmgr::kRemoveEngine,
                [](S &c, MethodCall &call) {
                    // These void operations report success as 0.
                    c.RemoveEngine(ArgumentText(call.Argument(0)), call.Length(0));
                    return 0;
                } },
            Method { trapmgr::kRemoveUser,
                [](S &c, MethodCall &call) {
                    c.RemoveUser(call.InputText(), ArgumentText(call.Argument(1)), call.Length(1));
                    return 0;
                },
                true },
            Method { trapmgr::kShowCache,
                [](S &c, MethodCall &) {
                    c.ShowCache();
                    return 0;
                } },
        },
        std::array<Method, 6> { ClearCacheMethod(trapmgr::kClearCache),
            ConfigMethod(trapmgr::kConfig), DoEventsMethod(trapmgr::kDoEvents),
            HashPasswordsMethod(trapmgr::kHashPasswords), ResetMethod(trapmgr::kReset),
            ValueMethod(trapmgr::kValue) },
        SocketMethods());

    // The table joins the five trap-manager methods, the six shared ones and the socket methods.
    static const InterfaceTable<S> table = MakeInterface(properties, methods);
    return table;
}

void SNMPTrapMgrEventSink::ShowCache()
{
    for (int i = 0; i < UsmSecurity::SlotCount; ++i) {
        UsmUser &slot = Usm().Slot(i);
        if (slot.IsFree())
            continue;
        // A slot with no time offset shows a clock of 0; otherwise the 64-bit value is split into
        // high and low halves, sent as the boots and time arguments.
        const std::uint64_t clock = slot.TimeOffset() ? EngineTimeNow(slot.TimeOffset()) : 0;
        EventArguments a;
        a.AddBytes(slot.EngineId().Data(), slot.EngineId().Length());
        a.AddInt(std::uint32_t(clock >> 32));
        a.AddInt(std::uint32_t(clock));
        a.AddText(slot.UserName().Text());
        a.AddText(AuthProtocolName(slot.AuthProtocol()));
        a.AddText(slot.AuthPassword().Text());
        a.AddText(PrivAlgorithmName(slot.PrivAlgorithm()));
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
    // The agent address goes ahead of the source address, which matches the order kTrap documents
    // even though the parameters come in a different order.
    a.AddText(agentAddress);
    a.AddText(address);
    a.AddInt(port);
    m_events.Raise(trapmgr::kTrap, a);
}

void SNMPTrapMgrEventSink::FireInform(Request &request)
{
    // The description argument is the name of the request's error status.
    RaiseMessageEvent(
        trapmgr::kInformRequest, request, ErrorStatusName(request.errorStatus), nullptr, true);
}

bool SNMPTrapMgrEventSink::UserPassword(
    const char *userName, int kind, ShortInlineBuffer &password, int &privAlgorithm)
{
    // The engine id comes from the message being read, so a user name found under two engines can
    // get two different passwords.
    RaiseUserPassword(
        trapmgr::kGetUserPassword, userName, kind, &IncomingEngineId(), password, privAlgorithm);
    // Reports success whatever the handler returned.
    return true;
}

// These are the instantiations that the interface header declares extern.
template struct ComponentEntryPoints<SNMPTrapMgrEventSink>;
template struct ReceiverEntryPoints<SNMPTrapMgrEventSink>;

} // namespace snmp
