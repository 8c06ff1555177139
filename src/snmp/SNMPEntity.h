#pragma once

#include "snmp/SNMPMessage.h"
#include "snmp/ShortInlineBuffer.h"
#include "snmp/UDPPort.h"
#include "snmp/VarBindList.h"
#include "snmp/usm/UsmHooks.h"
#include "snmp/usm/UsmMessageCodec.h"
#include "snmp/usm/UsmSecurity.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace snmp {

// The protocol class shared by the manager, the agent and the trap manager: the variable-binding
// list, one protocol action at a time (built by the codec, sent through the UDP port and, when
// blocking, waited for in short socket passes), and the handling of every received datagram.
class SNMPEntity : public UDPPort, public UsmHooks
{
public:
    enum Role
    {
        RoleNone = 0,
        RoleManager = 1,
        RoleAgent = 2
    };
    enum Action
    {
        ActionReset = 0,
        ActionGet = 1,
        ActionGetNext = 2,
        ActionSet = 3,
        ActionResponse = 4,
        ActionTrap = 5,
        ActionGetBulk = 6,
        ActionInform = 7,
        ActionDiscover = 8,
        ActionDiscoverWithCredentials = 9,
        ActionReport = 10,
        ActionBadPacketReport = 11
    };
    enum Direction
    {
        DirectionIn = 1,
        DirectionOut = 2
    };

    static constexpr int ErrTimeout = 301;
    static constexpr int ErrBadIndex = 301;
    static constexpr int ErrTooManyObjects = 302;
    static constexpr int ErrNotIpAddress = 303;
    static constexpr int ErrInvalidAction = 304;
    static constexpr int ErrBusy = 307;
    static constexpr int ErrWalkOverflow = 309;
    static constexpr int ErrTimeoutNotPositive = 312;
    static constexpr int ErrNoMatch = 318;
    static constexpr int ErrWrongRole = 319;
    static constexpr int ErrPacketIgnored = 320;
    static constexpr int ErrOidMissing = 322;
    static constexpr int ErrBadReport = 328;
    static constexpr int ErrOutOfRange = 333;

    // How long one step of a blocking wait polls the socket.
    static constexpr int WaitStepMillis = 50;

    SNMPEntity();
    ~SNMPEntity() override;

    // Socket defaults, community "vorbel", request-id and msgID counters from a random start,
    // action 0, RemotePort 161.
    void Reset();
    int DoAction(int action);
    int CurrentAction() const { return m_currentAction; }
    bool IsWaiting() const { return m_waiting; }
    Role GetRole() const { return m_role; }

    // The variable-binding list.
    int ObjCount() const { return m_list.Count(); }
    int SetObjCount(int n);
    int CheckObjIndex(int i);
    const char *GetObjId(int i);
    int SetObjId(int i, const char *oid);
    int GetObjType(int i);
    int SetObjType(int i, int type);
    // The value's bytes and length; empty for a bad index.
    const InlineBuffer *GetObjValue(int i);
    int SetObjValue(int i, const void *bytes, long length);
    const char *GetObjTypeString(int i);
    int FindValueByOid(const char *oid, InlineBuffer &value);
    VarBindList &List() { return m_list; }

    static const char *TypeName(int type);
    static const char *ErrorStatusName(int status);
    // -1, 0 or 1 by the numeric value of the dot-separated components.
    static int CompareOids(const char *a, const char *b);

    // Messages and what the last received one said.
    SNMPMessage &Outgoing() { return m_out; }
    const SNMPMessage &Incoming() const { return m_in; }
    int ErrorStatus() const { return static_cast<int>(m_in.errorStatus); }
    int ErrorIndex() const { return static_cast<int>(m_in.errorIndex); }
    const char *ErrorDescription() const { return ErrorStatusName(ErrorStatus()); }

