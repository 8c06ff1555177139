/*
 * Draws a one-line label and turns pointer events into a button's states. Enter and leave set the
 * hover flag, a left press sets the pressed flag, and a left release clears it and calls the
 * delegate. Each change calls update(), and paintEvent reads both flags to choose between plain
 * text and the embossed look. The font is rebuilt from m_fontSize on every paint, so a new size
 * shows only at the next repaint.
 */
#include "ui/widgets/ZQTextFieldAsButtonView.h"

#include "ui/widgets/LeftButtonClicks.h"
#include "ui/widgets/ZQTableView.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QMouseEvent>
#include <QPainter>

ZQTextFieldAsButtonView::ZQTextFieldAsButtonView(QWidget *parent)
    : QWidget(parent)
{ }

void ZQTextFieldAsButtonView::setLabelText(const QString &text)
{
    // An equal text returns early, so labelTextChanged fires only on a real change and no needless
    // repaint is queued.
    if (text == m_labelText)
        return;
    m_labelText = text;
    emit labelTextChanged(m_labelText);
    update();
}

QFont ZQTextFieldAsButtonView::labelFont() const
{
    // The family is chosen once per process, the first time any view asks, and is then reused by
    // every view.
    static const QString family = [] {
        const QString wanted = QStringLiteral("Helvetica Neue");
        if (QFontDatabase::families().contains(wanted))
            return wanted;
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    QFont font(family);
    font.setWeight(QFont::Medium);
    font.setPointSizeF(m_fontSize);
    return font;
}

void ZQTextFieldAsButtonView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = labelFont();
    painter.setFont(font);
    // Elided against the widget's full width, so a label too wide for the view is cut with an
    // ellipsis rather than clipped.
    const QString shown = QFontMetrics(font).elidedText(m_labelText, Qt::ElideRight, width());
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    const QColor text = palette().color(QPalette::WindowText);
    if (!m_hovered && !m_pressed) {
        painter.setPen(text);
        painter.drawText(rect(), flags, shown);
        return;
    }
    // The emboss: a copy one point lower in white (black under a light text), the text greyed
    // towards it over it.
    const QColor white(Qt::white), black(Qt::black);
    const QColor emboss
        = ui::contrastRatio(text, white) >= ui::contrastRatio(text, black) ? white : black;
    painter.setPen(emboss);
    painter.drawText(rect().translated(0, 1), flags, shown);
    // Mixed more strongly toward the emboss colour while pressed (0.6) than on hover (0.4), so a
    // press looks greyer than a hover.
    painter.setPen(ui::mixColors(text, emboss, m_pressed ? 0.6 : 0.4));
    painter.drawText(rect(), flags, shown);
    if (m_pressed)
        painter.drawText(rect(), flags, shown);
}

void ZQTextFieldAsButtonView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // The pointer is followed only in the window the user is working in.
    if (!m_onMousOverActive || !isActiveWindow())
        return;
    m_hovered = true;
    update();
}

void ZQTextFieldAsButtonView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // Cleared unconditionally, so a hover set earlier is dropped even if the window has since
    // become inactive.
    m_hovered = false;
    update();
}

void ZQTextFieldAsButtonView::mousePressEvent(QMouseEvent *event)
{
    // When takeLeftButton refuses the event, the pressed flag stays as it was and nothing is
    // repainted.
    if (!ui::takeLeftButton(event))
        return;
    m_pressed = true;
    update();
}

// Every click that began here ends here, wherever the button comes up.
void ZQTextFieldAsButtonView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!ui::takeLeftButton(event))
        return;
    m_pressed = false;
    update();
    // With no delegate set, the release only clears the pressed look.
    if (m_delegate)
        m_delegate->textFieldAsButtonMouseUpInside(this);
}
