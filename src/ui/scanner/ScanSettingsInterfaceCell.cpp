/*
 * Paints each interface row of the scan settings list by hand. The style draws only the row ground
 * (background, selection and focus), with the text and icon taken out. The painter then draws, at
 * fixed offsets inside the fixed-height row, the type image, the bold name, a coloured state mark
 * with its label, and the address-range line, each taken from its own data role.
 */
#include "ui/scanner/ScanSettingsInterfaceCell.h"

#include "ui/widgets/ImageStore.h"

#include <QApplication>
#include <QPainter>

ScanSettingsInterfaceCell::ScanSettingsInterfaceCell(QObject *parent)
    : QStyledItemDelegate(parent)
{ }

void ScanSettingsInterfaceCell::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A copy with its text and icon cleared, so the style draws only the ground and nothing is
    // drawn twice.
    QStyleOptionViewItem ground = option;
    initStyleOption(&ground, index);
    ground.text.clear();
    ground.icon = QIcon();
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &ground, painter, option.widget);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect cell = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    // The text colour follows selection, so the text stays readable on the highlight.
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // The 32-pixel image is centred vertically; in a 58-pixel row its top is at top + 13.
    const QRect typeRect(cell.left() + 8, cell.top() + (cell.height() - 32) / 2, 32, 32);
    // The pixmap is requested at twice its drawn size, so it stays sharp on high-density screens
    // when scaled into 32 by 32.
    painter->drawPixmap(typeRect,
        ui::ImageStore::pixmap(index.data(InterfaceTypeImageRole).toString(), typeRect.size() * 2));

    // QRect::right() is left + width - 1, so the text column starts at cell.left() + 49.
    const int left = typeRect.right() + 10;
    const int width = cell.right() - left - 6;
    QFont nameFont = option.font;
    nameFont.setBold(true);
    painter->setFont(nameFont);
    painter->setPen(text);
    painter->drawText(QRect(left, cell.top() + 4, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(nameFont).elidedText(
            index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));

    // The state mark: green for a link that is up, grey for one that is down.
    const bool up = index.data(LinkUpRole).toBool();
    // The 12-pixel mark at top + 26 sits level with the state text line, which spans top + 22 to
    // top + 42.
    const QRectF mark(left, cell.top() + 26, 12, 12);
    painter->setPen(QPen(QColor(0, 0, 0, 60), 1));
    painter->setBrush(up ? QColor(60, 190, 80) : QColor(170, 170, 170));
    // Inset by half a pixel, so the 1-pixel antialiased outline lands on pixel centres and stays
    // inside the square.
    painter->drawEllipse(mark.adjusted(0.5, 0.5, -0.5, -0.5));
    QFont small = option.font;
    small.setPointSizeF(small.pointSizeF() * 0.9);
    painter->setFont(small);
    painter->setPen(text);
    const QFontMetrics smallMetrics(small);
    painter->drawText(QRect(left + 18, cell.top() + 22, width - 18, 20),
        Qt::AlignLeft | Qt::AlignVCenter,
        smallMetrics.elidedText(index.data(StateLabelRole).toString(), Qt::ElideRight, width - 18));
    painter->drawText(QRect(left, cell.top() + 38, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
        smallMetrics.elidedText(index.data(RangeLabelRole).toString(), Qt::ElideRight, width));
    // Restores the painter's state, because the same painter goes on to paint the other rows.
    painter->restore();
}

QSize ScanSettingsInterfaceCell::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // Every row reports the same size; the width of 300 is a minimum hint, and the drawn widths
    // follow option.rect.
    return { 300, RowHeight };
}
