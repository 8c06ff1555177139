/*
 * Declares the sink that exposes SNMPTrapMgr through numbered ids and turns its trap, inform and
 * password hooks into callback events.
 */
#pragma once

#include "snmp/EntityEventSink.h"
#include "snmp/SNMPTrapMgr.h"

namespace snmp {

class SNMPTrapMgrEventSink;
using SNMPTrapMgrSinkBase = EntityEventSink<SNMPTrapMgrEventSink, SNMPTrapMgr>;

// The trap manager as the numbered interface reaches it.
class SNMPTrapMgrEventSink : public SNMPTrapMgrSinkBase
{
public:
    SNMPTrapMgrEventSink(ComponentEventCallback callback, void *userData);

    // onCacheEntry for every occupied slot.
    void ShowCache();

protected:
    void FireTrap(std::uint32_t requestId, int version, const char *community, const char *user,
        int securityLevel, const char *trapOid, std::uint32_t timeStamp, const char *address,
        int port, const char *agentAddress) override;
    void FireInform(Request &request) override;
    // Asks the application for a v3 user's password, passing the engine id of the incoming
    // message.
    bool UserPassword(
        const char *userName, int kind, ShortInlineBuffer &password, int &privAlgorithm) override;

private:
    friend SNMPTrapMgrSinkBase;
    // The base class reaches this through the friend declaration; it is built once, on first use.
    static const InterfaceTable<SNMPTrapMgrEventSink> &Interface();
};

} // namespace snmp
