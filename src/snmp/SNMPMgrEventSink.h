#pragma once

#include "snmp/EntityEventSink.h"
#include "snmp/SNMPMgr.h"

#include <cstdint>

namespace snmp {

class SNMPMgrEventSink;
using SNMPMgrSinkBase = EntityEventSink<SNMPMgrEventSink, SNMPMgr>;

// The manager component as the numbered interface reaches it: the engine, the event callback
// it raises its events through, and the property, method and error plumbing by id.
class SNMPMgrEventSink : public SNMPMgrSinkBase
{
public:
    SNMPMgrEventSink(ComponentEventCallback callback, void *userData);

protected:
    void FireResponse(std::uint32_t requestId, int version, const char *community, const char *user,
        int securityLevel, const char *address, int port, int errorIndex, int errorStatus,
        const char *errorDescription) override;
    void FireTrap(std::uint32_t requestId, int version, const char *community, const char *user,
        int securityLevel, const char *trapOid, std::uint32_t timeStamp, const char *address,
        int port, const char *agentAddress) override;
    void FireInformRequest(std::uint32_t requestId, int version, const char *community,
        const char *user, int securityLevel, const char *address, int port, int errorIndex,
        int errorStatus, const char *errorDescription, int &respond) override;
    void FireDiscoveryResponse(const ShortInlineBuffer &engineId, std::uint32_t boots,
        std::uint32_t time, const char *user, int securityLevel, const char *address,
        int port) override;

private:
    friend SNMPMgrSinkBase;
    // The manager's properties and methods by id, with its exceptions to the family's rules.
    static const InterfaceTable<SNMPMgrEventSink> &Interface();
};

} // namespace snmp