    const char *Community() const { return m_out.community.Text(); }
    int SetCommunity(const char *community) { return m_out.community.Assign(community); }
    // 1, 2 or 3; setting anything but 2 or 3 selects v1.
    int SNMPVersion() const { return m_out.VersionNumber(); }
    void SetSNMPVersion(int version);
    std::uint32_t RequestId() const { return m_out.requestId; }
    void SetRequestId(std::uint32_t id) { m_out.requestId = id; }
    void SetBulkFields(std::uint32_t nonRepeaters, std::uint32_t maxRepetitions);

    const ShortInlineBuffer &LocalEngineId() { return m_usm.LocalEngineId(); }
    int SetLocalEngineId(const void *bytes, long length);
    const ShortInlineBuffer &RemoteEngineId() { return m_usm.RemoteEngineId(); }
    int SetRemoteEngineId(const void *bytes, long length);
    std::uint32_t RemoteEngineBoots() const;
    std::uint32_t RemoteEngineTime() const;
    void SetRemoteEngineBoots(std::uint32_t boots);
    void SetRemoteEngineTime(std::uint32_t time);

    // SNMPv3 credentials of the outgoing messages. Changing a password, the protocol or the
    // algorithm empties the user table, whose records were derived from the old ones.
    const char *User() const { return m_out.userName.Text(); }
    int SetUser(const char *user) { return m_out.userName.Assign(user); }
    const char *AuthenticationPassword() const;
    int SetAuthenticationPassword(const char *password);
    int AuthenticationProtocol() const;
    // 0 (either), 1 MD5 or 2 SHA-1; anything else is refused with 331 and changes nothing.
    int SetAuthenticationProtocol(std::int64_t protocol);
    const char *EncryptionPassword() const;
    int SetEncryptionPassword(const char *password);
    int EncryptionAlgorithm() const;
    // 1 DES, 2 AES-128 or 3 3DES-EDE; anything else is refused with 332 and changes nothing.
    int SetEncryptionAlgorithm(std::int64_t algorithm);
    // Recomputes the localised keys of every user record.
    void HashPasswords();
    // Engine discovery: v3, with credentials when an authentication password is set.
    int Discover();
    UsmSecurity &Usm() { return m_usm; }

    // A new agent address or port forgets the remote engine, so the next v3 request discovers.
    int SetRemoteHost(const char *host) override;
    int SetRemotePort(int port) override;

    // Opens or closes the port; a manager without ForceLocalPort falls back to any local port.
    int SetActive(bool on) override;
    // Seconds since construction in centiseconds, as sysUpTime counts.
    std::uint64_t SysUpTime() const;
    // Moves the clock's base so that it reads `centiseconds` now.
    void SetSysUpTime(std::uint64_t centiseconds);

    bool ForceLocalPort() const { return m_forceLocalPort; }
    void SetForceLocalPort(bool on) { m_forceLocalPort = on; }
    bool IgnorePortMismatch() const { return m_ignorePortMismatch; }
    void SetIgnorePortMismatch(bool on) { m_ignorePortMismatch = on; }
    int TrapPort() const { return m_trapPort; }

    int HandleConfig(const char *name, const char *value, InlineBuffer &answer) override;

protected:
    void SetRole(Role role) { m_role = role; }
    // The credentials that sign and encrypt outgoing v3 messages (changing them here leaves the
    // user table alone).
    UsmUser &OutgoingUser() { return m_outCodec.User(); }
    bool AllowEmptyLocalEngineId() const { return m_allowEmptyLocalEngineId; }

