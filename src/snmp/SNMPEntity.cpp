#include "snmp/SNMPEntity.h"

#include "snmp/TextHelpers.h"
#include "snmp/usm/UsmClock.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace snmp {

namespace {

constexpr const char *BuildFailure = "Error building SNMP packet.";
constexpr const char *BadIndexText = "Invalid object index: must be in [0..ObjCount-1].";

constexpr const char *SnmpTrapOid = "1.3.6.1.6.3.1.1.4.1.0";
constexpr const char *SysUpTimeOid = "1.3.6.1.2.1.1.3.0";
constexpr const char *SnmpTrapsPrefix = "1.3.6.1.6.3.1.1.5";

std::int64_t MonotonicCentiseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 100 + now.tv_nsec / 10000000;
}

bool IsReply(std::uint8_t pduType)
{
    return pduType == SNMPMessage::Response || pduType == SNMPMessage::Report;
}

// The actions whose reply is the agent's answer (not a discovery's report).
bool IsRequestAction(int action)
{
    return action == SNMPEntity::ActionGet || action == SNMPEntity::ActionGetNext
        || action == SNMPEntity::ActionSet || action == SNMPEntity::ActionGetBulk
        || action == SNMPEntity::ActionInform;
}

// "<why> (<counter name>).": the counters that agents report (RFC 3412, 3413 and 3414); any
// other by its OID.
void ReportedCounterText(const char *oid, InlineBuffer &text)
{
    static const struct
    {
        const char *oid;
        const char *name;
        const char *why;
    } counters[] = {
        { UsmSecurity::OidUnsupportedSecLevels, "usmStatsUnsupportedSecLevels",
            "unsupported security level" },
        { UsmSecurity::OidNotInTimeWindows, "usmStatsNotInTimeWindows", "not in time window" },
        { UsmSecurity::OidUnknownUserNames, "usmStatsUnknownUserNames", "unknown user" },
        { UsmSecurity::OidUnknownEngineIds, "usmStatsUnknownEngineIDs", "unknown Engine Id" },
        { UsmSecurity::OidWrongDigests, "usmStatsWrongDigests", "bad digest" },
        { UsmSecurity::OidDecryptionErrors, "usmStatsDecryptionErrors", "decryption error" },
        { "1.3.6.1.6.3.11.2.1.1.0", "snmpUnknownSecurityModels", "unknown security model" },
        { "1.3.6.1.6.3.11.2.1.2.0", "snmpInvalidMsgs", "invalid message" },
        { "1.3.6.1.6.3.11.2.1.3.0", "snmpUnknownPDUHandlers", "no handler for the request" },
        { "1.3.6.1.6.3.12.1.4.0", "snmpUnavailableContexts", "context unavailable" },
        { "1.3.6.1.6.3.12.1.5.0", "snmpUnknownContexts", "unknown context" },
    };
    for (const auto &counter : counters) {
        if (EqualsNoCase(oid, counter.oid)) {
            text.Append(counter.why);
            text.Append(" (");
            text.Append(counter.name);
            text.Append(").");
            return;
        }
    }
    text.Append(*oid ? "the agent reported " : "the agent sent an empty report");
    text.Append(oid);
    text.Append(".");
}

// Keeps the component's last error across an event handler: what the handler's own calls
// leave (a refused request, an index out of range) is no part of the reply's handling.
class KeepError
{
public:
    explicit KeepError(ComponentBase &component)
        : m_component(component)
        , m_code(component.LastErrorCode())
    {
        m_text.Assign(component.LastError());
    }
    ~KeepError()
    {
        m_component.ClearError();
        if (m_code)
            m_component.SetError(m_code, m_text.Text());
    }
    KeepError(const KeepError &) = delete;
    KeepError &operator=(const KeepError &) = delete;

private:
    ComponentBase &m_component;
    int m_code;
    InlineBuffer m_text;
};

} // namespace

SNMPEntity::SNMPEntity()
{
    m_out.SetV3Codec(&m_outCodec);
    m_in.SetV3Codec(&m_inCodec);
    m_sysUpTimeBase = MonotonicCentiseconds();
    Reset();
}

SNMPEntity::~SNMPEntity() = default;

void SNMPEntity::Reset()
{
    m_out.community.Assign("vorbel");
    m_out.requestId = SNMPMessage::RandomFirstId();
    m_out.msgId = SNMPMessage::RandomFirstId();
    m_firstMsgId = m_out.msgId;
    m_open.clear();
    m_openByMsgId.clear();
    DoAction(ActionReset);
    SetRemotePort(161);
    m_allowEmptyLocalEngineId = false;
}

void SNMPEntity::SetSNMPVersion(int version)
{
    m_out.version = version == 3 ? SNMPMessage::V3
        : version == 2           ? SNMPMessage::V2c
                                 : SNMPMessage::V1;
}

void SNMPEntity::SetBulkFields(std::uint32_t nonRepeaters, std::uint32_t maxRepetitions)
{
    m_out.nonRepeaters = nonRepeaters;
    m_out.maxRepetitions = maxRepetitions;
}

// --- The request engine -------------------------------------------------------------------------

namespace {

bool RoleMayPerform(SNMPEntity::Role role, int action)
{
    if (action < 0 || action >= 12 || action == SNMPEntity::ActionReset)
        return true; // an invalid code is reported as such, not as a role failure
    switch (role) {
    case SNMPEntity::RoleManager:
        return action != SNMPEntity::ActionResponse && action != SNMPEntity::ActionTrap;
    case SNMPEntity::RoleAgent:
        return action == SNMPEntity::ActionResponse || action == SNMPEntity::ActionTrap
            || action == SNMPEntity::ActionReport || action == SNMPEntity::ActionBadPacketReport;
    default:
        return true;
    }
}

bool UsesLocalEngine(int action)
{
    return action == SNMPEntity::ActionResponse || action == SNMPEntity::ActionTrap
        || action == SNMPEntity::ActionReport || action == SNMPEntity::ActionBadPacketReport;
}

} // namespace

void SNMPEntity::EndAction()
{
    m_currentAction = ActionReset;
    m_waiting = false;
}

int SNMPEntity::FailAction(int code, const char *fallbackText)
{
    EndAction();
    SetErrorCodeOnly(code);
    SetErrorTextIfEmpty(fallbackText);
    return code;
}

