#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace probes {

// One IPv4 entry of the kernel's neighbour (ARP) table.
struct NeighbourEntry
{
    quint32 address = 0; // host order
    QByteArray linkAddress;
    quint16 state = 0; // NUD_*
    int interfaceIndex = 0;
};

// The kernel's IPv4 neighbour table through an rtnetlink dump (RTM_GETNEIGH). Entries that
// hold no usable address (incomplete, failed, no-ARP) are left out; the rest come sorted by
// address, since the kernel dumps in hash order.
class NeighbourTable
{
public:
    NeighbourTable() = delete;

    // Null when the dump cannot be made or read (the reason in *error).
    static std::optional<QList<NeighbourEntry>> dump(quint32 sequence, QString *error = nullptr);

    // Reads the RTM_NEWNEIGH messages of one dump buffer with this sequence and port id into
    // entries. *done once the dump's end arrived, *failed on an error message.
    static void parseMessages(const char *data, qsizetype length, quint32 sequence, quint32 portId,
        QList<NeighbourEntry> *entries, bool *done, bool *failed);
};

} // namespace probes
