#pragma once

#include <QStyledItemDelegate>

// One interface of the scan settings' list: its type image and name, its state (a green or
// grey mark with "Connected - IP: …" or why it is inactive) and its address range.
class ScanSettingsInterfaceCell : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(ScanSettingsInterfaceCell)

public:
    enum Role
    {
        InterfaceTypeImageRole = Qt::UserRole + 1, // image name
        LinkUpRole, // bool
        StateLabelRole,
        RangeLabelRole,
    };
    static constexpr int RowHeight = 58;

    explicit ScanSettingsInterfaceCell(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
