#pragma once

#include "ui/widgets/ZQTableView.h"

#include <algorithm>
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTextLayout>
#include <QWidget>

// What the window tests share: the folder their screenshots go to, finding the alerts the
// program shows and their buttons, and the palettes and measures of the tests that check a
// view reads under any palette.
namespace uitest {

// screenshots/ in the build folder, made when missing: written for a reader to look at, never
// committed.
inline QString screenshotFolder()
{
    const QString folder = qEnvironmentVariable("TARVIK_BUILD_DIR", QDir::currentPath())
        + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

// The shown alert of that object name; null when none is shown.
inline QMessageBox *openAlert(const QString &objectName)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (box && box->isVisible() && box->objectName() == objectName)
            return box;
    }
    return nullptr;
}

// An alert's message as it reads: the zero-width points where a long link may wrap are not
// seen.
inline QString shownText(const QMessageBox *box)
{
    return QString(box->text()).remove(QChar(0x200b));
}

// The same for the alert's informative text.
inline QString shownInformativeText(const QMessageBox *box)
{
    return QString(box->informativeText()).remove(QChar(0x200b));
}

// The lines of a word-wrapped label wider than the label, laid out as the label lays them out
// ("line 2 is 1336 wide in 727"); empty when every line fits, none of the text cut at its edge.
inline QString linesCutByTheLabel(const QLabel *label)
{
    const int width = label->contentsRect().width();
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList cut;
    int number = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++number;
        if (line.naturalTextWidth() > width)
            cut << QStringLiteral("line %1 is %2 wide in %3")
                       .arg(number)
                       .arg(line.naturalTextWidth())
                       .arg(width);
    }
    layout.endLayout();
    return cut.join(QLatin1String("; "));
}

// A surface that keeps the texts painted on it, as the painter hands them on (one piece per
// run of one direction), instead of pixels: what a cell drew, read as text.
class DrawnTexts : public QPaintDevice
{
public:
    QStringList texts() const { return m_engine.texts; }
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 1000;
        case PdmHeight:
            return 500;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    struct Engine : QPaintEngine
    {
        Engine()
            : QPaintEngine(QPaintEngine::AllFeatures)
        { }
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override { }
        // Shapes and pictures leave no trace; Qt's own fallbacks for them call each other.
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
        void drawPath(const QPainterPath &) override { }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
        void drawPolygon(const QPoint *, int, PolygonDrawMode) override { }
        void drawTextItem(const QPointF &, const QTextItem &item) override { texts << item.text(); }
        Type type() const override { return QPaintEngine::User; }
        QStringList texts;
    };
    mutable Engine m_engine;
};

// Every alert shown now, whatever its name or parent.
inline QList<QMessageBox *> visibleAlerts()
{
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            boxes << box;
    return boxes;
}

// The alert's button of that title; null when it has none.
inline QAbstractButton *buttonTitled(QMessageBox *box, const QString &title)
{
    for (QAbstractButton *b : box->buttons()) {
        if (b->text() == title)
            return b;
    }
    return nullptr;
}

// A click of that button at `at` in `widget`, sent through its window as the desktop sends it:
// a right press there also asks for the context menu, and a pop-up it opens takes the release.
inline void clickThroughWindow(QWidget *widget, Qt::MouseButton button, QPoint at)
{
    QWidget *window = widget->window();
    QTest::mouseClick(window->windowHandle(), button, {}, widget->mapTo(window, at));
}

// The light palette of Qt's own style, the same on every desktop.
inline QPalette lightPalette()
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

// A dark palette as dark desktop themes set it: grey window and buttons, darker lists, white
// text; the shades of the bevels (light, mid, dark, shadow) stay as the light palette has them.
inline QPalette darkPalette()
{
    QPalette dark = lightPalette();
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(42, 42, 42));
    dark.setColor(QPalette::AlternateBase, QColor(66, 66, 66));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

// The rows of a test that renders views under both palettes: a "palette" column with a light
// and a dark row; with views named, a "view" column before it and both rows for each view.
inline void addPaletteRows(const QStringList &views = {})
{
    if (views.isEmpty()) {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << lightPalette();
        QTest::newRow("dark") << darkPalette();
        return;
    }
    QTest::addColumn<QString>("view");
    QTest::addColumn<QPalette>("palette");
    for (const QString &view : views) {
        QTest::addRow("%s, light", qPrintable(view)) << view << lightPalette();
        QTest::addRow("%s, dark", qPrintable(view)) << view << darkPalette();
    }
}

// How far the strongest pixel inside `area` of a rendered image stands from `ground`, as a
// contrast ratio: a text or mark there reads when it reaches what text or marks need.
inline double strongestContrast(const QImage &image, const QRect &area, const QColor &ground)
{
    double strongest = 1;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            strongest = std::max(strongest, ui::contrastRatio(image.pixelColor(x, y), ground));
    return strongest;
}

// A pixel as "red,green,blue", for failure messages.
inline QString describe(QRgb pixel)
{
    return QStringLiteral("%1,%2,%3").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}

// How far a view's own ground may stand from the window's before it glares (or sinks) in the
// window, as a contrast ratio.
inline constexpr double kGroundNearTheWindow = 2.5;

// What is wrong with a text drawn inside `textArea` of `shot` (a grab of a window whose ground
// is `windowGround`): its own ground, taken at `groundAt`, stands too far from the window's, or
// the text's strongest pixel too close to that ground. Empty when it reads.
inline QString textOnGroundFault(
    const QImage &shot, const QColor &windowGround, QPoint groundAt, const QRect &textArea)
{
    const QColor ownGround = shot.pixelColor(groundAt);
    if (ui::contrastRatio(ownGround, windowGround) > kGroundNearTheWindow)
        return QStringLiteral("ground %1 in a window of %2")
            .arg(describe(ownGround.rgb()), describe(windowGround.rgb()));
    const double contrast = strongestContrast(shot, textArea, ownGround);
    if (contrast < ui::kTextContrast)
        return QStringLiteral("text at %1 on %2").arg(contrast).arg(describe(ownGround.rgb()));
    return {};
}

// The same for the widget `text` inside `window`, on the ground found at the top right corner
// of `ground`.
inline QString textOnGroundFault(
    const QImage &shot, const QWidget &window, const QWidget &ground, const QWidget &text)
{
    return textOnGroundFault(shot, window.palette().color(QPalette::Window),
        ground.mapTo(&window, QPoint(ground.width() - 2, 1)),
        QRect(text.mapTo(&window, QPoint()), text.size()));
}

} // namespace uitest
