#pragma once

#include <functional>

#include <QString>
#include <QStyledItemDelegate>

// Paints one host-list row: the icon on the left, the name in large type, then the vendor (or
// hardware address) and the address (or hardware address), and the service count at the
// right. A dimmed row is drawn in light grey with a faded icon. Every text is drawn as plain
// text: names come from the network.
class ScanEntryCell : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(ScanEntryCell)

public:
    static constexpr int RowHeight = 70;
    // The General settings that show the hardware address in place of the vendor, and in
    // place of the IP address.
    static inline const QString ShowMACInOverviewKey = QStringLiteral("pShowMACInOverview");
    static inline const QString ShowMACInIPFieldKey = QStringLiteral("pShowMACInIPField");

    explicit ScanEntryCell(QObject *parent = nullptr);

    bool hostIsNotInLastScan() const { return m_hostIsNotInLastScan; }
    void setHostIsNotInLastScan(bool dimmed) { m_hostIsNotInLastScan = dimmed; }
    // Asked just before each row is drawn (the mode decides about dimming there).
    void setWillDisplayCell(std::function<void(ScanEntryCell *, int row)> hook)
    {
        m_willDisplayCell = std::move(hook);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    bool m_hostIsNotInLastScan = false;
    std::function<void(ScanEntryCell *, int row)> m_willDisplayCell;
};
