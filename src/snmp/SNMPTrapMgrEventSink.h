#pragma once

#include "snmp/ComponentEvents.h"
#include "snmp/ComponentInterface.h"
#include "snmp/SNMPTrapMgr.h"

namespace snmp {

// The trap manager as the numbered interface reaches it.
class SNMPTrapMgrEventSink : public SNMPTrapMgr
{
public:
    SNMPTrapMgrEventSink(ComponentEventCallback callback, void *userData);
    ~SNMPTrapMgrEventSink() override;

    std::int64_t GetProperty(int id, int index, int *length);
    int SetProperty(int id, int index, std::int64_t value, int length);
    int DoMethod(int id, int argCount, std::int64_t *args, int *lengths);
    // onCacheEntry for every occupied slot.
    void ShowCache();

protected:
    void FireBadPacket(const std::uint8_t *packet, int length, const char *address, int port,
        int code, const char *text, int &report) override;
    void FireTrap(std::uint32_t requestId, int version, const char *community, const char *user,
        int securityLevel, const char *trapOid, std::uint32_t timeStamp, const char *address,
        int port, const char *agentAddress) override;
    void FireInform(Request &request) override;
    void FirePacketTrace(const std::uint8_t *packet, int length, int direction, const char *address,
        int port) override;
    void FireDiscoveryRequest(const ShortInlineBuffer &engineId, std::uint32_t boots,
        std::uint32_t time, const char *user, int securityLevel, const char *address, int port,
        int &respond) override;
    void FireHashPassword(const char *password, int protocol, InlineBuffer &hash) override;
    void FireError(int code, const char *text) override;
    bool UserPassword(
        const char *userName, int kind, ShortInlineBuffer &password, int &privAlgorithm) override;
    void UserSecurityLevel(
        const char *userName, const ShortInlineBuffer &engineId, int &level) override;

    int HostWait(int &millis) override;
    void HostRegister(int fd, int mask, intptr_t &handle) override;
    void HostUnregister(intptr_t handle) override;

private:
    static const InterfaceTable<SNMPTrapMgrEventSink> &Interface();
    int Finish(int code);

    ComponentEventSink m_events;
    InlineBuffer m_textResult;
    InlineBuffer m_methodResult;
};

} // namespace snmp
