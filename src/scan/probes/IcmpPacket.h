#pragma once

#include <QByteArray>
#include <QtGlobal>

// ICMPv4 echo messages as the probes build and read them: the request on the wire, the rules
// that tell a reply to the current echo from everything else, and the synthetic IPv4 header
// that puts a datagram socket's bare ICMP message into the shape a raw socket delivers.
// No sockets here, so the parser can be fuzzed alone.
namespace probes::icmp {

constexpr int kHeaderLength = 8;
constexpr int kPayloadLength = 56;
constexpr int kIPv4HeaderLength = 20;
constexpr quint8 kEchoReply = 0;
constexpr quint8 kDestinationUnreachable = 3;
constexpr quint8 kEchoRequest = 8;
constexpr quint8 kTimeExceeded = 11;

// RFC 1071 over the bytes, in network order as it stands in the message.
quint16 internetChecksum(const uchar *data, qsizetype length);

// "%28d bottles of beer on the wall" with 99 - (sequence % 100): always 56 ASCII bytes.
QByteArray defaultPayload(quint16 sequence);

// Type 8, code 0, identifier and sequence big-endian, the payload, the checksum filled in.
QByteArray buildEchoRequest(quint16 identifier, quint16 sequence, const QByteArray &payload);

// Offset of the ICMP message behind the IPv4 header, or -1: shorter than 28 bytes, not
// version 4, not protocol 1, or fewer than 8 bytes behind the header length.
int icmpHeaderOffsetInPacket(const QByteArray &packet);

// An intact echo reply (checksum, type 0 code 0) with this identifier and a sequence number
// already sent (lower than nextSequence, unsigned 16-bit).
bool isValidPingResponsePacket(const QByteArray &packet, quint16 identifier, quint16 nextSequence);

quint16 readBigEndian16(const QByteArray &data, int offset);

// A 20-byte IPv4 header (no options) for a message of payloadLength bytes.
QByteArray syntheticIPv4Header(quint32 sourceHostOrder, quint32 destinationHostOrder, quint8 ttl,
    quint8 protocol, int payloadLength);

// The checksum an ICMP message (header included) should carry: RFC 1071 with the field 0.
quint16 computedChecksum(const QByteArray &icmpMessage);

// Rewrites the 16-bit word at offset (4 or later) of an ICMP message and its checksum, so a
// message whose checksum was right stays right and a wrong one stays wrong by as much.
void replaceWordKeepingChecksum(QByteArray &icmpMessage, int offset, quint16 value);

} // namespace probes::icmp
