/*
 * A byte buffer that holds up to N bytes inline and moves larger contents to a malloc'd block,
 * with m_heap null meaning inline and m_capacity then N. Reserve decides where the bytes live, and
 * the writers (Assign, Insert, Erase, Clear) call it and end the contents with a zero byte. Assign
 * and Insert copy the source aside first when it lies inside the buffer itself. The block is freed
 * with free in the destructor, on a move or when the buffer shrinks back to inline. Three sizes
 * are instantiated.
 */
#include "snmp/InlineBuffer.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace snmp {

template<std::size_t N> BasicInlineBuffer<N>::~BasicInlineBuffer()
{
    std::free(m_heap);
}

template<std::size_t N> BasicInlineBuffer<N>::BasicInlineBuffer(const BasicInlineBuffer &other)
{
    // The new object starts out with empty inline contents before Assign copies the other buffer's
    // bytes.
    m_inline[0] = 0;
    Assign(other.Data(), static_cast<long>(other.Length()));
}

template<std::size_t N>
BasicInlineBuffer<N> &BasicInlineBuffer<N>::operator=(const BasicInlineBuffer &other)
{
    // Guarding self-assignment skips the copy that Assign would otherwise make of its own bytes.
    if (this != &other)
        Assign(other.Data(), static_cast<long>(other.Length()));
    return *this;
}

template<std::size_t N> BasicInlineBuffer<N>::BasicInlineBuffer(BasicInlineBuffer &&other) noexcept
{
    m_inline[0] = 0;
    *this = std::move(other);
}

template<std::size_t N>
BasicInlineBuffer<N> &BasicInlineBuffer<N>::operator=(BasicInlineBuffer &&other) noexcept
{
    if (this == &other)
        return *this;
    std::free(m_heap);
    m_heap = std::exchange(other.m_heap, nullptr);
    m_length = std::exchange(other.m_length, 0);
    // The source is left as a valid empty inline buffer: no block, length 0, capacity N.
    m_capacity = std::exchange(other.m_capacity, N);
    if (!m_heap)
        std::memcpy(m_inline, other.m_inline, m_length + 1);
    other.m_inline[0] = 0;
    return *this;
}

// Makes room for `length` bytes plus the terminating zero, keeping the current contents.
template<std::size_t N> int BasicInlineBuffer<N>::Reserve(std::size_t length)
{
    if (length <= N) {
        if (m_heap) {
            // Moving back inline keeps at most `length` bytes. For example, with N = 20,
            // Reserve(10) on a 30-byte block keeps 10 bytes; the caller writes the terminator.
            std::memcpy(m_inline, m_heap, length < m_length ? length : m_length);
            std::free(m_heap);
            m_heap = nullptr;
            m_capacity = N;
        }
        return 0;
    }
    if (m_heap && m_capacity >= length)
        return 0;
    // Growth is by half again: Reserve(40) allocates capacity 60, plus one byte for the zero.
    const std::size_t capacity = length + length / 2;
    auto *block = static_cast<std::uint8_t *>(std::malloc(capacity + 1));
    // On failure the buffer is left exactly as it was.
    if (!block)
        return ErrOutOfMemory;
    std::memcpy(block, Data(), m_length);
    std::free(m_heap);
    m_heap = block;
    m_capacity = capacity;
    return 0;
}

template<std::size_t N> int BasicInlineBuffer<N>::Assign(const void *bytes, long length)
{
    const std::size_t n = length < 0 ? 0 : static_cast<std::size_t>(length);
    // A null source resizes the buffer: the old prefix stays and any new tail is zeroed. For
    // example, a length of 3 and Assign(nullptr, 6) gives the 3 old bytes and 3 zeros.
    if (!bytes) {
        const std::size_t old = m_length;
        if (const int rc = Reserve(n))
            return rc;
        if (n > old)
            std::memset(Data() + old, 0, n - old);
        m_length = n;
        Data()[n] = 0;
        return 0;
    }
    // The source may lie inside this buffer, which Reserve may move or free.
    const auto *source = static_cast<const std::uint8_t *>(bytes);
    std::vector<std::uint8_t> copy;
    // The range runs up to the capacity, so the terminator's slot counts as inside the buffer.
    if (source >= Data() && source <= Data() + m_capacity) {
        copy.assign(source, source + n);
        source = copy.data();
    }
    if (const int rc = Reserve(n))
        return rc;
    if (n)
        std::memmove(Data(), source, n);
    m_length = n;
    Data()[n] = 0;
    return 0;
}

