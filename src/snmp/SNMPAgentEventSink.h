#pragma once

#include "snmp/ComponentEvents.h"
#include "snmp/ComponentInterface.h"
#include "snmp/SNMPAgent.h"

namespace snmp {

// The agent as the numbered interface reaches it: the engine, the callback of its events and
// its table of properties and methods.
class SNMPAgentEventSink : public SNMPAgent
{
public:
    SNMPAgentEventSink(ComponentEventCallback callback, void *userData);
    ~SNMPAgentEventSink() override;

    std::int64_t GetProperty(int id, int index, int *length);
    int SetProperty(int id, int index, std::int64_t value, int length);
    int DoMethod(int id, int argCount, std::int64_t *args, int *lengths);
    // onCacheEntry for every occupied slot.
    void ShowCache();

protected:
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
    void FireGetRequest(Request &request) override;
    void FireGetNextRequest(Request &request) override;
    void FireSetRequest(Request &request) override;
    void FireGetBulkRequest(Request &request, int nonRepeaters, int maxRepetitions) override;

    bool UserPassword(
        const char *userName, int kind, ShortInlineBuffer &password, int &privAlgorithm) override;
    void UserSecurityLevel(
        const char *userName, const ShortInlineBuffer &engineId, int &level) override;

    int HostWait(int &millis) override;
    void HostRegister(int fd, int mask, intptr_t &handle) override;
    void HostUnregister(intptr_t handle) override;

private:
    static const InterfaceTable<SNMPAgentEventSink> &Interface();
    int Finish(int code);
    void RaiseRequest(int eventId, Request &request, const int *bulk);

    ComponentEventSink m_events;
    InlineBuffer m_textResult;
    InlineBuffer m_methodResult;
};

} // namespace snmp
