/*
 * Shows the ZQWSNetwork objects fetched from a store context as table rows, kept as guarded
 * pointers in the chosen order. fetch reads the context again and resets the model. It connects
 * four change signals per network, and each one repaints that network's row. setOrder re-sorts the
 * current rows without a reset and moves persistent indexes along with their networks. setContext
 * calls fetch, so a new context shows at once.
 */
#include "wifi/WiFiNetworkListModel.h"

#include "model/entities/NameText.h"
#include "model/entities/ZQWSNetwork.h"
#include "platform/store/ManagedObjectContext.h"

#include <algorithm>

WiFiNetworkListModel::WiFiNetworkListModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void WiFiNetworkListModel::setContext(platform::store::ManagedObjectContext *context)
{
    // A null context is accepted, and fetch then empties the list.
    m_context = context;
    fetch();
}

void WiFiNetworkListModel::setOrder(Order order)
{
    // Setting the same order again returns without any layout signal.
    if (m_order == order)
        return;
    m_order = order;
    QList<ZQWSNetwork *> rows;
    // Networks destroyed since the last fetch drop out here.
    for (const QPointer<ZQWSNetwork> &p : std::as_const(m_rows))
        if (p)
            rows << p.data();
    sortRows(rows);
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    // The old row list lets each persistent index find the network it showed, then that network's
    // new row. For example, a network at row 0 that now sorts to row 2 moves its index to row 2 in
    // the same column. A network no longer listed invalidates the index.
    QList<QPointer<ZQWSNetwork>> oldRows = m_rows;
    m_rows.clear();
    for (ZQWSNetwork *n : rows)
        m_rows << n;
    for (const QModelIndex &index : before) {
        const int row = rowOfNetwork(oldRows.value(index.row()));
        changePersistentIndex(index, row < 0 ? QModelIndex() : this->index(row, index.column()));
    }
    emit layoutChanged();
}

void WiFiNetworkListModel::sortRows(QList<ZQWSNetwork *> &rows) const
{
    switch (m_order) {
    case Order::NameLocalized:
        std::stable_sort(rows.begin(), rows.end(), [](ZQWSNetwork *a, ZQWSNetwork *b) {
            // Case folding makes "Cafe" and "cafe" compare equal, so stable_sort leaves them in
            // fetch order.
            return QString::localeAwareCompare(a->ssid().toCaseFolded(), b->ssid().toCaseFolded())
                < 0;
        });
        break;
    case Order::Name:
        std::stable_sort(rows.begin(), rows.end(),
            [](ZQWSNetwork *a, ZQWSNetwork *b) { return a->ssid() < b->ssid(); });
        break;
    case Order::StrongestSignal:
        std::stable_sort(rows.begin(), rows.end(), [](ZQWSNetwork *a, ZQWSNetwork *b) {
            // Greater-than puts the highest value first, so a signal of -40 comes before -70.
            return a->strongestSignal() > b->strongestSignal();
        });
        break;
    }
}

void WiFiNetworkListModel::fetch()
{
    QList<ZQWSNetwork *> rows;
    if (m_context)
        rows = m_context->fetch<ZQWSNetwork>();
    sortRows(rows);
    beginResetModel();
    // Disconnecting first stops a network kept across fetches from being connected, and repainted,
    // twice.
    for (const QPointer<ZQWSNetwork> &p : std::as_const(m_rows))
        if (p)
            disconnect(p, nullptr, this, nullptr);
    m_rows.clear();
    for (ZQWSNetwork *n : rows) {
        m_rows << n;
        watch(n);
    }
    endResetModel();
}

void WiFiNetworkListModel::watch(ZQWSNetwork *network)
{
    // The row is looked up when the signal fires because setOrder moves networks between rows
    // without reconnecting them.
    auto repaint = [this, network] {
        const int row = rowOfNetwork(network);
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    };
    connect(network, &ZQWSNetwork::strongestSignalChanged, this, repaint);
    connect(network, &ZQWSNetwork::measurementAgeChanged, this, repaint);
    connect(network, &ZQWSNetwork::ssidChanged, this, repaint);
    connect(network, &ZQWSNetwork::vendorChanged, this, repaint);
}

ZQWSNetwork *WiFiNetworkListModel::networkAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).data() : nullptr;
}

int WiFiNetworkListModel::rowOfNetwork(const ZQWSNetwork *network) const
{
    if (!network)
        return -1;
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row) == network)
            return row;
    return -1;
}

int WiFiNetworkListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int WiFiNetworkListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant WiFiNetworkListModel::data(const QModelIndex &index, int role) const
{
    ZQWSNetwork *network = networkAt(index.row());
    if (!network)
        return {};
    if (role == NetworkRole)
        return QVariant::fromValue<QObject *>(network);
    if (role == Qt::DisplayRole)
        return index.column() == NameColumn ? QVariant(model::escapedForDisplay(network->ssid()))
                                            : QVariant(network->strongestSignal());
    return {};
}
