#pragma once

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

SNMPTrapMgrEventSink *SNMPTrapMgr_Create(ComponentEventCallback callback, void *userData);
int SNMPTrapMgr_Destroy(SNMPTrapMgrEventSink *component);
std::int64_t SNMPTrapMgr_Get(
    SNMPTrapMgrEventSink *component, int propertyId, int index, int *length);
int SNMPTrapMgr_Set(
    SNMPTrapMgrEventSink *component, int propertyId, int index, std::int64_t value, int length);
int SNMPTrapMgr_Do(
    SNMPTrapMgrEventSink *component, int methodId, int argCount, std::int64_t *args, int *lengths);
const char *SNMPTrapMgr_GetLastError(SNMPTrapMgrEventSink *component);
int SNMPTrapMgr_GetLastErrorCode(SNMPTrapMgrEventSink *component);
// 280 for ids 7 to 10 unless 0 <= index < objCount; 0 otherwise.
int SNMPTrapMgr_CheckIndex(SNMPTrapMgrEventSink *component, int propertyId, int index);

} // namespace snmp
