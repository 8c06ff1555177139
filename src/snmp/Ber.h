#pragma once

#include "snmp/InlineBuffer.h"

#include <cstddef>
#include <cstdint>

// Basic Encoding Rules as SNMP uses them: single-byte tags, definite lengths up to 65535 when
// written, INTEGER, unsigned integers, OCTET STRING, NULL, OBJECT IDENTIFIER and constructed items.
namespace snmp::ber {

constexpr int ErrCannotEncode = 445;
constexpr int ErrMalformed = 446;
constexpr int ErrMissing = 447;

enum Tag : std::uint8_t
{
    Integer = 0x02,
    BitString = 0x03,
    OctetString = 0x04,
    Null = 0x05,
    ObjectId = 0x06,
    Sequence = 0x30,
    IpAddress = 0x40,
    Counter32 = 0x41,
    Gauge32 = 0x42,
    TimeTicks = 0x43,
    Opaque = 0x44,
    NsapAddress = 0x45,
    Counter64 = 0x46,
    UInteger32 = 0x47,
    NoSuchObject = 0x80,
    NoSuchInstance = 0x81,
    EndOfMibView = 0x82,
};

// The most sub-identifiers an object identifier may have, in text or on the wire.
constexpr std::size_t MaxOidArcs = 256;

// A run of bytes that the readers look at without owning.
struct View
{
    const std::uint8_t *data = nullptr;
    std::size_t length = 0;
};

inline View ViewOf(const InlineBuffer &buffer)
{
    return { buffer.Data(), buffer.Length() };
}

// Primitive level: each function writes to or reads from `p`, lowers `room` (bytes still free,
// or still unread) by what it used and returns the position after it; nullptr on failure.
std::uint8_t *BuildLength(std::uint8_t *p, std::size_t &room, std::size_t length);
std::uint8_t *BuildHeader(std::uint8_t *p, std::size_t &room, std::uint8_t tag, std::size_t length);
std::uint8_t *BuildInt(std::uint8_t *p, std::size_t &room, std::uint8_t tag, std::int64_t value);
std::uint8_t *BuildUnsigned(
    std::uint8_t *p, std::size_t &room, std::uint8_t tag, std::uint64_t value);
std::uint8_t *BuildUnsigned64(
    std::uint8_t *p, std::size_t &room, std::uint8_t tag, std::uint32_t high, std::uint32_t low);
std::uint8_t *BuildString(
    std::uint8_t *p, std::size_t &room, std::uint8_t tag, const void *bytes, std::size_t length);
std::uint8_t *BuildNull(std::uint8_t *p, std::size_t &room, std::uint8_t tag);
std::uint8_t *BuildOid(std::uint8_t *p, std::size_t &room, std::uint8_t tag,
    const std::uint32_t *arcs, std::size_t count);

const std::uint8_t *ParseLength(const std::uint8_t *p, std::size_t &room, std::size_t &length);
const std::uint8_t *ParseHeader(
    const std::uint8_t *p, std::size_t &room, std::uint8_t &tag, std::size_t &length);
const std::uint8_t *ParseInt(
    const std::uint8_t *p, std::size_t &room, std::uint8_t &tag, std::int64_t &value);
const std::uint8_t *ParseUnsigned(
    const std::uint8_t *p, std::size_t &room, std::uint8_t &tag, std::uint32_t &value);
const std::uint8_t *ParseUnsigned64(
    const std::uint8_t *p, std::size_t &room, std::uint8_t &tag, std::uint64_t &value);
const std::uint8_t *ParseString(const std::uint8_t *p, std::size_t &room, std::uint8_t &tag,
    std::uint8_t *out, std::size_t outSize, std::size_t &outLength);
const std::uint8_t *ParseNull(const std::uint8_t *p, std::size_t &room, std::uint8_t &tag);
const std::uint8_t *ParseOid(const std::uint8_t *p, std::size_t &room, std::uint8_t &tag,
    std::uint32_t *arcs, std::size_t capacity, std::size_t &count);

// Contents-only conversions, for values whose tag and length the caller has already read.
bool DecodeInt(View contents, std::int64_t &value);
bool DecodeUnsigned32(View contents, std::uint32_t &value);
bool DecodeUnsigned64(View contents, std::uint64_t &value);
bool DecodeOid(View contents, std::uint32_t *arcs, std::size_t capacity, std::size_t &count);
// Dotted text of the encoded object identifier in `contents`; 446 when malformed.
int OidContentsToText(View contents, InlineBuffer &text);
// Sub-identifiers of a dotted text: digits accumulate, any other character starts the next
// sub-identifier (so ".1.3" gives 0, 1, 3). 445 on an arc above 2^32-1 or more than MaxOidArcs.
int OidTextToArcs(const char *text, std::uint32_t *arcs, std::size_t &count);

// Item level: appenders add one item to the end of `buffer`; results are 0, 445, 446, 447 or 200.
// A `length` of -1 means "up to the terminating zero byte".
int AppendString(
    InlineBuffer &buffer, const void *bytes, long length, std::uint8_t tag = OctetString);
int AppendInt(InlineBuffer &buffer, std::int64_t value, std::uint8_t tag = Integer);
int AppendUnsigned(InlineBuffer &buffer, std::uint64_t value, std::uint8_t tag);
int AppendUnsigned64(
    InlineBuffer &buffer, std::uint32_t high, std::uint32_t low, std::uint8_t tag = Counter64);
int AppendEmpty(InlineBuffer &buffer, std::uint8_t tag);
int AppendOid(InlineBuffer &buffer, const char *text, std::uint8_t tag = ObjectId);
// Makes the whole buffer the contents of one item with `tag`.
int WrapConstructed(InlineBuffer &buffer, std::uint8_t tag);
// Appends `contents` as one item, with the primitive length form.
int AppendItem(InlineBuffer &buffer, std::uint8_t tag, View contents);
// Drops the header of the first item; its contents and whatever follows them stay. The item must
// fit inside the buffer.
int StripOuterHeader(InlineBuffer &buffer, std::uint8_t *tag);

// Walking a run of items (the contents of a SEQUENCE): takes the next item off the front of
// `rest`. 447 when `rest` is empty, 446 when the item is broken or runs past the end.
int NextItem(View &rest, std::uint8_t &tag, View &contents);
// Item i, counting from 0: 447 when the run ends exactly before it, 446 when an item on the way
// is broken.
int FindItem(View run, int index, std::uint8_t &tag, View &contents);
int ReadItem(View run, int index, InlineBuffer &out, std::uint8_t *tag);
int ReadInt(View run, int index, std::int64_t &value, std::uint8_t *tag = nullptr);
int ReadUnsigned(View run, int index, std::uint32_t &value, std::uint8_t *tag = nullptr);
int ReadUnsigned64(View run, int index, std::uint64_t &value, std::uint8_t *tag = nullptr);
int ReadOid(View run, int index, InlineBuffer &text, std::uint8_t *tag = nullptr);

} // namespace snmp::ber
