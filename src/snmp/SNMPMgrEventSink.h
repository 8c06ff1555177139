#pragma once

#include "snmp/ComponentEvents.h"
#include "snmp/ComponentInterface.h"
#include "snmp/InlineBuffer.h"
#include "snmp/SNMPMgr.h"

#include <cstdint>
#include <string>

namespace snmp {

// The manager component as the numbered interface reaches it: the engine, the event callback
// it raises its events through, and the property, method and error plumbing by id. Byte and
// text results stay owned here until the next call that replaces them.
class SNMPMgrEventSink : public SNMPMgr
{
public:
    SNMPMgrEventSink(ComponentEventCallback callback, void *userData);
    ~SNMPMgrEventSink() override;

    std::int64_t GetProperty(int id, int index, int *length);
    int SetProperty(int id, int index, std::int64_t value, int length);
    int DoMethod(int id, int argCount, std::int64_t *args, int *lengths);

protected:
    void FireBadPacket(const std::uint8_t *packet, int length, const char *address, int port,
        int code, const char *text, int &report) override;
    void FireResponse(std::uint32_t requestId, int version, const char *community, const char *user,
        int securityLevel, const char *address, int port, int errorIndex, int errorStatus,
        const char *errorDescription) override;
    void FireReport(std::uint32_t requestId, int version, const char *community, const char *user,
        int securityLevel, const char *address, int port, int errorIndex, int errorStatus,
        const char *errorDescription) override;
    void FireTrap(std::uint32_t requestId, int version, const char *community, const char *user,
        int securityLevel, const char *trapOid, std::uint32_t timeStamp, const char *address,
        int port, const char *agentAddress) override;
    void FireInformRequest(std::uint32_t requestId, int version, const char *community,
        const char *user, int securityLevel, const char *address, int port, int errorIndex,
        int errorStatus, const char *errorDescription, int &respond) override;
    void FirePacketTrace(const std::uint8_t *packet, int length, int direction, const char *address,
        int port) override;
    void FireDiscoveryRequest(const ShortInlineBuffer &engineId, std::uint32_t boots,
        std::uint32_t time, const char *user, int securityLevel, const char *address, int port,
        int &respond) override;
    void FireDiscoveryResponse(const ShortInlineBuffer &engineId, std::uint32_t boots,
        std::uint32_t time, const char *user, int securityLevel, const char *address,
        int port) override;
    void FireHashPassword(const char *password, int protocol, InlineBuffer &hash) override;
    void FireError(int code, const char *text) override;
    void FireReadyToSend() override;

    int HostWait(int &millis) override;
    void HostRegister(int fd, int mask, intptr_t &handle) override;
    void HostUnregister(intptr_t handle) override;

private:
    void RaiseMessageEvent(int eventId, std::uint32_t requestId, int version, const char *community,
        const char *user, int securityLevel, const char *address, int port, int errorIndex,
        int errorStatus, const char *errorDescription, int *respond = nullptr);
    // The manager's properties and methods by id, with its exceptions to the family's rules.
    static const InterfaceTable<SNMPMgrEventSink> &Interface();
    // After a set or a method: the code becomes the last error, and a code that left no text
    // gets one.
    int Finish(int code);

    ComponentEventSink m_events;
    InlineBuffer m_textResult;
    InlineBuffer m_methodResult;
};

} // namespace snmp
