#pragma once

#include <functional>

#include <QColor>
#include <QTableView>

class QAbstractItemView;
class QKeyEvent;
class QStyleOptionViewItem;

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

// The colours of a selected row in a list whose cells paint their own row ground.
struct SelectedRowColors
{
    QColor fill;
    QColor text; // the main line
    QColor detail; // the quieter lines
};

// How far apart a selected row's fill stays from the row ground, as a contrast ratio: with the
// keyboard in the list, and without it.
inline constexpr double kSelectedRowContrastWithFocus = 3.0;
inline constexpr double kSelectedRowContrastWithoutFocus = 1.6;
// What the texts keep against the fill.
inline constexpr double kSelectedRowTextContrast = 4.5;

// The palette's highlight while the list has the keyboard (it is the focus widget of the
// active window), a lighter mix of it into the ground otherwise; in both cases pushed further
// from `ground` when the palette's own highlight lies too close to it. The texts are the
// palette's highlighted or plain text where they read on the fill, else black or white.
SelectedRowColors selectedRowColors(const QStyleOptionViewItem &option, const QColor &ground);

// The contrast ratio of two colours by their relative luminance: 1 alike, 21 black on white.
double contrastRatio(const QColor &a, const QColor &b);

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
