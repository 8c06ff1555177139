#pragma once

#include "ui/basestation/RowKeepingModel.h"

#include <QPointer>
#include <QStyledItemDelegate>

class ZedAdedIzuvuDevice;
class ZedAdedIzuvuDiscovery;

// The found base stations as rows of one column; each row's data are the keys of the device's
// dictionary ("name", "iconName", "primaryIP", "type", "systemStatusImageName"), by role.
// Stations coming and going leave the other rows, and the selection among them, as they are.
class ZedAdedIzuvuRoutersModel : public RowKeepingModel
{
    Q_OBJECT

public:
    enum Role
    {
        NameRole = Qt::UserRole + 1,
        IconNameRole,
        PrimaryIPRole,
        TypeRole,
        SystemStatusImageNameRole,
        DeviceRole,
    };

    explicit ZedAdedIzuvuRoutersModel(ZedAdedIzuvuDiscovery *discovery, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    ZedAdedIzuvuDevice *deviceAt(int row) const;
    int rowOfDevice(const ZedAdedIzuvuDevice *device) const;
    // Empties the list until the discovery reports again.
    void clear();
    // Redraws one row.
    void deviceChanged(ZedAdedIzuvuDevice *device);

private:
    void reload();
    // A device's own change (its name or icon from the editor, its address): its row.
    void deviceSignalledChange();

    ZedAdedIzuvuDiscovery *m_discovery;
    QList<QPointer<ZedAdedIzuvuDevice>> m_rows;
};

// Draws one base station: white (or highlighted) with a faint gradient, the name, type and
// address beside the model's icon, the status bubble on the right, and a light and a dark
// line at the top and bottom edge.
class ZedAdedIzuvuEntryCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kRowHeight = 70;
    // The name's and the detail lines' fonts, from the list's; the texts get the row's width
    // less 100 pixels.
    static QFont nameFont(const QFont &base);
    static QFont detailFont(const QFont &base);
    static int textWidth(int rowWidth) { return rowWidth - 100; }
    // The status bubble of the device's status image name (green, or yellow while the station
    // reports errors), as a dot in the middle of `rect`.
    static void drawStatusBubble(QPainter *painter, const QRectF &rect, const QString &imageName);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
