#pragma once

#include <QtGlobal>

namespace platform::dnssd {

// Resource-record types this layer reads or asks for.
namespace RRType {
constexpr quint16 A = 1;
constexpr quint16 NS = 2;
constexpr quint16 CNAME = 5;
constexpr quint16 SOA = 6;
constexpr quint16 PTR = 12;
constexpr quint16 HINFO = 13;
constexpr quint16 TXT = 16;
constexpr quint16 AAAA = 28;
constexpr quint16 SRV = 33;
constexpr quint16 OPT = 41;
constexpr quint16 NSEC = 47;
constexpr quint16 ANY = 255;
} // namespace RRType

namespace RRClass {
constexpr quint16 IN = 1;
constexpr quint16 ANY = 255;
} // namespace RRClass

// Multicast DNS reuses the top bit of the class: in a record it asks caches to flush older
// records of the same set, in a question it asks for a unicast reply.
constexpr quint16 kCacheFlushBit = 0x8000;
constexpr quint16 kUnicastResponseBit = 0x8000;

constexpr quint16 kMdnsPort = 5353;
constexpr quint16 kDnsPort = 53;
constexpr const char *kMdnsGroupV4 = "224.0.0.251";
constexpr const char *kMdnsGroupV6 = "ff02::fb";

// Header flag bits.
constexpr quint16 kFlagResponse = 0x8000;
constexpr quint16 kFlagAuthoritative = 0x0400;
constexpr quint16 kFlagTruncated = 0x0200;
constexpr quint16 kFlagRecursionDesired = 0x0100;

// A name is at most 255 bytes on the wire, a label at most 63.
constexpr int kMaxNameWireLength = 255;
constexpr int kMaxLabelLength = 63;

} // namespace platform::dnssd
