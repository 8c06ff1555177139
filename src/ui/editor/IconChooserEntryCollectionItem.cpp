#include "ui/editor/IconChooserEntryCollectionItem.h"

#include "ui/editor/IconChooserEntryBackView.h"

#include <QIcon>
#include <QPainter>

IconChooserEntryCollectionItem::IconChooserEntryCollectionItem(QObject *parent)
    : QStyledItemDelegate(parent)
{ }

void IconChooserEntryCollectionItem::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect cell = option.rect;
    IconChooserEntryBackView::draw(painter, cell, option.state & QStyle::State_Selected);
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    const QRect imageRect(
        cell.left() + (cell.width() - ImageSide) / 2, cell.top() + 6, ImageSide, ImageSide);
    icon.paint(painter, imageRect, Qt::AlignCenter);
    const QRect textRect(cell.left() + 4, imageRect.bottom() + 4, cell.width() - 8,
        cell.bottom() - imageRect.bottom() - 6);
    painter->save();
    QFont font = option.font;
    font.setPixelSize(11);
    painter->setFont(font);
    painter->setPen(option.palette.color(QPalette::Text));
    const QString label = QFontMetrics(font).elidedText(
        index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width());
    painter->drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, label);
    painter->restore();
}

QSize IconChooserEntryCollectionItem::sizeHint(
    const QStyleOptionViewItem &, const QModelIndex &) const
{
    return { CellWidth, CellHeight };
}
