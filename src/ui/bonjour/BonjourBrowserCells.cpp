#include "ui/bonjour/BonjourBrowserCells.h"

#include "bonjour/BonjourServiceDetails.h"
#include "ui/widgets/ZQTableView.h"

#include <algorithm>

#include <QApplication>
#include <QHeaderView>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>

namespace {

QColor grey(double white)
{
    return QColor::fromRgbF(white, white, white);
}

void drawText(QPainter *painter, const QRect &rect, const QString &text, int pointSize,
    const QColor &colour, int left, int top, int rightInset = 0)
{
    QFont font = QApplication::font();
    font.setPointSize(pointSize);
    painter->setFont(font);
    painter->setPen(colour);
    // 20 points high, or the font's line where it is taller, so descenders are not cut.
    const int height = std::min(std::max(20, QFontMetrics(font).height()), rect.height() - top);
    const QRect box(
        rect.left() + left, rect.top() + top, rect.width() - left - 10 - rightInset, height);
    painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width()));
}

// The highlight is the list's selection colour, strong only in the column that has the
// keyboard, so the eye finds where the arrows will act.
ui::SelectedRowColors drawSelection(
    QPainter *painter, const QRect &rect, const QStyleOptionViewItem &option)
{
    const ui::SelectedRowColors colours = ui::selectedRowColors(option, grey(0.95));
    painter->fillRect(rect, colours.fill);
    QLinearGradient shade(rect.topLeft(), rect.bottomLeft());
    shade.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.1));
    shade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.05));
    painter->fillRect(rect, shade);
    painter->setPen(QColor::fromRgbF(0, 0, 0, 0.2));
    painter->drawLine(rect.topLeft(), rect.topRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    return colours;
}

// The ground of a row and the line under it: alternate rows shade down from `alternateTop`
// grey, the others are flat.
void drawGround(QPainter *painter, const QRect &rect, bool alternate, double alternateTop)
{
    if (alternate) {
        QLinearGradient ground(rect.topLeft(), rect.bottomLeft());
        ground.setColorAt(0, grey(alternateTop));
        ground.setColorAt(1, grey(0.95));
        painter->fillRect(rect, ground);
    } else {
        painter->fillRect(rect, grey(0.97));
    }
    painter->setPen(grey(0.85));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
}

} // namespace

BonjourBrowserStandardCell::BonjourBrowserStandardCell(QObject *parent)
    : QStyledItemDelegate(parent)
{ }

void BonjourBrowserStandardCell::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    const QRect rect = option.rect;
    drawGround(painter, rect, index.row() % 2 == 1, 0.93);
    const bool selected = option.state & QStyle::State_Selected;
    int inset = 0;
    QColor text = grey(0.3);
    if (selected) {
        text = drawSelection(painter, rect, option).text;
        const QIcon arrow = QApplication::style()->standardIcon(QStyle::SP_ArrowRight);
        arrow.paint(painter, QRect(rect.right() - 18 - 8, rect.center().y() - 8, 16, 16));
        inset = 25;
    }
    drawText(painter, rect, index.data().toString(),
        QApplication::font().pointSize() > 0 ? QApplication::font().pointSize() : 10, text, 10, 8,
        inset);
    painter->restore();
}

QSize BonjourBrowserStandardCell::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return { 100, RowHeight };
}

BonjourBrowserDetailsCell::BonjourBrowserDetailsCell(QObject *parent)
    : QStyledItemDelegate(parent)
{ }

void BonjourBrowserDetailsCell::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    const QRect rect = option.rect;
    if (index.data(bonjour::BonjourServiceDetails::HeaderRole).toBool()) {
        painter->fillRect(rect, QColor::fromRgbF(0.522, 0.573, 0.612));
        drawText(painter, rect, index.data().toString(), 13, grey(0.97), 10, 1);
        painter->restore();
        return;
    }
    drawGround(
        painter, rect, index.data(bonjour::BonjourServiceDetails::AlternateRole).toBool(), 0.92);
    const bool selected = option.state & QStyle::State_Selected;
    const QColor text = selected ? drawSelection(painter, rect, option).text : grey(0.3);
    drawText(painter, rect, index.data().toString(), 14, text, 10, 8);
    painter->restore();
}

QSize BonjourBrowserDetailsCell::sizeHint(
    const QStyleOptionViewItem &, const QModelIndex &index) const
{
    return { 100, index.data(bonjour::BonjourServiceDetails::HeaderRole).toBool() ? 20 : 34 };
}

BonjourBrowserTableView::BonjourBrowserTableView(bool details, QWidget *parent)
    : ScanEntrysTableView(parent)
{
    setObjectName(details ? QStringLiteral("serviceDetailsTable")
                          : QStringLiteral("serviceWatchEntrysTable"));
    if (details) {
        setItemDelegate(new BonjourBrowserDetailsCell(this));
        verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    } else {
        setItemDelegate(new BonjourBrowserStandardCell(this));
        verticalHeader()->setDefaultSectionSize(BonjourBrowserStandardCell::RowHeight);
    }
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
}
