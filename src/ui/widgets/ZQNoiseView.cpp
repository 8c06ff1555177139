#include "ui/widgets/ZQNoiseView.h"

#include "ui/widgets/ColorFromDescription.h"

#include <random>

#include <QHash>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

namespace {

constexpr int tileEdge = 128;
constexpr double lightNoise = 0.015; // 0 to 3
constexpr double strongNoise = 0.03; // 0 to 7

void addNoise(QPainter &painter, const QRect &area, double scale)
{
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    // Tiles start at the view's origin, whatever part is being redrawn.
    painter.drawTiledPixmap(
        area, QPixmap::fromImage(ZQNoiseView::noiseTile(scale)), area.topLeft());
    painter.restore();
}

} // namespace

QImage ZQNoiseView::noiseTile(double scale)
{
    static QHash<double, QImage> tiles;
    auto found = tiles.constFind(scale);
    if (found != tiles.constEnd())
        return *found;
    QImage tile(tileEdge, tileEdge, QImage::Format_Grayscale8);
    std::minstd_rand random(124);
    for (int y = 0; y < tileEdge; ++y) {
        uchar *row = tile.scanLine(y);
        for (int x = 0; x < tileEdge; ++x)
            row[x] = uchar(int((random() % 256) * scale));
    }
    tiles.insert(scale, tile);
    return tile;
}

ZQNoiseView::ZQNoiseView(QWidget *parent)
    : QWidget(parent)
{ }

void ZQNoiseView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), Qt::transparent);
    addNoise(painter, event->rect(), lightNoise);
}

ZQSourceListStyleGradientView::ZQSourceListStyleGradientView(QWidget *parent)
    : QWidget(parent)
{ }

void ZQSourceListStyleGradientView::paintEvent(QPaintEvent *event)
{
    static const QColor ground = ui::colorFromStringDescription(QStringLiteral("204;210;218;255"));
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    QLinearGradient flat(QPointF(0, height()), QPointF(0, 0));
    flat.setColorAt(0, ground);
    flat.setColorAt(1, ground);
    painter.fillRect(event->rect(), flat);
    addNoise(painter, event->rect(), strongNoise);
}
