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
    const ui::SelectedRowColors colours
        = ui::selectedRowColors(option, ui::alternatingRowsSelectionGround(option));
    // Flat: a darkening shade on top would pull a dark theme's fill back towards its ground.
    painter->fillRect(rect, colours.fill);
    painter->setPen(QColor::fromRgbF(0, 0, 0, 0.2));
    painter->drawLine(rect.topLeft(), rect.topRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    return colours;
}

// The ground of a row and the line under it, from the palette so a dark theme gets dark rows:
// alternate rows shade down to the alternate ground from `alternateTopDarker` (a
// QColor::darker factor) above it, the others lie flat on the list ground. The line is a shade
// below the ground. Answers the ground the row's texts stand on.
QColor drawGround(
    QPainter *painter, const QStyleOptionViewItem &option, bool alternate, int alternateTopDarker)
{
    const QRect &rect = option.rect;
    const QColor ground
        = option.palette.color(alternate ? QPalette::AlternateBase : QPalette::Base);
    if (alternate) {
        QLinearGradient shade(rect.topLeft(), rect.bottomLeft());
        shade.setColorAt(0, ground.darker(alternateTopDarker));
        shade.setColorAt(1, ground);
        painter->fillRect(rect, shade);
    } else {
        painter->fillRect(rect, ground);
    }
    painter->setPen(ground.darker(114));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    return ground;
}

// The quiet dark grey of the texts where it reads on the ground, else black or white.
QColor textOn(const QColor &ground)
{
    return ui::readableOn(ground, grey(0.3));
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
    const QColor ground = drawGround(painter, option, index.row() % 2 == 1, 102);
    const bool selected = option.state & QStyle::State_Selected;
    int inset = 0;
    QColor text = textOn(ground);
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
    const QColor ground = drawGround(
        painter, option, index.data(bonjour::BonjourServiceDetails::AlternateRole).toBool(), 103);
    const bool selected = option.state & QStyle::State_Selected;
    const QColor text = selected ? drawSelection(painter, rect, option).text : textOn(ground);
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