template<std::size_t N> int BasicInlineBuffer<N>::Assign(const char *text)
{
    return Assign(text ? text : "", text ? static_cast<long>(std::strlen(text)) : 0);
}

template<std::size_t N> int BasicInlineBuffer<N>::Append(const void *bytes, long length)
{
    // A zero or negative length is a no-op that reports success.
    if (length <= 0)
        return 0;
    return Insert(m_length, bytes, static_cast<std::size_t>(length));
}

template<std::size_t N> int BasicInlineBuffer<N>::Append(const char *text)
{
    return text ? Append(text, static_cast<long>(std::strlen(text))) : 0;
}

template<std::size_t N> int BasicInlineBuffer<N>::AppendByte(std::uint8_t byte)
{
    return Insert(m_length, &byte, 1);
}

template<std::size_t N>
int BasicInlineBuffer<N>::Insert(std::size_t position, const void *bytes, std::size_t length)
{
    // A position past the end is treated as the end, which makes the call an append.
    if (position > m_length)
        position = m_length;
    const auto *source = static_cast<const std::uint8_t *>(bytes);
    std::vector<std::uint8_t> copy;
    if (source && source >= Data() && source <= Data() + m_capacity) {
        copy.assign(source, source + length);
        source = copy.data();
    }
    if (const int rc = Reserve(m_length + length))
        return rc;
    std::uint8_t *data = Data();
    std::memmove(data + position + length, data + position, m_length - position);
    // A null source inserts `length` zero bytes instead of copying.
    if (source)
        std::memcpy(data + position, source, length);
    else
        std::memset(data + position, 0, length);
    m_length += length;
    data[m_length] = 0;
    return 0;
}

template<std::size_t N> void BasicInlineBuffer<N>::Erase(std::size_t position, std::size_t length)
{
    // Erasing past the end does nothing, and an oversized length is cut to what remains.
    if (position >= m_length)
        return;
    if (length > m_length - position)
        length = m_length - position;
    std::uint8_t *data = Data();
    std::memmove(data + position, data + position + length, m_length - position - length);
    m_length -= length;
    data[m_length] = 0;
}

template<std::size_t N> void BasicInlineBuffer<N>::Clear()
{
    // Clearing also frees the block, so the next write starts inline.
    std::free(m_heap);
    m_heap = nullptr;
    m_capacity = N;
    m_length = 0;
    m_inline[0] = 0;
}

template<std::size_t N>
int BasicInlineBuffer<N>::AssignFolded(const char *text, long length, std::size_t width)
{
    if (!text)
        return Assign("", 0);
    // A negative length means the text is zero-terminated.
    const std::size_t n = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
    if (width == 0)
        return Assign(text, static_cast<long>(n));
    std::vector<char> out;
    out.reserve(n + n / 8 + 4);
    std::size_t column = 0;
    for (std::size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n')
            c = ' ';
        out.push_back(c);
        ++column;
        // A break goes only after a space or comma, once the column exceeds the width, and never
        // at the last character. The space is dropped and the comma kept. For example, with width
        // 4, "ab cd ef" becomes "ab cd\r\n ef".
        if (column > width && (c == ' ' || c == ',') && i + 1 < n) {
            if (c == ' ')
                out.pop_back();
            out.insert(out.end(), { '\r', '\n', ' ' });
            // The column restarts at 1 to count the leading space of the continuation line.
            column = 1;
        }
    }
    return Assign(out.data(), static_cast<long>(out.size()));
}

template<std::size_t N>
bool BasicInlineBuffer<N>::Equals(const void *bytes, std::size_t length) const
{
    // With a length of 0 the compare is skipped, so `bytes` may then be null.
    return length == m_length && (length == 0 || std::memcmp(Data(), bytes, length) == 0);
}

// Only these three sizes are compiled, so any other N does not link.
template class BasicInlineBuffer<99>;
template class BasicInlineBuffer<20>;
template class BasicInlineBuffer<7>;

} // namespace snmp