int SNMPEntity::DoAction(int action)
{
    ClearError();
    if (action != ActionReset && m_currentAction != ActionReset)
        return SetError(ErrBusy, "Busy performing current action.");
    if (!RoleMayPerform(m_role, action))
        return SetError(ErrWrongRole, "Operation not permitted in current role.");

    if (action == ActionReset) {
        // A reset from inside a blocking wait ends that wait, which must not read as success.
        if (m_waiting)
            m_abandoned = true;
        // Nothing more is sent for the asynchronous requests; their answers are still taken.
        for (auto open = m_open.begin(); open != m_open.end();) {
            if (open->second.parked) {
                open = m_open.erase(open);
                continue;
            }
            open->second.ended = true;
            ++open;
        }
        m_currentAction = ActionReset;
        m_list.SetCount(0);
        m_waiting = false;
        m_out.Reset(static_cast<std::uint32_t>(MaxPacketSize()));
        // The outgoing user record goes whole: a reset engine keeps no v3 passwords, protocols
        // or keys of the last user.
        m_outCodec.User().Clear();
        return 0;
    }
    if (action < 0 || action >= 12)
        return SetError(ErrInvalidAction, "Invalid Action code");
    // An engine id held from before this call (not one its own first exchange learns below).
    const bool heldEngineId = !m_usm.RemoteEngineId().IsEmpty();
    if (action == ActionDiscoverWithCredentials && *AuthenticationPassword()
        && m_usm.RemoteEngineId().IsEmpty()) {
        // Discovery with credentials takes two exchanges: the engine id first, then its clock.
        if (TimeoutMillis() == 0)
            return SetError(
                ErrTimeoutNotPositive, "Timeout must be positive for the requested operation.");
        if (const int rc = DoAction(ActionDiscover))
            return rc;
        ClearError();
    }
    const bool discovery = action == ActionDiscover || action == ActionDiscoverWithCredentials;
    const bool async = TimeoutMillis() == 0 && m_role == RoleManager
        && m_out.version == SNMPMessage::V3 && (IsRequestAction(action) || discovery);
    std::vector<OpenRequest::Binding> sent;
    if (async && IsRequestAction(action))
        OpenRequest::KeepBindings(m_list, sent);
    const int rc = PerformAction(action);
    if (async && !rc) {
        // Its reply comes in a later socket pass; a report then gets the remedies a blocking
        // request gets, and a discovery's answer is learnt then (ContinueOpenRequest).
        if (OpenRequest *open = FindOpenRequest(m_trackedKey)) {
            open->request = discovery ? ActionReset : action;
            open->heldEngineId = heldEngineId;
            open->bindings = std::move(sent);
            open->nonRepeaters = m_out.nonRepeaters;
            open->maxRepetitions = m_out.maxRepetitions;
        }
        return 0;
    }
    const ReportRemedy remedy = m_reportRemedy;
    m_reportRemedy = ReportRemedy::None;
    if (rc && remedy != ReportRemedy::None)
        return RetryAfterReport(action, remedy);
    if (!rc && discovery && heldEngineId && !m_restartingDiscovery
        && DiscoveryRefusedEngineId(action)) {
        // Once, from no engine id: the engine id held came from an agent whose state is gone,
        // or from an answer that was not the agent's.
        m_usm.ForgetRemoteEngine();
        m_restartingDiscovery = true;
        const int again = DoAction(action);
        m_restartingDiscovery = false;
        return again;
    }
    if (!rc && discovery)
        return CheckDiscoveryLearnt(action);
    return rc;
}

bool SNMPEntity::DiscoveryRefusedEngineId(int action) const
{
    // Without credentials this report is the discovery's answer; with them, it says that the
    // engine id sent is not the agent's.
    return action == ActionDiscoverWithCredentials && m_replyWasReport
        && EqualsNoCase(m_replyCounter.Text(), UsmSecurity::OidUnknownEngineIds);
}

int SNMPEntity::CheckDiscoveryLearnt(int action)
{
    // An answer is no discovery unless it taught what the exchange is for: the engine id, and
    // with credentials the engine's clock from a report signed with our key. Any other report
    // (a counter we asked nothing about, or a clock anyone could have sent) leaves us unable
    // to send a single request.
    const bool needsClock = action == ActionDiscoverWithCredentials && *AuthenticationPassword();
    if (needsClock ? m_usm.RemoteTimeOffset() != 0 : !m_usm.RemoteEngineId().IsEmpty())
        return 0;
    InlineBuffer text;
    text.Assign("Discovery failed: ");
    if (m_replyWasReport)
        ReportedCounterText(m_replyCounter.Text(), text);
    else
        text.Append(needsClock ? "the agent's answer told no authenticated clock."
                               : "the agent's answer told no engine id.");
    return SetError(ErrBadReport, text.Text());
}

int SNMPEntity::RetryAfterReport(int action, ReportRemedy remedy)
{
    // The request goes again as the same request: its request-id stays, the msgID is new.
    const std::uint32_t requestId = m_waitRequestId;
    if (remedy == ReportRemedy::Rediscover) {
        // The agent answered with an engine id we do not know (RFC 3414, 4), or with a clock
        // behind the one we keep: find out its id and clock as at first contact. The
        // discovery's exchanges must not take the bindings of the request.
        VarBindList request;
        request.Swap(m_list);
        m_usm.ForgetRemoteEngine();
        const int rc
            = DoAction(*AuthenticationPassword() ? ActionDiscoverWithCredentials : ActionDiscover);
        m_list.Swap(request);
        if (rc)
            return rc;
    }
    // Once only: an agent that refuses the second time too is not asked again.
    ClearError();
    const int rc = PerformAction(action, requestId);
    m_reportRemedy = ReportRemedy::None;
    return rc;
}

int SNMPEntity::PerformAction(
    int action, std::optional<std::uint32_t> requestId, std::uint64_t openRequest)
{
    m_currentAction = action;
    m_trackedKey = 0;

    if (!IsActive()) {
        if (const int rc = SetActive(true))
            return FailAction(rc, BuildFailure);
    }

    m_out.engineId = UsesLocalEngine(action) ? m_usm.LocalEngineId() : m_usm.RemoteEngineId();
    if (action == ActionTrap && m_out.version == SNMPMessage::V1) {
        m_out.agentAddress = m_trapAgentAddress;
        if (m_out.agentAddress == 0) {
            in_addr local {};
            if (inet_pton(AF_INET, LocalAddressText().c_str(), &local) == 1)
                m_out.agentAddress = local.s_addr;
        }
        const std::uint64_t upTime = SysUpTime();
        m_out.timeStampHigh = static_cast<std::uint32_t>(upTime >> 32);
        m_out.timeStampLow = static_cast<std::uint32_t>(upTime);
    }
    const std::uint32_t nextRequestId = m_out.requestId;
    if (requestId)
        m_out.requestId = *requestId;
    const int built = m_out.Build(action, m_list);
    if (requestId)
        m_out.requestId = nextRequestId;
    if (built) {
        SetErrorCodeOnly(built);
        if (m_out.failureText)
            SetErrorTextIfEmpty(m_out.failureText);
        return FailAction(built, BuildFailure);
    }
    m_waitRequestId = m_out.builtRequestId;
    m_waitMsgId = m_out.builtMsgId;
    m_waitVersion = m_out.version;
    // The user the message carried: an anonymous discovery names none.
    if (action == ActionDiscover)
        m_waitUser.Clear();
    else
        m_waitUser = m_out.userName;

    const std::string remoteHost = GetRemoteHost();
    FirePacketTrace(m_out.packet.Data(), static_cast<int>(m_out.packet.Length()), DirectionOut,
        remoteHost.c_str(), GetRemotePort());
    if (const int rc = Send(m_out.packet.Data(), static_cast<int>(m_out.packet.Length()))) {
        SetErrorCode(rc);
        return FailAction(rc, BuildFailure);
    }

    if (TimeoutMillis() == 0 || m_role != RoleManager) {
        // Nothing waits for its answer: remember what the answer must match.
        if (m_out.version == SNMPMessage::V3 && !UsesLocalEngine(action))
            m_trackedKey = TrackOpenRequest(action, openRequest);
        EndAction();
        return 0;
    }

    m_waiting = true;
    m_abandoned = false;
    m_replyCode = 0;
    m_replyWasReport = false;
    m_reportRemedy = ReportRemedy::None;
    StartTimer();
    while (m_waiting) {
        if (!Wait(WaitStepMillis) && m_waiting) {
            SetError(ErrTimeout, "Timeout.");
            return FailAction(ErrTimeout, "Timeout.");
        }
    }
    ClearDeadline();
    if (m_abandoned) {
        m_abandoned = false;
        SetError(ErrTimeout, "Timeout.");
        return FailAction(ErrTimeout, "Timeout.");
    }
    EndAction();
    // The result is what handling the reply left, whatever the datagrams read after it in the
    // same pass, or the deadline check of that pass, said since.
    ClearError();
    if (m_replyCode) {
        SetError(m_replyCode, m_replyText.Text());
        SetErrorTextIfEmpty(BuildFailure);
    }
    return m_replyCode;
}

