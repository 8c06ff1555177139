/*
 * Encodes and decodes the BER items SNMP uses (integers, unsigned counters, octet strings, nulls
 * and object identifiers), each as tag, definite length and contents. The Build functions write
 * into a raw area with a running `room` that each step lowers, and return the new end or null, so
 * a chain of calls can pass the pointer straight on. The Append functions run a builder in a
 * worst-case scratch tail of an InlineBuffer and then trim it to what was written. WrapConstructed
 * then puts one header in front of everything appended so far. Parse, NextItem, FindItem and Read
 * take items back out, and no length they return reaches past the input.
 */
#include "snmp/Ber.h"

#include <cstdio>
#include <cstring>

namespace snmp::ber {

namespace {

// Every builder refuses a length above this, so a written length field never needs more than 0x82
// and two bytes.
constexpr std::size_t MaxWrittenLength = 0xFFFF;

// Room for the header of any item we write: tag, 0x82 and two length bytes.
constexpr std::size_t MaxHeader = 4;

// Short form below 128, 0x81 and one byte up to 255, 0x82 and two beyond: 127 gives 1, 128 gives
// 2, 300 gives 3.
std::size_t LengthFieldSize(std::size_t length)
{
    return length < 0x80 ? 1 : length <= 0xFF ? 2 : 3;
}

// Minimal two's-complement bytes of `value`, most significant first.
std::size_t SignedBytes(std::int64_t value, std::uint8_t out[8])
{
    // All eight big-endian bytes are written first. Leading 00 or FF bytes are then dropped while
    // the next byte's top bit still shows the same sign: 128 gives 00 80, -1 gives FF, -129 gives
    // FF 7F. At least one byte always remains.
    const auto bits = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<std::uint8_t>(bits >> (8 * (7 - i)));
    std::size_t skip = 0;
    while (skip < 7
        && ((out[skip] == 0x00 && !(out[skip + 1] & 0x80))
            || (out[skip] == 0xFF && (out[skip + 1] & 0x80))))
        ++skip;
    std::memmove(out, out + skip, 8 - skip);
    return 8 - skip;
}

// Minimal big-endian bytes with a leading zero when the top bit would read as a sign.
std::size_t UnsignedBytes(std::uint64_t value, std::uint8_t out[9])
{
    std::uint8_t bytes[8];
    for (int i = 7; i >= 0; --i) {
        bytes[i] = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
    // Leading zeros are stripped down to one byte. A 00 is put back when the top bit is set so
    // that a signed reader sees no negative: 255 gives 00 FF, 0 gives 00, and a value with bit 63
    // set takes nine bytes, hence out[9].
    std::size_t skip = 0;
    while (skip < 7 && bytes[skip] == 0)
        ++skip;
    std::size_t n = 0;
    if (bytes[skip] & 0x80)
        out[n++] = 0;
    for (std::size_t i = skip; i < 8; ++i)
        out[n++] = bytes[i];
    return n;
}

// Seven-bit groups needed, with one for zero: 127 gives 1, 128 gives 2.
std::size_t Base128Size(std::uint64_t value)
{
    std::size_t n = 1;
    while (value >>= 7)
        ++n;
    return n;
}

// Most significant group first, with 0x80 on every byte but the last: 300 gives 82 2C. The caller
// must already have reserved Base128Size bytes.
std::uint8_t *WriteBase128(std::uint8_t *p, std::uint64_t value)
{
    const std::size_t n = Base128Size(value);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t group = static_cast<std::uint8_t>(value >> (7 * (n - 1 - i))) & 0x7F;
        *p++ = i + 1 < n ? group | 0x80 : group;
    }
    return p;
}

// The values an object identifier puts on the wire: first*40+second, then the rest. Rejects what
// X.690 cannot represent: a first arc above 2, a second arc of 40 or more under 0 and 1, and a
// combined first value beyond 32 bits (it would not read back).
bool WireValues(const std::uint32_t *arcs, std::size_t count, std::uint64_t *values, std::size_t &n)
{
    // Checking the count first keeps n within the MaxOidArcs entries that BuildOid gives `values`.
    if (count > MaxOidArcs)
        return false;
    // Missing first or second arcs count as zero, so one arc or none still yields a single
    // combined value. 1.3.6 gives 43 and 6; 2.100 gives 180.
    const std::uint64_t first = count > 0 ? arcs[0] : 0;
    const std::uint64_t second = count > 1 ? arcs[1] : 0;
    if (first > 2 || (first < 2 && second >= 40))
        return false;
    const std::uint64_t combined = first * 40 + second;
    if (combined > 0xFFFFFFFFull)
        return false;
    n = 0;
    values[n++] = combined;
    for (std::size_t i = 2; i < count; ++i)
        values[n++] = arcs[i];
    return true;
}

// A null p from an earlier failed step also fails here, so builders can chain without checking in
// between. p comes back unmoved, and the caller advances it.
std::uint8_t *Reserve(std::uint8_t *p, std::size_t &room, std::size_t need)
{
    if (!p || need > room)
        return nullptr;
    room -= need;
    return p;
}

} // namespace

// 300 is written as 82 01 2C. On a length above MaxWrittenLength, or too little room, nothing is
// written.
std::uint8_t *BuildLength(std::uint8_t *p, std::size_t &room, std::size_t length)
{
    if (length > MaxWrittenLength)
        return nullptr;
    const std::size_t size = LengthFieldSize(length);
    if (!Reserve(p, room, size))
        return nullptr;
    if (size == 1) {
        *p++ = static_cast<std::uint8_t>(length);
    } else if (size == 2) {
        *p++ = 0x81;
        *p++ = static_cast<std::uint8_t>(length);
    } else {
        *p++ = 0x82;
        *p++ = static_cast<std::uint8_t>(length >> 8);
        *p++ = static_cast<std::uint8_t>(length);
    }
    return p;
}

// Only single-byte tags are written; the tag byte goes out as given.
std::uint8_t *BuildHeader(std::uint8_t *p, std::size_t &room, std::uint8_t tag, std::size_t length)
{
    if (!Reserve(p, room, 1))
        return nullptr;
    *p++ = tag;
    return BuildLength(p, room, length);
}

std::uint8_t *BuildInt(std::uint8_t *p, std::size_t &room, std::uint8_t tag, std::int64_t value)
{
    std::uint8_t bytes[8];
    const std::size_t n = SignedBytes(value, bytes);
    return BuildString(p, room, tag, bytes, n);
}

// The nine-byte area holds the extra leading zero that UnsignedBytes may add.
std::uint8_t *BuildUnsigned(
    std::uint8_t *p, std::size_t &room, std::uint8_t tag, std::uint64_t value)
{
    std::uint8_t bytes[9];
    const std::size_t n = UnsignedBytes(value, bytes);
    return BuildString(p, room, tag, bytes, n);
}

// High 1 and low 0 make 2^32, whose contents are 01 00 00 00 00.
std::uint8_t *BuildUnsigned64(
    std::uint8_t *p, std::size_t &room, std::uint8_t tag, std::uint32_t high, std::uint32_t low)
{
    return BuildUnsigned(p, room, tag, (std::uint64_t(high) << 32) | low);
}

std::uint8_t *BuildString(
    std::uint8_t *p, std::size_t &room, std::uint8_t tag, const void *bytes, std::size_t length)
{
    // A failed header leaves p null, and Reserve then fails too. Null bytes are fine only with
    // length zero, since the copy is skipped.
    p = BuildHeader(p, room, tag, length);
    if (!Reserve(p, room, length))
        return nullptr;
    if (length)
        std::memcpy(p, bytes, length);
    return p + length;
}

std::uint8_t *BuildNull(std::uint8_t *p, std::size_t &room, std::uint8_t tag)
{
    return BuildHeader(p, room, tag, 0);
}

std::uint8_t *BuildOid(std::uint8_t *p, std::size_t &room, std::uint8_t tag,
    const std::uint32_t *arcs, std::size_t count)
{
    std::uint64_t values[MaxOidArcs];
    std::size_t n = 0;
    if (!WireValues(arcs, count, values, n))
        return nullptr;
    // The contents length is summed before anything is written because the header must carry it up
    // front.
    std::size_t length = 0;
    for (std::size_t i = 0; i < n; ++i)
        length += Base128Size(values[i]);
    p = BuildHeader(p, room, tag, length);
    if (!Reserve(p, room, length))
        return nullptr;
    for (std::size_t i = 0; i < n; ++i)
        p = WriteBase128(p, values[i]);
    return p;
}

// On success room has lost only the length field. The returned length is checked against what is
// left, so the caller can take that many bytes without a further test.
const std::uint8_t *ParseLength(const std::uint8_t *p, std::size_t &room, std::size_t &length)
{
    if (!p || room < 1)
        return nullptr;
    const std::uint8_t first = *p++;
    --room;
    if (first < 0x80) {
        length = first;
    } else {
        // 0x80 is the indefinite form, which SNMP never uses; more than eight bytes cannot be a
        // length we could hold.
        const std::size_t count = first & 0x7F;
        if (count == 0 || count > 8 || count > room)
            return nullptr;
        // 82 01 2C reads as 300. Values with the top bit set are refused here, and any other
        // oversize value fails against room below.
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value = (value << 8) | *p++;
        room -= count;
        if (static_cast<std::int64_t>(value) < 0)
            return nullptr;
        length = static_cast<std::size_t>(value);
    }
    if (length > room)
        return nullptr;
    return p;
}

const std::uint8_t *ParseHeader(
    const std::uint8_t *p, std::size_t &room, std::uint8_t &tag, std::size_t &length)
{
    if (!p || room < 1)
        return nullptr;
    // The high-tag-number form (low five bits all ones) has multi-byte tags, which SNMP never uses.
    if ((*p & 0x1F) == 0x1F)
        return nullptr;
    // The tag is stored whole, class and constructed bit included; callers compare it themselves.
    tag = *p++;
    --room;
    return ParseLength(p, room, length);
}

namespace {

// Reads one header and hands back the contents, consuming the whole item.
const std::uint8_t *ParseContents(
    const std::uint8_t *p, std::size_t &room, std::uint8_t &tag, View &contents)
{
    std::size_t length = 0;
    p = ParseHeader(p, room, tag, length);
    if (!p)
        return nullptr;
    contents = { p, length };
    // ParseLength already ensured length is at most room, so this subtraction cannot wrap.
    room -= length;
    return p + length;
}

} // namespace

bool DecodeInt(View contents, std::int64_t &value)
{
    if (contents.length == 0 || contents.length > 8)
        return false;
    // The value is sign-extended from the first byte's top bit: FF 7F gives -129. Non-minimal
    // encodings are accepted.
    std::uint64_t v = (contents.data[0] & 0x80) ? ~std::uint64_t(0) : 0;
    for (std::size_t i = 0; i < contents.length; ++i)
        v = (v << 8) | contents.data[i];
    value = static_cast<std::int64_t>(v);
    return true;
}

bool DecodeUnsigned32(View contents, std::uint32_t &value)
{
    std::uint64_t v = 0;
    // A fifth byte is allowed only as a leading 00: 00 FF FF FF FF gives 4294967295, while 01 00
    // 00 00 00 fails.
    if (contents.length == 5 && contents.data[0] != 0)
        return false;
    if (contents.length > 5 || !DecodeUnsigned64(contents, v))
        return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

bool DecodeUnsigned64(View contents, std::uint64_t &value)
{
    if (contents.length == 0 || contents.length > 9)
        return false;
    // The same rule one size up: nine bytes only with a leading 00.
    if (contents.length == 9 && contents.data[0] != 0)
        return false;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < contents.length; ++i)
        v = (v << 8) | contents.data[i];
    value = v;
    return true;
}

bool DecodeOid(View contents, std::uint32_t *arcs, std::size_t capacity, std::size_t &count)
{
    count = 0;
    if (contents.length == 0)
        return false;
    std::uint64_t value = 0;
    bool first = true;
    for (std::size_t i = 0; i < contents.length; ++i) {
        // Seven bits are gathered per byte, and the value is checked after each byte so that no
        // arc exceeds 32 bits.
        value = (value << 7) | (contents.data[i] & 0x7F);
        if (value > 0xFFFFFFFFull)
            return false;
        if (contents.data[i] & 0x80)
            continue;
        if (first) {
            // The first value always yields two arcs, so capacity below 2 fails.
            if (capacity < 2)
                return false;
            const std::uint32_t v = static_cast<std::uint32_t>(value);
            // Below 40 the first arc is 0, below 80 it is 1, otherwise 2 with the rest as the
            // second: 43 gives 1.3, 100 gives 2.20.
            arcs[0] = v < 40 ? 0 : v < 80 ? 1 : 2;
            arcs[1] = v - arcs[0] * 40;
            count = 2;
            first = false;
        } else {
            if (count >= capacity)
                return false;
            arcs[count++] = static_cast<std::uint32_t>(value);
        }
        value = 0;
    }
    // The last byte still had its continuation bit set: the value never ended.
    return (contents.data[contents.length - 1] & 0x80) == 0;
}

int OidContentsToText(View contents, InlineBuffer &text)
{
    std::uint32_t arcs[MaxOidArcs];
    std::size_t count = 0;
    if (!DecodeOid(contents, arcs, MaxOidArcs, count))
        return ErrMalformed;
    // Ten digits and a dot per 32-bit arc, plus the terminator.
    char out[MaxOidArcs * 11 + 1];
    std::size_t pos = 0;
    for (std::size_t i = 0; i < count; ++i)
        pos += std::snprintf(out + pos, sizeof out - pos, i ? ".%u" : "%u", arcs[i]);
    return text.Assign(out, static_cast<long>(pos));
}

int OidTextToArcs(const char *text, std::uint32_t *arcs, std::size_t &count)
{
    // Null or empty text gives zero arcs and success. Each non-digit character, the terminating
    // zero included, closes one arc, so "1.3.6" gives 1, 3, 6.
    count = 0;
    if (!text || !*text)
        return 0;
    std::uint64_t current = 0;
    for (const char *p = text;; ++p) {
        if (*p >= '0' && *p <= '9') {
            current = current * 10 + std::uint64_t(*p - '0');
            if (current > 0xFFFFFFFFull)
                return ErrCannotEncode;
            continue;
        }
        if (count >= MaxOidArcs)
            return ErrCannotEncode;
        arcs[count++] = static_cast<std::uint32_t>(current);
        current = 0;
        if (!*p)
            return 0;
    }
}

const std::uint8_t *ParseInt(
    const std::uint8_t *p, std::size_t &room, std::uint8_t &tag, std::int64_t &value)
{
    View contents;
    p = ParseContents(p, room, tag, contents);
    return p && DecodeInt(contents, value) ? p : nullptr;
}

const std::uint8_t *ParseUnsigned(
    const std::uint8_t *p, std::size_t &room, std::uint8_t &tag, std::uint32_t &value)
{
    View contents;
    p = ParseContents(p, room, tag, contents);
    return p && DecodeUnsigned32(contents, value) ? p : nullptr;
}

const std::uint8_t *ParseUnsigned64(
    const std::uint8_t *p, std::size_t &room, std::uint8_t &tag, std::uint64_t &value)
{
    View contents;
    p = ParseContents(p, room, tag, contents);
    return p && DecodeUnsigned64(contents, value) ? p : nullptr;
}

const std::uint8_t *ParseString(const std::uint8_t *p, std::size_t &room, std::uint8_t &tag,
    std::uint8_t *out, std::size_t outSize, std::size_t &outLength)
{
    View contents;
    p = ParseContents(p, room, tag, contents);
    // Contents longer than outSize fail before any copy, and outLength is set only on success.
    if (!p || contents.length > outSize)
        return nullptr;
    if (contents.length)
        std::memcpy(out, contents.data, contents.length);
    outLength = contents.length;
    return p;
}

const std::uint8_t *ParseNull(const std::uint8_t *p, std::size_t &room, std::uint8_t &tag)
{
    View contents;
    p = ParseContents(p, room, tag, contents);
    // Any non-empty contents fail, whatever the tag.
    return p && contents.length == 0 ? p : nullptr;
}

const std::uint8_t *ParseOid(const std::uint8_t *p, std::size_t &room, std::uint8_t &tag,
    std::uint32_t *arcs, std::size_t capacity, std::size_t &count)
{
    View contents;
    p = ParseContents(p, room, tag, contents);
    return p && DecodeOid(contents, arcs, capacity, count) ? p : nullptr;
}

namespace {

// Appends one item built by `build` into a scratch area of `capacity` bytes.
template<typename Build> int AppendBuilt(InlineBuffer &buffer, std::size_t capacity, Build build)
{
    const std::size_t old = buffer.Length();
    // The buffer first grows to old plus capacity and the builder works in that tail. Afterwards
    // the length is set to old plus the bytes used (capacity minus room left). A failed build
    // restores the old length.
    if (const int rc = buffer.Assign(nullptr, static_cast<long>(old + capacity)))
        return rc;
    std::size_t room = capacity;
    std::uint8_t *end = build(buffer.Data() + old, room);
    if (!end) {
        buffer.Assign(nullptr, static_cast<long>(old));
        return ErrCannotEncode;
    }
    buffer.Assign(nullptr, static_cast<long>(old + capacity - room));
    return 0;
}

} // namespace

int AppendString(InlineBuffer &buffer, const void *bytes, long length, std::uint8_t tag)
{
    // -1 means measure the bytes as a C string, null giving empty; any other negative length is
    // treated as empty.
    const std::size_t n = length == -1 ? (bytes ? std::strlen(static_cast<const char *>(bytes)) : 0)
        : length < 0                   ? 0
                                       : static_cast<std::size_t>(length);
    if (n > MaxWrittenLength)
        return ErrCannotEncode;
    return AppendItem(buffer, tag, { static_cast<const std::uint8_t *>(bytes), n });
}

int AppendItem(InlineBuffer &buffer, std::uint8_t tag, View contents)
{
    if (contents.length > MaxWrittenLength)
        return ErrCannotEncode;
    // Growing the buffer may move it, so contents taken from the buffer itself are copied first.
    if (contents.data && contents.data >= buffer.Data()
        && contents.data < buffer.Data() + buffer.Capacity()) {
        InlineBuffer copy;
        if (const int rc = copy.Assign(contents.data, static_cast<long>(contents.length)))
            return rc;
        return AppendItem(buffer, tag, ViewOf(copy));
    }
    // MaxHeader plus the contents is the worst case, because MaxWrittenLength keeps the length
    // field at three bytes at most.
    return AppendBuilt(
        buffer, MaxHeader + contents.length, [&](std::uint8_t *p, std::size_t &room) {
            return BuildString(p, room, tag, contents.data, contents.length);
        });
}

int AppendInt(InlineBuffer &buffer, std::int64_t value, std::uint8_t tag)
{
    return AppendBuilt(buffer, MaxHeader + 8,
        [&](std::uint8_t *p, std::size_t &room) { return BuildInt(p, room, tag, value); });
}

int AppendUnsigned(InlineBuffer &buffer, std::uint64_t value, std::uint8_t tag)
{
    return AppendBuilt(buffer, MaxHeader + 9,
        [&](std::uint8_t *p, std::size_t &room) { return BuildUnsigned(p, room, tag, value); });
}

int AppendUnsigned64(InlineBuffer &buffer, std::uint32_t high, std::uint32_t low, std::uint8_t tag)
{
    return AppendBuilt(buffer, MaxHeader + 9, [&](std::uint8_t *p, std::size_t &room) {
        return BuildUnsigned64(p, room, tag, high, low);
    });
}

int AppendEmpty(InlineBuffer &buffer, std::uint8_t tag)
{
    return AppendBuilt(buffer, MaxHeader,
        [&](std::uint8_t *p, std::size_t &room) { return BuildNull(p, room, tag); });
}

int AppendOid(InlineBuffer &buffer, const char *text, std::uint8_t tag)
{
    std::uint32_t arcs[MaxOidArcs];
    std::size_t count = 0;
    if (const int rc = OidTextToArcs(text, arcs, count))
        return rc;
    // Five bytes per 32-bit arc at most.
    return AppendBuilt(buffer, MaxHeader + 5 * (count + 1),
        [&](std::uint8_t *p, std::size_t &room) { return BuildOid(p, room, tag, arcs, count); });
}

int WrapConstructed(InlineBuffer &buffer, std::uint8_t tag)
{
    // Everything now in the buffer becomes the contents, so children are appended first and
    // wrapped last. A length of 200 gets 0x82 00 C8.
    const std::size_t length = buffer.Length();
    if (length > MaxWrittenLength)
        return ErrCannotEncode;
    // Constructed items skip the 0x81 form: one byte, or 0x82 and two.
    std::uint8_t header[4] = { tag };
    std::size_t n = 1;
    if (length < 0x80) {
        header[n++] = static_cast<std::uint8_t>(length);
    } else {
        header[n++] = 0x82;
        header[n++] = static_cast<std::uint8_t>(length >> 8);
        header[n++] = static_cast<std::uint8_t>(length);
    }
    return buffer.Insert(0, header, n);
}

int StripOuterHeader(InlineBuffer &buffer, std::uint8_t *tag)
{
    std::size_t room = buffer.Length();
    std::size_t length = 0;
    std::uint8_t t = 0;
    // The buffer must hold the whole declared length. Only the header is erased, and the contents
    // and any trailing bytes stay.
    const std::uint8_t *contents = ParseHeader(buffer.Data(), room, t, length);
    if (!contents)
        return buffer.IsEmpty() ? ErrMissing : ErrMalformed;
    if (tag)
        *tag = t;
    buffer.Erase(0, static_cast<std::size_t>(contents - buffer.Data()));
    return 0;
}

int NextItem(View &rest, std::uint8_t &tag, View &contents)
{
    if (rest.length == 0)
        return ErrMissing;
    std::size_t room = rest.length;
    const std::uint8_t *after = ParseContents(rest.data, room, tag, contents);
    if (!after)
        return ErrMalformed;
    // rest moves past the item only on success; on failure it stays as it was.
    rest = { after, room };
    return 0;
}

int FindItem(View run, int index, std::uint8_t &tag, View &contents)
{
    if (index < 0)
        return ErrMissing;
    // index counts from 0 and the walk starts at the front each call. Running out first gives
    // ErrMissing, and a bad item gives ErrMalformed.
    for (int i = 0;; ++i) {
        if (const int rc = NextItem(run, tag, contents))
            return rc;
        if (i == index)
            return 0;
    }
}

namespace {

// Finds item `index` and hands its contents to `decode`, which returns 0 or a code.
template<typename Decode> int ReadDecoded(View run, int index, std::uint8_t *tag, Decode decode)
{
    std::uint8_t t = 0;
    View contents;
    if (const int rc = FindItem(run, index, t, contents))
        return rc;
    // The tag is stored before decoding, so it is set even when decoding then fails.
    if (tag)
        *tag = t;
    return decode(contents);
}

} // namespace

int ReadInt(View run, int index, std::int64_t &value, std::uint8_t *tag)
{
    return ReadDecoded(run, index, tag,
        [&](View contents) { return DecodeInt(contents, value) ? 0 : ErrMalformed; });
}

int ReadUnsigned(View run, int index, std::uint32_t &value, std::uint8_t *tag)
{
    return ReadDecoded(run, index, tag,
        [&](View contents) { return DecodeUnsigned32(contents, value) ? 0 : ErrMalformed; });
}

int ReadUnsigned64(View run, int index, std::uint64_t &value, std::uint8_t *tag)
{
    return ReadDecoded(run, index, tag,
        [&](View contents) { return DecodeUnsigned64(contents, value) ? 0 : ErrMalformed; });
}

int ReadOid(View run, int index, InlineBuffer &text, std::uint8_t *tag)
{
    return ReadDecoded(
        run, index, tag, [&](View contents) { return OidContentsToText(contents, text); });
}

int ReadItem(View run, int index, InlineBuffer &out, std::uint8_t *tag)
{
    return ReadDecoded(run, index, tag, [&](View contents) {
        // The raw contents are copied unparsed, constructed items included.
        return out.Assign(contents.data, static_cast<long>(contents.length));
    });
}

} // namespace snmp::ber
