#include "ui/editor/IconChooserEntryCollectionItem.h"

#include "ui/editor/IconChooserEntryBackView.h"

#include <QIcon>
#include <QPainter>
#include <QTextLayout>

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
    const QStringList lines
        = labelLines(index.data(Qt::DisplayRole).toString(), font, textRect.width());
    painter->drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, lines.join(QLatin1Char('\n')));
    painter->restore();
}

QStringList IconChooserEntryCollectionItem::labelLines(
    const QString &text, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) <= width)
        return { text };
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    layout.endLayout();
    const int rest = first.textStart() + first.textLength();
    const QString second = text.mid(rest).trimmed();
    QStringList lines { text.left(rest).trimmed() };
    if (!second.isEmpty())
        lines << metrics.elidedText(second, Qt::ElideRight, width);
    return lines;
}

QSize IconChooserEntryCollectionItem::sizeHint(
    const QStyleOptionViewItem &, const QModelIndex &) const
{
    return { CellWidth, CellHeight };
}