int SNMPEntity::SetActive(bool on)
{
    ClearError();
    int rc = UDPPort::SetActive(on);
    if (rc && on && m_role == RoleManager && !m_forceLocalPort && GetLocalPort() != 0) {
        ClearError();
        SetLocalPort(0);
        rc = UDPPort::SetActive(true);
    }
    if (rc)
        SetErrorCode(rc);
    return rc;
}

// --- The variable-binding list ------------------------------------------------------------------

int SNMPEntity::SetObjCount(int n)
{
    const int rc = m_list.SetCount(n);
    if (rc == VarBindList::ErrTooMany)
        return SetError(ErrTooManyObjects, "Value exceeds maximum number of objects allowed.");
    if (rc)
        return SetError(rc, "Out of memory.");
    return 0;
}

int SNMPEntity::CheckObjIndex(int i)
{
    if (!m_list.IsValidIndex(i))
        return SetError(ErrBadIndex, BadIndexText);
    if (!m_list.At(i))
        return SetError(InlineBuffer::ErrOutOfMemory, "Out of memory.");
    return 0;
}

const char *SNMPEntity::GetObjId(int i)
{
    return CheckObjIndex(i) ? "" : m_list.At(i)->oid.Text();
}

int SNMPEntity::SetObjId(int i, const char *oid)
{
    if (const int rc = CheckObjIndex(i))
        return rc;
    return m_list.At(i)->oid.Assign(oid);
}

int SNMPEntity::GetObjType(int i)
{
    return CheckObjIndex(i) ? 0 : m_list.At(i)->type;
}

int SNMPEntity::SetObjType(int i, int type)
{
    if (const int rc = CheckObjIndex(i))
        return rc;
    m_list.At(i)->type = type;
    return 0;
}

const InlineBuffer *SNMPEntity::GetObjValue(int i)
{
    static const InlineBuffer empty;
    return CheckObjIndex(i) ? &empty : &m_list.At(i)->value;
}

int SNMPEntity::SetObjValue(int i, const void *bytes, long length)
{
    if (const int rc = CheckObjIndex(i))
        return rc;
    return m_list.At(i)->value.Assign(bytes ? bytes : "", length < 0 ? 0 : length);
}

const char *SNMPEntity::GetObjTypeString(int i)
{
    return CheckObjIndex(i) ? "" : TypeName(m_list.At(i)->type);
}

int SNMPEntity::FindValueByOid(const char *oid, InlineBuffer &value)
{
    ClearError();
    const int i = m_list.IndexOfOid(oid);
    if (i < 0) {
        value.Clear();
        return SetError(ErrOidMissing, "OID does not exist.");
    }
    return value.Assign(
        m_list.At(i)->value.Data(), static_cast<long>(m_list.At(i)->value.Length()));
}

const char *SNMPEntity::TypeName(int type)
{
    switch (type) {
    case 1:
        return "Boolean";
    case 2:
        return "Integer";
    case 4:
        return "OctetString";
    case 5:
        return "Null";
    case 6:
        return "ObjectId";
    case 64:
        return "IpAddress";
    case 65:
        return "Counter32";
    case 66:
        return "Gauge32";
    case 67:
        return "TimeTicks";
    case 68:
        return "Opaque";
    case 69:
        return "NSAP";
    case 70:
        return "Counter64";
    case 71:
        return "UnsignedInteger32";
    case 128:
        return "noSuchObject";
    case 129:
        return "noSuchInstance";
    case 130:
        return "endOfMibView";
    default:
        return "";
    }
}

const char *SNMPEntity::ErrorStatusName(int status)
{
    static const char *const names[] = { "noError", "tooBig", "noSuchName", "badValue", "readOnly",
        "genError", "noAccess", "wrongType", "wrongLength", "wrongEncoding", "wrongValue",
        "noCreation", "inconsistentValue", "resourceUnavailable", "commitFailed", "undoFailed",
        "authorizationError", "notWritable", "inconsistentName" };
    if (status < 0 || status > 18)
        return "<unknown error>";
    return names[status];
}

int SNMPEntity::CompareOids(const char *a, const char *b)
{
    if (!a && !b)
        return 0;
    if (!b)
        return 1;
    if (!a)
        return -1;
    const std::size_t lengthA = std::strlen(a);
    const std::size_t lengthB = std::strlen(b);
    auto byLength = [&] { return lengthA == lengthB ? 0 : lengthA > lengthB ? 1 : -1; };
    if (lengthA == 0 || lengthB == 0)
        return byLength();
    const char *pa = a;
    const char *pb = b;
    while (*pa && *pb) {
        const unsigned long long va = static_cast<unsigned long long>(ParseDecimal(pa));
        const unsigned long long vb = static_cast<unsigned long long>(ParseDecimal(pb));
        if (va != vb)
            return va > vb ? 1 : -1;
        pa = std::strchr(pa, '.');
        pb = std::strchr(pb, '.');
        if (!pa || !pb)
            break;
        ++pa;
        ++pb;
    }
    return byLength();
}

// --- Engine identity and clocks -----------------------------------------------------------------

std::int64_t SNMPEntity::NowSeconds() const
{
    // The clock that the security model keeps engine times against.
    return UsmClockSeconds();
}

int SNMPEntity::SetLocalEngineId(const void *bytes, long length)
{
    return m_usm.LocalEngineId().Assign(bytes ? bytes : "", length < 0 ? 0 : length);
}

int SNMPEntity::SetRemoteEngineId(const void *bytes, long length)
{
    return m_usm.RemoteEngineId().Assign(bytes ? bytes : "", length < 0 ? 0 : length);
}

std::uint32_t SNMPEntity::RemoteEngineBoots() const
{
    const std::int64_t offset = m_usm.RemoteTimeOffset();
    return offset ? static_cast<std::uint32_t>(EngineTimeNow(offset) >> 32) : 0;
}

std::uint32_t SNMPEntity::RemoteEngineTime() const
{
    const std::int64_t offset = m_usm.RemoteTimeOffset();
    return offset ? static_cast<std::uint32_t>(EngineTimeNow(offset)) : 0;
}

void SNMPEntity::SetRemoteEngineBoots(std::uint32_t boots)
{
    const std::int64_t offset = m_usm.RemoteTimeOffset();
    if (boots == 0 && offset == 0)
        return;
    const std::uint64_t clock
        = (std::uint64_t(boots) << 32) | (offset ? EngineTimeNow(offset) & 0xFFFFFFFFu : 0);
    m_usm.SetRemoteTimeOffset(static_cast<std::int64_t>(clock) - NowSeconds());
}

void SNMPEntity::SetRemoteEngineTime(std::uint32_t time)
{
    const std::int64_t offset = m_usm.RemoteTimeOffset();
    if (time == 0 && offset == 0)
        return;
    const std::uint64_t clock = (offset ? EngineTimeNow(offset) & 0xFFFFFFFF00000000ull : 0) | time;
    m_usm.SetRemoteTimeOffset(static_cast<std::int64_t>(clock) - NowSeconds());
}

int SNMPEntity::SetRemoteHost(const char *host)
{
    const std::string before = GetRemoteHost();
    const int rc = UDPPort::SetRemoteHost(host);
    if (!rc && before != GetRemoteHost())
        m_usm.ForgetRemoteEngine();
    return rc;
}

int SNMPEntity::SetRemotePort(int port)
{
    const int before = GetRemotePort();
    const int rc = UDPPort::SetRemotePort(port);
    if (!rc && before != GetRemotePort())
        m_usm.ForgetRemoteEngine();
    return rc;
}

// --- SNMPv3 credentials -------------------------------------------------------------------------

const char *SNMPEntity::AuthenticationPassword() const
{
    return m_outCodec.User().AuthPassword().Text();
}

