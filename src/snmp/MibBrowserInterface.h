#pragma once

#include "snmp/ComponentEntryPoints.h"
#include "snmp/ComponentEvents.h"

#include <cstdint>

// The numbered face of the MIB browser: the same entry point shapes as the manager's (create,
// destroy, get, set, do, last error), its properties reading the selected node and its events
// reporting listed nodes, traps, imports and load warnings.
namespace snmp {

class MibBrowserEventSink;

namespace mib {

enum Property : int
{
    kVersionText = 0,
    kStrictSelection = 1,
    kNodeAccess = 2,
    kNodeDescription = 3,
    kNodeFileName = 4,
    kNodeLabelPath = 5,
    kNodeIndex = 6,
    kNodeLabel = 7,
    kNodeModuleName = 8,
    kNodeOid = 9,
    kNodeSubId = 10,
    kNodeSyntax = 11,
    kNodeSyntaxText = 12,
    kNodeType = 13,
    kNodeTypeName = 14,
    kCodePage = 2010,
};

enum Method : int
{
    kConfig = 2,
    kListChildren = 3,
    kListSuccessors = 4,
    kListTraps = 5,
    kLoadMib = 6,
    kReset = 7,
    kSelectNode = 8,
};

enum Event : int
{
    kError = 1, // code, description
    kImportSymbols = 2, // symbols joined by ", ", module
    // label, OID, type, type name, syntax, syntax text, access, index, parent name,
    // description, modules, files
    kMibNode = 3,
    // label, trap number, enterprise or parent, objects, description, 0, modules, files
    kTrap = 4,
};

} // namespace mib

// The entry points (see ComponentEntryPoints.h), under this member's names.
using MibBrowserEntryPoints = ComponentEntryPoints<MibBrowserEventSink>;
extern template struct ComponentEntryPoints<MibBrowserEventSink>;
inline constexpr auto &MibBrowser_Create = MibBrowserEntryPoints::Create;
inline constexpr auto &MibBrowser_Destroy = MibBrowserEntryPoints::Destroy;
inline constexpr auto &MibBrowser_Get = MibBrowserEntryPoints::Get;
inline constexpr auto &MibBrowser_Set = MibBrowserEntryPoints::Set;
inline constexpr auto &MibBrowser_Do = MibBrowserEntryPoints::Do;
inline constexpr auto &MibBrowser_GetLastError = MibBrowserEntryPoints::GetLastError;
inline constexpr auto &MibBrowser_GetLastErrorCode = MibBrowserEntryPoints::GetLastErrorCode;

} // namespace snmp
