#pragma once

#include "snmp/SNMPEntity.h"

#include <cstdint>

namespace snmp {

// The engine's agent: requests arriving on its port go to the application's handlers, which
// fill in the bindings and answer at once or later through SendResponse; traps go out in the
// current version.
class SNMPAgent : public SNMPEntity
{
public:
    static constexpr int ErrInvalidTrapOid = 322;

    SNMPAgent();

    // Answers a request seen earlier. The community serves this response only.
    int SendResponse(const char *remoteHost, int remotePort, std::uint32_t requestId,
        const char *community, int errorStatus, int errorIndex);
    // A trap to remoteHost's TrapPort: a standard trap name or an OID (v1: "generic.specific").
    int SendTrap(const char *remoteHost, const char *trapOid);
};

} // namespace snmp
