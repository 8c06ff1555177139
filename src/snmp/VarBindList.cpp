/*
 * Implements the variable-binding table whose entries are made on first use. At creates an entry
 * when it is missing and moves the dirty mark past it. SetCount makes every entry below the new
 * count and empties the ones between the count and the old dirty mark. SetSingleCounter and
 * CopyFrom size the list with SetCount and then fill it through At.
 */
#include "snmp/VarBindList.h"

#include "snmp/TextHelpers.h"

#include <new>

namespace snmp {

int VarBindList::SetCount(int n)
{
    if (n < 0 || n > Capacity)
        return ErrTooMany;
    // Every entry below n is made before the count changes, so when memory runs out the call
    // returns 200 and the count stays as it was.
    for (int i = 0; i < n; ++i) {
        if (!At(i))
            return InlineBuffer::ErrOutOfMemory;
    }
    // Only entries below the old dirty mark can hold data. Shrinking from a mark of 50 to n = 3
    // therefore empties 47 entries, not all 1021 above n.
    for (int i = n; i < m_dirty; ++i) {
        if (Entry *entry = m_entries[i].get()) {
            entry->oid.Assign(nullptr, 0);
            entry->value.Assign(nullptr, 0);
            entry->type = DefaultType;
        }
    }
    // Nothing at or above n holds data now, so the mark can drop to n even where At raised it
    // higher.
    m_dirty = n;
    m_count = n;
    return 0;
}

VarBindList::Entry *VarBindList::At(int i)
{
    if (i < 0 || i >= Capacity)
        return nullptr;
    if (!m_entries[i])
        m_entries[i].reset(new (std::nothrow) Entry);
    // The caller may write the entry it gets back, so the mark moves past it. When allocation
    // fails, the mark stays where it was.
    if (i >= m_dirty && m_entries[i])
        m_dirty = i + 1;
    return m_entries[i].get();
}

const VarBindList::Entry *VarBindList::Find(int i) const
{
    // Find never creates an entry; it gives null for an index out of range or an entry not yet
    // made.
    return i >= 0 && i < Capacity ? m_entries[i].get() : nullptr;
}

int VarBindList::IndexOfOid(const char *oid) const
{
    // Only entries below the count are searched, and a slot with no entry is skipped.
    for (int i = 0; i < m_count; ++i) {
        if (m_entries[i] && EqualsNoCase(m_entries[i]->oid.Text(), oid))
            return i;
    }
    return -1;
}

int VarBindList::SetSingleCounter(const char *oid, unsigned long value)
{
    if (const int rc = SetCount(1))
        return rc;
    Entry *entry = At(0);
    // BER tag of Counter32. SetCount(1) has already made entry 0, so At(0) is not null here.
    entry->type = 0x41;
    if (const int rc = entry->oid.Assign(oid))
        return rc;
    return FormatUnsignedDecimal(value, entry->value);
}

int VarBindList::CopyFrom(const VarBindList &other)
{
    if (this == &other)
        return 0;
    if (const int rc = SetCount(other.Count()))
        return rc;
    for (int i = 0; i < other.Count(); ++i) {
        Entry *to = At(i);
        if (!to)
            return InlineBuffer::ErrOutOfMemory;
        const Entry *from = other.Find(i);
        // A slot in `other` with no entry is copied as an empty OctetString.
        if (!from) {
            to->oid.Clear();
            to->value.Clear();
            to->type = DefaultType;
            continue;
        }
        // OID and value are copied by their stored lengths rather than as terminated text.
        int rc = to->oid.Assign(from->oid.Data(), long(from->oid.Length()));
        if (!rc)
            rc = to->value.Assign(from->value.Data(), long(from->value.Length()));
        // On failure the list keeps the new count, with entries before i copied and entry i partly
        // written.
        if (rc)
            return rc;
        to->type = from->type;
    }
    return 0;
}

void VarBindList::Swap(VarBindList &other) noexcept
{
    // Exchanges the 1024 entry pointers and both counts; no entry is copied or reallocated.
    std::swap(m_count, other.m_count);
    std::swap(m_dirty, other.m_dirty);
    m_entries.swap(other.m_entries);
}

} // namespace snmp
