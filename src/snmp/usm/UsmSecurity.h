#pragma once

#include "snmp/ShortInlineBuffer.h"
#include "snmp/usm/UsmUser.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace snmp {

class ComponentBase;
class UsmHooks;
struct V3Header;

// A report that a failed security check asks for: one Counter32 binding of a usmStats counter.
struct UsmReport
{
    const char *oid = nullptr;
    std::uint32_t value = 0;
};

// The user-based security model of one component: the table of 100 user-and-engine records,
// the local and remote engine identities with the remote engine's clock, the time window, the
// usmStats counters, and the checks that every received v3 message goes through.
class UsmSecurity
{
public:
    static constexpr int SlotCount = 100;

    static constexpr int ErrAuthenticationFailed = 308;
    static constexpr int ErrNoAuthPassword = 309;
    static constexpr int ErrMissingSignature = 310;
    static constexpr int ErrPacketIgnored = 320;
    static constexpr int ErrMissingPrivParams = 323;
    static constexpr int ErrEngine = 324;
    static constexpr int ErrUserExists = 326;
    static constexpr int ErrNoPrivPassword = 327;
    static constexpr int ErrUnknownAuthProtocol = 331;
    static constexpr int ErrUnknownPrivAlgorithm = 332;
    static constexpr int ErrReplyMismatch = 318;
    static constexpr int ErrDecryption = 313;

    static constexpr std::uint8_t CheckUnknownEngineId = 21;
    static constexpr std::uint8_t CheckNotInTimeWindow = 22;

    static constexpr const char *OidUnsupportedSecLevels = "1.3.6.1.6.3.15.1.1.1.0";
    static constexpr const char *OidNotInTimeWindows = "1.3.6.1.6.3.15.1.1.2.0";
    static constexpr const char *OidUnknownUserNames = "1.3.6.1.6.3.15.1.1.3.0";
    static constexpr const char *OidUnknownEngineIds = "1.3.6.1.6.3.15.1.1.4.0";
    static constexpr const char *OidWrongDigests = "1.3.6.1.6.3.15.1.1.5.0";
    static constexpr const char *OidDecryptionErrors = "1.3.6.1.6.3.15.1.1.6.0";

    explicit UsmSecurity(UsmHooks *hooks);
    UsmSecurity(const UsmSecurity &) = delete;
    UsmSecurity &operator=(const UsmSecurity &) = delete;

    UsmHooks *Hooks() const { return m_hooks; }
    UsmUser &Slot(int index) { return m_slots[std::size_t(index)]; }

    int FindUser(const ShortInlineBuffer &engineId, const ShortInlineBuffer &userName) const;
    int FindEngine(const ShortInlineBuffer &engineId) const;
    int AllocateUserSlot();
    int AddEngine(const ShortInlineBuffer &engineId, std::uint32_t boots, std::uint32_t time,
        ComponentBase &errors);
    int AddUser(const ShortInlineBuffer &userName, const ShortInlineBuffer &engineId,
        int authProtocol, const ShortInlineBuffer &authPassword, int privAlgorithm,
        const ShortInlineBuffer &privPassword, ComponentBase &errors);
    // Empties all slots (a changed password or protocol of the component makes them stale).
    void ClearUsers();
    // Recomputes the keys of every slot.
    void HashPasswords();

    ShortInlineBuffer &LocalEngineId() { return m_localEngineId; }
    ShortInlineBuffer &RemoteEngineId() { return m_remoteEngineId; }
    std::int64_t RemoteTimeOffset() const { return m_remoteTimeOffset; }
    // Our notion of the remote engine's clock, set by hand (0 unknown). The latest boots and
    // time received are forgotten with it: the next authenticated message's clock is taken
    // whole, as at first contact.
    void SetRemoteTimeOffset(std::int64_t offset);
    // Forgets the remote engine, so that the next v3 request needs a discovery.
    void ForgetRemoteEngine();
    int TimeWindow() const { return m_timeWindow; }
    void SetTimeWindow(int seconds) { m_timeWindow = seconds; }

