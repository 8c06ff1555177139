/*
 * Draws the 0 to 4 signal-bar icon. The five possible drawings are rendered once, on first use,
 * into shared images. The widget paints its current count with a colour taken from its palette's
 * window and window-text colours. The static helpers let other views, such as table cells, draw
 * the same bars in any colour.
 */
#include "ui/wifi/ZQWiFiBarsView.h"

#include "ui/widgets/ZQTableView.h"

#include <array>

#include <QPainter>

namespace {

constexpr int kBars = 4;
constexpr QSize kImageSize(44, 32); // drawn at twice the usual size, scaled down on screen

// Renders `filled` opaque bars and the remaining faint ones on a transparent 44×32 image. Each bar
// is (44 − 3·3) / 4 = 8.75 wide, and the heights rise by a quarter of 32 each: 8, 16, 24, 32.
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
        // The faint bars keep the same grey at 22 % alpha, so tinting in drawBars keeps them
        // faint.
        p.setBrush(
            bar < filled ? QColor::fromRgbF(0.2, 0.2, 0.2) : QColor::fromRgbF(0.2, 0.2, 0.2, 0.22));
        p.drawRoundedRect(r, 2, 2);
    }
    return image;
}

const std::array<QImage, kBars + 1> &images()
{
    // A function-local static, built on the first call. C++ makes its initialisation happen once,
    // even when several threads reach it first.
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
    // Skipping an equal count avoids scheduling a repaint that would change nothing.
    if (count == m_numberOfBars)
        return;
    m_numberOfBars = count;
    update();
}

QImage ZQWiFiBarsView::imageForBarCount(int count)
{
    // Index checks keep the array access in range; callers get a null image, which drawBars treats
    // as "draw nothing".
    if (count < 0 || count > kBars)
        return {};
    return images()[size_t(count)];
}

QColor ZQWiFiBarsView::barColor(const QColor &ground, const QColor &text)
{
    return ui::apartFrom(ground, ui::mixColors(ground, text, 0.64), ui::kMarkContrast);
}

void ZQWiFiBarsView::drawBars(
    QPainter *painter, const QRectF &bounds, int count, const QColor &color)
{
    const QImage image = imageForBarCount(count);
    if (image.isNull())
        return;
    // The drawing's shape (its filled bars whole, the empty ones faint) in one colour.
    const auto tinted = [&image](const QColor &tint) {
        QImage shape = image;
        QPainter p(&shape);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(shape.rect(), tint);
        return shape;
    };
    // A colour that stands out more against white than black counts as light, so the shadow is
    // black; otherwise it is white.
    const bool darkBars = ui::contrastRatio(color, Qt::white) > ui::contrastRatio(color, Qt::black);
    // save/restore keeps the smooth-scaling hint from leaking into the caller's painter.
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(bounds.translated(0, 1), tinted(darkBars ? Qt::white : Qt::black));
    painter->drawImage(bounds, tinted(color));
    painter->restore();
}

void ZQWiFiBarsView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    drawBars(&p, QRectF(rect()), m_numberOfBars,
        barColor(palette().color(QPalette::Window), palette().color(QPalette::WindowText)));
}
