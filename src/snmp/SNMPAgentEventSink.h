#pragma once

#include "snmp/EntityEventSink.h"
#include "snmp/SNMPAgent.h"

namespace snmp {

class SNMPAgentEventSink;
using SNMPAgentSinkBase = EntityEventSink<SNMPAgentEventSink, SNMPAgent>;

// The agent as the numbered interface reaches it: the engine, the callback of its events and
// its table of properties and methods.
class SNMPAgentEventSink : public SNMPAgentSinkBase
{
public:
    SNMPAgentEventSink(ComponentEventCallback callback, void *userData);

    // onCacheEntry for every occupied slot.
    void ShowCache();

protected:
    void FireGetRequest(Request &request) override;
    void FireGetNextRequest(Request &request) override;
    void FireSetRequest(Request &request) override;
    void FireGetBulkRequest(Request &request, int nonRepeaters, int maxRepetitions) override;

    bool UserPassword(
        const char *userName, int kind, ShortInlineBuffer &password, int &privAlgorithm) override;

private:
    friend SNMPAgentSinkBase;
    static const InterfaceTable<SNMPAgentEventSink> &Interface();
    void RaiseRequest(int eventId, Request &request, const int *bulk);
};

} // namespace snmp