    // Events, raised on the thread that runs the socket pass. Texts are never null.
    virtual void FireBadPacket(const std::uint8_t *packet, int length, const char *address,
        int port, int code, const char *text, int &report);
    virtual void FireResponse(std::uint32_t requestId, int version, const char *community,
        const char *user, int securityLevel, const char *address, int port, int errorIndex,
        int errorStatus, const char *errorDescription);
    virtual void FireReport(std::uint32_t requestId, int version, const char *community,
        const char *user, int securityLevel, const char *address, int port, int errorIndex,
        int errorStatus, const char *errorDescription);
    virtual void FireTrap(std::uint32_t requestId, int version, const char *community,
        const char *user, int securityLevel, const char *trapOid, std::uint32_t timeStamp,
        const char *address, int port, const char *agentAddress);
    virtual void FireInformRequest(std::uint32_t requestId, int version, const char *community,
        const char *user, int securityLevel, const char *address, int port, int errorIndex,
        int errorStatus, const char *errorDescription, int &respond);
    virtual void FirePacketTrace(
        const std::uint8_t *packet, int length, int direction, const char *address, int port);
    // Requests for an agent's handler, with the request's bindings in the list: the handler
    // edits the list, may set the error status and index, and sets `respond` for the engine to
    // answer at once (an agent's `respond` starts off).
    struct Request
    {
        std::uint32_t requestId;
        int version;
        const char *community;
        const char *user;
        int securityLevel;
        const char *address;
        int port;
        int errorIndex; // in/out
        int errorStatus; // in/out
        int respond; // in/out
    };
    virtual void FireGetRequest(Request &request);
    virtual void FireGetNextRequest(Request &request);
    virtual void FireSetRequest(Request &request);
    virtual void FireGetBulkRequest(Request &request, int nonRepeaters, int maxRepetitions);
    // An InformRequest with its error index and status in/out; by default FireInformRequest.
    virtual void FireInform(Request &request);
    virtual void FireDiscoveryRequest(const ShortInlineBuffer &engineId, std::uint32_t boots,
        std::uint32_t time, const char *user, int securityLevel, const char *address, int port,
        int &respond);
    virtual void FireDiscoveryResponse(const ShortInlineBuffer &engineId, std::uint32_t boots,
        std::uint32_t time, const char *user, int securityLevel, const char *address, int port);
    // onHashPassword: `hash` in and out (see UsmHooks::OnHashPassword).
    virtual void FireHashPassword(const char *password, int protocol, InlineBuffer &hash);
    void OnHashPassword(const char *password, int protocol, InlineBuffer &hash) override
    {
        FireHashPassword(password, protocol, hash);
    }

    // The received-datagram path.
    int DataIn(
        const std::uint8_t *bytes, int length, const char *sourceAddress, int sourcePort) override;
    void BadDatagram(const std::uint8_t *bytes, int length, const char *sourceAddress,
        int sourcePort, int code, const char *text) override;
    void HandleBadPacket(SNMPMessage &message, const std::uint8_t *packet, int length,
        const char *sourceAddress, int sourcePort, int code, const char *text);
    void Dispatch(SNMPMessage &message, const std::uint8_t *packet, int length,
        const char *sourceAddress, int sourcePort);

private:
    // What a report that answered the waiting request leaves for the request to do: nothing
    // (it fails), send once more (the agent's authenticated report taught its clock), or
    // discover the agent first (it is another engine now, or its clock went back).
    enum class ReportRemedy
    {
        None,
        Resend,
        Rediscover
    };

