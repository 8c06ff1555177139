#include "ui/scanner/ScanEntrysTableView.h"

#include "ui/scanner/ScanEntryCell.h"
#include "ui/widgets/LeftButtonClicks.h"

#include <QHeaderView>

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
    // The host menu acts on the clicked row; selecting it would switch the details pane
    // (stopping a port scan running there).
    ui::selectWithLeftButtonOnly(this);
}

