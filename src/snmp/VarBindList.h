#pragma once

#include "snmp/InlineBuffer.h"

#include <array>
#include <memory>

namespace snmp {

// The variable-binding list of an entity: ObjCount entries out of a fixed table of 1024, each an
// OID text, a value and its type (the value's BER tag). Entries are created on first use and kept,
// so a walk or a large response needs no reallocation of the table.
class VarBindList
{
public:
    static constexpr int Capacity = 1024;
    static constexpr int DefaultType = 4; // OctetString
    static constexpr int ErrTooMany = 302;

    struct Entry
    {
        InlineBuffer oid;
        InlineBuffer value;
        int type = DefaultType;
    };

    VarBindList() = default;
    VarBindList(const VarBindList &) = delete;
    VarBindList &operator=(const VarBindList &) = delete;

    int Count() const { return m_count; }
    // 0..1024, else 302 with the list unchanged. Entries from n on go back to an empty
    // OctetString; 200 when an entry cannot be made.
    int SetCount(int n);
    bool IsValidIndex(int i) const { return i >= 0 && i < m_count; }
    // The entry at i (0..1023), created when missing; nullptr only when memory runs out. An
    // entry is written through this pointer only while it lies below the count (SetCount empties
    // the entries it drops).
    Entry *At(int i);
    const Entry *Find(int i) const;
    // Index of the first entry whose OID equals `oid`, ASCII case ignored; -1 when none.
    int IndexOfOid(const char *oid) const;
    // Sets the list to one entry of type Counter32 with the value as decimal text (the usmStats
    // counters of reports).
    int SetSingleCounter(const char *oid, unsigned long value);
    void Swap(VarBindList &other) noexcept;
    // This list becomes a copy of `other`; 200 when memory runs out (the list is then short).
    int CopyFrom(const VarBindList &other);

private:
    int m_count = 0;
    // Entries from here on are empty (or not made yet), so shrinking the list, which a walk does
    // on every request, touches only the entries used since.
    int m_dirty = 0;
    std::array<std::unique_ptr<Entry>, Capacity> m_entries;
};

} // namespace snmp