    std::uint32_t UnsupportedSecLevels() const { return m_unsupportedSecLevels; }
    std::uint32_t UnknownUserNames() const { return m_unknownUserNames; }
    std::uint32_t WrongDigests() const { return m_wrongDigests; }
    std::uint32_t DecryptionErrors() const { return m_decryptionErrors; }
    // Counts a failed decryption and gives its report.
    UsmReport CountDecryptionError();

    // The security checks of a received v3 message whose headers were parsed into `header`
    // and `messageUser`. Fills the security level and the user and engine slots, copies the
    // user's record from the table, asks the hooks for passwords, and checks the digest at the
    // position recorded while parsing. 0, or 308, 309, 310, 320, 323 or 327 with the error text
    // set and, where the model reports, `report` filled.
    int ProcessIncomingSecurity(V3Header &header, UsmUser &messageUser, const std::uint8_t *packet,
        std::size_t length, bool isManager, int currentAction, ComponentBase &errors,
        UsmReport &report);

    // 0, 21 (unknown engine id) or 22 (not in time window); also stored in header.checkResult.
    // Only a message whose digest was verified moves the remote engine's clock.
    int CheckTimeliness(std::uint8_t pduType, V3Header &header, const UsmUser &messageUser);

    // What a received message teaches about engines and users: only a message whose digest
    // was verified and that passed the timeliness check adds or updates its engine and user.
    // The remote engine id is taken only from messages checked against the remote engine (not
    // from requests and informs, which name our own engine).
    void LearnFromIncoming(
        std::uint8_t pduType, const V3Header &header, const UsmUser &messageUser);

    // The discovery exchanges: while action 8 waits, the report of an unknown engine id gives
    // the remote engine id; while action 9 or a request (1, 2, 3, 6, 7) waits, the
    // authenticated report of a message out of the time window gives the remote engine's
    // clock, when it moves forward. Only a report that answers our own request (its msgID)
    // counts. True when something was learnt. `clockBehind`, when given, tells whether such a
    // report answering a request was refused only because its clock lies behind the latest
    // taken: the agent lost its boots count, and only a new discovery may set the clock back.
    bool LearnFromDiscoveryReport(int currentAction, std::uint32_t requestMsgId,
        const V3Header &header, const UsmUser &messageUser, bool *clockBehind = nullptr);

    // v3 reply matching beyond msgID, user and engine: a reply other than a Report must come at
    // no lower security level than the request and for the same user. 0 or 318 with `text`.
    static int CheckReplySecurity(std::uint8_t requestFlags, const ShortInlineBuffer &requestUser,
        std::uint8_t pduType, const V3Header &reply, const UsmUser &replyUser, const char *&text);

private:
    // Takes the remote engine's clock from an authenticated message only when its boots and
    // time move past the latest received (RFC 3414, 3.2.7 b): a replayed message cannot set
    // the clock back. True when taken.
    bool takeRemoteClock(const V3Header &header, std::int64_t offset);
    int placeEngine(const ShortInlineBuffer &engineId, std::int64_t timeOffset);
    int placeUser(int engineSlot);
    int fail(ComponentBase &errors, int code, const char *text, std::uint32_t &counter,
        const char *oid, UsmReport &report);

    UsmHooks *m_hooks; // the component that holds the table; not owned
    std::array<UsmUser, SlotCount> m_slots;
    int m_lastReplaced = 0; // slot replaced last when the table was full
    ShortInlineBuffer m_localEngineId;
    ShortInlineBuffer m_remoteEngineId;
    std::int64_t m_remoteTimeOffset = 0; // 0 unknown, see UsmClock.h
    std::uint64_t m_latestRemoteClock = 0; // (boots << 32) | time last taken; 0 none
    int m_timeWindow = 150;
    std::uint32_t m_unsupportedSecLevels = 0;
    std::uint32_t m_unknownUserNames = 0;
    std::uint32_t m_wrongDigests = 0;
    std::uint32_t m_decryptionErrors = 0;
};

} // namespace snmp
