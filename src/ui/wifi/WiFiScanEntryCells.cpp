/*
 * Paints the rows of the Wi-Fi scan list through two item delegates that share one row background.
 * Each paint first calls drawBackground, which fills the row and returns the text, detail and bar
 * colours for that ground. It then reads the ZQWSNetwork from the model's NetworkRole; a row
 * without one gets only the background. The name cell lays the SSID over the vendor, and the
 * signal cell draws bars or a dBm figure, as m_showsBars says.
 */
#include "ui/wifi/WiFiScanEntryCells.h"

#include "model/entities/NameText.h"
#include "model/entities/ZQWSNetwork.h"
#include "ui/widgets/ZQTableView.h"
#include "ui/wifi/ZQWiFiBarsView.h"
#include "wifi/WiFiNetworkListModel.h"
#include "wifi/WiFiSignal.h"

#include <QPainter>

namespace {

ZQWSNetwork *networkOf(const QModelIndex &index)
{
    // Null when the role holds no object or an object of another type.
    return qobject_cast<ZQWSNetwork *>(
        index.data(WiFiNetworkListModel::NetworkRole).value<QObject *>());
}

QFont smallFont(const QFont &base)
{
    QFont f = base;
    // A fixed 10 points whatever the base font's size; the family and weight of the base font are
    // kept.
    f.setPointSizeF(10);
    return f;
}

} // namespace

WiFiScanEntryTableRowView::TextColors WiFiScanEntryTableRowView::drawBackground(
    QPainter *painter, const QStyleOptionViewItem &option, int row)
{
    const QRect &rect = option.rect;
    // Odd rows are the alternate ones: row 3 takes AlternateBase and the gradient, row 4 the plain
    // Base.
    const bool alternate = row % 2 == 1;
    const QColor ground
        = option.palette.color(alternate ? QPalette::AlternateBase : QPalette::Base);
    const bool selected = option.state & QStyle::State_Selected;
    // Selection colours are only worked out for a selected row; other rows leave them default.
    const ui::SelectedRowColors selection = selected
        ? ui::selectedRowColors(option, ui::alternatingRowsSelectionGround(option))
        : ui::SelectedRowColors {};
    painter->save();
    if (selected) {
        painter->fillRect(rect, selection.fill);
    } else if (alternate) {
        QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
        // Positions above the 0.5 stop take its colour, so the upper half is flat at a slightly
        // darker shade and only the lower half blends down to the ground.
        gradient.setColorAt(0.5, ground.darker(103));
        gradient.setColorAt(1.0, ground);
        painter->fillRect(rect, gradient);
    } else {
        painter->fillRect(rect, ground);
    }
    // The bottom line is taken from whichever fill the row got, selection or ground, so it stays
    // visible on both.
    painter->setPen(QPen((selected ? selection.fill : ground).darker(114), 1));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
    if (selected)
        return { selection.text, selection.detail,
            ZQWiFiBarsView::barColor(selection.fill, selection.text) };
    const QColor text = ui::readableOn(ground, option.palette.color(QPalette::Text));
    return { text, ui::quietText(ground, text, 0.5), ZQWiFiBarsView::barColor(ground, text) };
}

WiFiScanEntryNameCell::WiFiScanEntryNameCell(QObject *parent)
    : QStyledItemDelegate(parent)
{ }

QColor WiFiScanEntryNameCell::ssidColorForNetwork(
    const ZQWSNetwork *network, const QColor &seen, const QColor &unseen)
{
    // A null network counts as unseen, and only an age of exactly 0 counts as seen.
    return network && network->measurementAge() == 0 ? seen : unseen;
}

void WiFiScanEntryNameCell::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const WiFiScanEntryTableRowView::TextColors colours
        = WiFiScanEntryTableRowView::drawBackground(painter, option, index.row());
    const ZQWSNetwork *network = networkOf(index);
    if (!network)
        return;
    painter->save();
    // The text area is inset 12 pixels on the left and 4 on the other sides.
    const QRect text = option.rect.adjusted(12, 4, -4, -4);
    QFont name = option.font;
    name.setPointSizeF(13);
    painter->setFont(name);
    // A selected row always uses the main text colour, so the seen or unseen grey only shows on
    // unselected rows.
    painter->setPen(option.state & QStyle::State_Selected
            ? colours.text
            : ssidColorForNetwork(network, colours.text, colours.detail));
    // The upper band takes half the height plus 2. In a 44-pixel row the text area is 36 high, the
    // SSID band 20 and the vendor band below it 14.
    const QRect top(text.left(), text.top(), text.width(), text.height() / 2 + 2);
    painter->drawText(top, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
        QFontMetrics(name).elidedText(
            model::escapedForDisplay(network->ssid()), Qt::ElideRight, top.width()));
    const QFont vendorFont = smallFont(option.font);
    painter->setFont(vendorFont);
    painter->setPen(colours.detail);
    const QRect bottom(
        text.left(), top.bottom() + 2, text.width(), text.bottom() - top.bottom() - 2);
    painter->drawText(bottom, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
        QFontMetrics(vendorFont).elidedText(network->vendor(), Qt::ElideRight, bottom.width()));
    painter->restore();
}

QSize WiFiScanEntryNameCell::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // Rows use the fixed RowHeight; 200 is only the width hint.
    return { 200, WiFiScanEntryTableRowView::RowHeight };
}

WiFiScanEntrySignalCell::WiFiScanEntrySignalCell(QObject *parent)
    : QStyledItemDelegate(parent)
{ }

void WiFiScanEntrySignalCell::setDisplayMode(int mode)
{
    if (mode == m_displayMode)
        return;
    m_displayMode = mode;
    // Modes 0 and 1 switch to text and 2 to bars. Any other mode is stored and signalled but keeps
    // the current drawing, so going from 2 to 5 still shows bars.
    if (mode == 2)
        m_showsBars = true;
    else if (mode == 0 || mode == 1)
        m_showsBars = false;
    emit displayModeChanged();
}

void WiFiScanEntrySignalCell::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const WiFiScanEntryTableRowView::TextColors colours
        = WiFiScanEntryTableRowView::drawBackground(painter, option, index.row());
    const ZQWSNetwork *network = networkOf(index);
    if (!network)
        return;
    if (m_showsBars) {
        const QSize bars(22, 16);
        // The bars sit 12 pixels in from the cell's right edge and are centred vertically: in a
        // cell from x 0 to 63 they start at 63 - 12 - 22 = 29.
        const QRect target(option.rect.right() - 12 - bars.width(),
            option.rect.center().y() - bars.height() / 2, bars.width(), bars.height());
        ZQWiFiBarsView::drawBars(painter, target, wifi::barsForNetwork(network), colours.bars);
        return;
    }
    painter->save();
    painter->setFont(smallFont(option.font));
    painter->setPen(colours.detail);
    // Right-aligned with the same 12-pixel right margin as the bars.
    painter->drawText(option.rect.adjusted(4, 0, -12, 0), Qt::AlignRight | Qt::AlignVCenter,
        tr("%1 dBm").arg(network->strongestSignal()));
    painter->restore();
}

QSize WiFiScanEntrySignalCell::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return { 64, WiFiScanEntryTableRowView::RowHeight };
}