    // Builds, sends and (blocking) waits for the reply of an action that passed the checks. A
    // request sent again carries `requestId`, the one it was first sent with, so that its
    // answer reaches whoever waits for that id; the msgID is new all the same. Sent without
    // waiting, a v3 message becomes an open request (m_trackedKey), or the next step of the
    // open request `openRequest`.
    int PerformAction(int action, std::optional<std::uint32_t> requestId = std::nullopt,
        std::uint64_t openRequest = 0);
    // A discovery that the agent refused for the engine id it carried: the agent is another
    // engine now (its state wiped), or the id was never its own.
    bool DiscoveryRefusedEngineId(int action) const;
    // 0 when the discovery that ended without an error learnt the engine id, and with
    // credentials the engine's clock; else 328 with the text naming what the agent answered.
    int CheckDiscoveryLearnt(int action);
    // Sends a request that a report refused once more, after a discovery when the remedy asks
    // for one.
    int RetryAfterReport(int action, ReportRemedy remedy);
    // A report answering a request is the request's error: the text names the report's
    // counter, and the list goes back to the bindings the request sent.
    void FailRequestWithReport();
    ReportRemedy RemedyForReport(const char *counter) const;
    // An asynchronous v3 request, or a discovery sent without waiting: kept by the msgID of its
    // step in flight until it is answered or its time is up, with what it takes to send the
    // request again after a report.
    struct OpenRequest
    {
        struct Binding
        {
            std::string oid;
            std::string value;
            int type = VarBindList::DefaultType;
        };
        std::uint32_t msgId = 0; // of the step in flight; 0 while none is
        std::uint32_t requestId = 0; // the request's own, also when sent again
        std::uint8_t msgFlags = 0; // what its answer must match, as the step carried them
        ShortInlineBuffer user;
        ShortInlineBuffer engineId;
        std::int64_t deadline = 0; // on NowMillis's clock
        int step = ActionReset; // the request or one of its discovery's exchanges
        int request = ActionReset; // ActionReset: a discovery of its own, or no remedies
        bool retried = false;
        bool discoveryRestarted = false; // started again without the engine id refused
        bool heldEngineId = false; // its discovery carries an engine id held from before
        bool parked = false; // waits for the discovery another request started
        bool ended = false; // a reset ended its remedies; its answer is still taken
        std::uint32_t nonRepeaters = 0;
        std::uint32_t maxRepetitions = 0;
        std::vector<Binding> bindings; // as the request sent them

        static void KeepBindings(const VarBindList &list, std::vector<Binding> &out);
        // 0, or 200 when memory runs out.
        int RestoreBindings(VarBindList &list) const;
    };
    using OpenRequests = std::map<std::uint64_t, OpenRequest>; // by age

    // How long an asynchronous request stays open: as long as a blocking request waits by
    // default. Its answer after that is refused as one to a request no longer open.
    static constexpr std::int64_t OpenRequestMillis = 60000;
    // Far above any burst a caller sends: past it the oldest open request is forgotten.
    static constexpr std::size_t MaxOpenRequests = 4096;

    // Starts tracking the step just sent (`action`, the message of m_out): a new open request,
    // or the step of the open request `resend`. Gives the request's key.
    std::uint64_t TrackOpenRequest(int action, std::uint64_t resend = 0);
    OpenRequest *FindOpenRequest(std::uint64_t key);
    // The open request whose step in flight carried `msgId`: its key, 0 none.
    std::uint64_t OpenRequestByMsgId(std::uint32_t msgId) const;
    void ForgetOpenRequest(std::uint64_t key);
    void ExpireOpenRequests();
    // A msgID that this engine has sent since its reset.
    bool SentMsgId(std::uint32_t msgId) const;
    bool DiscoveryInFlight() const;
    // The reply to the open request's step in flight has been handled: sends its next step,
    // if any, or ends it (with onError naming its request-id when it failed).
    void ContinueOpenRequest(std::uint64_t key, int replyCode, const char *replyText);
    // Sends `next` for the open request; false (with onError raised) when it could not.
    bool SendOpenRequestStep(std::uint64_t key, int next);
    // Sends again, after the discovery that another request ran, every request parked on it.
    void ResumeParkedRequests();
    // Ends the open request with onError: for a request, the text names its request-id.
    void FailOpenRequest(std::uint64_t key, int code, const char *text);
    void FailParkedRequests(int code, const char *text);
    // A v3 reply to a step that carried `flags`, `user` and `engineId`: 0 when it may answer
    // it, else the text of why not. A discovery is answered by a Report alone; a Response
    // carries the request-id and comes at no lower security level, for the same user.
    const char *MatchV3Reply(const SNMPMessage &message, int step, std::uint8_t flags,
        const ShortInlineBuffer &user, const ShortInlineBuffer &engineId,
        std::uint32_t requestId) const;
    // The dispatcher drops the message (Dispatch never sees it): it answers nothing.
    static bool DispatchIgnores(const SNMPMessage &message);
    void HandleDatagram(
        const std::uint8_t *bytes, int length, const char *sourceAddress, int sourcePort);
    // 0 when a reply may be taken, else the text of why not. `open`: the open request whose
    // step carried the reply's msgID, if any.
    const char *MatchReply(const SNMPMessage &message, const char *sourceAddress, int sourcePort,
        const OpenRequest *open);
    bool RoleAccepts(std::uint8_t pduType) const;
    // Builds `action` from `message` itself and sends it to the sender, leaving RemoteHost and
    // RemotePort alone.
    void AnswerSender(
        SNMPMessage &message, int action, const char *address, int port, const char *buildFailure);
    void EndAction();
    int FailAction(int code, const char *fallbackText);
    void TrapOidAndTime(const SNMPMessage &message, InlineBuffer &oid, std::uint32_t &time);
    // The v3 security steps of a received datagram; false when it was handed to HandleBadPacket.
    bool CheckIncomingSecurity(const std::uint8_t *bytes, int length, const char *sourceAddress,
        int sourcePort, int answered);
    // Unknown engine, time window and malformed messages; false when handling ends here.
    // `answered` and `answeredMsgId`: the step the datagram may answer, as it was before any
    // handler ran.
    bool DispatchCheckResult(SNMPMessage &message, const char *sourceAddress, int sourcePort,
        int answered, std::uint32_t answeredMsgId);
    // Raises onError 320 with `text` for a message that is dropped.
    void IgnorePacket(const char *text);
    std::int64_t NowSeconds() const;

