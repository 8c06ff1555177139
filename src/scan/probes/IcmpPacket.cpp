#include "scan/probes/IcmpPacket.h"

#include <cstdio>

namespace probes::icmp {

quint16 internetChecksum(const uchar *data, qsizetype length)
{
    quint32 sum = 0;
    qsizetype i = 0;
    for (; i + 1 < length; i += 2)
        sum += (quint32(data[i]) << 8) | data[i + 1];
    if (i < length)
        sum += quint32(data[i]) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum & 0xFFFF);
}

QByteArray defaultPayload(quint16 sequence)
{
    char text[kPayloadLength + 1];
    std::snprintf(text, sizeof text, "%28d bottles of beer on the wall", 99 - sequence % 100);
    return QByteArray(text, kPayloadLength);
}

quint16 readBigEndian16(const QByteArray &data, int offset)
{
    return quint16((quint8(data[offset]) << 8) | quint8(data[offset + 1]));
}

static void writeBigEndian16(QByteArray &data, int offset, quint16 value)
{
    data[offset] = char(value >> 8);
    data[offset + 1] = char(value & 0xFF);
}

QByteArray buildEchoRequest(quint16 identifier, quint16 sequence, const QByteArray &payload)
{
    QByteArray message(kHeaderLength, '\0');
    message[0] = char(kEchoRequest);
    writeBigEndian16(message, 4, identifier);
    writeBigEndian16(message, 6, sequence);
    message += payload;
    writeBigEndian16(message, 2,
        internetChecksum(reinterpret_cast<const uchar *>(message.constData()), message.size()));
    return message;
}

int icmpHeaderOffsetInPacket(const QByteArray &packet)
{
    if (packet.size() < kIPv4HeaderLength + kHeaderLength)
        return -1;
    const quint8 first = quint8(packet[0]);
    if ((first >> 4) != 4 || quint8(packet[9]) != 1)
        return -1;
    const int offset = (first * 4) & 0x3C;
    if (packet.size() < offset + kHeaderLength)
        return -1;
    return offset;
}

bool isValidPingResponsePacket(const QByteArray &packet, quint16 identifier, quint16 nextSequence)
{
    const int offset = icmpHeaderOffsetInPacket(packet);
    if (offset < 0)
        return false;
    const QByteArray message = packet.mid(offset);
    if (computedChecksum(message) != readBigEndian16(message, 2))
        return false;
    if (quint8(message[0]) != kEchoReply || quint8(message[1]) != 0)
        return false;
    if (readBigEndian16(message, 4) != identifier)
        return false;
    return readBigEndian16(message, 6) < nextSequence;
}

QByteArray syntheticIPv4Header(quint32 sourceHostOrder, quint32 destinationHostOrder, quint8 ttl,
    quint8 protocol, int payloadLength)
{
    QByteArray header(kIPv4HeaderLength, '\0');
    header[0] = char(0x45);
    writeBigEndian16(header, 2, quint16(qMin(kIPv4HeaderLength + payloadLength, 0xFFFF)));
    header[8] = char(ttl);
    header[9] = char(protocol);
    for (int i = 0; i < 4; ++i) {
        header[12 + i] = char(sourceHostOrder >> (24 - 8 * i));
        header[16 + i] = char(destinationHostOrder >> (24 - 8 * i));
    }
    writeBigEndian16(header, 10,
        internetChecksum(reinterpret_cast<const uchar *>(header.constData()), header.size()));
    return header;
}

quint16 computedChecksum(const QByteArray &icmpMessage)
{
    QByteArray zeroed = icmpMessage;
    writeBigEndian16(zeroed, 2, 0);
    return internetChecksum(reinterpret_cast<const uchar *>(zeroed.constData()), zeroed.size());
}

void replaceWordKeepingChecksum(QByteArray &icmpMessage, int offset, quint16 value)
{
    if (icmpMessage.size() < kHeaderLength || offset < 4 || offset + 2 > icmpMessage.size())
        return;
    // Whatever set the stored sum apart from the right one before sets it apart after.
    const quint16 error = readBigEndian16(icmpMessage, 2) ^ computedChecksum(icmpMessage);
    writeBigEndian16(icmpMessage, offset, value);
    writeBigEndian16(icmpMessage, 2, computedChecksum(icmpMessage) ^ error);
}

} // namespace probes::icmp