int SNMPEntity::SetAuthenticationPassword(const char *password)
{
    m_usm.ClearUsers();
    return m_outCodec.User().SetAuthPassword(password, password ? std::strlen(password) : 0);
}

int SNMPEntity::AuthenticationProtocol() const
{
    return m_outCodec.User().AuthProtocol();
}

int SNMPEntity::SetAuthenticationProtocol(std::int64_t protocol)
{
    // 0 leaves the protocol to the agent's digest (MD5 is tried, then SHA-1); a number the
    // model does not know would only fail every request later as a bad digest.
    if (protocol < 0 || protocol > 2)
        return SetError(UsmSecurity::ErrUnknownAuthProtocol, "Unknown authentication protocol.");
    m_usm.ClearUsers();
    m_outCodec.User().SetAuthProtocol(int(protocol));
    return 0;
}

const char *SNMPEntity::EncryptionPassword() const
{
    return m_outCodec.User().PrivPassword().Text();
}

int SNMPEntity::SetEncryptionPassword(const char *password)
{
    m_usm.ClearUsers();
    return m_outCodec.User().SetPrivPassword(password, password ? std::strlen(password) : 0);
}

int SNMPEntity::EncryptionAlgorithm() const
{
    return m_outCodec.User().PrivAlgorithm();
}

int SNMPEntity::SetEncryptionAlgorithm(std::int64_t algorithm)
{
    if (algorithm < UsmUser::PrivDes || algorithm > UsmUser::PrivTripleDes)
        return SetError(UsmSecurity::ErrUnknownPrivAlgorithm, "Unknown encryption algorithm.");
    m_usm.ClearUsers();
    m_outCodec.User().SetPrivAlgorithm(int(algorithm));
    return 0;
}

void SNMPEntity::HashPasswords()
{
    m_usm.HashPasswords();
    m_outCodec.User().HashPasswords(true);
}

int SNMPEntity::Discover()
{
    SetSNMPVersion(3);
    return DoAction(*AuthenticationPassword() ? ActionDiscoverWithCredentials : ActionDiscover);
}

std::uint64_t SNMPEntity::SysUpTime() const
{
    return static_cast<std::uint64_t>(MonotonicCentiseconds() - m_sysUpTimeBase);
}

void SNMPEntity::SetSysUpTime(std::uint64_t centiseconds)
{
    m_sysUpTimeBase = MonotonicCentiseconds() - static_cast<std::int64_t>(centiseconds);
}

// --- Received datagrams -------------------------------------------------------------------------

int SNMPEntity::DataIn(
    const std::uint8_t *bytes, int length, const char *sourceAddress, int sourcePort)
{
    // Answers sent from inside the handling must not start a nested read.
    SetAcceptData(false);
    HandleDatagram(bytes, length, sourceAddress, sourcePort);
    SetAcceptData(true);
    // A bad datagram never stops the read loop: the next one is read.
    return 0;
}

void SNMPEntity::BadDatagram(const std::uint8_t *bytes, int length, const char *sourceAddress,
    int sourcePort, int code, const char *text)
{
    // A datagram cut short by the receive buffer cannot be echoed in a report: only the event.
    int report = 0;
    FireBadPacket(bytes, length, sourceAddress, sourcePort, code, text, report);
}

void SNMPEntity::HandleDatagram(
    const std::uint8_t *bytes, int length, const char *sourceAddress, int sourcePort)
{
    // What the datagram may answer while a blocking request waits, taken before any event
    // handler runs: a handler may send a request of its own, whose step and msgID must not be
    // taken for the ones answered here.
    const int waitingAction = m_currentAction;
    const std::uint32_t waitingMsgId = m_waitMsgId;

    m_in.Reset(static_cast<std::uint32_t>(MaxPacketSize()));
    FirePacketTrace(bytes, length, DirectionIn, sourceAddress, sourcePort);

    if (const int rc = m_in.ParseHeaders(bytes, static_cast<std::size_t>(length))) {
        FireError(rc, "SNMP: Error parsing received packet (headers).");
        return;
    }
    // Else the open request whose step in flight carried the datagram's msgID.
    ExpireOpenRequests();
    const std::uint64_t openKey = waitingAction == ActionReset && m_in.version == SNMPMessage::V3
        ? OpenRequestByMsgId(m_in.msgId)
        : 0;
    const OpenRequest *open = FindOpenRequest(openKey); // valid until a handler runs
    const int answered = open ? open->step : waitingAction;
    const std::uint32_t answeredMsgId = open ? open->msgId : waitingMsgId;

    m_pendingReport = {};
    m_reportTaughtClock = false;
    m_reportClockBehind = false;
    m_reportClockAgrees = false;
    if (!CheckIncomingSecurity(bytes, length, sourceAddress, sourcePort, answered))
        return;
    if (const int rc = m_in.ParsePdu(m_received)) {
        SetError(rc, "SNMP: Error parsing received packet (PDU).");
        if (rc == UsmSecurity::ErrDecryption) {
            m_pendingReport = m_usm.CountDecryptionError();
            SetError(rc,
                "Decryption of incoming packet failed (local user credentials are not the right "
                "ones or the packet is malformed).");
        }
        HandleBadPacket(m_in, bytes, length, sourceAddress, sourcePort, rc, LastError());
        return;
    }
    if (m_in.version == SNMPMessage::V3)
        m_inCodec.CheckTimelinessAndLearn(m_in);
    if (IsReply(m_in.pduType)) {
        if (const char *mismatch = MatchReply(m_in, sourceAddress, sourcePort, open)) {
            SetError(ErrNoMatch, mismatch);
            HandleBadPacket(m_in, bytes, length, sourceAddress, sourcePort, ErrNoMatch, mismatch);
            return;
        }
    }
    if (!RoleAccepts(m_in.pduType)) {
        const char *text = "Operation not permitted in current role.";
        SetError(ErrWrongRole, text);
        HandleBadPacket(m_in, bytes, length, sourceAddress, sourcePort, ErrWrongRole, text);
        return;
    }
    // A message that the dispatcher drops answers nothing: the wait goes on, and the request
    // stays open for the answer that may still come.
    const bool answers = IsReply(m_in.pduType) && !DispatchIgnores(m_in);
    const bool awaited = answers && m_waiting;
    const bool asyncAnswer = answers && open;
    if (awaited || asyncAnswer) {
        // The reply the request waited for: its handling decides the request's result.
        ClearError();
        m_waiting = false;
    }
    if (asyncAnswer) {
        // Answered: the same msgID again is a replay. What comes next is decided below.
        m_openByMsgId.erase(m_in.msgId);
        if (OpenRequest *answeredRequest = FindOpenRequest(openKey))
            answeredRequest->msgId = 0;
    }
    // A report signed with our key, inside our window: its clock is the one we hold now (taught
    // by this report or by the report of another request), so sending again helps.
    if (m_in.version == SNMPMessage::V3 && m_in.pduType == SNMPMessage::Report
        && m_in.securityLevel > 0) {
        const std::int64_t held = m_usm.RemoteTimeOffset();
        m_reportClockAgrees
            = held && std::llabs(m_inCodec.User().TimeOffset() - held) <= m_usm.TimeWindow();
    }
    m_list.Swap(m_received);
    if (awaited || asyncAnswer) {
        m_replyWasReport = m_in.pduType == SNMPMessage::Report;
        m_replyCounter.Assign(
            m_replyWasReport && m_list.Count() > 0 ? m_list.At(0)->oid.Text() : "");
    }
    if (m_in.version == SNMPMessage::V3 && m_in.checkResult
        && !DispatchCheckResult(m_in, sourceAddress, sourcePort, answered, answeredMsgId)) {
        // An ignored message leaves the list as it was.
        m_list.Swap(m_received);
    } else {
        Dispatch(m_in, bytes, length, sourceAddress, sourcePort);
        if (awaited && m_in.pduType == SNMPMessage::Report && IsRequestAction(m_currentAction))
            FailRequestWithReport();
    }
    if (awaited) {
        m_replyCode = LastErrorCode();
        m_replyText.Assign(LastError());
    }
    if (asyncAnswer) {
        InlineBuffer text;
        text.Assign(LastError());
        ContinueOpenRequest(openKey, LastErrorCode(), text.Text());
    }
}