    Role m_role = RoleNone;
    VarBindList m_list;
    VarBindList m_received; // bindings of the datagram being read, until it is accepted
    SNMPMessage m_out;
    SNMPMessage m_in;
    int m_currentAction = ActionReset;
    bool m_waiting = false;
    bool m_abandoned = false; // the waiting request was reset from inside the wait
    int m_replyCode = 0; // what handling the awaited reply left
    ReportRemedy m_reportRemedy = ReportRemedy::None; // what a report to the request asks
    bool m_reportTaughtClock = false; // the datagram in hand moved the remote engine's clock
    bool m_reportClockBehind = false; // ... or, answering the request, told a clock gone back
    bool m_reportClockAgrees = false; // ... or told the clock we hold now (another's report)
    InlineBuffer m_replyText;
    bool m_replyWasReport = false; // the awaited reply was a Report ...
    InlineBuffer m_replyCounter; // ... of this counter (its first binding's OID)
    OpenRequests m_open;
    std::unordered_map<std::uint32_t, std::uint64_t> m_openByMsgId; // step in flight -> key
    std::uint64_t m_nextOpenKey = 1;
    std::uint64_t m_trackedKey = 0; // the open request that PerformAction made, 0 none
    std::uint32_t m_firstMsgId = 0; // the first msgID sent since the reset
    bool m_restartingDiscovery = false; // a blocking discovery started again, once
    std::uint32_t m_waitRequestId = 0;
    std::uint32_t m_waitMsgId = 0;
    ShortInlineBuffer m_waitUser; // the user the awaited message carried
    int m_waitVersion = SNMPMessage::V2c;

    // The user-based security model, with the engine identities and the remote engine's clock,
    // and the v3 codecs of the two messages.
    UsmSecurity m_usm { this };
    UsmMessageCodec m_outCodec { m_usm, *this };
    UsmMessageCodec m_inCodec { m_usm, *this };
    UsmReport m_pendingReport; // what a bad v3 packet's report would carry

    std::int64_t m_sysUpTimeBase = 0; // centiseconds on the monotonic clock
    int m_trapPort = 162;
    std::uint32_t m_trapAgentAddress = 0; // network order
    bool m_forceLocalPort = true;
    bool m_ignorePortMismatch = false;
    bool m_allowEmptyLocalEngineId = false;
};

} // namespace snmp
