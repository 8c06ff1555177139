/*
 * Sends SNMP responses and traps from the agent side, including their v3 secure forms. Each send
 * changes fields of the outgoing message or its bindings (community, error status, enterprise,
 * message id, context), then calls DoAction and puts those fields back, so later sends start from
 * the caller's settings. For v3, users live in the USM table under the local engine id.
 * SetOutgoingCredentials saves the outgoing auth and privacy protocols, and
 * ClearOutgoingCredentials restores them. RememberRequest must be called for an incoming request
 * before SendSecureResponse, so the answer can reuse that request's message id and context.
 */
#include "snmp/SNMPAgent.h"

#include "snmp/TextHelpers.h"
#include "snmp/usm/UsmSecurity.h"

#include <cstring>
#include <string>

namespace snmp {

namespace {

// In v1, a trap under this prefix is sent with it as enterprise and its last arc minus one as
// generic trap: "1.3.6.1.6.3.1.1.5.3" (linkDown) gives genericTrap 2.
constexpr const char *kStandardTraps = "1.3.6.1.6.3.1.1.5";
constexpr const char *kSysUpTimeOid = "1.3.6.1.2.1.1.3.0";
constexpr const char *kSnmpTrapOid = "1.3.6.1.6.3.1.1.4.1.0";
constexpr int kTypeTimeTicks = 67;
constexpr int kTypeObjectId = 6;

// The standard notifications by name, ASCII case ignored.
const char *standardTrap(const char *name)
{
    // The two arrays are parallel, matched by index. A name not listed is returned unchanged, so a
    // dotted OID passes straight through.
    static const char *const names[] = { "coldStart", "warmStart", "linkDown", "linkUp",
        "authenticationFailure", "egpNeighborLoss", "enterpriseSpecific" };
    static const char *const oids[] = { "1.3.6.1.6.3.1.1.5.1", "1.3.6.1.6.3.1.1.5.2",
        "1.3.6.1.6.3.1.1.5.3", "1.3.6.1.6.3.1.1.5.4", "1.3.6.1.6.3.1.1.5.5", "1.3.6.1.6.3.1.1.5.6",
        "1.3.6.1.6.3.1.1.5.7" };
    for (std::size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
        if (EqualsNoCase(name, names[i]))
            return oids[i];
    return name;
}

} // namespace

SNMPAgent::SNMPAgent()
{
    SetRole(RoleAgent);
    SetLocalPort(161);
    SetSNMPVersion(2);
}

int SNMPAgent::SendResponse(const char *remoteHost, int remotePort, std::uint32_t requestId,
    const char *community, int errorStatus, int errorIndex)
{
    ClearError();
    // Host and port are set before the outgoing message is touched, so a failure here leaves the
    // message as it was.
    if (const int rc = SetRemoteHost(remoteHost ? remoteHost : ""))
        return rc;
    if (const int rc = SetRemotePort(remotePort))
        return rc;
    SNMPMessage &out = Outgoing();
    // Traps keep carrying TrapCommunity: the requester's community is for this answer only.
    const InlineBuffer trapCommunity = out.community;
    out.community.Assign(community ? community : "");
    out.requestId = requestId;
    out.errorStatus = static_cast<std::uint32_t>(errorStatus);
    out.errorIndex = static_cast<std::uint32_t>(errorIndex);
    const int rc = DoAction(ActionResponse);
    // The error fields go back to 0 so a following trap or response does not carry this answer's
    // status.
    out.community = trapCommunity;
    out.errorStatus = 0;
    out.errorIndex = 0;
    return rc;
}

int SNMPAgent::SendTrap(const char *remoteHost, const char *trapOid)
{
    ClearError();
    if (!trapOid || !*trapOid)
        return SetError(ErrInvalidTrapOid, "Invalid Trap OID.");
    const std::string oid = standardTrap(trapOid);
    SNMPMessage &out = Outgoing();

    // A standard trap in v1 names its own enterprise; TrapEnterprise stays for the next one.
    const InlineBuffer enterprise = out.enterprise;
    const std::size_t prefixLength = std::strlen(kStandardTraps);
    bool filled = false;
    if (SNMPVersion() == 1) {
        // The prefix must be followed by a '.' and an arc. "1.3.6.1.6.3.1.1.5.5" gives genericTrap
        // 4 and specificTrap 0.
        if (oid.compare(0, prefixLength, kStandardTraps) == 0 && oid.size() > prefixLength
            && oid[prefixLength] == '.') {
            out.enterprise.Assign(kStandardTraps);
            out.genericTrap = ParseDecimal32(oid.c_str() + prefixLength + 1) - 1;
            out.specificTrap = 0;
        } else {
            // Otherwise the text before the first dot is the generic trap and the rest the
            // specific one. "6.42" gives 6 and 42; without a dot the specific trap is 0.
            const std::size_t dot = oid.find('.');
            out.genericTrap = ParseDecimal32(oid.substr(0, dot).c_str());
            out.specificTrap = dot == std::string::npos ? 0 : ParseDecimal32(oid.c_str() + dot + 1);
        }
    } else if (ObjCount() == 0) {
        InlineBuffer upTime;
        // The uptime is cut to 32 bits and written in decimal, the text form SetObjValue takes.
        FormatUnsignedDecimal(static_cast<std::uint32_t>(SysUpTime()), upTime);
        int rc = SetObjCount(2);
        if (!rc)
            rc = SetObjId(0, kSysUpTimeOid);
        if (!rc)
            rc = SetObjType(0, kTypeTimeTicks);
        if (!rc)
            rc = SetObjValue(0, upTime.Text(), static_cast<long>(upTime.Length()));
        if (!rc)
            rc = SetObjId(1, kSnmpTrapOid);
        if (!rc)
            rc = SetObjType(1, kTypeObjectId);
        if (!rc)
            rc = SetObjValue(1, oid.c_str(), static_cast<long>(oid.size()));
        filled = true;
        // Any failing step drops both bindings, so no half-filled list stays behind.
        if (rc) {
            SetObjCount(0);
            return rc;
        }
    }

    // The bindings added here and the enterprise go back on every way out.
    int rc = SetRemoteHost(remoteHost ? remoteHost : "");
    if (!rc)
        rc = SetRemotePort(TrapPort());
    if (!rc)
        rc = DoAction(ActionTrap);
    // The enterprise is restored whatever the version. The bindings are cleared only when this
    // call added them.
    out.enterprise = enterprise;
    if (filled)
        SetObjCount(0);
    return rc;
}

// ---- v3 ---------------------------------------------------------------------------------------

namespace {

ShortInlineBuffer shortText(const char *text)
{
    ShortInlineBuffer buffer;
    buffer.Assign(text ? text : "");
    return buffer;
}

} // namespace

int SNMPAgent::AddUser(const char *user, int authProtocol, const char *authPassword,
    int privProtocol, const char *privPassword)
{
    ClearError();
    // Accepted ranges are 0 to 2 for authentication and 0 to 3 for privacy. The same checks guard
    // every v3 entry point.
    if (authProtocol < 0 || authProtocol >= 3)
        return SetError(UsmSecurity::ErrUnknownAuthProtocol, "Unknown authentication protocol.");
    if (privProtocol < 0 || privProtocol >= 4)
        return SetError(UsmSecurity::ErrUnknownPrivAlgorithm, "Unknown encryption algorithm.");
    const ShortInlineBuffer engine = LocalEngineId();
    // The local engine's entry is created on the first user added for it.
    if (Usm().FindEngine(engine) < 0) {
        if (const int rc = Usm().AddEngine(engine, 0xFFFFFFFFu, 0xFFFFFFFFu, *this))
            return rc;
    }
    return Usm().AddUser(shortText(user), engine, authProtocol, shortText(authPassword),
        privProtocol, shortText(privPassword), *this);
}

void SNMPAgent::RemoveUser(const char *user)
{
    const ShortInlineBuffer engine = LocalEngineId();
    const ShortInlineBuffer name = shortText(user);
    for (int i = 0; i < UsmSecurity::SlotCount; ++i) {
        UsmUser &slot = Usm().Slot(i);
        // Every matching slot is cleared, so duplicates all go. An empty name removes nothing.
        if (!slot.IsFree() && slot.EngineId() == engine && slot.UserName() == name
            && !name.IsEmpty())
            slot.Clear();
    }
}

int SNMPAgent::SetOutgoingCredentials(const char *user, int authProtocol, const char *authPassword,
    int privProtocol, const char *privPassword)
{
    if (authProtocol < 0 || authProtocol >= 3)
        return SetError(UsmSecurity::ErrUnknownAuthProtocol, "Unknown authentication protocol.");
    if (privProtocol < 0 || privProtocol >= 4)
        return SetError(UsmSecurity::ErrUnknownPrivAlgorithm, "Unknown encryption algorithm.");
    // The version stays 3 afterwards; ClearOutgoingCredentials does not restore it.
    SetSNMPVersion(3);
    UsmUser &out = OutgoingUser();
    // These are saved before anything changes, and ClearOutgoingCredentials restores them.
    m_savedAuthProtocol = out.AuthProtocol();
    m_savedPrivAlgorithm = out.PrivAlgorithm();
    int rc = Outgoing().userName.Assign(user ? user : "");
    if (!rc)
        rc = out.SetAuthPassword(authPassword, authPassword ? std::strlen(authPassword) : 0);
    if (!rc)
        rc = out.SetPrivPassword(privPassword, privPassword ? std::strlen(privPassword) : 0);
    // Protocols are set even when a password was refused. A privacy protocol of 0 keeps the
    // current algorithm.
    out.SetAuthProtocol(authProtocol);
    if (privProtocol)
        out.SetPrivAlgorithm(privProtocol);
    return rc ? SetError(rc, nullptr) : 0;
}

void SNMPAgent::ClearOutgoingCredentials()
{
    UsmUser &out = OutgoingUser();
    Outgoing().userName.Clear();
    out.SetAuthPassword("", 0);
    out.SetPrivPassword("", 0);
    out.SetAuthProtocol(m_savedAuthProtocol);
    out.SetPrivAlgorithm(m_savedPrivAlgorithm);
}

void SNMPAgent::RememberRequest(std::uint32_t requestId, const char *address, int port)
{
    // A ring of kRecentRequests entries: each call overwrites the oldest, and only the incoming
    // message's v3 fields are kept with it.
    Recent &r = m_recent[m_nextRecent];
    m_nextRecent = (m_nextRecent + 1) % kRecentRequests;
    r.requestId = requestId;
    r.address = address ? address : "";
    r.port = port;
    r.msgId = Incoming().msgId;
    r.contextName = Incoming().contextName;
    r.contextEngineId = Incoming().contextEngineId;
}

int SNMPAgent::SendSecureResponse(const char *remoteHost, int remotePort, std::uint32_t requestId,
    int errorStatus, int errorIndex, const char *user, int authProtocol, const char *authPassword,
    int privProtocol, const char *privPassword)
{
    ClearError();
    int rc = SetOutgoingCredentials(user, authProtocol, authPassword, privProtocol, privPassword);
    if (!rc) {
        SNMPMessage &out = Outgoing();
        const std::uint32_t msgId = out.msgId;
        const InlineBuffer contextName = out.contextName;
        const InlineBuffer contextEngineId = out.contextEngineId;
        // The first entry matching port, request id and host supplies msgId and context. With no
        // match, the outgoing values are sent as they stand.
        for (const Recent &r : m_recent) {
            if (r.port == remotePort && r.requestId == requestId
                && r.address == (remoteHost ? remoteHost : "")) {
                out.msgId = r.msgId;
                out.contextName = r.contextName;
                out.contextEngineId = r.contextEngineId;
                break;
            }
        }
        // The community is empty because the v3 user set above authenticates this answer.
        rc = SendResponse(remoteHost, remotePort, requestId, "", errorStatus, errorIndex);
        out.msgId = msgId;
        out.contextName = contextName;
        out.contextEngineId = contextEngineId;
    }
    // Runs on every path, failed or not, so credentials never outlive this call.
    ClearOutgoingCredentials();
    return rc;
}

int SNMPAgent::SendSecureTrap(const char *remoteHost, const char *trapOid, const char *user,
    int authProtocol, const char *authPassword, int privProtocol, const char *privPassword)
{
    ClearError();
    if (authProtocol < 0 || authProtocol >= 3)
        return SetError(UsmSecurity::ErrUnknownAuthProtocol, "Unknown authentication protocol.");
    if (privProtocol < 0 || privProtocol >= 4)
        return SetError(UsmSecurity::ErrUnknownPrivAlgorithm, "Unknown encryption algorithm.");
    if (LocalEngineId().IsEmpty() && !AllowEmptyLocalEngineId())
        return SetError(324, "LocalEngineId must be set before sending a secure trap.");
    // Read before SendTrap so that, whichever step fails, a call made with no bindings also ends
    // with none.
    const int count = ObjCount();
    int rc = SetOutgoingCredentials(user, authProtocol, authPassword, privProtocol, privPassword);
    if (!rc) {
        const ShortInlineBuffer engine = LocalEngineId();
        // An existing slot for this user and engine gets the new protocols and passwords;
        // otherwise the user is added.
        const int slot = Usm().FindUser(engine, shortText(user));
        if (slot < 0)
            rc = AddUser(user, authProtocol, authPassword, privProtocol, privPassword);
        else
            rc = Usm().Slot(slot).Set(engine, authProtocol, shortText(authPassword), privProtocol,
                shortText(privPassword));
    }
    if (!rc)
        rc = SendTrap(remoteHost, trapOid);
    ClearOutgoingCredentials();
    if (count == 0)
        SetObjCount(0);
    return rc;
}

} // namespace snmp
