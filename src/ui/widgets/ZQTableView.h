#pragma once

#include <functional>

#include <QColor>
#include <QKeyEvent>
#include <QTableView>
#include <QTableWidget>

class QAbstractItemView;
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

// The sound of a key or button that has nothing to act on: the platform's beep, or what was
// put in its place.
void beep();
// Puts `sound` in place of the platform's beep (tests count it there: offscreen there is no
// sound); an empty function puts the beep back.
void setBeepSound(std::function<void()> sound);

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
// What a text keeps against whatever ground it is drawn on.
inline constexpr double kTextContrast = 4.5;
// What a mark that must be made out (a bar, a tick, a needle) keeps against its ground.
inline constexpr double kMarkContrast = 3.0;

// The palette's highlight while the list has the keyboard (it is the focus widget of the
// active window), a lighter mix of it into the ground otherwise; in both cases pushed further
// from `ground` when the palette's own highlight lies too close to it. The texts are the
// palette's highlighted or plain text where they read on the fill, else black or white.
SelectedRowColors selectedRowColors(const QStyleOptionViewItem &option, const QColor &ground);

// The ground a selection is held apart from in a list whose rows alternate between the list
// ground and the alternate ground: of the two, the one nearer the palette's highlight, so the
// selection clears the rows of both kinds beside it and looks alike on either.
QColor alternatingRowsSelectionGround(const QStyleOptionViewItem &option);

// The contrast ratio of two colours by their relative luminance: 1 alike, 21 black on white.
double contrastRatio(const QColor &a, const QColor &b);

// `from` moved `share` (0 to 1) of the way to `to`, channel by channel.
QColor mixColors(const QColor &from, const QColor &to, double share);

// `colour`, moved step by step away from `ground` (towards black on a light ground, white on a
// dark one) until the two are `contrast` apart; so a colour chosen for its hue still reads on
// whatever ground the palette gives.
QColor apartFrom(const QColor &ground, QColor colour, double contrast);

// A text a step quieter than `text`: moved `share` (0 to 1) of the way into `ground`, then
// apart from it again as far as it needs to read there (kTextContrast).
QColor quietText(const QColor &ground, const QColor &text, double share);

// Gives `view` a ground of its own (its palette's window colour; it must fill its background).
void setGround(QWidget *view, const QColor &ground);
// The same, and `text` on it moved away from it until it reads (kTextContrast).
void setGroundAndText(QWidget *view, const QColor &ground, const QColor &text);

// A text colour that reads on `fill` (kSelectedRowTextContrast): `preferred` where it does,
// else black or white, whichever stands further from it.
QColor readableOn(const QColor &fill, const QColor &preferred);

// Starts editing the cell of `column` in the single selected row; does nothing with no or
// several selected rows or a hidden column.
void makeEditableSelectedCellOfColumn(QTableView *view, int column);

// A view of the program's tables and lists: its keys go to the shared key rule first (and to
// the view's own handling when the rule does not take them), and Tab and Shift+Tab go on to the
// next control while the arrows move between rows. Qt's tables step through their cells on Tab
// instead, which changed the selection (and what the panes beside show) on the way out.
template<class View> class SharedTableKeys : public View
{
public:
    explicit SharedTableKeys(QWidget *parent = nullptr)
        : View(parent)
    {
        this->setTabKeyNavigation(false);
    }

    ZQTableKeyHandlers &keyHandlers() { return m_handlers; }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // A key that an open cell editor passes on (Return, once it has ended the edit) belongs
        // to that edit: taken as the table's, Return would open the row's first cell next.
        if (this->state() == QAbstractItemView::EditingState && !this->hasFocus()) {
            View::keyPressEvent(event);
            return;
        }
        if (performKeyPressFromKeyDown(this, m_handlers, event)) {
            event->accept();
            return;
        }
        View::keyPressEvent(event);
    }

private:
    ZQTableKeyHandlers m_handlers;
};

} // namespace ui

// The program's table over a model.
class ZQTableView : public ui::SharedTableKeys<QTableView>
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQTableView)

public:
    using SharedTableKeys::SharedTableKeys;
};

// The program's table over items of its own, for read-only rows filled one by one.
class ZQTableWidget : public ui::SharedTableKeys<QTableWidget>
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQTableWidget)

public:
    using SharedTableKeys::SharedTableKeys;
};
