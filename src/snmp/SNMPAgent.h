#pragma once

#include "snmp/SNMPEntity.h"

#include <cstdint>
#include <string>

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

    // v3 users under LocalEngineId.
    int AddUser(const char *user, int authProtocol, const char *authPassword, int privProtocol,
        const char *privPassword);
    void RemoveUser(const char *user);
    void ClearCache() { Usm().ClearUsers(); }
    // The same in v3 with the given user's credentials, cleared again on every way out.
    int SendSecureResponse(const char *remoteHost, int remotePort, std::uint32_t requestId,
        int errorStatus, int errorIndex, const char *user, int authProtocol,
        const char *authPassword, int privProtocol, const char *privPassword);
    int SendSecureTrap(const char *remoteHost, const char *trapOid, const char *user,
        int authProtocol, const char *authPassword, int privProtocol, const char *privPassword);

protected:
    // A v3 request being handed to the application: a later answer must carry its msgID and
    // context, which managers match on.
    void RememberRequest(std::uint32_t requestId, const char *address, int port);

private:
    struct Recent
    {
        std::uint32_t requestId = 0;
        std::string address;
        int port = -1;
        std::uint32_t msgId = 0;
        InlineBuffer contextName;
        InlineBuffer contextEngineId;
    };
    int SetOutgoingCredentials(const char *user, int authProtocol, const char *authPassword,
        int privProtocol, const char *privPassword);
    void ClearOutgoingCredentials();

    static constexpr int kRecentRequests = 16;
    Recent m_recent[kRecentRequests];
    int m_nextRecent = 0;
    int m_savedAuthProtocol = 0;
    int m_savedPrivAlgorithm = 0;
};

} // namespace snmp
