#include "ui/widgets/ZQLayerBackedButton.h"

#include "ui/widgets/ImageStore.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>

ZQLayerBackedButton::ZQLayerBackedButton(const QRect &frame, ZQLayerBackedButtonDelegate *delegate,
    const QString &imageName, QWidget *parent)
    : QAbstractButton(parent)
    , m_delegate(delegate)
    , m_imageName(imageName)
    , m_shownImage(imageName)
    , m_size(frame.size())
{
    setGeometry(frame);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, &ZQLayerBackedButton::wasPressed);
}

void ZQLayerBackedButton::setImageName(const QString &name)
{
    if (name == m_imageName)
        return;
    m_imageName = name;
    // The shown image follows the new name in the state the button is in.
    setButtonState(m_buttonState);
}

void ZQLayerBackedButton::setButtonState(int state)
{
    m_buttonState = state;
    if (state == 1)
        m_shownImage = selectedImageName();
    else if (state == 0)
        m_shownImage = m_imageName;
    update();
}

void ZQLayerBackedButton::setButtonState(int state, bool animated)
{
    Q_UNUSED(animated) // the state image changes at once either way
    setButtonState(state);
}

void ZQLayerBackedButton::setScale(qreal scale)
{
    m_scale = scale;
    update();
}

void ZQLayerBackedButton::pulse()
{
    auto *animation = new QPropertyAnimation(this, "scale", this);
    animation->setDuration(200);
    animation->setKeyValues({ { 0.0, 1.0 }, { 0.5, 1.1 }, { 1.0, 1.0 } });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QSize ZQLayerBackedButton::sizeHint() const
{
    return m_size;
}

void ZQLayerBackedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QString name = isDown()           ? highlightedImageName()
        : (m_hovered && m_buttonState == 0) ? hoverImageName()
                                            : m_shownImage;
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(m_scale, m_scale);
    p.translate(-width() / 2.0, -height() / 2.0);
    // Scaled up or down to the button, keeping the image's proportions, centred.
    const QPixmap image = ui::ImageStore::pixmap(name, size() * devicePixelRatioF());
    if (!image.isNull()) {
        const QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF target(
            QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        p.drawPixmap(target, image, QRectF(image.rect()));
    }
    if (hasFocus())
        paintFocusMark(p);
}

void ZQLayerBackedButton::paintFocusMark(QPainter &p)
{
    // While the keyboard is on the button, a thin frame in the highlight colour says so: the
    // pulse alone is gone before the eye finds it.
    QPen pen(palette().color(QPalette::Active, QPalette::Highlight), 2);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}

void ZQLayerBackedButton::mousePressEvent(QMouseEvent *event)
{
    // Control stands in for Command: it opens a new window instead of switching this one.
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        if (m_delegate)
            m_delegate->layerBackedButtonDoubleClicked(this);
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void ZQLayerBackedButton::keyPressEvent(QKeyEvent *event)
{
    if (!m_delegate) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        m_delegate->leftButtonPressed(this);
        break;
    case Qt::Key_Right:
        m_delegate->rightButtonPressed(this);
        break;
    case Qt::Key_Down:
        m_delegate->downButtonPressed(this);
        break;
    case Qt::Key_Up:
        m_delegate->upButtonPressed(this);
        break;
    default:
        break; // every other key is swallowed, Return and Space included
    }
    event->accept();
}

void ZQLayerBackedButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ZQLayerBackedButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    setButtonState(m_buttonState, false);
    QAbstractButton::leaveEvent(event);
}

void ZQLayerBackedButton::wasPressed()
{
    if (m_delegate)
        m_delegate->layerBackedButtonWasPressed(this);
}
