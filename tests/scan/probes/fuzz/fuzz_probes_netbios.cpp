// Node-status replies from anyone on the network: the parser must stay inside the datagram
// and only report names it read whole.
#include "scan/probes/NetbiosNodeStatus.h"

#include <cstddef>
#include <cstdint>

namespace netbios = probes::netbios;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char *>(data), qsizetype(size));
    const netbios::NodeStatusReply reply = netbios::parseNodeStatusReply(datagram);
    if (reply.offsetReached > datagram.size())
        __builtin_trap();
    if (reply.complete) {
        if (reply.names.size() != reply.numberOfNames || reply.unitIdentifier.size() != 6)
            __builtin_trap();
        if (const auto name = netbios::workstationName(reply); name && name->size() > 15)
            __builtin_trap();
    }
    return 0;
}
