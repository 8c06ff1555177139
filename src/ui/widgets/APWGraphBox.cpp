/*
 * Frames charts between a stretched back plate and a front frame. Each box makes its three
 * children in the order back, content, front, so the front frame stacks above the charts and the
 * back plate below them. followSize() keeps all three at the box's size. It also grows or shrinks
 * the content widget's charts by how much the box's size changed since the last call.
 */
#include "ui/widgets/APWGraphBox.h"

#include "ui/widgets/WidgetArt.h"

#include <QPainter>
#include <QResizeEvent>
#include <qdrawutil.h>

namespace {

// The plates are 96 x 96 drawings of 3 x 3 tiles: the 32-px corners keep their size and the
// edges and centre stretch over the rest.
constexpr int tileEdge = 32;

void drawNinePart(QWidget *widget, const QString &artName)
{
    static const QSize artSize(3 * tileEdge, 3 * tileEdge);
    // A missing image leaves the widget unpainted.
    const QPixmap art = ui::widgetArt(artName, artSize);
    if (art.isNull())
        return;
    QPainter painter(widget);
    const QMargins corners(tileEdge, tileEdge, tileEdge, tileEdge);
    qDrawBorderPixmap(
        &painter, widget->rect(), corners, art, art.rect(), corners, QTileRules(Qt::StretchTile));
}

} // namespace

APWGraphBoxBack::APWGraphBoxBack(QWidget *parent)
    : QWidget(parent)
{ }

void APWGraphBoxBack::paintEvent(QPaintEvent *)
{
    drawNinePart(this, QStringLiteral("apwSignalGraphBackgroundBackTiled"));
}

APWGraphBoxFront::APWGraphBoxFront(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void APWGraphBoxFront::paintEvent(QPaintEvent *)
{
    drawNinePart(this, QStringLiteral("apwSignalGraphBackgroundFrontTiled"));
}

APWGraphBox::APWGraphBox(QWidget *parent)
    : APWGraphBox(QRect(), parent)
{ }

APWGraphBox::APWGraphBox(const QRect &frame, QWidget *parent)
    : QWidget(parent)
    , m_back(new APWGraphBoxBack(this))
    , m_containerView(new QWidget(this))
    , m_front(new APWGraphBoxFront(this))
{
    // The default QRect() is invalid, so the one-argument constructor leaves the geometry as it
    // is.
    if (frame.isValid())
        setGeometry(frame);
    followSize();
}

void APWGraphBox::addViewToContentView(QWidget *view)
{
    // Brought up to date first, so the new chart, sized to the box here, is not grown again later
    // by a change it never saw.
    followSize();
    view->setParent(m_containerView);
    view->setGeometry(rect());
    view->raise();
    view->show();
}

void APWGraphBox::setContainerView(QWidget *view)
{
    // Only the pointer changes: the widget is not reparented, and followSize() resizes it only if
    // its parent is this box.
    m_containerView = view;
}

void APWGraphBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    followSize();
}

// A hidden box gets its resize events late, some without an old size: the charts grow and
// shrink by what changed since they were last laid out.
void APWGraphBox::followSize()
{
    // A box laid out at 300x200 and now 340x180 gives a change of (40, -20): an expanding 300x200
    // chart becomes 340x180, while one with a fixed width stays 300 wide and becomes 180 high.
    const QSize change = size() - m_laidOutSize;
    m_laidOutSize = size();
    m_back->setGeometry(rect());
    if (m_containerView && m_containerView->parentWidget() == this)
        m_containerView->setGeometry(rect());
    m_front->setGeometry(rect());
    if (!m_containerView || change.isNull())
        return;
    for (QObject *child : m_containerView->children()) {
        auto *chart = qobject_cast<QWidget *>(child);
        if (!chart || chart->isWindow())
            continue;
        const QSizePolicy policy = chart->sizePolicy();
        QRect r = chart->geometry();
        if (policy.horizontalPolicy() != QSizePolicy::Fixed)
            r.setWidth(qMax(0, r.width() + change.width()));
        if (policy.verticalPolicy() != QSizePolicy::Fixed)
            r.setHeight(qMax(0, r.height() + change.height()));
        chart->setGeometry(r);
    }
}
