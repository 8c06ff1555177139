#pragma once

#include "snmp/ComponentEntryPoints.h"
#include "snmp/ComponentEvents.h"
#include "snmp/ReceiverInterface.h"

#include <cstdint>

// The numbered face of the trap manager: the manager's entry point shapes, the agent's first
// properties, its user-table methods and its trap and inform events.
namespace snmp {

class SNMPTrapMgrEventSink;

namespace trapmgr {

// Ids 0 to 11 and the code page as the agent's.
using enum receiver::Property;
using receiver::kErrIndexCheck;

enum Method : int
{
    kAddEngine = 2, // engine id (bytes), boots, time
    // user, engine id (bytes), authProtocol, authPassword, privacyProtocol, privacyPassword
    kAddUser = 3,
    kClearCache = 4,
    kConfig = 5,
    kDoEvents = 6,
    kHashPasswords = 7,
    kRemoveEngine = 8, // engine id (bytes)
    kRemoveUser = 9, // user, engine id (bytes)
    kReset = 10,
    kShowCache = 11,
    kValue = 12, // OID text; the value text comes back as argument 1
};

enum Event : int
{
    kBadPacket = 1,
    // engine id, boots, time, user, auth protocol name, auth password, privacy protocol name,
    // privacy password
    kCacheEntry = 2,
    kDiscoveryRequest = 4,
    kError = 5,
    // type (1 authentication, 2 privacy), user, engine id, password (in/out), algorithm (in/out)
    kGetUserPassword = 6,
    kGetUserSecurityLevel = 7,
    kHashPassword = 8,
    // requestId, version, community, user, securityLevel, address, port, errorIndex (in/out),
    // errorStatus (in/out), description, respond (in/out)
    kInformRequest = 9,
    kPacketTrace = 10,
    // requestId, version, community, user, securityLevel, trap OID, time stamp, agent address,
    // source address, source port
    kTrap = 11,
};

} // namespace trapmgr

// The entry points (see ComponentEntryPoints.h), under this member's names.
using SNMPTrapMgrEntryPoints = ReceiverEntryPoints<SNMPTrapMgrEventSink>;
extern template struct ComponentEntryPoints<SNMPTrapMgrEventSink>;
extern template struct ReceiverEntryPoints<SNMPTrapMgrEventSink>;
inline constexpr auto &SNMPTrapMgr_Create = SNMPTrapMgrEntryPoints::Create;
inline constexpr auto &SNMPTrapMgr_Destroy = SNMPTrapMgrEntryPoints::Destroy;
inline constexpr auto &SNMPTrapMgr_Get = SNMPTrapMgrEntryPoints::Get;
inline constexpr auto &SNMPTrapMgr_Set = SNMPTrapMgrEntryPoints::Set;
inline constexpr auto &SNMPTrapMgr_Do = SNMPTrapMgrEntryPoints::Do;
inline constexpr auto &SNMPTrapMgr_GetLastError = SNMPTrapMgrEntryPoints::GetLastError;
inline constexpr auto &SNMPTrapMgr_GetLastErrorCode = SNMPTrapMgrEntryPoints::GetLastErrorCode;
inline constexpr auto &SNMPTrapMgr_CheckIndex = SNMPTrapMgrEntryPoints::CheckIndex;

} // namespace snmp
