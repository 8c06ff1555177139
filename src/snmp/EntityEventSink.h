#pragma once

#include "snmp/ComponentEvents.h"
#include "snmp/ComponentInterface.h"
#include "snmp/InlineBuffer.h"
#include "snmp/ReceiverInterface.h"
#include "snmp/ShortInlineBuffer.h"

#include <array>
#include <cstdint>
#include <span>

namespace snmp {

// Ids of the events that the members of the engine family raise with the same arguments; 0 for
// an event a member does not have, which then keeps the engine's own (silent) behaviour.
struct EntityEventIds
{
    int badPacket = 0;
    int discoveryRequest = 0;
    int error = 0;
    int getUserSecurityLevel = 0;
    int hashPassword = 0;
    int packetTrace = 0;
    int readyToSend = 0;
    int report = 0;
};

// The shared events that a member's Event enumeration names, under its ids; the ones it does
// not name stay 0.
template<class E> constexpr EntityEventIds EntityEventIdsOf()
{
    EntityEventIds ids;
    if constexpr (requires { E::kBadPacket; })
        ids.badPacket = E::kBadPacket;
    if constexpr (requires { E::kDiscoveryRequest; })
        ids.discoveryRequest = E::kDiscoveryRequest;
    if constexpr (requires { E::kError; })
        ids.error = E::kError;
    if constexpr (requires { E::kGetUserSecurityLevel; })
        ids.getUserSecurityLevel = E::kGetUserSecurityLevel;
    if constexpr (requires { E::kHashPassword; })
        ids.hashPassword = E::kHashPassword;
    if constexpr (requires { E::kPacketTrace; })
        ids.packetTrace = E::kPacketTrace;
    if constexpr (requires { E::kReadyToSend; })
        ids.readyToSend = E::kReadyToSend;
    if constexpr (requires { E::kReport; })
        ids.report = E::kReport;
    return ids;
}

// The protocol names that cache entries carry: "MD5", "SHA1" or "" and "DES", "AES", "3DES"
// or "".
const char *AuthProtocolName(int protocol);
const char *PrivAlgorithmName(int algorithm);

// The arguments that open the discovery events: engine id, boots, time, user, security level,
// source address and port.
void AddDiscoveryArguments(EventArguments &arguments, const ShortInlineBuffer &engineId,
    std::uint32_t boots, std::uint32_t time, const char *user, int securityLevel,
    const char *address, int port);

// Several entry tables as one, for a member whose table is shared entries plus its own.
template<class T, std::size_t N, std::size_t... M>
std::array<T, (N + ... + M)> JoinEntries(
    const std::array<T, N> &first, const std::array<T, M> &...rest)
{
    std::array<T, (N + ... + M)> all {};
    std::size_t at = 0;
    for (const T &entry : first)
        all[at++] = entry;
    (([&] {
        for (const T &entry : rest)
            all[at++] = entry;
    }()),
        ...);
    return all;
}

// A member of the engine family as its numbered interface reaches it: the engine, the callback
// its events go through, the events and host hooks every member raises alike, the property and
// method plumbing by id over the member's own table (Sink::Interface()) and the entries the
// members share. Byte and text results stay owned here until the next call that replaces them.
template<class Sink, class Engine> class EntityEventSink : public Engine
{
public:
    ~EntityEventSink() override
    {
        // Tell the host to stop watching while this object can still reach it; the port's own
        // destructor then closes the socket without delivering what is queued.
        if (this->Descriptor() >= 0)
            this->Attach(-1, 0, 0);
    }

    std::int64_t GetProperty(int id, int index, int *length)
    {
        return InterfaceGet(Sink::Interface(), self(), m_textResult, id, index, length);
    }
    int SetProperty(int id, int index, std::int64_t value, int length)
    {
        return InterfaceSet(Sink::Interface(), self(), id, index, value, length);
    }
    int DoMethod(int id, int argCount, std::int64_t *args, int *lengths)
    {
        return InterfaceDo(Sink::Interface(), self(), id, argCount, args, lengths);
    }
    // The index check of the indexed ids first..last: `code` unless 0 <= index < ObjCount.
    int CheckIndexedId(int propertyId, int index, int first, int last, int code)
    {
        if (propertyId < first || propertyId > last)
            return 0;
        if (index >= 0 && index < this->ObjCount())
            return 0;
        return this->SetError(code, kInvalidObjectIndexText);
    }

protected:
    using Request = typename Engine::Request;
    using Property = PropertyEntry<Sink>;
    using Method = MethodEntry<Sink>;

    EntityEventSink(ComponentEventCallback callback, void *userData, const EntityEventIds &ids)
        : m_events(callback, userData)
        , m_ids(ids)
    { }

    void FireBadPacket(const std::uint8_t *packet, int length, const char *address, int port,
        int code, const char *text, int &report) override;
    void FireReport(std::uint32_t requestId, int version, const char *community, const char *user,
        int securityLevel, const char *address, int port, int errorIndex, int errorStatus,
        const char *errorDescription) override;
    void FirePacketTrace(const std::uint8_t *packet, int length, int direction, const char *address,
        int port) override;
    void FireDiscoveryRequest(const ShortInlineBuffer &engineId, std::uint32_t boots,
        std::uint32_t time, const char *user, int securityLevel, const char *address, int port,
        int &respond) override;
    void FireHashPassword(const char *password, int protocol, InlineBuffer &hash) override;
    void FireError(int code, const char *text) override;
    void FireReadyToSend() override;
    void UserSecurityLevel(
        const char *userName, const ShortInlineBuffer &engineId, int &level) override;

    int HostWait(int &millis) override;
    void HostRegister(int fd, int mask, intptr_t &handle) override;
    void HostUnregister(intptr_t handle) override;

    // The arguments of the message events: request id, version, community, user, security
    // level, source address and port, the bulk fields when given, error index and status (both
    // read back), the status's description, and respond (read back) when asked for.
    void RaiseMessageEvent(int eventId, Request &request, const char *errorDescription,
        const int *bulk, bool withRespond);
    // The password query: type (1 authentication, 2 privacy), user, the engine id when given,
    // password and privacy algorithm, both read back. The password is never logged.
    void RaiseUserPassword(int eventId, const char *userName, int kind,
        const ShortInlineBuffer *engineId, ShortInlineBuffer &password, int &privAlgorithm);

    // After a set or a method: the code becomes the last error, and a code that left no text
    // gets one; success leaves no text.
    int Finish(int code);

    // The member's table over its own entries, with the object index check and the finish
    // that every member uses.
    static InterfaceTable<Sink> MakeInterface(
        std::span<const Property> properties, std::span<const Method> methods)
    {
        return {
            properties,
            methods,
            [](Sink &c, int index) { return c.CheckObjIndex(index); },
            [](Sink &c, int code) { return c.Finish(code); },
            true,
        };
    }

    // Entries every member reads and writes alike, under the member's own ids.
    static Property VersionTextProperty(int id);
    static Property AcceptDataProperty(int id);
    static Property ActiveProperty(int id);
    static Property LocalEngineIdProperty(int id);
    static Property LocalHostProperty(int id);
    static Property LocalPortProperty(int id);
    static Property ObjCountProperty(int id);
    static Property ObjTypeProperty(int id);
    static Property ObjIdProperty(int id);
    static Property ObjTypeStringProperty(int id);
    static Property ObjValueProperty(int id);
    static Property RequestIdProperty(int id);
    static Property SNMPVersionProperty(int id);
    static Property CodePageProperty(int id);
    // Ids 0 to 11 of the receiving members (agent and trap manager) and their code page.
    static std::array<Property, 13> ReceiverProperties();

    static Method ConfigMethod(int id);
    static Method DoEventsMethod(int id);
    static Method HashPasswordsMethod(int id);
    static Method ResetMethod(int id);
    static Method ValueMethod(int id);
    static Method ClearCacheMethod(int id);
    // 2000, 2001 and 2002: socket notification off and on, and one socket pass with no wait.
    static std::array<Method, 3> SocketMethods();

    ComponentEventSink m_events;

private:
    Sink &self() { return static_cast<Sink &>(*this); }

    const EntityEventIds m_ids;
    InlineBuffer m_textResult;
    InlineBuffer m_methodResult;
};

template<class S> int ReceiverEntryPoints<S>::CheckIndex(S *component, int propertyId, int index)
{
    return component ? component->CheckIndexedId(
               propertyId, index, receiver::kObjType, receiver::kObjValue, receiver::kErrIndexCheck)
                     : -1;
}

} // namespace snmp
