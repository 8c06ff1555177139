#pragma once

#include <QColor>
#include <QStyledItemDelegate>

class QPainter;
class ZQWSNetwork;

// The row background of the Wi-Fi list, from the palette so a dark theme gets dark rows: even
// rows on the list ground, odd rows a soft downward gradient onto the alternate ground, a
// selected row the lists' selection colours, and a line a shade darker along the bottom edge.
// Answers the colours of the row's texts and signal bars.
class WiFiScanEntryTableRowView
{
public:
    static constexpr int RowHeight = 44;
    struct TextColors
    {
        QColor text; // the main line: the palette's text where it reads, else black or white
        QColor detail; // the quieter lines: a grey half-way to the ground that still reads
        QColor bars; // the signal bars, made out on the row's ground
    };
    static TextColors drawBackground(
        QPainter *painter, const QStyleOptionViewItem &option, int row);
};

// The name cell: the SSID, grey when the network was not measured in the latest round, and
// below it the vendor in small grey type. Both as plain text.
class WiFiScanEntryNameCell : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(WiFiScanEntryNameCell)

public:
    explicit WiFiScanEntryNameCell(QObject *parent = nullptr);

    // `seen` for a network measured in the latest round (the row's main text colour), else
    // `unseen` (the row's quieter grey).
    static QColor ssidColorForNetwork(const ZQWSNetwork *network,
        const QColor &seen = QColor(Qt::black), const QColor &unseen = QColor(153, 153, 153));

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