bool SNMPEntity::DispatchIgnores(const SNMPMessage &message)
{
    if (message.version != SNMPMessage::V3 || !message.checkResult)
        return false;
    // A report of an unknown engine or of the time window is a discovery's answer; a request
    // is answered with such a report. Anything else with a failed check is dropped.
    const bool engineOrClock = message.checkResult == UsmSecurity::CheckUnknownEngineId
        || message.checkResult == UsmSecurity::CheckNotInTimeWindow;
    if (engineOrClock && message.pduType == SNMPMessage::Report)
        return false;
    return message.pduType != SNMPMessage::GetRequest;
}

SNMPEntity::ReportRemedy SNMPEntity::RemedyForReport(const char *counter) const
{
    // Sending again helps only when the clock we hold now is the report's: a replayed report
    // answers no request of ours. An agent whose clock went back is discovered afresh, which
    // alone may set the clock back: the discovery's own answers must match its own messages.
    const bool timeWindow = EqualsNoCase(counter, UsmSecurity::OidNotInTimeWindows);
    if (timeWindow && (m_reportTaughtClock || m_reportClockAgrees))
        return ReportRemedy::Resend;
    if ((timeWindow && m_reportClockBehind)
        || EqualsNoCase(counter, UsmSecurity::OidUnknownEngineIds))
        return ReportRemedy::Rediscover;
    return ReportRemedy::None;
}

// --- Open asynchronous requests -----------------------------------------------------------------

void SNMPEntity::OpenRequest::KeepBindings(const VarBindList &list, std::vector<Binding> &out)
{
    out.clear();
    out.reserve(static_cast<std::size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        const VarBindList::Entry *entry = list.Find(i);
        Binding binding;
        if (entry) {
            binding.oid.assign(entry->oid.Text(), entry->oid.Length());
            binding.value.assign(entry->value.Text(), entry->value.Length());
            binding.type = entry->type;
        }
        out.push_back(std::move(binding));
    }
}

int SNMPEntity::OpenRequest::RestoreBindings(VarBindList &list) const
{
    if (const int rc = list.SetCount(static_cast<int>(bindings.size())))
        return rc;
    for (int i = 0; i < list.Count(); ++i) {
        VarBindList::Entry *entry = list.At(i);
        const Binding &binding = bindings[static_cast<std::size_t>(i)];
        if (!entry || entry->oid.Assign(binding.oid.c_str())
            || entry->value.Assign(binding.value.data(), static_cast<long>(binding.value.size())))
            return InlineBuffer::ErrOutOfMemory;
        entry->type = binding.type;
    }
    return 0;
}

std::uint64_t SNMPEntity::TrackOpenRequest(int action, std::uint64_t resend)
{
    OpenRequest *open = FindOpenRequest(resend);
    std::uint64_t key = resend;
    if (!open) {
        ExpireOpenRequests();
        while (m_open.size() >= MaxOpenRequests)
            ForgetOpenRequest(m_open.begin()->first);
        key = m_nextOpenKey++;
        open = &m_open[key];
        open->deadline = NowMillis() + OpenRequestMillis;
        open->requestId = m_out.builtRequestId;
    } else if (open->msgId) {
        m_openByMsgId.erase(open->msgId);
    }
    open->msgId = m_out.builtMsgId;
    open->msgFlags = m_outCodec.Header().msgFlags;
    open->user = m_waitUser;
    open->engineId = m_out.engineId;
    open->step = action;
    open->parked = false;
    m_openByMsgId[open->msgId] = key;
    return key;
}

SNMPEntity::OpenRequest *SNMPEntity::FindOpenRequest(std::uint64_t key)
{
    const auto found = m_open.find(key);
    return found == m_open.end() ? nullptr : &found->second;
}

std::uint64_t SNMPEntity::OpenRequestByMsgId(std::uint32_t msgId) const
{
    const auto found = m_openByMsgId.find(msgId);
    return found == m_openByMsgId.end() ? 0 : found->second;
}

void SNMPEntity::ForgetOpenRequest(std::uint64_t key)
{
    const auto found = m_open.find(key);
    if (found == m_open.end())
        return;
    if (found->second.msgId && OpenRequestByMsgId(found->second.msgId) == key)
        m_openByMsgId.erase(found->second.msgId);
    m_open.erase(found);
}

void SNMPEntity::ExpireOpenRequests()
{
    // Every request stays open for the same time, so the oldest ends first.
    const std::int64_t now = NowMillis();
    while (!m_open.empty() && m_open.begin()->second.deadline <= now)
        ForgetOpenRequest(m_open.begin()->first);
}

bool SNMPEntity::SentMsgId(std::uint32_t msgId) const
{
    // msgIDs count up from the first one, 2^31 - 1 followed by 0.
    constexpr std::uint32_t mask = 0x7fffffff;
    return ((msgId - m_firstMsgId) & mask) < ((m_out.msgId - m_firstMsgId) & mask);
}

bool SNMPEntity::DiscoveryInFlight() const
{
    for (const auto &[key, open] : m_open) {
        if (open.msgId && !open.ended
            && (open.step == ActionDiscover || open.step == ActionDiscoverWithCredentials))
            return true;
    }
    return false;
}

void SNMPEntity::ContinueOpenRequest(std::uint64_t key, int replyCode, const char *replyText)
{
    // The steps of a blocking request's remedy, each sent when the answer to the one before
    // arrives: the discovery's exchanges, then the request once more. Once only.
    OpenRequest *open = FindOpenRequest(key);
    if (!open)
        return; // a handler's burst of requests has pushed it out
    if (open->ended) {
        ForgetOpenRequest(key);
        return;
    }
    const int answered = open->step;
    if (answered == ActionDiscover || answered == ActionDiscoverWithCredentials) {
        InlineBuffer failure;
        int code = replyCode;
        int next = ActionReset;
        if (code) {
            failure.Assign(replyText);
        } else if (!open->discoveryRestarted && open->heldEngineId
            && DiscoveryRefusedEngineId(answered)) {
            // As a blocking discovery: once more, from no engine id.
            open->discoveryRestarted = true;
            m_usm.ForgetRemoteEngine();
            next = ActionDiscover;
        } else if ((code = CheckDiscoveryLearnt(answered)) != 0) {
            failure.Assign(LastError());
        } else {
            next = answered == ActionDiscover && *AuthenticationPassword()
                ? ActionDiscoverWithCredentials
                : open->request;
            // The engine id the next step carries is the one just learnt.
            open->heldEngineId = false;
        }
        if (code) {
            // The requests that waited for this discovery fail with it.
            FailOpenRequest(key, code, failure.Text());
            FailParkedRequests(code, failure.Text());
            return;
        }
        if (next == ActionReset)
            ForgetOpenRequest(key); // a discovery of its own: done
        else
            SendOpenRequestStep(key, next);
        if (next == ActionReset || IsRequestAction(next))
            ResumeParkedRequests();
        return;
    }
    if (!m_replyWasReport || open->request == ActionReset) {
        // Its answer, or a request tracked only to match its answer.
        ForgetOpenRequest(key);
        return;
    }
    const char *counter = m_replyCounter.Text();
    if (!open->retried && DiscoveryInFlight()
        && (EqualsNoCase(counter, UsmSecurity::OidNotInTimeWindows)
            || EqualsNoCase(counter, UsmSecurity::OidUnknownEngineIds))) {
        // Another request is discovering the agent already, which teaches its engine id and
        // clock afresh: this one goes again after it.
        open->parked = true;
        return;
    }
    const ReportRemedy remedy = open->retried ? ReportRemedy::None : RemedyForReport(counter);
    if (remedy == ReportRemedy::None) {
        InlineBuffer text;
        ReportedCounterText(counter, text);
        FailOpenRequest(key, replyCode ? replyCode : ErrBadReport, text.Text());
        return;
    }
    if (remedy == ReportRemedy::Resend) {
        SendOpenRequestStep(key, answered);
        return;
    }
    m_usm.ForgetRemoteEngine();
    SendOpenRequestStep(key, ActionDiscover);
}

