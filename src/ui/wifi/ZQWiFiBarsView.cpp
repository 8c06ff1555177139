#include "ui/wifi/ZQWiFiBarsView.h"

#include <array>

#include <QPainter>

namespace {

constexpr int kBars = 4;
constexpr QSize kImageSize(44, 32); // drawn at twice the usual size, scaled down on screen

QImage drawImage(int filled)
{
    QImage image(kImageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double gap = 3;
    const double barWidth = (kImageSize.width() - gap * (kBars - 1)) / kBars;
    for (int bar = 0; bar < kBars; ++bar) {
        const double height = kImageSize.height() * (bar + 1) / double(kBars);
        const QRectF r(bar * (barWidth + gap), kImageSize.height() - height, barWidth, height);
        p.setPen(Qt::NoPen);
        p.setBrush(
            bar < filled ? QColor::fromRgbF(0.2, 0.2, 0.2) : QColor::fromRgbF(0.2, 0.2, 0.2, 0.22));
        p.drawRoundedRect(r, 2, 2);
    }
    return image;
}

const std::array<QImage, kBars + 1> &images()
{
    static const std::array<QImage, kBars + 1> all
        = { drawImage(0), drawImage(1), drawImage(2), drawImage(3), drawImage(4) };
    return all;
}

} // namespace

ZQWiFiBarsView::ZQWiFiBarsView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("barsView"));
}

void ZQWiFiBarsView::setNumberOfBars(int count)
{
    if (count == m_numberOfBars)
        return;
    m_numberOfBars = count;
    update();
}

QImage ZQWiFiBarsView::imageForBarCount(int count)
{
    if (count < 0 || count > kBars)
        return {};
    return images()[size_t(count)];
}

void ZQWiFiBarsView::drawBars(QPainter *painter, const QRectF &bounds, int count)
{
    const QImage image = imageForBarCount(count);
    if (image.isNull())
        return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The shadow: the drawing's shape in white, one point lower.
    QImage shadow = image;
    {
        QPainter tint(&shadow);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(shadow.rect(), Qt::white);
    }
    painter->drawImage(bounds.translated(0, 1), shadow);
    painter->setOpacity(0.8);
    painter->drawImage(bounds, image);
    painter->restore();
}

void ZQWiFiBarsView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    drawBars(&p, QRectF(rect()), m_numberOfBars);
}
