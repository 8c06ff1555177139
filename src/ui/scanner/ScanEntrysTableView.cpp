#include "ui/scanner/ScanEntrysTableView.h"

#include "ui/scanner/ScanEntryCell.h"

#include <QHeaderView>
#include <QMouseEvent>

ScanEntrysTableView::ScanEntrysTableView(QWidget *parent)
    : ZQTableView(parent)
{
    setObjectName(QStringLiteral("scanEntrysTable"));
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(ScanEntryCell::RowHeight);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void ScanEntrysTableView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    ZQTableView::mousePressEvent(event);
}
