/*
 * Each fuzz input runs through two SNMPv3 receive paths that share one user-security table, built
 * on first use. parseWholeMessage goes through SNMPMessage with a UsmMessageCodec: headers first,
 * then the security check (for version 3 only), then PDU parsing into a binding list that is
 * reused. LLVMFuzzerTestOneInput then repeats the stages with free functions: ParseV3Headers,
 * ProcessIncomingSecurity, ReadScopedPdu and CheckTimeliness. Each stage runs only when the one
 * before it returned zero. CachedKeys supplies fixed keys so that no input spends time hashing
 * passwords.
 */
#include "snmp/ComponentBase.h"
#include "snmp/SNMPMessage.h"
#include "snmp/VarBindList.h"
#include "snmp/usm/UsmClock.h"
#include "snmp/usm/UsmHooks.h"
#include "snmp/usm/UsmMessageCodec.h"
#include "snmp/usm/UsmSecurity.h"
#include "snmp/usm/UsmUser.h"
#include "snmp/usm/V3Message.h"

#include <cstddef>
#include <cstdint>

namespace {

const std::uint8_t kEngineId[] = { 0x80, 0x00, 0x1f, 0x88, 0x80, 1, 2, 3, 4, 5, 6, 7, 8 };

// Hands out a fixed key so that no input pays for hashing a password.
class CachedKeys : public snmp::UsmHooks
{
public:
    void OnHashPassword(const char *, int protocol, snmp::InlineBuffer &hash) override
    {
        if (hash.IsEmpty())
            hash.Assign(protocol == 2 ? "00112233445566778899aabbccddeeff00112233"
                                      : "00112233445566778899aabbccddeeff");
    }
};

snmp::ShortInlineBuffer text(const char *s)
{
    snmp::ShortInlineBuffer b;
    b.Assign(s);
    return b;
}

// A table with one engine and users at every security level, keys computed once.
snmp::UsmSecurity &security()
{
    static CachedKeys hooks;
    static snmp::UsmSecurity table(&hooks);
    static bool ready = false;
    if (!ready) {
        snmp::ComponentBase errors;
        snmp::ShortInlineBuffer engine;
        engine.Assign(kEngineId, sizeof(kEngineId));
        table.AddEngine(engine, 1, 1000, errors);
        // These are four users on the one engine with different protocol pairs. The last one has
        // an empty privacy password, so a user without privacy sits beside users that have it.
        table.AddUser(text("md5des"), engine, 1, text("authpass"), 1, text("privpass"), errors);
        table.AddUser(text("shaaes"), engine, 2, text("authpass"), 2, text("privpass"), errors);
        table.AddUser(text("sha3des"), engine, 2, text("authpass"), 3, text("privpass"), errors);
        table.AddUser(text("md5"), engine, 1, text("authpass"), 1, text(""), errors);
        // The remote engine and its time offset are set to the same values passed to AddEngine, so
        // the timeliness checks have a clock to compare against.
        table.RemoteEngineId() = engine;
        table.SetRemoteTimeOffset(snmp::EngineTimeOffset(1, 1000));
        ready = true;
    }
    return table;
}

// The whole receive path of the codec: version, v3 header and security, scoped PDU, bindings.
void parseWholeMessage(const std::uint8_t *data, std::size_t size)
{
    static snmp::ComponentBase errors;
    static snmp::UsmMessageCodec codec(security(), errors);
    static snmp::VarBindList list;
    snmp::SNMPMessage message;
    message.SetV3Codec(&codec);
    if (message.ParseHeaders(data, size) != 0)
        return;
    snmp::UsmReport report;
    // A nonzero result from CheckSecurity stops the parse before the PDU. Messages that are not v3
    // skip the check and go straight to ParsePdu.
    if (message.version == snmp::SNMPMessage::V3 && codec.CheckSecurity(message, true, 1, report))
        return;
    message.ParsePdu(list);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    parseWholeMessage(data, size);

    snmp::V3Header header;
    snmp::UsmUser user;
    if (snmp::ParseV3Headers({ data, size }, header, user) != 0)
        return 0;
    snmp::ComponentBase errors;
    snmp::UsmReport report;
    snmp::UsmSecurity &table = security();
    if (table.ProcessIncomingSecurity(header, user, data, size, true, 1, errors, report) != 0)
        return 0;
    snmp::InlineBuffer plain, contextEngineId, contextName;
    std::uint8_t pduType = 0;
    snmp::ber::View pdu;
    if (snmp::ReadScopedPdu(header, user, plain, contextEngineId, contextName, pduType, pdu) != 0)
        return 0;
    table.CheckTimeliness(pduType, header, user);
    return 0;
}
