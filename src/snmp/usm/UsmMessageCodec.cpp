/*
 * Bridges an SNMPMessage and the v3 message routines. Building copies the message's user and
 * identifiers into the kept user record and header, then copies the resulting msgId, flags and
 * privacy parameters back. Receiving runs header parsing, security checks, scoped PDU reading and
 * the timeliness check in that order over the same kept header, user and plaintext buffer.
 */
#include "snmp/usm/UsmMessageCodec.h"

#include "snmp/ComponentBase.h"

namespace snmp {

UsmMessageCodec::UsmMessageCodec(UsmSecurity &security, ComponentBase &errors)
    : m_security(security)
    , m_errors(errors)
{
    m_user.SetOwner(security.Hooks());
}

int UsmMessageCodec::BuildV3(int action, SNMPMessage &message, ber::View pdu)
{
    // Action 8 leaves the user record as it stands and clears the message's engine id afterwards.
    if (action != 8) {
        m_user.SetEngineId(message.engineId.Data(), message.engineId.Length());
        m_user.SetUserName(message.userName.Data(), message.userName.Length());
    }
    // The second exchange of a discovery learns the clock afresh.
    if (action == 9)
        m_security.SetRemoteTimeOffset(0);
    m_header.msgId = message.msgId;
    m_header.msgMaxSize = message.msgMaxSize;
    const int rc = BuildV3Message(action, m_header, m_user, m_security.RemoteTimeOffset(),
        ber::ViewOf(message.contextEngineId), ber::ViewOf(message.contextName), pdu, message.packet,
        m_errors);
    if (rc)
        return rc;
    message.msgId = m_header.msgId;
    message.msgFlags = m_header.msgFlags;
    message.privParams = m_header.privParams;
    if (action == 8)
        message.engineId.Clear();
    return 0;
}

int UsmMessageCodec::ParseV3Headers(SNMPMessage &message, ber::View)
{
    // Clearing here keeps no user, key or plaintext from the previous message.
    m_header.ResetReceived();
    m_user.Clear();
    m_plain.Clear();
    // The message-level fields are copied even on failure, so a caller can still read the msgId
    // and flags of a bad packet.
    const int rc = snmp::ParseV3Headers(ber::ViewOf(message.packet), m_header, m_user);
    message.msgId = m_header.msgId;
    message.msgMaxSize = m_header.msgMaxSize;
    message.msgFlags = m_header.msgFlags;
    message.securityModel = m_header.securityModel;
    if (rc)
        return rc;
    message.engineId = m_user.EngineId();
    message.userName = m_user.UserName();
    message.authParams = m_header.authParams;
    message.privParams = m_header.privParams;
    return 0;
}

int UsmMessageCodec::CheckSecurity(
    SNMPMessage &message, bool isManager, int currentAction, UsmReport &report)
{
    const int rc = m_security.ProcessIncomingSecurity(m_header, m_user, message.packet.Data(),
        message.packet.Length(), isManager, currentAction, m_errors, report);
    message.securityLevel = m_header.securityLevel;
    message.userSlot = m_header.userSlot;
    message.engineSlot = m_header.engineSlot;
    return rc;
}

int UsmMessageCodec::OpenScopedPdu(
    SNMPMessage &message, ber::View, std::uint8_t &pduTag, ber::View &pduContents)
{
    // Uses the header and user state kept by ParseV3Headers; the unnamed view argument is not
    // used.
    return ReadScopedPdu(m_header, m_user, m_plain, message.contextEngineId, message.contextName,
        pduTag, pduContents);
}

int UsmMessageCodec::CheckTimelinessAndLearn(SNMPMessage &message)
{
    // Learning runs whatever the timeliness check returned, after its result is stored.
    const int result = m_security.CheckTimeliness(message.pduType, m_header, m_user);
    message.checkResult = m_header.checkResult;
    m_security.LearnFromIncoming(message.pduType, m_header, m_user);
    return result;
}

} // namespace snmp
