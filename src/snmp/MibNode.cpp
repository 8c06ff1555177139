#include "snmp/MibNode.h"

#include <cstring>
#include <utility>

namespace snmp {

const char *MibNodeTypeName(int type)
{
    static const char *const names[]
        = { "OBJECT-TYPE", "OBJECT-IDENTITY", "MODULE-IDENTITY", "NOTIFICATION-TYPE", "TRAP-TYPE",
              "OBJECT-GROUP", "NOTIFICATION-GROUP", "MODULE-COMPLIANCE", "CAPABILITIES" };
    return type >= 0 && type <= 8 ? names[type] : "";
}

MibNode *MibNode::NextInSubtree(const MibNode *top) const
{
    if (firstChild)
        return firstChild;
    const MibNode *node = this;
    while (node && node != top) {
        if (node->nextSibling)
            return node->nextSibling;
        node = node->parent;
    }
    return nullptr;
}

void *SymbolTable::Insert(const char *key, void *value)
{
    auto [entry, added] = m_entries.try_emplace(key, value);
    if (added)
        return nullptr;
    return std::exchange(entry->second, value);
}

void *SymbolTable::Find(const char *key) const
{
    const auto entry = m_entries.find(key);
    return entry == m_entries.end() ? nullptr : entry->second;
}

} // namespace snmp
