/*
 * Shared helpers for the program's tables. A key rule sends arrow, delete and Return keys to
 * per-view handlers or to cell editing. A replaceable beep sounds for keys with nothing to act on.
 * Colour arithmetic works on relative luminance: contrastRatio underlies apartFrom, readableOn and
 * the selected-row colours, which push a colour towards black or white in tenths until it reaches
 * a required ratio against its ground.
 */
#include "ui/widgets/ZQTableView.h"

#include <cmath>

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QStyleOptionViewItem>

namespace ui {

namespace {

// A function-local static, so beep and setBeepSound share one slot; it starts empty, which means
// the platform beep.
std::function<void()> &beepSound()
{
    static std::function<void()> sound;
    return sound;
}

double relativeLuminance(const QColor &colour)
{
    // Converts an sRGB channel to linear light: 0.5 becomes about 0.214, while values at or below
    // 0.04045 just scale down.
    const auto channel
        = [](float c) { return c <= 0.04045f ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF())
        + 0.0722 * channel(rgb.blueF());
}

int selectedRow(QAbstractItemView *view)
{
    auto *selection = view->selectionModel();
    if (!selection)
        return -1;
    // Whole-row selections come first; otherwise the row of the first selected cell stands for the
    // selection.
    const QModelIndexList rows = selection->selectedRows();
    if (!rows.isEmpty())
        return rows.first().row();
    const QModelIndexList cells = selection->selectedIndexes();
    return cells.isEmpty() ? -1 : cells.first().row();
}

} // namespace

void beep()
{
    if (beepSound())
        beepSound()();
    else
        QApplication::beep();
}

void setBeepSound(std::function<void()> sound)
{
    beepSound() = std::move(sound);
}

bool performKeyPressFromKeyDown(
    QAbstractItemView *view, const ZQTableKeyHandlers &handlers, QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const auto &handler = event->key() == Qt::Key_Left ? handlers.goLeft : handlers.goRight;
        // With no handler, returning false lets the view's own arrow handling run.
        if (!handler)
            return false;
        handler(view);
        return true;
    }
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (!handlers.deleteSelection)
            return false;
        // With a handler, the key is consumed even when nothing is selected, and then it only
        // beeps.
        if (selectedRow(view) < 0)
            beep();
        else
            handlers.deleteSelection(view);
        return true;
    case Qt::Key_Enter:
    case Qt::Key_Return: {
        // The owner may veto Return editing; returning false hands the key on to the view.
        if (handlers.preventEnterEditing && handlers.preventEnterEditing(view))
            return false;
        const int row = selectedRow(view);
        if (row < 0) {
            beep();
            return true;
        }
        auto *model = view->model();
        if (!model)
            return false;
        auto *table = qobject_cast<QTableView *>(view);
        for (int visual = 0; visual < model->columnCount(); ++visual) {
            // Columns are tried in on-screen order, mapped through the header to model columns, so
            // a moved column is found where the user sees it.
            const int column = table ? table->horizontalHeader()->logicalIndex(visual) : visual;
            const QModelIndex index = model->index(row, column);
            if (index.flags() & Qt::ItemIsEditable) {
                view->setCurrentIndex(index);
                view->edit(index);
                return true;
            }
        }
        return false;
    }
    default:
        return false;
    }
}

QColor mixColors(const QColor &from, const QColor &to, double share)
{
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    // Each channel moves linearly: share 0.25 from 0.2 to 1.0 gives 0.4. The result is opaque,
    // because the inputs' alpha is not carried.
    const auto blend = [share](float x, float y) { return float(x + (y - x) * share); };
    return QColor::fromRgbF(
        blend(a.redF(), b.redF()), blend(a.greenF(), b.greenF()), blend(a.blueF(), b.blueF()));
}

