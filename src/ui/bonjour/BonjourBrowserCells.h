#pragma once

#include "ui/scanner/ScanEntrysTableView.h"

#include <QStyledItemDelegate>

// The rows of the browser's first two columns: dark grey one-line text on the palette's list
// ground with a line at the bottom, odd rows in a soft gradient onto its alternate ground; a
// selected row is filled with the highlight colour and points right to the next column.
class BonjourBrowserStandardCell : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(BonjourBrowserStandardCell)

public:
    static constexpr int RowHeight = 36;

    explicit BonjourBrowserStandardCell(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The details column's rows: group headers on a slate band in white, value rows in dark grey
// on the palette's list ground or, for every second value of a group, a soft gradient onto its
// alternate ground.
class BonjourBrowserDetailsCell : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(BonjourBrowserDetailsCell)

public:
    explicit BonjourBrowserDetailsCell(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// A column table of the browser: the host list's table look, rows dragged out as text.
class BonjourBrowserTableView : public ScanEntrysTableView
{
    Q_OBJECT
    Q_DISABLE_COPY(BonjourBrowserTableView)

public:
    explicit BonjourBrowserTableView(bool details, QWidget *parent = nullptr);
};
