#pragma once

#include <QRectF>

class QPainter;

// The ground of one cell of the icon grid: a white line a point above the bottom edge, a
// faint dark line on it and a closing line at the trailing edge; a lit plate when selected.
class IconChooserEntryBackView
{
public:
    IconChooserEntryBackView() = delete;
    static void draw(QPainter *painter, const QRectF &bounds, bool selected);
};
