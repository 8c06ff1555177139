// Datagrams as an ICMP socket hands them over: the header-length rules, the reply test and
// the identifier swap must hold for any bytes.
#include "scan/probes/IcmpPacket.h"

#include <cstddef>
#include <cstdint>

namespace icmp = probes::icmp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const quint16 identifier = quint16((data[0] << 8) | data[1]);
    const quint16 nextSequence = quint16((data[2] << 8) | data[3]);
    const QByteArray datagram(reinterpret_cast<const char *>(data + 4), qsizetype(size - 4));
    const int offset = icmp::icmpHeaderOffsetInPacket(datagram);
    if (offset >= 0 && offset + icmp::kHeaderLength > datagram.size())
        __builtin_trap();
    icmp::isValidPingResponsePacket(datagram, identifier, nextSequence);
    if (offset >= 0) {
        QByteArray message = datagram.mid(offset);
        const bool before = icmp::computedChecksum(message) == icmp::readBigEndian16(message, 2);
        icmp::replaceWordKeepingChecksum(message, 4, identifier);
        const bool after = icmp::computedChecksum(message) == icmp::readBigEndian16(message, 2);
        // A right checksum stays right, a wrong one stays wrong.
        if (before != after || icmp::readBigEndian16(message, 4) != identifier)
            __builtin_trap();
    }
    return 0;
}
