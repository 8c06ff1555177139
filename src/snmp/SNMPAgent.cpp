#include "snmp/SNMPAgent.h"

#include "snmp/TextHelpers.h"

#include <cstring>
#include <string>

namespace snmp {

namespace {

constexpr const char *kStandardTraps = "1.3.6.1.6.3.1.1.5";
constexpr const char *kSysUpTimeOid = "1.3.6.1.2.1.1.3.0";
constexpr const char *kSnmpTrapOid = "1.3.6.1.6.3.1.1.4.1.0";
constexpr int kTypeTimeTicks = 67;
constexpr int kTypeObjectId = 6;

// The standard notifications by name, ASCII case ignored.
const char *standardTrap(const char *name)
{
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
        if (oid.compare(0, prefixLength, kStandardTraps) == 0 && oid.size() > prefixLength
            && oid[prefixLength] == '.') {
            out.enterprise.Assign(kStandardTraps);
            out.genericTrap = ParseDecimal32(oid.c_str() + prefixLength + 1) - 1;
            out.specificTrap = 0;
        } else {
            const std::size_t dot = oid.find('.');
            out.genericTrap = ParseDecimal32(oid.substr(0, dot).c_str());
            out.specificTrap = dot == std::string::npos ? 0 : ParseDecimal32(oid.c_str() + dot + 1);
        }
    } else if (ObjCount() == 0) {
        InlineBuffer upTime;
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
    out.enterprise = enterprise;
    if (filled)
        SetObjCount(0);
    return rc;
}

} // namespace snmp
