#pragma once

#include <QColor>
#include <QStyledItemDelegate>

class QPainter;
class ZQWSNetwork;

// The row background of the Wi-Fi list: white, even rows a very light grey, odd rows a soft
// downward gradient, and a grey line along the bottom edge.
class WiFiScanEntryTableRowView
{
public:
    static constexpr int RowHeight = 44;
    static void drawBackgroundInRect(QPainter *painter, const QRect &rect, int row, bool selected);
};

// The name cell: the SSID, grey when the network was not measured in the latest round, and
// below it the vendor in small grey type. Both as plain text.
class WiFiScanEntryNameCell : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(WiFiScanEntryNameCell)

public:
    explicit WiFiScanEntryNameCell(QObject *parent = nullptr);

    static QColor ssidColorForNetwork(const ZQWSNetwork *network);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The signal cell: in display mode 2 the bars of the network's strongestAntenna, in modes 0
// and 1 its signal as text; other modes are only stored.
class WiFiScanEntrySignalCell : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(WiFiScanEntrySignalCell)

public:
    explicit WiFiScanEntrySignalCell(QObject *parent = nullptr);

    int displayMode() const { return m_displayMode; }
    void setDisplayMode(int mode);
    bool showsBars() const { return m_showsBars; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    void displayModeChanged();

private:
    int m_displayMode = 2;
    bool m_showsBars = true;
};
