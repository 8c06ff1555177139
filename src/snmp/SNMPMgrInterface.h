#pragma once

#include "snmp/ComponentEntryPoints.h"
#include "snmp/ComponentEvents.h"

#include <cstdint>

// The numbered face of the SNMP manager: create and destroy a component, get and set its
// properties by id, perform its methods by id, read its last error. Events travel back through
// the callback given at creation. Numbers follow the alphabetical order of the names.
namespace snmp {

class SNMPMgrEventSink;

namespace mgr {

enum Property : int
{
    kVersionText = 0,
    kAcceptData = 1,
    kActive = 2,
    kAuthenticationPassword = 3,
    kAuthenticationProtocol = 4,
    kCommunity = 5,
    kEncryptionAlgorithm = 6,
    kEncryptionPassword = 7,
    kErrorDescription = 8,
    kErrorIndex = 9,
    kErrorStatus = 10,
    kLocalEngineId = 11,
    kLocalHost = 12,
    kLocalPort = 13,
    kObjCount = 14,
    kObjType = 15,
    kObjId = 16,
    kObjTypeString = 17,
    kObjValue = 18,
    kRemoteEngineBoots = 19,
    kRemoteEngineId = 20,
    kRemoteEngineTime = 21,
    kRemoteHost = 22,
    kRemotePort = 23,
    kRequestId = 24,
    kSNMPVersion = 25,
    kStoreWalkObjects = 26,
    kTimeout = 27,
    kUser = 28,
    kWalkLimit = 29,
    kCodePage = 2010,
};

enum Method : int
{
    kConfig = 2,
    kDiscover = 3,
    kDoEvents = 4,
    kHashPasswords = 5,
    kInterrupt = 6,
    kReset = 7,
    kSendGetBulkRequest = 8,
    kSendGetNextRequest = 9,
    kSendGetRequest = 10,
    kSendInformRequest = 11,
    kSendSetRequest = 12,
    kValue = 13,
    kWalk = 14,
    kSocketNotificationOff = 2000,
    kSocketNotificationOn = 2001,
    kSocketPass = 2002,
};

enum Event : int
{
    kBadPacket = 1,
    kDiscoveryRequest = 2,
    kDiscoveryResponse = 3,
    kError = 4,
    kHashPassword = 5,
    kInformRequest = 6,
    kPacketTrace = 7,
    kReadyToSend = 8,
    kReport = 9,
    kResponse = 10,
    kTrap = 11,
};

// An indexed get or set with an index outside 0..ObjCount-1.
constexpr int kErrBadIndex = 432;
constexpr const char *kVersionString = "ZQSNMP_VERSION_1_0_0";

} // namespace mgr

// The entry points (see ComponentEntryPoints.h), under this member's names.
using SNMPMgrEntryPoints = ComponentEntryPoints<SNMPMgrEventSink>;
extern template struct ComponentEntryPoints<SNMPMgrEventSink>;
inline constexpr auto &SNMPMgr_Create = SNMPMgrEntryPoints::Create;
inline constexpr auto &SNMPMgr_Destroy = SNMPMgrEntryPoints::Destroy;
inline constexpr auto &SNMPMgr_Get = SNMPMgrEntryPoints::Get;
inline constexpr auto &SNMPMgr_Set = SNMPMgrEntryPoints::Set;
inline constexpr auto &SNMPMgr_Do = SNMPMgrEntryPoints::Do;
inline constexpr auto &SNMPMgr_GetLastError = SNMPMgrEntryPoints::GetLastError;
inline constexpr auto &SNMPMgr_GetLastErrorCode = SNMPMgrEntryPoints::GetLastErrorCode;

} // namespace snmp
