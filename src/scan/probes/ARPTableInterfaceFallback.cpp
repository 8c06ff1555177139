#include "scan/probes/ARPTableInterfaceFallback.h"

#include "model/net/ZQNetTools.h"
#include "platform/Logging.h"
#include "scan/probes/NeighbourTable.h"

namespace {
quint32 g_sequence = 0;
}

quint32 ARPTableInterfaceFallback::nextSequenceNumber()
{
    if (g_sequence >= 1001)
        g_sequence = 0;
    return g_sequence++;
}

QString ARPTableInterfaceFallback::macAddressForIP(const QString &ip)
{
    if (ip.isNull())
        return {};
    const auto wanted = ZQNetTools::parseIPv4(ip);
    if (!wanted)
        return {};
    QString error;
    const auto table = probes::NeighbourTable::dump(nextSequenceNumber(), &error);
    if (!table) {
        qCDebug(lcScan) << "Neighbour table not readable:" << error;
        return {};
    }
    for (const probes::NeighbourEntry &entry : *table) {
        if (entry.address != *wanted || entry.linkAddress.size() < 6)
            continue;
        const auto *b = reinterpret_cast<const uchar *>(entry.linkAddress.constData());
        return QString::asprintf(
            "%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
    }
    return {};
}
