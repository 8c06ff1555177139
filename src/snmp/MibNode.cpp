#include "snmp/MibNode.h"

#include <cstring>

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

int SymbolTable::Bucket(const void *key, std::size_t length)
{
    const auto *bytes = static_cast<const std::uint8_t *>(key);
    unsigned h = 0;
    for (std::size_t i = 0; i < length; ++i)
        h = (h * 64 + bytes[i]) % kBuckets;
    return int(h);
}

void *SymbolTable::Insert(const char *key, void *value)
{
    const std::size_t length = std::strlen(key);
    Entry &head = m_buckets[Bucket(key, length)];
    for (Entry *e = &head; e; e = e->next) {
        if (e->used && e->key.Equals(key, length)) {
            void *previous = e->value;
            e->value = value;
            return previous;
        }
    }
    if (!head.used) {
        head.key.Assign(key, long(length));
        head.value = value;
        head.used = true;
        return nullptr;
    }
    auto *entry = new Entry;
    entry->key.Assign(key, long(length));
    entry->value = value;
    entry->used = true;
    entry->next = head.next;
    head.next = entry;
    return nullptr;
}

void *SymbolTable::Find(const char *key) const
{
    const std::size_t length = std::strlen(key);
    for (const Entry *e = &m_buckets[Bucket(key, length)]; e; e = e->next)
        if (e->used && e->key.Equals(key, length))
            return e->value;
    return nullptr;
}

void SymbolTable::Clear()
{
    for (Entry &head : m_buckets) {
        Entry *e = head.next;
        while (e) {
            Entry *next = e->next;
            delete e;
            e = next;
        }
        head.next = nullptr;
        head.used = false;
        head.value = nullptr;
        head.key.Clear();
    }
}

} // namespace snmp
