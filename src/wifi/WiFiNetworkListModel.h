#pragma once

#include "model/entities/ZQWSNetwork.h"
#include "platform/store/ManagedObjectContext.h"

#include <QAbstractTableModel>
#include <QPointer>

// The Wi-Fi scanner's list: one row per stored ZQWSNetwork of a context, in the chosen order.
// Column 0 is the network (name and vendor), column 1 its signal. Rows are fetched anew by
// fetch(); a network's later changes repaint its row.
class WiFiNetworkListModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY(WiFiNetworkListModel)

public:
    enum class Order
    {
        NameLocalized, // by SSID, localised and ignoring case
        Name, // by SSID, plain comparison
        StrongestSignal, // strongest signal first
    };
    enum Column
    {
        NameColumn,
        SignalColumn,
        ColumnCount
    };
    // The row's ZQWSNetwork (as QObject *).
    static constexpr int NetworkRole = Qt::UserRole + 1;

    explicit WiFiNetworkListModel(QObject *parent = nullptr);

    void setContext(platform::store::ManagedObjectContext *context);
    platform::store::ManagedObjectContext *context() const { return m_context; }
    Order order() const { return m_order; }
    void setOrder(Order order);
    void fetch();

    ZQWSNetwork *networkAt(int row) const;
    int rowOfNetwork(const ZQWSNetwork *network) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void sortRows(QList<ZQWSNetwork *> &rows) const;
    void watch(ZQWSNetwork *network);

    QPointer<platform::store::ManagedObjectContext> m_context;
    QList<QPointer<ZQWSNetwork>> m_rows;
    Order m_order = Order::NameLocalized;
};