bool SNMPEntity::SendOpenRequestStep(std::uint64_t key, int next)
{
    OpenRequest *open = FindOpenRequest(key);
    if (!open)
        return false;
    std::optional<std::uint32_t> requestId;
    // The caller's own bulk fields stay for its next request.
    const std::uint32_t nonRepeaters = m_out.nonRepeaters;
    const std::uint32_t maxRepetitions = m_out.maxRepetitions;
    if (IsRequestAction(next)) {
        open->retried = true;
        requestId = open->requestId;
        if (const int rc = open->RestoreBindings(m_list)) {
            FailOpenRequest(key, rc, "Out of memory.");
            return false;
        }
        SetBulkFields(open->nonRepeaters, open->maxRepetitions);
    }
    ClearError();
    const int rc = PerformAction(next, requestId, key);
    SetBulkFields(nonRepeaters, maxRepetitions);
    if (rc) {
        InlineBuffer text;
        text.Assign(LastError());
        FailOpenRequest(key, rc, text.Text());
        return false;
    }
    return true;
}

void SNMPEntity::ResumeParkedRequests()
{
    std::vector<std::uint64_t> parked;
    for (const auto &[key, open] : m_open) {
        if (open.parked)
            parked.push_back(key);
    }
    for (const std::uint64_t key : parked) {
        const OpenRequest *open = FindOpenRequest(key);
        if (open && open->parked)
            SendOpenRequestStep(key, open->request);
    }
}

void SNMPEntity::FailParkedRequests(int code, const char *text)
{
    std::vector<std::uint64_t> parked;
    for (const auto &[key, open] : m_open) {
        if (open.parked)
            parked.push_back(key);
    }
    for (const std::uint64_t key : parked)
        FailOpenRequest(key, code, text);
}

void SNMPEntity::FailOpenRequest(std::uint64_t key, int code, const char *text)
{
    const OpenRequest *open = FindOpenRequest(key);
    if (!open)
        return;
    // The caller matches its requests by request-id: the error names the one that failed.
    InlineBuffer named;
    if (open->request != ActionReset) {
        char prefix[48];
        std::snprintf(prefix, sizeof prefix, "Request %u failed: ", unsigned(open->requestId));
        named.Assign(prefix);
    }
    named.Append(text);
    ForgetOpenRequest(key);
    FireError(code, named.Text());
}

void SNMPEntity::FailRequestWithReport()
{
    // The counter as the report carried it, whatever a handler did to the list since.
    const char *counter = m_replyCounter.Text();
    m_reportRemedy = RemedyForReport(counter);
    // The text names the counter, also where the report's handling has set the code already
    // (a wrong digest, a failed decryption).
    InlineBuffer text;
    text.Assign("Request failed: ");
    ReportedCounterText(counter, text);
    SetError(LastErrorCode() ? LastErrorCode() : ErrBadReport, text.Text());
    m_list.Swap(m_received);
}

const char *SNMPEntity::MatchReply(
    const SNMPMessage &message, const char *sourceAddress, int sourcePort, const OpenRequest *open)
{
    // A reply counts only from the host and port that were asked, whether or not a request
    // waits for it: anything else on the port may be forged.
    if (!AddressTextsMatch(sourceAddress, GetRemoteHost()))
        return "Message origin unknown.";
    if (!m_ignorePortMismatch && sourcePort != GetRemotePort())
        return "Message origin unknown.";
    if (open)
        return MatchV3Reply(
            message, open->step, open->msgFlags, open->user, open->engineId, open->requestId);
    if (!m_waiting) {
        // v1 and v2c replies are all dispatched; a v3 Response must answer a request of ours
        // still open, as that of a blocking request must.
        if (message.version == SNMPMessage::V3 && message.pduType == SNMPMessage::Response)
            return SentMsgId(message.msgId) ? "SNMP V3 reply to a request no longer open."
                                            : "SNMP V3 MessageId mismatch.";
        return nullptr;
    }
    // Traffic from the agent asked keeps a blocking request alive; strangers do not.
    RestartTimerAfterTraffic();
    if (message.version != m_waitVersion)
        return "SNMP Version mismatch.";
    if (message.version != SNMPMessage::V3) {
        if (message.requestId != m_waitRequestId)
            return "SNMP RequestId mismatch.";
        return nullptr;
    }
    if (message.msgId != m_waitMsgId)
        return SentMsgId(message.msgId) && !OpenRequestByMsgId(message.msgId)
            ? "SNMP V3 reply to a request no longer open."
            : "SNMP V3 MessageId mismatch.";
    return MatchV3Reply(message, m_currentAction, m_outCodec.Header().msgFlags, m_waitUser,
        m_out.engineId, m_waitRequestId);
}

const char *SNMPEntity::MatchV3Reply(const SNMPMessage &message, int step, std::uint8_t flags,
    const ShortInlineBuffer &user, const ShortInlineBuffer &engineId, std::uint32_t requestId) const
{
    // The agent answers a discovery with a report (RFC 3414, 4): anything else is not its
    // answer, and would end the discovery without what it is for.
    if ((step == ActionDiscover || step == ActionDiscoverWithCredentials)
        && message.pduType != SNMPMessage::Report)
        return "SNMP V3 discovery answered by a PDU other than a report.";
    const char *refused = nullptr;
    if (UsmSecurity::CheckReplySecurity(
            flags, user, message.pduType, m_inCodec.Header(), m_inCodec.User(), refused))
        return refused;
    // A Response answers the PDU sent (RFC 3416, 4.1). A Report is matched by its msgID alone:
    // the agent may not have been able to read the request's PDU (RFC 3412, 7.1).
    if (message.pduType == SNMPMessage::Response && message.requestId != requestId)
        return "SNMP RequestId mismatch.";
    // The user the message carried: an anonymous discovery names none.
    if (!message.userName.IsEmpty() && !user.IsEmpty() && !(message.userName == user))
        return "SNMP V3 User mismatch.";
    // An agent that does not know the engine id asked answers with its own (RFC 3414, 3.2.3).
    const bool unknownEngineReport = message.pduType == SNMPMessage::Report
        && message.checkResult == UsmSecurity::CheckUnknownEngineId;
    if (!message.engineId.IsEmpty() && !engineId.IsEmpty() && !unknownEngineReport
        && !(message.engineId == engineId))
        return "SNMP V3 EngineId mismatch.";
    return nullptr;
}

bool SNMPEntity::RoleAccepts(std::uint8_t pduType) const
{
    switch (m_role) {
    case RoleManager:
        return pduType == SNMPMessage::Response || pduType == SNMPMessage::TrapV1
            || pduType == SNMPMessage::InformRequest || pduType == SNMPMessage::TrapV2
            || pduType == SNMPMessage::Report;
    case RoleAgent:
        return pduType == SNMPMessage::GetRequest || pduType == SNMPMessage::GetNextRequest
            || pduType == SNMPMessage::SetRequest || pduType == SNMPMessage::GetBulkRequest
            || pduType == SNMPMessage::Report;
    default:
        return true;
    }
}

