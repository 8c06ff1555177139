#include "ui/widgets/ZQSegmentedButton.h"

#include "platform/Logging.h"
#include "ui/widgets/LeftButtonClicks.h"
#include "ui/widgets/ZQTableView.h"

#include <algorithm>

#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// `colour` with `by` (-1 to 1) added to each channel: the same step of shade on a dark ground
// as on a light one, where lighter() and darker() would barely move a dark grey.
QColor shade(const QColor &colour, float by)
{
    const QColor rgb = colour.toRgb();
    const auto add = [by](float c) { return std::clamp(c + by, 0.0f, 1.0f); };
    return QColor::fromRgbF(add(rgb.redF()), add(rgb.greenF()), add(rgb.blueF()));
}

// Steps of shade from the palette's button colour: the plate runs from a little darker at the
// bottom to a little lighter at the top, with a lighter edge under it and under each dividing
// line, and the held segment is lit as its top. On Fusion's light buttons these are the light
// greys the button always had; on a dark palette, dark greys near the window's ground.
constexpr float kPlateBottom = -9 / 255.0f;
constexpr float kPlateTop = 8 / 255.0f;
constexpr float kLightEdge = 12 / 255.0f;

const QList<ZQSegment> &defaultData()
{
    static const QList<ZQSegment> data { { QStringLiteral("CHECK"),
        QStringLiteral("buttonClicked") } };
    return data;
}

// A rectangle with only its lower or only its upper corners rounded (widget coordinates).
QPainterPath roundedAtBottom(const QRectF &r, qreal radius)
{
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.left(), r.bottom() - radius);
    path.quadTo(r.bottomLeft(), QPointF(r.left() + radius, r.bottom()));
    path.lineTo(r.right() - radius, r.bottom());
    path.quadTo(r.bottomRight(), QPointF(r.right(), r.bottom() - radius));
    path.lineTo(r.topRight());
    path.closeSubpath();
    return path;
}

QPainterPath roundedAtTop(const QRectF &r, qreal radius)
{
    QPainterPath path;
    path.moveTo(r.bottomLeft());
    path.lineTo(r.left(), r.top() + radius);
    path.quadTo(r.topLeft(), QPointF(r.left() + radius, r.top()));
    path.lineTo(r.right() - radius, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + radius));
    path.lineTo(r.bottomRight());
    path.closeSubpath();
    return path;
}

} // namespace

int ZQSegmentedButton::s_pressedSegment = -1;

ZQSegmentedButton::ZQSegmentedButton(const QRect &frame, QWidget *parent)
    : ZQSegmentedButton(frame, defaultData(), parent)
{ }

ZQSegmentedButton::ZQSegmentedButton(
    const QRect &frame, const QList<ZQSegment> &data, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
{
    setGeometry(frame);
    checkHeight();
    updateTitles();
    updateFocusPolicy();
}

ZQSegmentedButton::ZQSegmentedButton(const QRect &frame, const QStringList &titles,
    const QStringList &selectors, QObject *target, QWidget *parent)
    : QWidget(parent)
    , m_target(target)
{
    setGeometry(frame);
    const qsizetype count = qMin(titles.size(), selectors.size());
    for (qsizetype i = 0; i < count; ++i) {
        auto same = std::find_if(m_data.begin(), m_data.end(),
            [&](const ZQSegment &s) { return s.title == titles.at(i); });
        if (same != m_data.end())
            same->action = selectors.at(i);
        else
            m_data.append({ titles.at(i), selectors.at(i) });
    }
    updateTitles();
    updateFocusPolicy();
}

void ZQSegmentedButton::updateFocusPolicy()
{
    setFocusPolicy(numberOfCells() == 1 ? Qt::TabFocus : Qt::NoFocus);
}

void ZQSegmentedButton::checkHeight()
{
    const int proper = (m_cellHeight + 2) * numberOfCells() + 1;
    if (height() != proper)
        qCWarning(lcUi,
            "The height doesn't match to the cellHeight. The proper height would be %ld",
            long(proper));
}

void ZQSegmentedButton::setData(const QList<ZQSegment> &data)
{
    if (data == m_data)
        return;
    m_data = data;
    updateTitles();
    updateFocusPolicy();
    update();
}

void ZQSegmentedButton::setSelectedSegment(int segment)
{
    if (segment == m_selectedSegment)
        return;
    m_selectedSegment = segment;
    update();
}

void ZQSegmentedButton::setCellHeight(int height)
{
    m_cellHeight = height;
    updateTitles();
    update();
}

void ZQSegmentedButton::setRadius(int radius)
{
    m_radius = radius;
    update();
}

QColor ZQSegmentedButton::borderColor() const
{
    // Between the button and its text, as the grey of old on light buttons.
    return m_borderColor.isValid() ? m_borderColor
                                   : ui::mixColors(palette().color(QPalette::Button),
                                       palette().color(QPalette::ButtonText), 0.16);
}

void ZQSegmentedButton::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    update();
}

QRectF ZQSegmentedButton::fromBottomUp(qreal x, qreal y, qreal w, qreal h) const
{
    return QRectF(x, height() - y - h, w, h);
}

