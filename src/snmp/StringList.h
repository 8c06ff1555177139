#pragma once

#include "snmp/InlineBuffer.h"

namespace snmp {

// A list of byte strings packed into one buffer: each item is a 3-byte big-endian length, the
// bytes and a zero byte, so that every item also reads as a C text in place.
class StringList
{
public:
    static constexpr int ErrIndexOutOfRange = 432;

    StringList() = default;

    int Count() const { return m_count; }
    // The item's bytes, or an empty text when i is out of range.
    const char *Item(int i, std::size_t *length = nullptr) const;
    int Append(const void *bytes, long length);
    int Append(const char *text);
    int SetItem(int i, const void *bytes, long length);
    int Resize(int n);
    int Find(const char *text, int start = 0) const;
    int RemoveAt(int i);
    void Clear();
    // The items joined with ",".
    InlineBuffer Join() const;
    long long ItemAsNumber(int i) const;

private:
    // Offset of item i's length field inside m_data; i may equal the count (the end).
    std::size_t OffsetOf(int i) const;
    std::size_t LengthAt(std::size_t offset) const;

    int m_count = 0;
    // Nothing inline: a list rarely holds less than a module name, and the MIB browser keeps
    // two lists in each of its nodes.
    BasicInlineBuffer<7> m_data;
};

} // namespace snmp
