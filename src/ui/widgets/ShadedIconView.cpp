#include "ui/widgets/ShadedIconView.h"

#include "model/env/ZQIconInterface.h"
#include "ui/widgets/LeftButtonClicks.h"

#include <QDragEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QLinearGradient>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A scalable theme icon counts as the 128-point artwork the view is made for.
QSize naturalSize(const QIcon &icon)
{
    QSize largest;
    for (const QSize &size : icon.availableSizes()) {
        if (size.width() * size.height() > largest.width() * largest.height())
            largest = size;
    }
    return largest.isValid() ? largest : QSize(128, 128);
}

} // namespace

ShadedIconView::ShadedIconView(QWidget *parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
}

void ShadedIconView::setIconName(const QString &name)
{
    if (name == m_iconName)
        return;
    m_iconName = name;
    m_whiteMode = ZQIconInterface::iconNeedsMask(name);
    emit iconNameChanged(m_iconName);
    update();
}

void ShadedIconView::setMouseTrackingActive(bool active)
{
    m_mouseTrackingActive = active;
    updateShadow();
}

bool ShadedIconView::carriesOnlyImageFiles(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return false;
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty())
        return false;
    static const QMimeDatabase types;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            return false;
        // By what the file holds, not by its name.
        const QMimeType type
            = types.mimeTypeForFile(url.toLocalFile(), QMimeDatabase::MatchContent);
        if (!type.name().startsWith(QLatin1String("image/")))
            return false;
    }
    return true;
}

void ShadedIconView::setHovered(bool hovered)
{
    m_hovered = hovered;
    updateShadow();
    update();
}

// The lift is a drop shadow under everything the view draws, one point down, blurred by 5.
void ShadedIconView::updateShadow()
{
    const bool lifted = m_mouseTrackingActive && m_hovered;
    if (lifted && !graphicsEffect()) {
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setOffset(0, 1);
        shadow->setBlurRadius(5);
        shadow->setColor(QColor(0, 0, 0, 85));
        setGraphicsEffect(shadow);
    } else if (!lifted && graphicsEffect()) {
        setGraphicsEffect(nullptr);
    }
}

void ShadedIconView::paintEvent(QPaintEvent *)
{
    const QIcon icon = ZQIconInterface::icnsImageForImageName(m_iconName);
    if (icon.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_whiteMode && m_hasDarkBackground) {
        drawSilhouette(painter, icon);
        return;
    }
    const qreal opacity = m_mouseTrackingActive && m_pressed ? 0.8 : 1.0;
    const QSize natural = naturalSize(icon);
    if (natural == QSize(128, 128)) {
        painter.setOpacity(opacity);
        icon.paint(&painter, rect());
        return;
    }
    const qreal side = visibleRegion().boundingRect().width() > 300 ? 334 : 200;
    const QRectF box = ZQIconInterface::proportionallyScale(natural, QSizeF(side, side));
    painter.drawPixmap(box, icon.pixmap(natural), QRectF(QPointF(0, 0), natural));
}

// The icon's shape, doubled in strength, filled white four times over, then shaded from
// clear at the top to a fifth of black at the foot.
void ShadedIconView::drawSilhouette(QPainter &painter, const QIcon &icon)
{
    const qreal scale = devicePixelRatioF();
    QImage shape(size() * scale, QImage::Format_ARGB32_Premultiplied);
    shape.setDevicePixelRatio(scale);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        icon.paint(&p, rect());
        icon.paint(&p, rect());
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(rect(), Qt::white);
    }
    QImage silhouette(shape.size(), QImage::Format_ARGB32_Premultiplied);
    silhouette.setDevicePixelRatio(scale);
    silhouette.fill(Qt::transparent);
    {
        QPainter p(&silhouette);
        for (int i = 0; i < 4; ++i)
            p.drawImage(rect(), shape);
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        QLinearGradient shade(QPointF(0, 0), QPointF(0, height()));
        shade.setColorAt(0, QColor(255, 255, 255, 0));
        shade.setColorAt(1, QColor(0, 0, 0, 51));
        p.fillRect(rect(), shade);
    }
    painter.drawImage(rect(), silhouette);
}

void ShadedIconView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // The pointer is followed only in the window the user is working in.
    if (isActiveWindow())
        setHovered(true);
}

void ShadedIconView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void ShadedIconView::mousePressEvent(QMouseEvent *event)
{
    if (!ui::takeLeftButton(event))
        return;
    m_pressed = true;
    update();
}

// Every click that began here ends here, wherever the button comes up.
void ShadedIconView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!ui::takeLeftButton(event))
        return;
    m_pressed = false;
    update();
    if (m_mouseTrackingActive && m_delegate)
        m_delegate->shadedIconViewMouseUpInside(this);
}

void ShadedIconView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!carriesOnlyImageFiles(event->mimeData())) {
        setHovered(false);
        event->ignore();
        return;
    }
    setHovered(true);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ShadedIconView::dragLeaveEvent(QDragLeaveEvent *)
{
    setHovered(false);
}

void ShadedIconView::dropEvent(QDropEvent *event)
{
    setHovered(false);
    if (!carriesOnlyImageFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (m_delegate)
        m_delegate->shadedIconViewDidReceiveNewDropAtURL(this, event->mimeData()->urls().first());
}
