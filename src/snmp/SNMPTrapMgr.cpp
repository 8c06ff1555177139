/*
 * Supplies the trap manager's v3 user table operations: adding engines and users, removing them by
 * engine id and user name, and remembering the engine id of the message being read. Each engine id
 * arrives as raw bytes plus a length and is copied into a ShortInlineBuffer before it reaches the
 * USM store.
 */
#include "snmp/SNMPTrapMgr.h"

#include <cstring>

namespace snmp {

namespace {

// A negative length counts as zero, so it yields an empty id instead of a failed copy.
ShortInlineBuffer bytes(const void *data, long length)
{
    ShortInlineBuffer buffer;
    buffer.Assign(data, length < 0 ? 0 : length);
    return buffer;
}

} // namespace

SNMPTrapMgr::SNMPTrapMgr()
{
    // Listens as a manager on port 162, the standard SNMP trap port, unless LocalPort is changed
    // afterwards.
    SetRole(RoleManager);
    SetLocalPort(162);
}

int SNMPTrapMgr::AddEngine(
    const void *engineId, long length, std::uint32_t boots, std::uint32_t time)
{
    // Clears the previous error first, so any error left afterwards comes from this call.
    ClearError();
    return Usm().AddEngine(bytes(engineId, length), boots, time, *this);
}

int SNMPTrapMgr::AddUser(const char *user, const void *engineId, long length, int authProtocol,
    const char *authPassword, int privProtocol, const char *privPassword)
{
    ClearError();
    // A null user name or password becomes an empty string.
    ShortInlineBuffer name;
    name.Assign(user ? user : "");
    ShortInlineBuffer auth;
    auth.Assign(authPassword ? authPassword : "");
    ShortInlineBuffer priv;
    priv.Assign(privPassword ? privPassword : "");
    return Usm().AddUser(
        name, bytes(engineId, length), authProtocol, auth, privProtocol, priv, *this);
}

void SNMPTrapMgr::RemoveEngine(const void *engineId, long length)
{
    const ShortInlineBuffer id = bytes(engineId, length);
    // Walks every slot and matches by length and bytes, so all users held under that engine go.
    for (int i = 0; i < UsmSecurity::SlotCount; ++i) {
        UsmUser &slot = Usm().Slot(i);
        if (!slot.IsFree() && slot.EngineId() == id)
            slot.Clear();
    }
}

void SNMPTrapMgr::RemoveUser(const char *user, const void *engineId, long length)
{
    const ShortInlineBuffer id = bytes(engineId, length);
    // A slot is cleared only when both its engine id and its user name match.
    const std::size_t nameLength = std::strlen(user ? user : "");
    for (int i = 0; i < UsmSecurity::SlotCount; ++i) {
        UsmUser &slot = Usm().Slot(i);
        if (!slot.IsFree() && slot.EngineId() == id
            && slot.UserName().Equals(user ? user : "", nameLength))
            slot.Clear();
    }
}

void SNMPTrapMgr::OnIncomingUser(const char *, const ShortInlineBuffer &engineId)
{
    // Kept so that IncomingEngineId can give the password queries the engine of the message now
    // being read.
    m_incomingEngine = engineId;
}

} // namespace snmp
