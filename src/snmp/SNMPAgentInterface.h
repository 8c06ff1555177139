#pragma once

#include "snmp/ComponentEntryPoints.h"
#include "snmp/ComponentEvents.h"
#include "snmp/ReceiverInterface.h"

#include <cstdint>

// The numbered face of the SNMP agent: the manager's entry point shapes, its own properties,
// methods and request events.
namespace snmp {

class SNMPAgentEventSink;

namespace agent {

// Ids 0 to 11 and the code page as the trap manager's, then the agent's own.
using enum receiver::Property;
enum AgentProperty : int
{
    kSNMPVersion = 12,
    kSysUpTime = 13,
};

enum Method : int
{
    kAddUser = 2, // user, authProtocol, authPassword, privacyProtocol, privacyPassword
    kClearCache = 3,
    kConfig = 4,
    kDoEvents = 5,
    kHashPasswords = 6,
    kRemoveUser = 7, // user
    kReset = 8,
    // remoteHost, remotePort, requestId, community, errorStatus, errorIndex
    kSendResponse = 9,
    // remoteHost, remotePort, requestId, errorStatus, errorIndex, user, authProtocol,
    // authPassword, privacyProtocol, privacyPassword
    kSendSecureResponse = 10,
    // remoteHost, trapOID, user, authProtocol, authPassword, privacyProtocol, privacyPassword
    kSendSecureTrap = 11,
    kSendTrap = 12, // remoteHost, trapOID
    kShowCache = 13,
    kValue = 14, // OID text; the value text comes back as argument 1
};

enum Event : int
{
    kBadPacket = 1,
    // user, auth protocol name, auth password, privacy protocol name, privacy password
    kCacheEntry = 2,
    kDiscoveryRequest = 3,
    kError = 4,
    // requestId, version, community, user, securityLevel, address, port, nonRepeaters,
    // maxRepetitions, errorIndex (in/out), errorStatus (in/out), description, respond (in/out)
    kGetBulkRequest = 5,
    // requestId, version, community, user, securityLevel, address, port, errorIndex (in/out),
    // errorStatus (in/out), description, respond (in/out)
    kGetNextRequest = 6,
    kGetRequest = 7,
    // type (1 authentication, 2 privacy), user, password (in/out), algorithm (in/out)
    kGetUserPassword = 8,
    kGetUserSecurityLevel = 9, // user, engine id, securityLevel (in/out)
    kHashPassword = 10,
    kPacketTrace = 11,
    kReadyToSend = 12,
    kReport = 13,
    kSetRequest = 14,
};

using receiver::kErrIndexCheck;

} // namespace agent

// The entry points (see ComponentEntryPoints.h), under this member's names.
using SNMPAgentEntryPoints = ReceiverEntryPoints<SNMPAgentEventSink>;
extern template struct ComponentEntryPoints<SNMPAgentEventSink>;
extern template struct ReceiverEntryPoints<SNMPAgentEventSink>;
inline constexpr auto &SNMPAgent_Create = SNMPAgentEntryPoints::Create;
inline constexpr auto &SNMPAgent_Destroy = SNMPAgentEntryPoints::Destroy;
inline constexpr auto &SNMPAgent_Get = SNMPAgentEntryPoints::Get;
inline constexpr auto &SNMPAgent_Set = SNMPAgentEntryPoints::Set;
inline constexpr auto &SNMPAgent_Do = SNMPAgentEntryPoints::Do;
inline constexpr auto &SNMPAgent_GetLastError = SNMPAgentEntryPoints::GetLastError;
inline constexpr auto &SNMPAgent_GetLastErrorCode = SNMPAgentEntryPoints::GetLastErrorCode;
inline constexpr auto &SNMPAgent_CheckIndex = SNMPAgentEntryPoints::CheckIndex;

} // namespace snmp
