#include "snmp/usm/UsmSecurity.h"

#include "snmp/ComponentBase.h"
#include "snmp/TextHelpers.h"
#include "snmp/crypto/SecureWipe.h"
#include "snmp/usm/UsmClock.h"
#include "snmp/usm/UsmHooks.h"
#include "snmp/usm/V3Message.h"

#include <cstdlib>

namespace snmp {

namespace {

constexpr std::uint8_t kPduReport = 0xa8;

// Requests name the receiving (our own) engine; every other PDU names the sender's.
bool isCheckedAgainstLocalEngine(std::uint8_t pduType)
{
    return pduType == 0xa0 || pduType == 0xa1 || pduType == 0xa3 || pduType == 0xa5
        || pduType == 0xa6;
}

// Get, GetNext, Set, GetBulk, Inform and the discovery with credentials: actions that wait for
// the agent's answer at our credentials' level.
bool waitsForAgent(int action)
{
    return action == 1 || action == 2 || action == 3 || action == 6 || action == 7 || action == 9;
}

// The level a message's flags claim: 0 noAuthNoPriv, 1 authNoPriv, 2 authPriv.
int flagLevel(std::uint8_t flags)
{
    if (!(flags & V3Header::FlagAuth))
        return 0;
    return (flags & V3Header::FlagPriv) ? 2 : 1;
}

} // namespace

UsmSecurity::UsmSecurity(UsmHooks *hooks)
    : m_hooks(hooks)
{
    for (UsmUser &slot : m_slots)
        slot.SetOwner(hooks);
}

int UsmSecurity::FindUser(
    const ShortInlineBuffer &engineId, const ShortInlineBuffer &userName) const
{
    for (int i = 0; i < SlotCount; ++i) {
        const UsmUser &slot = m_slots[std::size_t(i)];
        if (!slot.IsFree() && slot.EngineId() == engineId && slot.UserName() == userName)
            return i;
    }
    return -1;
}

int UsmSecurity::FindEngine(const ShortInlineBuffer &engineId) const
{
    for (int i = 0; i < SlotCount; ++i) {
        const UsmUser &slot = m_slots[std::size_t(i)];
        if (!slot.IsFree() && slot.EngineId() == engineId)
            return i;
    }
    return -1;
}

int UsmSecurity::AllocateUserSlot()
{
    for (int i = 0; i < SlotCount; ++i) {
        if (m_slots[std::size_t(i)].IsFree())
            return i;
    }
    m_lastReplaced = (m_lastReplaced + 1) % SlotCount;
    m_slots[std::size_t(m_lastReplaced)].Clear();
    return m_lastReplaced;
}

int UsmSecurity::placeEngine(const ShortInlineBuffer &engineId, std::int64_t timeOffset)
{
    const int slot = AllocateUserSlot();
    UsmUser &user = m_slots[std::size_t(slot)];
    if (const int rc = user.SetEngineId(engineId.Data(), engineId.Length()))
        return -rc;
    user.SetTimeOffset(timeOffset);
    return slot;
}

int UsmSecurity::placeUser(int engineSlot)
{
    UsmUser &engine = m_slots[std::size_t(engineSlot)];
    if (engine.UserName().IsEmpty())
        return engineSlot;
    // Read before allocating: a full table may hand out the engine's own slot.
    const std::int64_t offset = engine.TimeOffset();
    ShortInlineBuffer engineId;
    engineId.Assign(engine.EngineId().Data(), long(engine.EngineId().Length()));
    const int slot = AllocateUserSlot();
    UsmUser &user = m_slots[std::size_t(slot)];
    user.SetEngineId(engineId.Data(), engineId.Length());
    user.SetTimeOffset(offset);
    return slot;
}

int UsmSecurity::AddEngine(const ShortInlineBuffer &engineId, std::uint32_t boots,
    std::uint32_t time, ComponentBase &errors)
{
    if (FindEngine(engineId) >= 0)
        return errors.SetError(ErrEngine, "Engine already exists.");
    const int slot = placeEngine(engineId, EngineTimeOffset(boots, time));
    return slot < 0 ? errors.SetError(-slot, nullptr) : 0;
}

int UsmSecurity::AddUser(const ShortInlineBuffer &userName, const ShortInlineBuffer &engineId,
    int authProtocol, const ShortInlineBuffer &authPassword, int privAlgorithm,
    const ShortInlineBuffer &privPassword, ComponentBase &errors)
{
    if (authProtocol < 0 || authProtocol >= 3)
        return errors.SetError(ErrUnknownAuthProtocol, "Unknown authentication protocol.");
    if (privAlgorithm < 0 || privAlgorithm >= 4)
        return errors.SetError(ErrUnknownPrivAlgorithm, "Unknown encryption algorithm.");
    if (FindUser(engineId, userName) >= 0)
        return errors.SetError(ErrUserExists, "User already exists.");
    const int engine = FindEngine(engineId);
    if (engine < 0)
        return errors.SetError(ErrEngine, "Engine does not exist.");
    UsmUser &user = m_slots[std::size_t(placeUser(engine))];
    if (const int rc = user.SetUserName(userName.Data(), userName.Length()))
        return errors.SetError(rc, nullptr);
    if (const int rc = user.Set(engineId, authProtocol, authPassword, privAlgorithm, privPassword))
        return errors.SetError(rc, nullptr);
    return 0;
}

void UsmSecurity::ClearUsers()
{
    for (UsmUser &slot : m_slots)
        slot.Clear();
    m_lastReplaced = 0;
}

void UsmSecurity::HashPasswords()
{
    for (UsmUser &slot : m_slots) {
        if (!slot.IsFree())
            slot.HashPasswords(true);
    }
}

void UsmSecurity::ForgetRemoteEngine()
{
    m_remoteEngineId.Clear();
    SetRemoteTimeOffset(0);
}

void UsmSecurity::SetRemoteTimeOffset(std::int64_t offset)
{
    m_remoteTimeOffset = offset;
    m_latestRemoteClock = 0;
}

bool UsmSecurity::takeRemoteClock(const V3Header &header, std::int64_t offset)
{
    const std::uint64_t clock = (std::uint64_t(header.engineBoots) << 32) | header.engineTime;
    if (m_latestRemoteClock && clock <= m_latestRemoteClock)
        return false;
    m_latestRemoteClock = clock;
    m_remoteTimeOffset = offset ? offset : 1;
    return true;
}

UsmReport UsmSecurity::CountDecryptionError()
{
    return { OidDecryptionErrors, ++m_decryptionErrors };
}

int UsmSecurity::fail(ComponentBase &errors, int code, const char *text, std::uint32_t &counter,
    const char *oid, UsmReport &report)
{
    report = { oid, ++counter };
    return errors.SetError(code, text);
}

int UsmSecurity::ProcessIncomingSecurity(V3Header &header, UsmUser &messageUser,
    const std::uint8_t *packet, std::size_t length, bool isManager, int currentAction,
    ComponentBase &errors, UsmReport &report)
{
    header.securityLevel = 0;
    const std::uint8_t flags = header.msgFlags;
    if ((flags & V3Header::FlagAuth) && header.authParams.IsEmpty())
        return errors.SetError(ErrMissingSignature,
            "User authentication failed (incoming packet claims to be signed but it is missing "
            "the signature).");
    if ((flags & V3Header::FlagPriv) && header.privParams.IsEmpty())
        return errors.SetError(ErrMissingPrivParams,
            "User authentication failed (incoming packet claims to be encrypted but it is "
            "missing the privacy parameter).");
    if ((flags & V3Header::FlagPriv) && !(flags & V3Header::FlagAuth))
        return errors.SetError(
            ErrPacketIgnored, "Bad packet. Encryption can only be used on authenticated packets.");

    const ShortInlineBuffer &engineId = messageUser.EngineId();
    const ShortInlineBuffer &userName = messageUser.UserName();
    int level = 0;
    header.userSlot = FindUser(engineId, userName);
    if (header.userSlot >= 0) {
        const std::int64_t offset = messageUser.TimeOffset();
        const UsmUser &slot = m_slots[std::size_t(header.userSlot)];
        messageUser.CopyFrom(slot);
        messageUser.SetTimeOffset(offset);
        if (!slot.AuthPassword().IsEmpty()) {
            level = 1;
            // The agent reports (a discovery's clock, a request's time window) at authNoPriv
            // (RFC 3414, 3.2.7 a); a response below the request's level fails reply matching.
            if (!slot.PrivPassword().IsEmpty()
                && ((flags & V3Header::FlagPriv) || !waitsForAgent(currentAction)))
                level = 2;
        }
        // A report speaks at the level of its own flags (RFC 3412, 7.2; RFC 3414, 3.2): an agent
        // that no longer knows the user, cannot verify its digest or does not know the engine
        // id asked reports without authentication, and the waiting request must hear why.
        if (level > flagLevel(flags) && PlainPduTag(header) == kPduReport)
            level = flagLevel(flags);
    } else {
        const bool unknown
            = !userName.IsEmpty() && !EqualsNoCase(userName.Text(), "initial") && !isManager;
        level = unknown ? -1 : flagLevel(flags);
    }
    header.engineSlot = FindEngine(engineId);

    if (m_hooks) {
        m_hooks->OnIncomingUser(userName.Text(), engineId);
        m_hooks->UserSecurityLevel(userName.Text(), engineId, level);
        if (level < -1 || level > 2)
            level = 3; // reported as an unknown level below
        if (level > 0) {
            ShortInlineBuffer authPassword = messageUser.AuthPassword();
            ShortInlineBuffer privPassword = messageUser.PrivPassword();
            int algorithm = messageUser.PrivAlgorithm();
            bool changed = false;
            if (m_hooks->UserPassword(userName.Text(), 1, authPassword, algorithm))
                changed = !(authPassword == messageUser.AuthPassword());
            if (level == 2 && m_hooks->UserPassword(userName.Text(), 2, privPassword, algorithm))
                changed = changed || !(privPassword == messageUser.PrivPassword());
            if (algorithm < UsmUser::PrivDes || algorithm > UsmUser::PrivTripleDes)
                algorithm = messageUser.PrivAlgorithm();
            changed = changed || algorithm != messageUser.PrivAlgorithm();
            if (changed) {
                const std::int64_t offset = messageUser.TimeOffset();
                messageUser.Set(engineId, 0, authPassword, algorithm, privPassword);
                if (header.userSlot >= 0) {
                    UsmUser &slot = m_slots[std::size_t(header.userSlot)];
                    const std::int64_t slotOffset = slot.TimeOffset();
                    slot.CopyFrom(messageUser);
                    slot.SetTimeOffset(slotOffset);
                }
                messageUser.SetTimeOffset(offset);
            }
            SecureWipe(authPassword.Data(), authPassword.Length());
            SecureWipe(privPassword.Data(), privPassword.Length());
        }
    }

    switch (level) {
    case -1:
        header.securityLevel = -1;
        return fail(errors, ErrAuthenticationFailed, "Unknown user and engine. Packet discarded",
            m_unknownUserNames, OidUnknownUserNames, report);
    case 0:
        return 0;
    case 1:
    case 2:
        if (level == 2 && (!(flags & V3Header::FlagPriv) || messageUser.PrivPassword().IsEmpty()))
            return fail(errors, ErrNoPrivPassword,
                "Security level is set to 2 but no encryption password was provided.",
                m_unsupportedSecLevels, OidUnsupportedSecLevels, report);
        if (!(flags & V3Header::FlagAuth) || messageUser.AuthPassword().IsEmpty())
            return fail(errors, ErrNoAuthPassword,
                "User authentication failed (incoming packet claims to be signed but local user "
                "credentials do not provide an authentication password).",
                m_unsupportedSecLevels, OidUnsupportedSecLevels, report);
        if (messageUser.VerifyDigest(packet, length, header.authParamsOffset))
            return fail(errors, ErrAuthenticationFailed,
                "User authentication failed (signature of incoming packet could not be verified "
                "with the local user credentials).",
                m_wrongDigests, OidWrongDigests, report);
        // Only now, with the digest verified, does the message count as authenticated.
        header.securityLevel = flagLevel(flags);
        return 0;
    default:
        return errors.SetError(ErrAuthenticationFailed, "Unknown security level. Packet discarded");
    }
}

int UsmSecurity::CheckTimeliness(std::uint8_t pduType, V3Header &header, const UsmUser &messageUser)
{
    header.checkResult = 0;
    if (pduType < 0xa0 || pduType > 0xa8)
        return header.checkResult = CheckUnknownEngineId;
    const bool local = isCheckedAgainstLocalEngine(pduType);
    const ShortInlineBuffer *reference = local ? &m_localEngineId : &m_remoteEngineId;
    std::int64_t referenceOffset = local ? 0 : m_remoteTimeOffset;
    const ShortInlineBuffer &engineId = messageUser.EngineId();
    // A sender other than the agent we talk to (a trap's engine) is checked against its own
    // record in the table, added for it beforehand. A report answers what we asked the agent:
    // another engine id in it is the agent's own, unknown to our request, even when the table
    // knows it from before.
    const bool tableEngine = !local && pduType != kPduReport && !engineId.IsEmpty()
        && !(engineId == m_remoteEngineId) && FindEngine(engineId) >= 0;
    if (tableEngine) {
        const UsmUser &record = m_slots[std::size_t(FindEngine(engineId))];
        reference = &record.EngineId();
        referenceOffset = record.TimeOffset();
    }
    if (engineId.IsEmpty() || reference->IsEmpty() || !(engineId == *reference))
        return header.checkResult = CheckUnknownEngineId;
    if (!(header.msgFlags & V3Header::FlagAuth))
        return 0;
    const std::int64_t offset = messageUser.TimeOffset();
    if (!offset || std::llabs(offset - referenceOffset) > m_timeWindow)
        return header.checkResult = CheckNotInTimeWindow;
    if (!local && !tableEngine && header.securityLevel > 0)
        takeRemoteClock(header, offset);
    return 0;
}

void UsmSecurity::LearnFromIncoming(
    std::uint8_t pduType, const V3Header &header, const UsmUser &messageUser)
{
    const ShortInlineBuffer &engineId = messageUser.EngineId();
    if (header.securityLevel <= 0 || header.checkResult || engineId.IsEmpty())
        return;
    if (!isCheckedAgainstLocalEngine(pduType))
        m_remoteEngineId = engineId;
    int engine = FindEngine(engineId);
    if (engine < 0)
        engine = placeEngine(engineId, messageUser.TimeOffset());
    else
        m_slots[std::size_t(engine)].SetTimeOffset(messageUser.TimeOffset());
    if (engine < 0 || messageUser.UserName().IsEmpty()
        || FindUser(engineId, messageUser.UserName()) >= 0)
        return;
    // The message's record already holds the passwords and keys that verified it.
    m_slots[std::size_t(placeUser(engine))].CopyFrom(messageUser);
}

bool UsmSecurity::LearnFromDiscoveryReport(int currentAction, std::uint32_t requestMsgId,
    const V3Header &header, const UsmUser &messageUser, bool *clockBehind)
{
    if (clockBehind)
        *clockBehind = false;
    if (header.msgId != requestMsgId)
        return false;
    if (currentAction == 8 && header.checkResult == CheckUnknownEngineId
        && !messageUser.EngineId().IsEmpty()) {
        m_remoteEngineId = messageUser.EngineId();
        return true;
    }
    // A request's authenticated report of the time window tells the clock too: the agent
    // rebooted (its boots rose) or our notion of its time drifted (RFC 3414, 3.2.7 b).
    if (waitsForAgent(currentAction) && header.checkResult == CheckNotInTimeWindow
        && header.securityLevel > 0) {
        if (takeRemoteClock(header, messageUser.TimeOffset()))
            return true;
        // Signed with our key and answering the message just sent, so no replay: the agent's
        // boots went back (a device that does not keep the count across power cycles).
        if (clockBehind)
            *clockBehind = true;
    }
    return false;
}

int UsmSecurity::CheckReplySecurity(std::uint8_t requestFlags, const ShortInlineBuffer &requestUser,
    std::uint8_t pduType, const V3Header &reply, const UsmUser &replyUser, const char *&text)
{
    // The agent sends its error reports (wrong digest, unknown user, discovery) without
    // authentication; they are judged by their contents.
    if (pduType == kPduReport)
        return 0;
    if (reply.securityLevel < flagLevel(requestFlags)) {
        text = "SNMP V3 Security level mismatch.";
        return ErrReplyMismatch;
    }
    if (!(replyUser.UserName() == requestUser)) {
        text = "SNMP V3 User mismatch.";
        return ErrReplyMismatch;
    }
    return 0;
}

} // namespace snmp
