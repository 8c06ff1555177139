/*
 * Paints the tray picture: the application's window icon over the whole view, then badge images
 * stacked up from the bottom edge, each with its number in white over a soft shadow. badges works
 * out the layout from the width, the rates and the quitting flag. draw uses that layout for both
 * paintEvent and renderedImage, so the widget and the exported image look the same.
 */
#include "ui/basestation/BadgeView.h"

#include "model/env/ZQIconInterface.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

namespace {

// The badge images are drawn 40 by 16 points; they span the view's width at that ratio.
constexpr qreal kBadgeAspect = 16.0 / 40.0;
// Vertical space between the upload badge and the download badge above it.
constexpr qreal kBadgeGap = 2.0;
// Room kept at each side of the text inside a badge.
constexpr qreal kTextMargin = 2.0;
// A rate below this draws no badge, so a rate of 0 hides its badge.
constexpr double kLeastRate = 0.1;

QFont badgeFont(int pointSize)
{
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSize(pointSize);
    return font;
}

} // namespace

BadgeView::BadgeView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
}

int BadgeView::fittingFontPointSize(const QString &text, const QSizeF &badgeSize)
{
    // Only the width loses the margins; the text may use the badge's full height.
    const QSizeF room(badgeSize.width() - 2 * kTextMargin, badgeSize.height());
    // Counts down from 26 and stops at 1 even if the text still does not fit, so the result is
    // never below 1.
    int size = kStartFontPointSize;
    while (size > 1) {
        const QFontMetricsF metrics(badgeFont(size));
        if (metrics.horizontalAdvance(text) <= room.width() && metrics.height() <= room.height())
            break;
        --size;
    }
    return size;
}

QList<BadgeView::Badge> BadgeView::badges() const
{
    const qreal w = width();
    // Badge height follows from the view's width: a 40-wide view gives 40 by 16 badges.
    const QSizeF size(w, w * kBadgeAspect);
    const auto make = [&](const QString &image, qreal y, const QString &text) {
        return Badge { image, QRectF(QPointF(0, y), size), text, fittingFontPointSize(text, size) };
    };
    QList<Badge> out;
    // While quitting, only the quit badge is shown, centred vertically, whatever the rates are.
    if (m_quitting) {
        out.append(
            make(QStringLiteral("QuitBadge"), (height() - size.height()) / 2, tr("Quitting")));
        return out;
    }
    qreal bottom = height();
    // Upload takes the bottom slot and download stacks above it. For a 40-high view: upload y = 40
    // - 16 = 24, bottom becomes 22, download y = 22 - 16 = 6. Without upload, download takes the
    // bottom slot at y = 24.
    if (m_uploadRate >= kLeastRate) {
        out.append(make(QStringLiteral("UploadBadge"), bottom - size.height(),
            QString::asprintf("%.0f", m_uploadRate)));
        bottom -= size.height() + kBadgeGap;
    }
    if (m_downloadRate >= kLeastRate) {
        out.append(make(QStringLiteral("DownloadBadge"), bottom - size.height(),
            QString::asprintf("%.0f", m_downloadRate)));
    }
    return out;
}

void BadgeView::draw(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRect whole(0, 0, width(), height());
    QApplication::windowIcon().paint(&painter, whole);
    for (const Badge &badge : badges()) {
        ZQIconInterface::icnsImageForImageName(badge.imageName)
            .paint(&painter, badge.imageRect.toRect());
        painter.setFont(badgeFont(badge.fontPointSize));
        // A soft shadow below and to the right of the white text.
        for (const QPointF &spread :
            { QPointF(0, 0), QPointF(1, 0), QPointF(0, 1), QPointF(1, 1) }) {
            // Four faint copies, half a point apart, shifted 2 points down and right, form the
            // shadow under the white text.
            painter.setPen(QColor(0, 0, 0, 70));
            painter.drawText(badge.imageRect.translated(QPointF(2, 2) + spread * 0.5),
                Qt::AlignCenter, badge.text);
        }
        painter.setPen(Qt::white);
        painter.drawText(badge.imageRect, Qt::AlignCenter, badge.text);
    }
}

QImage BadgeView::renderedImage(qreal devicePixelRatio) const
{
    // The image holds size times ratio pixels but reports the view's logical size, so draw works
    // in view points.
    QImage image(size() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter);
    return image;
}

void BadgeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    draw(painter);
}
