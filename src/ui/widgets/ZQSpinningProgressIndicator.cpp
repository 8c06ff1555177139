/*
 * Draws a busy indicator: either a ring of twelve fins fading behind a leading fin, or, once given
 * a value, a circle filled as a pie of value over maximum. startAnimation and stopAnimation hold
 * the logical animating flag. The show and hide events start and stop the QTimer itself, so frames
 * tick only while the widget is visible. Setting a value switches to the pie and stops the
 * animation.
 */
#include "ui/widgets/ZQSpinningProgressIndicator.h"

#include "platform/Logging.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>

ZQSpinningProgressIndicator::ZQSpinningProgressIndicator(QWidget *parent)
    : QWidget(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &ZQSpinningProgressIndicator::updateFrame);
    // A new indicator counts as animating and starts turning once it is shown.
    startAnimation();
}

ZQSpinningProgressIndicator::~ZQSpinningProgressIndicator()
{
    actuallyStopAnimation();
}

void ZQSpinningProgressIndicator::startAnimation()
{
    // Only the ring animates, and a second call changes nothing. The flag is still false when
    // setVisible may fire showEvent, so the timer is started once, below.
    if (!m_isIndeterminate || m_isAnimating)
        return;
    if (!m_displayWhenStopped)
        setVisible(true);
    m_isAnimating = true;
    actuallyStartAnimation();
}

void ZQSpinningProgressIndicator::stopAnimation()
{
    // The timer stops before the flag clears; the update then repaints a displayed ring with every
    // fin dimmed.
    actuallyStopAnimation();
    m_isAnimating = false;
    if (!m_displayWhenStopped)
        setVisible(false);
    update();
}

QColor ZQSpinningProgressIndicator::color() const
{
    return m_foreColor.isValid() ? m_foreColor : palette().color(QPalette::WindowText);
}

void ZQSpinningProgressIndicator::setColor(const QColor &color)
{
    if (color == m_foreColor)
        return;
    m_foreColor = color;
    update();
}

void ZQSpinningProgressIndicator::setBackgroundColor(const QColor &color)
{
    if (color == m_backColor)
        return;
    m_backColor = color;
    update();
}

void ZQSpinningProgressIndicator::setDrawsBackground(bool draws)
{
    m_drawBackground = draws;
    update();
}

void ZQSpinningProgressIndicator::setIndeterminate(bool indeterminate)
{
    m_isIndeterminate = indeterminate;
    if (!indeterminate && m_isAnimating)
        stopAnimation();
    update();
}

void ZQSpinningProgressIndicator::setDoubleValue(double value)
{
    // A value implies the pie: leaving indeterminate mode also stops a running animation.
    if (m_isIndeterminate)
        setIndeterminate(false);
    m_currentValue = value;
    update();
}

void ZQSpinningProgressIndicator::setMaxValue(double value)
{
    m_maxValue = value;
    update();
}

void ZQSpinningProgressIndicator::setUsesThreadedAnimation(bool threaded)
{
    if (threaded == m_usesThreadedAnimation)
        return;
    m_usesThreadedAnimation = threaded;
    // Restarting is how a running timer picks up the new interval.
    if (m_isAnimating) {
        stopAnimation();
        startAnimation();
    }
}

void ZQSpinningProgressIndicator::setDisplayedWhenStopped(bool display)
{
    m_displayWhenStopped = display;
    // While animating, visibility is left alone until stopAnimation applies it.
    if (!m_isAnimating)
        setVisible(display);
}

void ZQSpinningProgressIndicator::updateFrame()
{
    // Steps backwards with wrap-around: with twelve fins, 5 becomes 4 and 0 becomes 11.
    m_position = m_position < 1 ? m_numFins - 1 : m_position - 1;
    if (m_usesThreadedAnimation && isVisible())
        repaint();
    else
        update();
}

bool ZQSpinningProgressIndicator::setStyle(Style style)
{
    // Spinning is already the only style, so success changes nothing.
    if (style == Style::Spinning)
        return true;
    qCWarning(lcUi) << "Non-spinning styles not available.";
    return false;
}

void ZQSpinningProgressIndicator::actuallyStartAnimation()
{
    actuallyStopAnimation();
    if (!isVisible())
        return; // no window yet: showEvent starts the frames
    // With twelve fins, the threaded interval is 1000 / 12 = 83 ms by integer division, about one
    // second a turn; otherwise 12 × 100 ms = 1.2 s.
    m_timer.start(m_usesThreadedAnimation ? 1000 / m_numFins : 100);
}

void ZQSpinningProgressIndicator::actuallyStopAnimation()
{
    m_timer.stop();
}

void ZQSpinningProgressIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_isAnimating)
        actuallyStartAnimation();
}

void ZQSpinningProgressIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only the timer stops; m_isAnimating stays set, so showEvent resumes the turning.
    actuallyStopAnimation();
}

void ZQSpinningProgressIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double size = std::min(width(), height());
    if (m_drawBackground && m_backColor.isValid())
        p.fillRect(rect(), m_backColor);
    p.translate(width() / 2.0, height() / 2.0);
    // Widget y grows downwards; the fins are laid out upwards from the centre as drawn.
    if (m_isIndeterminate) {
        // Turns the whole ring by the leading fin's place: position 3 of 12 rotates by -90
        // degrees.
        p.rotate(-m_position * 360.0 / m_numFins);
        QPen pen;
        pen.setWidthF(size * 11.0 / 128.0);
        pen.setCapStyle(Qt::RoundCap);
        for (int k = 0; k < m_numFins; ++k) {
            QColor c = color();
            // Fin k is k twelfths fainter than the leading one: k = 0 is opaque, k = 6 is half. A
            // stopped ring draws every fin at 0.2.
            c.setAlphaF(m_isAnimating ? 1.0 - double(k) / m_numFins : 0.2);
            pen.setColor(c);
            p.setPen(pen);
            p.drawLine(QPointF(0, -size * 30.0 / 128.0), QPointF(0, -size * 54.0 / 128.0));
            // Slightly short of a full circle per turn, as the ring has always been drawn.
            p.rotate(-6.282185 / m_numFins * 180.0 / M_PI);
        }
    } else {
        const double w = 1 + size * 0.01;
        // For a 32-pixel widget, w = 1.32 and r = (32 - 1.32) / 2.1 ≈ 14.6, which leaves a margin
        // around the outline.
        const double r = (size - w) / 2.1;
        QColor c = color();
        c.setAlphaF(1.0);
        p.setPen(QPen(c, w));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, 0), r, r);
        // Value over maximum, clamped to 0..1: 25 of 100 gives a quarter, and a maximum of zero or
        // less gives an empty pie.
        const double fraction
            = m_maxValue > 0 ? std::clamp(m_currentValue / m_maxValue, 0.0, 1.0) : 0.0;
        QPainterPath pie;
        pie.moveTo(0, 0);
        // Starts at 90 degrees (the top) with a negative sweep, so the pie grows clockwise.
        pie.arcTo(QRectF(-r, -r, 2 * r, 2 * r), 90, -360.0 * fraction);
        pie.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPath(pie);
    }
}
