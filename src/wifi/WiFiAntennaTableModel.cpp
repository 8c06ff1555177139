/*
 * Holds access points as guarded pointers, sorted by BSSID, and serves them as table rows.
 * setAntennas resets the model and connects each antenna's valueChanged signal so that a change
 * repaints only that antenna's row. data reads the antenna's current values on every call, so the
 * row list is the only thing kept. An antenna destroyed elsewhere keeps its row but answers no
 * data.
 */
#include "wifi/WiFiAntennaTableModel.h"

#include "model/entities/NameText.h"
#include "model/entities/ZQWSAntenna.h"

#include <algorithm>

WiFiAntennaTableModel::WiFiAntennaTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void WiFiAntennaTableModel::setAntennas(const QList<ZQWSAntenna *> &antennas)
{
    // Null entries are removed before sorting so the comparator never dereferences one.
    // stable_sort keeps the input order among equal BSSIDs.
    QList<ZQWSAntenna *> sorted = antennas;
    sorted.removeAll(nullptr);
    std::stable_sort(sorted.begin(), sorted.end(),
        [](ZQWSAntenna *a, ZQWSAntenna *b) { return a->bssid() < b->bssid(); });
    beginResetModel();
    // Connections from the old rows are cut so that an antenna that is replaced can no longer
    // repaint a row. Entries already destroyed are skipped.
    for (const QPointer<ZQWSAntenna> &p : std::as_const(m_rows))
        if (p)
            disconnect(p, nullptr, this, nullptr);
    m_rows.clear();
    for (ZQWSAntenna *antenna : sorted) {
        m_rows << antenna;
        connect(antenna, &platform::store::ManagedObject::valueChanged, this,
            [this, antenna](const QString &key) {
                const int row = rowOfAntenna(antenna);
                // A change to the parentWSNetwork key does not repaint, since no column shows it.
                if (row >= 0 && key != QLatin1String("parentWSNetwork"))
                    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
            });
    }
    endResetModel();
}

// Only antennas that still exist are returned, so the list can be shorter than rowCount.
QList<ZQWSAntenna *> WiFiAntennaTableModel::antennas() const
{
    QList<ZQWSAntenna *> out;
    for (const QPointer<ZQWSAntenna> &p : m_rows)
        if (p)
            out << p.data();
    return out;
}

ZQWSAntenna *WiFiAntennaTableModel::antennaAt(int row) const
{
    // A row out of range and a destroyed antenna both answer null.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).data() : nullptr;
}

int WiFiAntennaTableModel::rowOfAntenna(const ZQWSAntenna *antenna) const
{
    for (int row = 0; antenna && row < m_rows.size(); ++row)
        if (m_rows.at(row) == antenna)
            return row;
    return -1;
}

int WiFiAntennaTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int WiFiAntennaTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant WiFiAntennaTableModel::data(const QModelIndex &index, int role) const
{
    ZQWSAntenna *antenna = antennaAt(index.row());
    if (!antenna)
        return {};
    if (role == AntennaRole)
        return QVariant::fromValue<QObject *>(antenna);
    // The Channel and Signal columns are right-aligned.
    if (role == Qt::TextAlignmentRole && index.column() >= ChannelColumn
        && index.column() <= SignalColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case SsidColumn:
        return model::escapedForDisplay(antenna->ssid());
    case BssidColumn:
        return antenna->bssid();
    case ChannelColumn:
        return antenna->channel();
    case SignalColumn: {
        const std::optional<qint64> signal = antenna->currentSignalStrength();
        // A missing reading or the kNoSignal marker shows a dash. A reading of -67 shows as "-67
        // dBm".
        if (!signal || *signal == ZQWSAntenna::kNoSignal)
            return QStringLiteral("–");
        return tr("%1 dBm").arg(*signal);
    }
    case VendorColumn:
        return antenna->vendor();
    default:
        return {};
    }
}

QVariant WiFiAntennaTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers have text, so vertical headers stay empty.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case SsidColumn:
        return tr("Network");
    case BssidColumn:
        return tr("BSSID");
    case ChannelColumn:
        return tr("Channel");
    case SignalColumn:
        return tr("Signal");
    case VendorColumn:
        return tr("Vendor");
    default:
        return {};
    }
}
