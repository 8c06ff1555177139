#include "ui/widgets/ErrorTextLabel.h"

#include "ui/widgets/ZQTableView.h"

#include <QEvent>

namespace {

// A dark red, which reads as it is on a light window; on a dark one it is lightened until it
// reads there (a fixed dark red stood at less than 2:1 on it).
const QColor kErrorRed(0xb0, 0x20, 0x20);

} // namespace

ErrorTextLabel::ErrorTextLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    colourText();
}

void ErrorTextLabel::colourText()
{
    QPalette red = palette();
    red.setColor(QPalette::WindowText,
        ui::apartFrom(red.color(QPalette::Window), kErrorRed, ui::kTextContrast));
    setPalette(red);
}

void ErrorTextLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // Its own setPalette() sends one as well; the red worked out then is the one already set,
    // and an unchanged palette sends no further one.
    if (event->type() == QEvent::PaletteChange)
        colourText();
}