void SNMPEntity::HandleBadPacket(SNMPMessage &message, const std::uint8_t *packet, int length,
    const char *sourceAddress, int sourcePort, int code, const char *text)
{
    int report = 0;
    FireBadPacket(packet, length, sourceAddress, sourcePort, code, text ? text : "", report);
    if (!report)
        return;
    // A usmStats report carries its counter; the list of the waiting request stays untouched.
    VarBindList counter;
    const bool usmReport = m_pendingReport.oid
        && counter.SetSingleCounter(m_pendingReport.oid, m_pendingReport.value) == 0;
    if (usmReport)
        m_list.Swap(counter);
    AnswerSender(message, ActionBadPacketReport, sourceAddress, sourcePort,
        "Error building bad packet report.");
    if (usmReport)
        m_list.Swap(counter);
}

bool SNMPEntity::CheckIncomingSecurity(
    const std::uint8_t *bytes, int length, const char *sourceAddress, int sourcePort, int answered)
{
    if (m_in.version != SNMPMessage::V3)
        return true;
    const int rc = m_inCodec.CheckSecurity(m_in, m_role == RoleManager, answered, m_pendingReport);
    if (!rc)
        return true;
    HandleBadPacket(m_in, bytes, length, sourceAddress, sourcePort, rc, LastError());
    return false;
}

bool SNMPEntity::DispatchCheckResult(SNMPMessage &message, const char *sourceAddress,
    int sourcePort, int answered, std::uint32_t answeredMsgId)
{
    const V3Header &header = m_inCodec.Header();
    const char *user = message.userName.Text();
    const bool unknownEngine = message.checkResult == UsmSecurity::CheckUnknownEngineId;
    if (message.checkResult == UsmSecurity::CheckUnknownEngineId
        || message.checkResult == UsmSecurity::CheckNotInTimeWindow) {
        if (message.pduType == SNMPMessage::Report) {
            m_reportTaughtClock = m_usm.LearnFromDiscoveryReport(
                answered, answeredMsgId, header, m_inCodec.User(), &m_reportClockBehind);
            {
                const KeepError keep(*this);
                FireDiscoveryResponse(message.engineId, header.engineBoots, header.engineTime, user,
                    message.securityLevel, sourceAddress, sourcePort);
            }
            return true;
        }
        if (message.pduType == SNMPMessage::GetRequest) {
            int respond = (message.msgFlags & V3Header::FlagReportable) ? 1 : 0;
            {
                const KeepError keep(*this);
                FireDiscoveryRequest(message.engineId, header.engineBoots, header.engineTime, user,
                    message.securityLevel, sourceAddress, sourcePort, respond);
            }
            VarBindList counter;
            const char *oid = unknownEngine ? UsmSecurity::OidUnknownEngineIds
                                            : UsmSecurity::OidNotInTimeWindows;
            if (respond && counter.SetSingleCounter(oid, 0) == 0) {
                m_list.Swap(counter);
                AnswerSender(message, ActionReport, sourceAddress, sourcePort,
                    "Error building response packet.");
                m_list.Swap(counter);
            }
            return false;
        }
        IgnorePacket(unknownEngine ? "Invalid or unknown EngineId in packet. Packet ignored."
                                   : "Invalid packet timing parameters. Packet ignored.");
        return false;
    }
    // Malformed.
    if (message.pduType == SNMPMessage::GetRequest) {
        int report = (message.msgFlags & V3Header::FlagReportable) ? 1 : 0;
        FireBadPacket(message.packet.Data(), static_cast<int>(message.packet.Length()),
            sourceAddress, sourcePort, 24, "Malformed message.", report);
        if (report)
            AnswerSender(message, ActionBadPacketReport, sourceAddress, sourcePort,
                "Error building bad packet report.");
        return false;
    }
    IgnorePacket("Malformed packet. Ignored.");
    return false;
}

void SNMPEntity::IgnorePacket(const char *text)
{
    // Also the result of a request that waited for this message: set after the event, so
    // that a handler's own calls (each clears the last error) cannot turn it into success.
    FireError(ErrPacketIgnored, text);
    SetError(ErrPacketIgnored, text);
}

void SNMPEntity::AnswerSender(
    SNMPMessage &message, int action, const char *address, int port, const char *buildFailure)
{
    // An answer comes from this engine: a discovery request carries no engine id at all, and
    // the report must tell the requester ours.
    if (message.version == SNMPMessage::V3 && UsesLocalEngine(action)
        && !m_usm.LocalEngineId().IsEmpty())
        message.engineId = m_usm.LocalEngineId();
    if (message.Build(action, m_list) != 0) {
        FireError(LastErrorCode() ? LastErrorCode() : -1, buildFailure);
        return;
    }
    FirePacketTrace(message.packet.Data(), static_cast<int>(message.packet.Length()), DirectionOut,
        address, port);
    if (const int rc
        = SendTo(message.packet.Data(), static_cast<int>(message.packet.Length()), address, port))
        FireError(rc, "Error sending response packet.");
}

void SNMPEntity::TrapOidAndTime(const SNMPMessage &message, InlineBuffer &oid, std::uint32_t &time)
{
    time = 0;
    if (message.pduType == SNMPMessage::TrapV1 && message.version == SNMPMessage::V1) {
        char suffix[32];
        if (EqualsNoCase(message.enterprise.Text(), SnmpTrapsPrefix))
            std::snprintf(suffix, sizeof suffix, ".%d", message.genericTrap + 1);
        else
            std::snprintf(
                suffix, sizeof suffix, ".%d.%d", message.genericTrap, message.specificTrap);
        oid.Assign(message.enterprise.Text());
        oid.Append(suffix);
        time = message.timeStampHigh ? 0 : message.timeStampLow;
        return;
    }
    const int oidIndex = m_list.IndexOfOid(SnmpTrapOid);
    oid.Assign(oidIndex >= 0 ? m_list.At(oidIndex)->value.Text() : "");
    const int timeIndex = m_list.IndexOfOid(SysUpTimeOid);
    if (timeIndex >= 0) {
        const long long stamp = ParseDecimal(m_list.At(timeIndex)->value.Text());
        time = stamp >= 0 && stamp <= 0xFFFFFFFFLL ? static_cast<std::uint32_t>(stamp) : 0;
    }
}

