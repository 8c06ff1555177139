#pragma once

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

SNMPAgentEventSink *SNMPAgent_Create(ComponentEventCallback callback, void *userData);
int SNMPAgent_Destroy(SNMPAgentEventSink *component);
std::int64_t SNMPAgent_Get(SNMPAgentEventSink *component, int propertyId, int index, int *length);
int SNMPAgent_Set(
    SNMPAgentEventSink *component, int propertyId, int index, std::int64_t value, int length);
int SNMPAgent_Do(
    SNMPAgentEventSink *component, int methodId, int argCount, std::int64_t *args, int *lengths);
const char *SNMPAgent_GetLastError(SNMPAgentEventSink *component);
int SNMPAgent_GetLastErrorCode(SNMPAgentEventSink *component);
// 280 for ids 7 to 10 unless 0 <= index < objCount; 0 otherwise.
int SNMPAgent_CheckIndex(SNMPAgentEventSink *component, int propertyId, int index);

} // namespace snmp
