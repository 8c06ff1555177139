/*
 * Keeps a variable number of byte strings in one growable buffer and finds each item by walking
 * the length headers from the start, so reaching item i costs i header reads. Every item is laid
 * out as a 3-byte big-endian length, the bytes and a zero byte. For example, "ab" then "c" packs
 * as 00 00 02 'a' 'b' 00 00 00 01 'c' 00, which puts item 1 at offset 3 + 2 + 1 = 6. Edits either
 * roll the buffer back to its old length or build a replacement first, so m_count and the packed
 * bytes never disagree after a failed allocation.
 */
#include "snmp/StringList.h"

#include "snmp/TextHelpers.h"

#include <cstring>
#include <utility>

namespace snmp {

namespace {
// Three length bytes cap an item at 16 MiB - 1.
constexpr std::size_t MaxItemLength = 0xFFFFFF;
} // namespace

std::size_t StringList::LengthAt(std::size_t offset) const
{
    const std::uint8_t *p = m_data.Data() + offset;
    return (std::size_t(p[0]) << 16) | (std::size_t(p[1]) << 8) | p[2];
}

std::size_t StringList::OffsetOf(int i) const
{
    std::size_t offset = 0;
    for (int k = 0; k < i; ++k)
        offset += 3 + LengthAt(offset) + 1;
    return offset;
}

const char *StringList::Item(int i, std::size_t *length) const
{
    if (i < 0 || i >= m_count) {
        if (length)
            *length = 0;
        return "";
    }
    const std::size_t offset = OffsetOf(i);
    if (length)
        *length = LengthAt(offset);
    return reinterpret_cast<const char *>(m_data.Data() + offset + 3);
}

// A negative length counts as an empty item, and lengths above 0xFFFFFF are refused because they
// cannot fit the header.
int StringList::Append(const void *bytes, long length)
{
    const std::size_t n = length < 0 ? 0 : static_cast<std::size_t>(length);
    if (n > MaxItemLength)
        return InlineBuffer::ErrOutOfMemory;
    const std::uint8_t header[3] = { std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n) };
    const std::size_t old = m_data.Length();
    int rc = m_data.Append(header, 3);
    if (!rc)
        rc = m_data.Insert(m_data.Length(), bytes, n);
    if (!rc)
        rc = m_data.AppendByte(0);
    // If any of the three appends fails, the buffer is cut back to its length before this item, so
    // a half-written item is never counted.
    if (rc) {
        m_data.Assign(nullptr, static_cast<long>(old));
        return rc;
    }
    ++m_count;
    return 0;
}

int StringList::Append(const char *text)
{
    return Append(text ? text : "", text ? static_cast<long>(std::strlen(text)) : 0);
}

// The new item is written into a fresh buffer (prefix, new item, untouched rest), so on failure
// the list still holds the old value of item i.
int StringList::SetItem(int i, const void *bytes, long length)
{
    if (i < 0 || i >= m_count)
        return ErrIndexOutOfRange;
    const std::size_t n = length < 0 ? 0 : static_cast<std::size_t>(length);
    if (n > MaxItemLength)
        return InlineBuffer::ErrOutOfMemory;
    const std::size_t offset = OffsetOf(i);
    const std::size_t oldLength = LengthAt(offset);
    decltype(m_data) rebuilt;
    const std::uint8_t header[3] = { std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n) };
    int rc = rebuilt.Assign(m_data.Data(), static_cast<long>(offset));
    if (!rc)
        rc = rebuilt.Append(header, 3);
    if (!rc)
        rc = rebuilt.Insert(rebuilt.Length(), bytes, n);
    if (!rc)
        rc = rebuilt.AppendByte(0);
    const std::size_t rest = offset + 3 + oldLength + 1;
    if (!rc)
        rc = rebuilt.Append(m_data.Data() + rest, static_cast<long>(m_data.Length() - rest));
    if (rc)
        return rc;
    m_data = std::move(rebuilt);
    return 0;
}

int StringList::Resize(int n)
{
    if (n < 0)
        n = 0;
    if (n < m_count) {
        // Truncates just past item n-1; OffsetOf(n) is also the end offset, so the loop needs no
        // special case when n equals the count.
        m_data.Assign(nullptr, static_cast<long>(OffsetOf(n)));
        m_count = n;
        return 0;
    }
    // Growing appends empty items one at a time; if an append fails, the count already reflects
    // the items that were added.
    while (m_count < n) {
        if (const int rc = Append("", 0))
            return rc;
    }
    return 0;
}

int StringList::Find(const char *text, int start) const
{
    if (!text)
        text = "";
    const std::size_t n = std::strlen(text);
    if (start < 0)
        start = 0;
    // Walking to a start past the last item would read lengths beyond the packed items.
    if (start >= m_count)
        return -1;
    std::size_t offset = OffsetOf(start);
    for (int i = start; i < m_count; ++i) {
        const std::size_t length = LengthAt(offset);
        // The match is exact and case-sensitive: the lengths must be equal and every byte the
        // same.
        if (length == n && std::memcmp(m_data.Data() + offset + 3, text, n) == 0)
            return i;
        offset += 3 + length + 1;
    }
    return -1;
}

int StringList::RemoveAt(int i)
{
    if (i < 0 || i >= m_count)
        return ErrIndexOutOfRange;
    const std::size_t offset = OffsetOf(i);
    m_data.Erase(offset, 3 + LengthAt(offset) + 1);
    --m_count;
    return 0;
}

void StringList::Clear()
{
    m_data.Clear();
    m_count = 0;
}

InlineBuffer StringList::Join() const
{
    InlineBuffer joined;
    for (int i = 0; i < m_count; ++i) {
        std::size_t length = 0;
        const char *item = Item(i, &length);
        if (i > 0)
            joined.Append(",", 1);
        joined.Append(item, static_cast<long>(length));
    }
    return joined;
}

// An index out of range reads as "" and gives 0.
long long StringList::ItemAsNumber(int i) const
{
    return ParseDecimal(Item(i));
}

} // namespace snmp
