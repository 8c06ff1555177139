#pragma once

#include "snmp/SNMPMessage.h"
#include "snmp/usm/UsmSecurity.h"
#include "snmp/usm/UsmUser.h"
#include "snmp/usm/V3Message.h"

namespace snmp {

class ComponentBase;

// SNMPv3 with the user-based security model for one message of a component (one codec for the
// outgoing message, one for the incoming): keeps the message's user record with its keys and
// what building or parsing recorded (the digest position, the decrypted scoped PDU), and copies
// the message-level fields into the SNMPMessage.
class UsmMessageCodec : public V3Codec
{
public:
    UsmMessageCodec(UsmSecurity &security, ComponentBase &errors);
    UsmMessageCodec(const UsmMessageCodec &) = delete;
    UsmMessageCodec &operator=(const UsmMessageCodec &) = delete;

    UsmUser &User() { return m_user; }
    const UsmUser &User() const { return m_user; }
    const V3Header &Header() const { return m_header; }

    int BuildV3(int action, SNMPMessage &message, ber::View pdu) override;
    int ParseV3Headers(SNMPMessage &message, ber::View run) override;
    int OpenScopedPdu(
        SNMPMessage &message, ber::View run, std::uint8_t &pduTag, ber::View &pduContents) override;

    // The security checks of a received message, after its headers and before its PDU.
    int CheckSecurity(SNMPMessage &message, bool isManager, int currentAction, UsmReport &report);
    // After the PDU: the timeliness check (stored in message.checkResult) and what the message
    // teaches about engines and users.
    int CheckTimelinessAndLearn(SNMPMessage &message);

private:
    UsmSecurity &m_security;
    ComponentBase &m_errors; // the component whose error text failures set
    UsmUser m_user;
    V3Header m_header;
    InlineBuffer m_plain; // the decrypted scoped PDU of a received message
};

} // namespace snmp
