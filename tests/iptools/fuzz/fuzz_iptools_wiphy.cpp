// Kernel replies about wireless devices, cut into messages at arbitrary points: the parser
// must stay inside each message whatever its length fields claim.
#include "iptools/WiphyReplies.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte splits the input into up to three messages.
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<QByteArray> replies;
    if (!input.isEmpty()) {
        const qsizetype cut = qsizetype(quint8(input[0])) % (input.size());
        const QByteArray rest = input.mid(1);
        replies << rest.left(cut) << rest.mid(cut) << rest;
    }
    iptools::magicPacketWakeSupported(replies);
    return 0;
}
