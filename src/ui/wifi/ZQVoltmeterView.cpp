#include "ui/wifi/ZQVoltmeterView.h"

#include "ui/widgets/ZQTableView.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The direction of a needle turned `degrees` counter-clockwise from straight up.
QPointF direction(double degrees)
{
    const double r = degrees * kPi / 180.0;
    return { -std::sin(r), -std::cos(r) };
}

// A position as the dial can show it.
double onDial(double percent)
{
    return std::isnan(percent) ? 0.0 : std::clamp(percent, 0.0, 100.0);
}

} // namespace

ZQVoltmeterView::ZQVoltmeterView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("voltmeterView"));
    setMinimumSize(120, 80);
    m_animation.setDuration(kAnimationMs);
    // The platform's ease-out timing curve.
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_animation.setEasingCurve(easeOut);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_displayedRotation = value.toDouble();
        update();
    });
}

double ZQVoltmeterView::rotationForPercent(double percent)
{
    return onDial(percent) * 90.0 / -100.0 + 90.0;
}

void ZQVoltmeterView::setPointerPosition(double percent, bool animated)
{
    m_pointerPosition = percent;
    m_hasReading = true;
    if (animated)
        animatePointer(percent);
    update();
}

void ZQVoltmeterView::clearReading(bool animated)
{
    m_pointerPosition = 0;
    m_hasReading = false;
    if (animated)
        turnPointerTo(kRestRotation);
    update();
}

QString ZQVoltmeterView::readingText() const
{
    if (!m_hasReading)
        return {};
    return tr("%1 %").arg(qRound(onDial(m_pointerPosition)));
}

void ZQVoltmeterView::animatePointer(double percent)
{
    turnPointerTo(rotationForPercent(percent));
}

void ZQVoltmeterView::turnPointerTo(double rotation)
{
    m_animation.stop();
    m_animation.setStartValue(m_currentPointerRotation);
    m_animation.setEndValue(rotation);
    m_currentPointerRotation = rotation;
    m_animation.start();
}

QPointF ZQVoltmeterView::pivot() const
{
    return { width() - 18.0, height() - 14.0 };
}

double ZQVoltmeterView::radius() const
{
    return std::max(20.0, std::min(width() - 36.0, height() - 24.0));
}

void ZQVoltmeterView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // The plate: a faint shade from half-way to the list ground down to the window's, so the
    // gauge sits in the window as its lists do, light in a light window and dark in a dark one.
    const QColor window = palette().color(QPalette::Window);
    const QColor text
        = ui::apartFrom(window, palette().color(QPalette::WindowText), ui::kTextContrast);
    const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient shade(plate.topLeft(), plate.bottomLeft());
    shade.setColorAt(0, ui::mixColors(window, palette().color(QPalette::Base), 0.5));
    shade.setColorAt(1, window);
    p.setPen(QPen(ui::mixColors(window, text, 0.4), 1));
    p.setBrush(shade);
    p.drawRoundedRect(plate, 6, 6);

    const QPointF centre = pivot();
    const double r = radius();

    // Coloured bands: weak, fair, good; each darkened on a light plate or lightened on a dark
    // one as far as it takes to stand out.
    const struct
    {
        double from, to;
        QColor colour;
    } bands[] = { { 0, 30, QColor(205, 70, 50) }, { 30, 60, QColor(230, 180, 40) },
        { 60, 100, QColor(80, 160, 60) } };
    const QRectF arcRect(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    for (const auto &band : bands) {
        // Qt angles run counter-clockwise from three o'clock; the dial runs from nine (0 %)
        // to twelve (100 %).
        const double start = 180.0 - band.from * 0.9;
        const double span = -(band.to - band.from) * 0.9;
        p.setPen(QPen(
            ui::apartFrom(window, band.colour, ui::kMarkContrast), 5, Qt::SolidLine, Qt::FlatCap));
        p.drawArc(arcRect.adjusted(4, 4, -4, -4), int(start * 16), int(span * 16));
    }

    // Ticks every 10 %, labels at 0, 50 and 100.
    QFont small = font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 3));
    p.setFont(small);
    for (int percent = 0; percent <= 100; percent += 10) {
        const QPointF d = direction(rotationForPercent(percent));
        const double inner = percent % 50 == 0 ? r - 16 : r - 11;
        p.setPen(QPen(text, percent % 50 == 0 ? 1.5 : 1));
        p.drawLine(centre + d * inner, centre + d * (r - 6));
        if (percent % 50 == 0) {
            const QPointF at = centre + d * (r - 27);
            const QRectF box(at.x() - 14, at.y() - 7, 28, 14);
            p.drawText(box, Qt::AlignCenter, QString::number(percent));
        }
    }

    // The value, in the corner the dial leaves free.
    const QString value = readingText();
    if (!value.isEmpty()) {
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(text);
        p.drawText(QRectF(20, 8, width() / 2.0 - 20, 24), Qt::AlignLeft | Qt::AlignTop, value);
    }

    // The needle and its hub.
    const QPointF tip = centre + direction(m_displayedRotation) * (r - 4);
    p.setPen(QPen(ui::apartFrom(window, QColor(170, 30, 25), ui::kMarkContrast), 2.2, Qt::SolidLine,
        Qt::RoundCap));
    p.drawLine(centre, tip);
    p.setPen(Qt::NoPen);
    p.setBrush(text);
    p.drawEllipse(centre, 5, 5);
}