QColor apartFrom(const QColor &ground, QColor colour, double contrast)
{
    // Grounds with a luminance above 0.18 push the colour towards black; darker ones push it
    // towards white.
    const QColor away = relativeLuminance(ground) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    const QColor start = colour;
    // Each step mixes the original colour a further tenth of the way, so there are at most ten
    // tries. At step 10 the colour is pure black or white and is returned even if it still falls
    // short.
    for (int step = 1; step <= 10 && contrastRatio(colour, ground) < contrast; ++step)
        colour = mixColors(start, away, step / 10.0);
    return colour;
}

QColor quietText(const QColor &ground, const QColor &text, double share)
{
    return apartFrom(ground, mixColors(text, ground, share), kTextContrast);
}

void setGround(QWidget *view, const QColor &ground)
{
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, ground);
    view->setPalette(palette);
}

void setGroundAndText(QWidget *view, const QColor &ground, const QColor &text)
{
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, ground);
    palette.setColor(QPalette::WindowText, apartFrom(ground, text, kTextContrast));
    view->setPalette(palette);
}

QColor readableOn(const QColor &fill, const QColor &preferred)
{
    if (contrastRatio(preferred, fill) >= kSelectedRowTextContrast)
        return preferred;
    const QColor black(Qt::black), white(Qt::white);
    return contrastRatio(black, fill) >= contrastRatio(white, fill) ? black : white;
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The +0.05 keeps the ratio finite: white on black gives 1.05 / 0.05 = 21, and equal colours
    // give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

SelectedRowColors selectedRowColors(const QStyleOptionViewItem &option, const QColor &ground)
{
    // Focus in the widget plus an active state counts as keyboard selection; every other case
    // takes the quieter branch.
    const bool keyboard
        = option.widget && option.widget->hasFocus() && (option.state & QStyle::State_Active);
    const QColor highlight = option.palette.color(QPalette::Active, QPalette::Highlight);
    SelectedRowColors colours;
    if (keyboard) {
        colours.fill = apartFrom(ground, highlight, kSelectedRowContrastWithFocus);
        colours.text = readableOn(
            colours.fill, option.palette.color(QPalette::Active, QPalette::HighlightedText));
    } else {
        // Starts half-way, then raises the highlight share in tenths from 0.6 to 1.0 until the
        // fill stands 1.6 apart from the ground. apartFrom pushes further only if the full
        // highlight still falls short.
        colours.fill = mixColors(ground, highlight, 0.5);
        for (int step = 6;
             step <= 10 && contrastRatio(colours.fill, ground) < kSelectedRowContrastWithoutFocus;
             ++step)
            colours.fill = mixColors(ground, highlight, step / 10.0);
        colours.fill = apartFrom(ground, colours.fill, kSelectedRowContrastWithoutFocus);
        colours.text = readableOn(colours.fill, option.palette.color(QPalette::Text));
    }
    // The quieter lines: a third of the way to the fill, where that still reads.
    const QColor quieter = mixColors(colours.text, colours.fill, 1.0 / 3.0);
    // Falls back to the main text colour when the quieter mix drops below the required text
    // contrast on the fill.
    colours.detail
        = contrastRatio(quieter, colours.fill) >= kSelectedRowTextContrast ? quieter : colours.text;
    return colours;
}

QColor alternatingRowsSelectionGround(const QStyleOptionViewItem &option)
{
    const QColor highlight = option.palette.color(QPalette::Active, QPalette::Highlight);
    const QColor base = option.palette.color(QPalette::Base);
    const QColor alternate = option.palette.color(QPalette::AlternateBase);
    // Lower contrast with the highlight means nearer to it; a tie picks the alternate ground.
    return contrastRatio(alternate, highlight) <= contrastRatio(base, highlight) ? alternate : base;
}

void makeEditableSelectedCellOfColumn(QTableView *view, int column)
{
    if (!view->model() || column < 0 || column >= view->model()->columnCount()
        || view->isColumnHidden(column) || !view->selectionModel())
        return;
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    // Editing needs exactly one selected whole row; with none or several, nothing changes.
    if (rows.size() != 1)
        return;
    const QModelIndex index = view->model()->index(rows.first().row(), column);
    view->setCurrentIndex(index);
    view->edit(index);
}

} // namespace ui
