#pragma once

#include "snmp/InlineBuffer.h"
#include "snmp/StringList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The records a MIB browser keeps of what it loaded: nodes of the OID tree, SNMPv1 trap
// definitions, named types with their enumerations, and the hash tables that find them by name.
namespace snmp {

// Node type codes: the SMI macro that defined the node.
enum MibNodeType : int
{
    kMibObjectType = 0,
    kMibObjectIdentity = 1,
    kMibModuleIdentity = 2,
    kMibNotificationType = 3,
    kMibTrapType = 4,
    kMibObjectGroup = 5,
    kMibNotificationGroup = 6,
    kMibModuleCompliance = 7,
    kMibCapabilities = 8,
    kMibPlainOid = 112, // OBJECT IDENTIFIER values, arcs made on the way, the root and "iso"
};

// The name of a node type code, empty outside 0..8.
const char *MibNodeTypeName(int type);

struct MibEnumItem
{
    std::int32_t value = 0;
    InlineBuffer name;
};

using MibEnumeration = std::vector<MibEnumItem>;

struct MibTypeDef
{
    InlineBuffer name;
    InlineBuffer file;
    InlineBuffer module;
    int baseType = 0; // a keyword token code
    InlineBuffer hint; // DISPLAY-HINT, empty when none
    // Owned by this record when `ownedEnumeration` holds it, else borrowed from the type this
    // one was defined from (types live until the browser resets, so the borrow stays valid).
    const MibEnumeration *enumeration = nullptr;
    std::unique_ptr<MibEnumeration> ownedEnumeration;
    std::size_t order = 0; // earlier definitions of a name answer first

    void OwnEnumeration(MibEnumeration items)
    {
        ownedEnumeration = std::make_unique<MibEnumeration>(std::move(items));
        enumeration = ownedEnumeration.get();
    }
};

// A text of a MIB node: one pointer, null while empty, else to a heap block of the length, the
// bytes and a zero byte. A tree holds a node for every arc, and most of a node's texts are empty
// (or a short label), so none is kept inline. Operations that allocate return 0 or 200.
class MibText
{
public:
    static constexpr int ErrOutOfMemory = 200;

    MibText() = default;
    ~MibText() { Clear(); }
    MibText(const MibText &) = delete;
    MibText &operator=(const MibText &) = delete;

    int Assign(const void *bytes, long length);
    int Assign(const char *text);
    int Append(const char *text);
    void Clear();

    const std::uint8_t *Data() const;
    const char *Text() const { return reinterpret_cast<const char *>(Data()); }
    std::size_t Length() const;
    bool IsEmpty() const { return m_block == nullptr; }
    bool Equals(const void *bytes, std::size_t length) const;

private:
    std::uint8_t *m_block = nullptr;
};

class MibNode
{
public:
    static constexpr int kInitialSyntax = 6;

    MibNode() = default;
    virtual ~MibNode() = default;
    MibNode(const MibNode &) = delete;
    MibNode &operator=(const MibNode &) = delete;

    // Empty for a node whose label is made (labelBase).
    MibText label;
    // A placeholder's generated label is not kept: it is the label of this node, "-" and the
    // sub-identifier, made when asked. A chain of unnamed arcs would otherwise keep, per arc,
    // the labels of all the arcs above it. Null for a node whose label is kept.
    const MibNode *labelBase = nullptr;
    MibNode *parent = nullptr;
    // Kept only while the node has no parent (the parent's label names it otherwise); a
    // temporary node holds a numeric OID here.
    MibText parentName;
    std::int32_t subId = 0; // the 32 bits of an unsigned sub-identifier
    int type = kMibPlainOid;
    int syntax = kInitialSyntax;
    MibText syntaxText;
    const MibTypeDef *typeDef = nullptr;
    int access = 0;
    MibText defVal;
    MibText objects; // OBJECTS of a notification, VARIABLES of a trap
    MibText index; // INDEX or AUGMENTS
    MibText description;
    bool hasDescription = false; // cached, possibly empty
    long descriptionOffset = -1;
    StringList files; // in step with `modules`
    StringList modules;

    // The nodes of one label: the first entered, then the others newest first.
    MibNode *nextSameLabel = nullptr;
    MibNode *previousSameLabel = nullptr;
    bool labelled = false; // in the label table
    std::uint64_t labelSerial = 0; // when it was last entered there
    MibNode *firstChild = nullptr;
    MibNode *lastChild = nullptr; // where the next child is linked, without walking the list
    MibNode *nextSibling = nullptr;

    bool placeholder = false; // label generated for an unnamed arc

    // Preorder successor within the subtree of `top`, without recursion or a stack.
    MibNode *NextInSubtree(const MibNode *top) const;

    // The label, kept or made.
    std::string Label() const;
    bool HasLabel() const { return labelBase || !label.IsEmpty(); }
    bool LabelEquals(const MibNode &other) const;
};

// One TRAP-TYPE definition: label, enterprise (parent name), trap number (sub-identifier) and
// VARIABLES (objects). Never part of the tree or of the label table.
class MibTrapNode : public MibNode
{
};

// Names to records, keys compared byte for byte. Values are not owned.
class SymbolTable
{
public:
    SymbolTable() = default;
    SymbolTable(const SymbolTable &) = delete;
    SymbolTable &operator=(const SymbolTable &) = delete;

    // Returns the value the key had, or null for a new key.
    void *Insert(const char *key, void *value);
    void *Find(const char *key) const;
    void Clear() { m_entries.clear(); }

private:
    // Hashed, so that a module with tens of thousands of names loads in time in step with it.
    std::unordered_map<std::string, void *> m_entries;
};

} // namespace snmp
