#pragma once

#include "ui/widgets/ZQTableView.h"

// The host list's table: one column of custom-drawn rows, no grid, no header, no background
// of its own (the mode's light grey shows through).
class ScanEntrysTableView : public ZQTableView
{
    Q_OBJECT
    Q_DISABLE_COPY(ScanEntrysTableView)

public:
    explicit ScanEntrysTableView(QWidget *parent = nullptr);
};