void ZQSegmentedButton::updateTitles()
{
    static constexpr int titleHeight = 17;
    const qsizetype made = m_titles.size();
    while (m_titles.size() < m_data.size()) {
        auto *label = new QLabel(this);
        label->setAlignment(Qt::AlignCenter);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_titles.append(label);
    }
    if (m_titles.size() > made)
        colourTitles();
    for (qsizetype i = 0; i < m_titles.size(); ++i) {
        QLabel *label = m_titles.at(i);
        if (i >= m_data.size()) {
            label->hide();
            continue;
        }
        const int y = (m_cellHeight - titleHeight) / 2 + (m_cellHeight + 2) * int(i) + 2;
        label->setGeometry(fromBottomUp(0, y, width(), titleHeight).toRect());
        label->setText(m_data.at(i).title);
        label->show();
    }
}

void ZQSegmentedButton::colourTitles()
{
    // A grey a third of the way from the button's text to the button, kept readable on the
    // plate whatever the palette.
    const QColor button = palette().color(QPalette::Button);
    const QColor title = ui::quietText(button, palette().color(QPalette::ButtonText), 0.35);
    for (QLabel *label : std::as_const(m_titles)) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, title);
        label->setPalette(palette);
    }
}

void ZQSegmentedButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        colourTitles();
}

void ZQSegmentedButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Titles keep their distance from the bottom edge, where segment 0 sits.
    updateTitles();
}

void ZQSegmentedButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height();
    const qreal r = m_radius;
    const QColor button = palette().color(QPalette::Button);
    const QColor border = borderColor();
    const QColor lightEdge = shade(button, kLightEdge);

    const QRectF body(0.5, 0.5, w - 1, h - 2);
    QLinearGradient plate(body.bottomLeft(), body.topLeft());
    plate.setColorAt(0, shade(button, kPlateBottom));
    plate.setColorAt(1, shade(button, kPlateTop));
    painter.setPen(border);
    painter.setBrush(plate);
    painter.drawRoundedRect(body, r, r);

    // The light lower edge: up the sides to the height of the corner radius.
    const qreal bottom = h - 0.5;
    QPainterPath edge;
    edge.moveTo(0.5, bottom - r);
    edge.quadTo(QPointF(0.5, bottom), QPointF(0.5 + r, bottom));
    edge.lineTo(w - 0.5 - r, bottom);
    edge.quadTo(QPointF(w - 0.5, bottom), QPointF(w - 0.5, bottom - r));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(lightEdge);
    painter.drawPath(edge);

    const int count = numberOfCells();
    const qreal ch = m_cellHeight;
    for (int i = 0; i < count; ++i) {
        const qreal x = 1.5;
        const qreal y = (ch + 2) * i + 0.5;
        const qreal sw = w - 3;
        const qreal sh = ch + 1;
        if (m_selectedSegment >= 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(shade(button, kPlateTop));
            if (count == 1) {
                painter.drawRoundedRect(fromBottomUp(x, y + 2, sw, sh - 2), r, r);
            } else if (i == m_selectedSegment) {
                if (i == 0)
                    painter.drawPath(
                        roundedAtBottom(fromBottomUp(x, y + 2, sw, ch + 3 - (y + 2)), r));
                else if (i == count - 1)
                    painter.drawPath(roundedAtTop(fromBottomUp(x, y, sw, ch + 1), r));
                else
                    painter.drawRect(fromBottomUp(x, y, sw, sh));
            }
        }
        if (i > 0) {
            const qreal line = h - y;
            painter.setPen(border);
            painter.drawLine(QPointF(x, line), QPointF(x + sw, line));
            painter.setPen(lightEdge);
            painter.drawLine(QPointF(x, line + 1), QPointF(x + sw, line + 1));
        }
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -2), r, r);
    }
}

int ZQSegmentedButton::segmentAt(const QPointF &point) const
{
    if (!QRectF(rect()).contains(point))
        return -1;
    // Rows are counted from the bottom edge; a pixel is judged by its centre.
    const qreal fromBottom = height() - point.y() - 0.5;
    const int rowHeight = m_cellHeight + 2;
    for (int i = 0; i < numberOfCells(); ++i) {
        const qreal low = rowHeight * i;
        const bool topmost = i == numberOfCells() - 1;
        const qreal high = topmost ? height() : low + rowHeight;
        if (fromBottom >= low && fromBottom < high)
            return i;
    }
    return -1;
}

void ZQSegmentedButton::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (!ui::takeLeftButton(event))
        return;
    const int segment = segmentAt(event->position());
    s_pressedSegment = segment;
    setSelectedSegment(segment);
}

void ZQSegmentedButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const bool inside = QRectF(rect()).contains(event->position());
    setSelectedSegment(inside ? s_pressedSegment : -1);
}

void ZQSegmentedButton::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (!ui::takeLeftButton(event))
        return;
    const int segment = m_selectedSegment;
    QPointer<ZQSegmentedButton> self(this);
    if (QRectF(rect()).contains(event->position()) && segment >= 0 && segment < numberOfCells())
        sendAction(segment);
    if (self)
        setSelectedSegment(-1);
    s_pressedSegment = -1;
}

void ZQSegmentedButton::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool press = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!press || numberOfCells() != 1 || event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    sendAction(0);
}

void ZQSegmentedButton::sendAction(int segment)
{
    if (!m_target)
        return;
    QByteArray name = m_data.at(segment).action.toLatin1();
    if (name.endsWith(':'))
        name.chop(1);
    const QMetaObject *meta = m_target->metaObject();
    const int index
        = meta->indexOfMethod(QMetaObject::normalizedSignature(name + "(ZQSegmentedButton*)"));
    if (index < 0)
        return;
    meta->method(index).invoke(m_target, Qt::DirectConnection, Q_ARG(ZQSegmentedButton *, this));
}
