#pragma once

#include <functional>

#include <QTableView>

class QAbstractItemView;
class QKeyEvent;

// What a table's owner does with its keys. An empty handler means the owner does not take
// that key, and the table's own handling runs.
struct ZQTableKeyHandlers
{
    std::function<void(QAbstractItemView *)> goLeft;
    std::function<void(QAbstractItemView *)> goRight;
    std::function<void(QAbstractItemView *)> deleteSelection;
    std::function<bool(QAbstractItemView *)> preventEnterEditing;
};

namespace ui {

// The shared key rule of every table: left and right move between columns, Delete deletes
// the selection, Return edits the first editable cell of the selected row. Answers whether
// the key was handled.
bool performKeyPressFromKeyDown(
    QAbstractItemView *view, const ZQTableKeyHandlers &handlers, QKeyEvent *event);

// Starts editing the cell of `column` in the single selected row; does nothing with no or
// several selected rows or a hidden column.
void makeEditableSelectedCellOfColumn(QTableView *view, int column);

} // namespace ui

class ZQTableView : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQTableView)

public:
    explicit ZQTableView(QWidget *parent = nullptr);

    ZQTableKeyHandlers &keyHandlers() { return m_handlers; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    ZQTableKeyHandlers m_handlers;
};
