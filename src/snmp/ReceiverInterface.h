#pragma once

// The properties that the receiving members of the engine (the agent and the trap manager)
// number alike.
namespace snmp::receiver {

enum Property : int
{
    kVersionText = 0,
    kAcceptData = 1,
    kActive = 2,
    kLocalEngineId = 3,
    kLocalHost = 4,
    kLocalPort = 5,
    kObjCount = 6,
    kObjType = 7,
    kObjId = 8,
    kObjTypeString = 9,
    kObjValue = 10,
    kRequestId = 11,
    kCodePage = 2010,
};

// An indexed id (objType to objValue) with an index outside 0..objCount-1.
constexpr int kErrIndexCheck = 280;

} // namespace snmp::receiver
