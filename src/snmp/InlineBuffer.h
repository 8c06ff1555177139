#pragma once

#include <cstddef>
#include <cstdint>

namespace snmp {

// Owned byte string that keeps short contents inline and moves longer ones to the heap. The byte
// after the last one is always zero, so any buffer reads as a C text. Every growth can fail:
// operations that allocate return 0 or ErrOutOfMemory and leave the old contents on failure.
template<std::size_t InlineSize> class BasicInlineBuffer
{
public:
    static constexpr int ErrOutOfMemory = 200;

    BasicInlineBuffer() { m_inline[0] = 0; }
    ~BasicInlineBuffer();
    BasicInlineBuffer(const BasicInlineBuffer &other);
    BasicInlineBuffer &operator=(const BasicInlineBuffer &other);
    BasicInlineBuffer(BasicInlineBuffer &&other) noexcept;
    BasicInlineBuffer &operator=(BasicInlineBuffer &&other) noexcept;

    // With no bytes only the length changes: growing keeps the old contents (the new bytes are
    // zero), shrinking cuts them. A negative length counts as 0.
    int Assign(const void *bytes, long length);
    int Assign(const char *text);
    int Append(const void *bytes, long length);
    int Append(const char *text);
    int AppendByte(std::uint8_t byte);
    int Insert(std::size_t position, const void *bytes, std::size_t length);
    void Erase(std::size_t position, std::size_t length);
    void Clear();

    // CR and LF become blanks; past `width` characters on a line the text is broken at the next
    // blank or comma (the comma stays) with CR, LF and a blank. Width 0 assigns unchanged.
    int AssignFolded(const char *text, long length, std::size_t width);

    std::uint8_t *Data() { return m_heap ? m_heap : m_inline; }
    const std::uint8_t *Data() const { return m_heap ? m_heap : m_inline; }
    const char *Text() const { return reinterpret_cast<const char *>(Data()); }
    std::size_t Length() const { return m_length; }
    std::size_t Capacity() const { return m_capacity; }
    bool IsEmpty() const { return m_length == 0; }
    bool IsInline() const { return m_heap == nullptr; }
    bool Equals(const void *bytes, std::size_t length) const;
    template<std::size_t Other> bool operator==(const BasicInlineBuffer<Other> &other) const
    {
        return Equals(other.Data(), other.Length());
    }

private:
    int Reserve(std::size_t length);

    std::uint8_t m_inline[InlineSize + 1];
    std::uint8_t *m_heap = nullptr;
    std::size_t m_length = 0;
    std::size_t m_capacity = InlineSize; // InlineSize means the inline store is in use
};

// Texts, OIDs, values, packets and messages.
using InlineBuffer = BasicInlineBuffer<99>;

extern template class BasicInlineBuffer<99>;
extern template class BasicInlineBuffer<20>;
extern template class BasicInlineBuffer<7>;

} // namespace snmp