void SNMPEntity::Dispatch(SNMPMessage &message, const std::uint8_t *packet, int length,
    const char *sourceAddress, int sourcePort)
{
    (void)packet;
    (void)length;
    bool answer = m_role != RoleAgent;
    if (m_role == RoleAgent)
        message.errorStatus = 0;

    const int version = message.VersionNumber();
    const char *community = message.community.Text();
    const char *user = message.userName.Text();
    const int errorIndex = static_cast<int>(message.errorIndex);
    const int errorStatus = static_cast<int>(message.errorStatus);
    // What handlers do with their own calls is not the reply's result (KeepError).
    switch (message.pduType) {
    case SNMPMessage::Response: {
        const KeepError keep(*this);
        FireResponse(message.requestId, version, community, user, message.securityLevel,
            sourceAddress, sourcePort, errorIndex, errorStatus, ErrorStatusName(errorStatus));
        return;
    }
    case SNMPMessage::TrapV1:
    case SNMPMessage::TrapV2: {
        InlineBuffer trapOid;
        std::uint32_t time = 0;
        TrapOidAndTime(message, trapOid, time);
        char agent[16] = "";
        if (message.pduType == SNMPMessage::TrapV1 && message.agentAddress != 0)
            inet_ntop(AF_INET, &message.agentAddress, agent, sizeof agent);
        const KeepError keep(*this);
        FireTrap(message.requestId, version, community, user, message.securityLevel, trapOid.Text(),
            time, sourceAddress, sourcePort, agent);
        return; // a trap is never answered
    }
    case SNMPMessage::InformRequest: {
        Request request { message.requestId, version, community, user, message.securityLevel,
            sourceAddress, sourcePort, errorIndex, errorStatus, answer ? 1 : 0 };
        {
            const KeepError keep(*this);
            FireInform(request);
        }
        message.errorIndex = static_cast<std::uint32_t>(request.errorIndex);
        message.errorStatus = static_cast<std::uint32_t>(request.errorStatus);
        answer = request.respond != 0;
        break;
    }
    case SNMPMessage::Report: {
        // The counter as received: the handler may change the list.
        InlineBuffer first;
        first.Assign(m_list.Count() > 0 ? m_list.At(0)->oid.Text() : "");
        {
            const KeepError keep(*this);
            FireReport(message.requestId, version, community, user, message.securityLevel,
                sourceAddress, sourcePort, errorIndex, errorStatus, ErrorStatusName(errorStatus));
        }
        if (EqualsNoCase(first.Text(), UsmSecurity::OidWrongDigests))
            SetError(ErrBadReport, "Bad digest (invalid password).");
        else if (EqualsNoCase(first.Text(), UsmSecurity::OidDecryptionErrors))
            SetError(313, "Decryption error.");
        // Any other report answering a discovery fails it once the exchange is over, unless it
        // taught what the discovery is for (CheckDiscoveryLearnt).
        return;
    }
    case SNMPMessage::GetRequest:
    case SNMPMessage::GetNextRequest:
    case SNMPMessage::SetRequest:
    case SNMPMessage::GetBulkRequest: {
        // The agent's handlers; the manager never accepts these.
        Request request { message.requestId, version, community, user, message.securityLevel,
            sourceAddress, sourcePort, errorIndex, errorStatus, answer ? 1 : 0 };
        if (message.pduType == SNMPMessage::GetRequest)
            FireGetRequest(request);
        else if (message.pduType == SNMPMessage::GetNextRequest)
            FireGetNextRequest(request);
        else if (message.pduType == SNMPMessage::SetRequest)
            FireSetRequest(request);
        else
            FireGetBulkRequest(request, static_cast<int>(message.nonRepeaters),
                static_cast<int>(message.maxRepetitions));
        message.errorIndex = static_cast<std::uint32_t>(request.errorIndex);
        message.errorStatus = static_cast<std::uint32_t>(request.errorStatus);
        answer = request.respond != 0;
        break;
    }
    default:
        message.errorStatus = 0;
        return;
    }
    if (answer)
        AnswerSender(
            message, ActionResponse, sourceAddress, sourcePort, "Error building response packet.");
}

// --- Events: empty here, the component raises them ----------------------------------------------

void SNMPEntity::FireBadPacket(
    const std::uint8_t *, int, const char *, int, int, const char *, int &)
{ }

void SNMPEntity::FireResponse(
    std::uint32_t, int, const char *, const char *, int, const char *, int, int, int, const char *)
{ }

void SNMPEntity::FireReport(
    std::uint32_t, int, const char *, const char *, int, const char *, int, int, int, const char *)
{ }

void SNMPEntity::FireTrap(std::uint32_t, int, const char *, const char *, int, const char *,
    std::uint32_t, const char *, int, const char *)
{ }

void SNMPEntity::FireInformRequest(std::uint32_t, int, const char *, const char *, int,
    const char *, int, int, int, const char *, int &)
{ }

void SNMPEntity::FirePacketTrace(const std::uint8_t *, int, int, const char *, int) { }

void SNMPEntity::FireDiscoveryRequest(const ShortInlineBuffer &, std::uint32_t, std::uint32_t,
    const char *, int, const char *, int, int &)
{ }

void SNMPEntity::FireDiscoveryResponse(
    const ShortInlineBuffer &, std::uint32_t, std::uint32_t, const char *, int, const char *, int)
{ }

void SNMPEntity::FireHashPassword(const char *, int, InlineBuffer &) { }

void SNMPEntity::FireInform(Request &r)
{
    FireInformRequest(r.requestId, r.version, r.community, r.user, r.securityLevel, r.address,
        r.port, r.errorIndex, r.errorStatus, ErrorStatusName(r.errorStatus), r.respond);
}

void SNMPEntity::FireGetRequest(Request &) { }
void SNMPEntity::FireGetNextRequest(Request &) { }
void SNMPEntity::FireSetRequest(Request &) { }
void SNMPEntity::FireGetBulkRequest(Request &, int, int) { }

// --- Settings -----------------------------------------------------------------------------------

int SNMPEntity::HandleConfig(const char *name, const char *value, InlineBuffer &answer)
{
    auto flag = [&](bool &setting, const char *on, const char *off) {
        if (value)
            setting = ParseFlag(value);
        else
            answer.Assign(setting ? on : off);
        return 0;
    };
    auto integer = [&](int &setting) {
        if (value)
            setting = ParseDecimal32(value);
        else
            FormatDecimal(setting, answer);
        return 0;
    };
    auto text = [&](InlineBuffer &setting) {
        if (value)
            return setting.Assign(value);
        return answer.Assign(setting.Data(), static_cast<long>(setting.Length()));
    };
    if (EqualsNoCase(name, "TimeWindow")) {
        int window = m_usm.TimeWindow();
        integer(window);
        m_usm.SetTimeWindow(window);
        return 0;
    }
    if (EqualsNoCase(name, "TrapPort"))
        return integer(m_trapPort);
    if (EqualsNoCase(name, "TrapAgentAddress")) {
        if (!value) {
            char dotted[16] = "";
            if (m_trapAgentAddress)
                inet_ntop(AF_INET, &m_trapAgentAddress, dotted, sizeof dotted);
            return answer.Assign(dotted);
        }
        in_addr address {};
        if (!*value) {
            m_trapAgentAddress = 0;
        } else if (inet_pton(AF_INET, value, &address) == 1) {
            m_trapAgentAddress = address.s_addr;
        } else {
            return SetError(ErrNotIpAddress, "Value must be an IP address.");
        }
        return 0;
    }
    if (EqualsNoCase(name, "TrapCommunity"))
        return text(m_out.community);
    if (EqualsNoCase(name, "TrapEnterprise"))
        return text(m_out.enterprise);
    if (EqualsNoCase(name, "ForceLocalPort"))
        return flag(m_forceLocalPort, "True", "False");
    if (EqualsNoCase(name, "IgnorePortMismatch"))
        return flag(m_ignorePortMismatch, "True", "False");
    if (EqualsNoCase(name, "ContextName"))
        return text(m_out.contextName);
    if (EqualsNoCase(name, "ContextEngineId"))
        return text(m_out.contextEngineId);
    if (EqualsNoCase(name, "AllowEmptyLocalEngineId"))
        return flag(m_allowEmptyLocalEngineId, "TRUE", "FALSE");
    if (EqualsNoCase(name, "TrapTimeStamp64")) {
        if (value)
            return 0;
        const int i = m_list.IndexOfOid(SysUpTimeOid);
        if (m_out.version == SNMPMessage::V1 || i < 0)
            return FormatUnsignedDecimal(SysUpTime(), answer);
        return FormatUnsignedDecimal(
            static_cast<unsigned long long>(ParseDecimal(m_list.At(i)->value.Text())), answer);
    }
    if (EqualsNoCase(name, "SysUpTime64")) {
        if (!value)
            return FormatUnsignedDecimal(SysUpTime(), answer);
        SetSysUpTime(static_cast<std::uint64_t>(ParseDecimal(value)));
        return 0;
    }
    if (EqualsNoCase(name, "PacketSecurityLevel")) {
        if (value)
            return 0;
        return FormatDecimal(m_in.securityLevel, answer);
    }
    return UDPPort::HandleConfig(name, value, answer);
}

} // namespace snmp
