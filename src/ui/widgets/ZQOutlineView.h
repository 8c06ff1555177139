#pragma once

#include "ui/widgets/ZQTableView.h"

#include <QTreeView>

// The source-list outline: each level indents by 15 points, a row's content reaches the right
// edge, and top-level rows carry no disclosure mark. After every reset of its model it opens
// again each group whose model data for the role named "isExpanded" (QAbstractItemModel::
// roleNames) is true, so the expansion of a source list comes back from the model. Keys go
// to the shared table key handling first; the arrow keys pass over headings (rows that
// cannot be selected).
class ZQOutlineView : public ui::SharedTableKeys<QTreeView>
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQOutlineView)

public:
    explicit ZQOutlineView(QWidget *parent = nullptr);

    void reset() override;

    // The ground of a row: the outline is clear, so its rows lie on the window's ground.
    static QColor rowGround(const QStyleOptionViewItem &option);
    static ui::SelectedRowColors selectedRowColors(const QStyleOptionViewItem &option);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    // A selected row's indentation takes the row's selection fill, under the disclosure mark:
    // the outline's own highlight there would not match the cell beside it.
    void drawBranches(
        QPainter *painter, const QRect &rect, const QModelIndex &index) const override;

private:
    void expandFromModel(const QModelIndex &parent, int role);
};
