/*
 * Each fuzz input goes in as one datagram to both an agent and a trap manager, which are built
 * once and kept for all later inputs. Both share one fixed engine identifier and register one user
 * under it. Every request hook clears its respond flag, and each bad-packet hook clears report, so
 * dispatch runs to its end without producing a reply. OnHashPassword fills in a fixed key only
 * when the buffer is empty, so no input spends time deriving keys from the passwords.
 */
#include "snmp/SNMPAgent.h"
#include "snmp/SNMPTrapMgr.h"

#include <cstddef>
#include <cstdint>

// Whole datagrams through the receive paths of the agent and the trap manager: headers, the
// v3 security checks against a user table, PDU parsing, role checks and dispatch to the
// handlers. Nothing is sent: the sockets stay closed and no handler asks for an answer.
namespace {

const std::uint8_t kEngineId[] = { 0x80, 0x00, 0x1f, 0x88, 0x80, 1, 2, 3, 4, 5, 6, 7, 8 };

class Agent : public snmp::SNMPAgent
{
public:
    Agent()
    {
        SetLocalEngineId(kEngineId, sizeof kEngineId);
        AddUser("fuzzer", 2, "fuzzerAuth", 2, "fuzzerPriv");
    }
    using SNMPEntity::DataIn;

protected:
    void FireGetRequest(Request &r) override { r.respond = 0; }
    void FireGetNextRequest(Request &r) override { r.respond = 0; }
    void FireSetRequest(Request &r) override { r.respond = 0; }
    void FireGetBulkRequest(Request &r, int, int) override { r.respond = 0; }
    void FireDiscoveryRequest(const snmp::ShortInlineBuffer &, std::uint32_t, std::uint32_t,
        const char *, int, const char *, int, int &respond) override
    {
        respond = 0;
    }
    void FireBadPacket(
        const std::uint8_t *, int, const char *, int, int, const char *, int &report) override
    {
        report = 0;
    }
    void OnHashPassword(const char *, int protocol, snmp::InlineBuffer &hash) override
    {
        // The buffer is filled only while it is empty, so a key already there is kept. Protocol 2
        // gets the longer fixed string and every other protocol gets the shorter one.
        if (hash.IsEmpty())
            hash.Assign(protocol == 2 ? "00112233445566778899aabbccddeeff00112233"
                                      : "00112233445566778899aabbccddeeff");
    }
};

class TrapManager : public snmp::SNMPTrapMgr
{
public:
    TrapManager()
    {
        // Unlike the agent's user, this user names the engine explicitly and passes 1 for both
        // protocols. The agent passes 2, so between them the two entities receive both key lengths
        // from OnHashPassword.
        AddEngine(kEngineId, sizeof kEngineId, 1, 100);
        AddUser("fuzzer", kEngineId, sizeof kEngineId, 1, "fuzzerAuth", 1, "fuzzerPriv");
    }
    using SNMPEntity::DataIn;

protected:
    void FireInform(Request &r) override { r.respond = 0; }
    void FireBadPacket(
        const std::uint8_t *, int, const char *, int, int, const char *, int &report) override
    {
        report = 0;
    }
    void OnHashPassword(const char *, int protocol, snmp::InlineBuffer &hash) override
    {
        if (hash.IsEmpty())
            hash.Assign(protocol == 2 ? "00112233445566778899aabbccddeeff00112233"
                                      : "00112233445566778899aabbccddeeff");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Both are built on the first call and reused for every later input, so setup is paid once.
    // Whatever state DataIn leaves in them carries into the next input.
    static Agent agent;
    static TrapManager trapManager;
    agent.DataIn(data, int(size), "127.0.0.1", 50000);
    trapManager.DataIn(data, int(size), "127.0.0.1", 50000);
    return 0;
}
