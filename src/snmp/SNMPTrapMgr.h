#pragma once

#include "snmp/SNMPEntity.h"

#include <cstdint>

namespace snmp {

// The engine's trap and inform receiver: every trap and inform is reported, informs are
// answered unless the handler says otherwise, and the v3 user table holds the senders' users
// under the senders' engine ids.
class SNMPTrapMgr : public SNMPEntity
{
public:
    SNMPTrapMgr();

    int AddEngine(const void *engineId, long length, std::uint32_t boots, std::uint32_t time);
    int AddUser(const char *user, const void *engineId, long length, int authProtocol,
        const char *authPassword, int privProtocol, const char *privPassword);
    // Empty every slot of the engine / of the user under the engine (ids by length and bytes).
    void RemoveEngine(const void *engineId, long length);
    void RemoveUser(const char *user, const void *engineId, long length);
    void ClearCache() { Usm().ClearUsers(); }

protected:
    void OnIncomingUser(const char *userName, const ShortInlineBuffer &engineId) override;
    // The engine id of the v3 message being read, for the password queries.
    const ShortInlineBuffer &IncomingEngineId() const { return m_incomingEngine; }

private:
    ShortInlineBuffer m_incomingEngine;
};

} // namespace snmp
