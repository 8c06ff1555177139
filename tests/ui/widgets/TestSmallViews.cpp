/*
 * Checks several small widgets and helpers. It covers parsing "r;g;b;a" colour text, how far the
 * capsule progress bar fills, the noise and source-list grounds, the plain and rounded-corner
 * boxes, and how the autosizing text field picks a font size. Most checks draw a widget with the
 * shared `shown` helper over white and then read single pixels from the image. Data-driven slots
 * pair with their `_data` rows. Screenshots are saved only for a person to look at; only the pixel
 * checks decide whether a test passes.
 */
#include "ui/IsolatedTestMain.h"
#include "ui/widgets/ColorFromDescription.h"
#include "ui/widgets/ViewWithBackgroundColor.h"
#include "ui/widgets/ViewWithRoundedCorners.h"
#include "ui/widgets/WidgetTestSupport.h"
#include "ui/widgets/ZQAutosizeFontTextField.h"
#include "ui/widgets/ZQMonochromeProgressView.h"
#include "ui/widgets/ZQNoiseView.h"

#include <cmath>

#include <QFontMetricsF>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

using namespace widgettest;

class TestSmallViews : public QObject
{
    Q_OBJECT

private slots:
    void colourTexts_data();
    void colourTexts();
    void progressFill_data();
    void progressFill();
    void sameProgressChangesNothing();
    void noisePatterns_data();
    void noisePatterns();
    void colouredBoxes();
    void autosizeFits_data();
    void autosizeFits();
    void autosizeDrawsCentred();
};

// A valid text has exactly four semicolon-separated integers from 0 to 255, with spaces allowed
// around each part. Every other row expects an invalid QColor.
void TestSmallViews::colourTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("grey-blue") << "232;236;241;255" << QColor(232, 236, 241, 255);
    QTest::newRow("four zeros: clear black") << "0;0;0;0" << QColor(0, 0, 0, 0);
    QTest::newRow("spaces around parts") << " 10 ; 20;30 ;128" << QColor(10, 20, 30, 128);
    QTest::newRow("empty") << "" << QColor();
    QTest::newRow("three parts") << "1;2;3" << QColor();
    QTest::newRow("five parts") << "1;2;3;4;5" << QColor();
    QTest::newRow("above 255") << "256;0;0;255" << QColor();
    QTest::newRow("negative") << "-1;0;0;255" << QColor();
    QTest::newRow("words") << "red;green;blue;alpha" << QColor();
    QTest::newRow("not a number") << "nan;0;0;255" << QColor();
    QTest::newRow("empty part") << "1;;3;4" << QColor();
}

void TestSmallViews::colourTexts()
{
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    const QColor parsed = ui::colorFromStringDescription(text);
    QCOMPARE(parsed.isValid(), colour.isValid());
    // The packed rgba value is compared only for valid results, because an invalid QColor carries
    // no meaningful channels.
    if (colour.isValid())
        QCOMPARE(parsed.rgba(), colour.rgba());
}

void TestSmallViews::progressFill_data()
{
    QTest::addColumn<double>("progress");
    // On a 200 px wide bar, 0.5 reaches x 100, so x 98 is filled and x 102 is not.
    QTest::addColumn<QList<bool>>("filled"); // at x 20, 98, 102 and 190
    const QList<bool> none { false, false, false, false };
    const QList<bool> half { true, true, false, false };
    const QList<bool> all { true, true, true, true };
    QTest::newRow("0") << 0.0 << none;
    QTest::newRow("0.5") << 0.5 << half;
    QTest::newRow("1") << 1.0 << all;
    // Out-of-range values are clamped: below 0 draws as empty and above 1 as full. NaN also draws
    // as empty.
    QTest::newRow("below 0") << -0.5 << none;
    QTest::newRow("above 1") << 2.0 << all;
    QTest::newRow("not a number") << std::nan("") << none;
}

void TestSmallViews::progressFill()
{
    QFETCH(double, progress);
    QFETCH(QList<bool>, filled);
    ZQMonochromeProgressView view;
    view.resize(200, 20);
    view.setProgress(progress);
    const QImage image = shown(view);
    QVERIFY(saveScreenshot(
        view, QString("progress-%1.png").arg(QString(QTest::currentDataTag()).replace(' ', '-'))));
    // The capsule's outline is there in every case.
    QVERIFY(qGray(image.pixel(100, 2)) < 140);
    const QList<int> xs { 20, 98, 102, 190 };
    for (int i = 0; i < xs.size(); ++i) {
        // Row 10 is the vertical middle of the 20 px bar, inside the outline. Filled pixels read
        // dark (grey below 140) and unfilled ones stay pure white.
        const int grey = qGray(image.pixel(xs.at(i), 10));
        QVERIFY2(filled.at(i) ? grey < 140 : grey == 255,
            qPrintable(QString("x %1: grey %2").arg(xs.at(i)).arg(grey)));
    }
}

void TestSmallViews::sameProgressChangesNothing()
{
    ZQMonochromeProgressView view;
    // progressChanged is expected only when the value actually changes, so repeating 0.25 adds no
    // second emission.
    QSignalSpy changes(&view, &ZQMonochromeProgressView::progressChanged);
    view.setProgress(0.25);
    view.setProgress(0.25);
    QCOMPARE(changes.size(), 1);
    view.setProgress(0.75);
    QCOMPARE(changes.size(), 2);
}

void TestSmallViews::noisePatterns_data()
{
    // Picks which view the lambda builds. `largest` is the highest per-pixel offset above the
    // ground colour.
    QTest::addColumn<bool>("sourceList");
    QTest::addColumn<QColor>("ground");
    QTest::addColumn<int>("largest");
    QTest::newRow("noise view") << false << QColor(0, 0, 0) << 3;
    QTest::newRow("source list") << true << QColor(204, 210, 218) << 7;
}

void TestSmallViews::noisePatterns()
{
    QFETCH(bool, sourceList);
    QFETCH(QColor, ground);
    QFETCH(int, largest);
    auto make = [&]() -> std::unique_ptr<QWidget> {
        if (sourceList)
            return std::make_unique<ZQSourceListStyleGradientView>();
        return std::make_unique<ZQNoiseView>();
    };
    std::unique_ptr<QWidget> view = make();
    view->resize(300, 200);
    QImage image(view->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    view->render(&image);
    QVERIFY(saveImage(image, sourceList ? "source-list-ground.png" : "noise-ground.png"));

    // Each pixel is the ground colour plus an offset n, the same n on red, green and blue. For the
    // source list, red therefore runs from 204 to 211.
    QSet<int> values;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int n = qRed(p) - ground.red();
            QCOMPARE(qAlpha(p), 255);
            QCOMPARE(qGreen(p) - ground.green(), n);
            QCOMPARE(qBlue(p) - ground.blue(), n);
            QVERIFY(n >= 0 && n <= largest);
            values.insert(n);
            // Tiles of 128 from the view's origin.
            if (x + 128 < image.width())
                QCOMPARE(image.pixel(x + 128, y), p);
            if (y + 128 < image.height())
                QCOMPARE(image.pixel(x, y + 128), p);
        }
    }
    // Every offset from 0 to `largest` must occur at least once, for example eight distinct values
    // for the source list.
    QCOMPARE(values.size(), largest + 1);

    // The same pattern in every view, and a part redrawn alone matches the whole.
    std::unique_ptr<QWidget> other = make();
    other->resize(300, 200);
    QImage part(other->size(), QImage::Format_ARGB32);
    part.fill(Qt::transparent);
    const QRect piece(131, 70, 60, 90);
    // Renders only the clip region, with the target offset at the piece's own position. The
    // pattern must therefore be anchored to the view, not to the area being painted.
    other->render(&part, piece.topLeft(), QRegion(piece));
    QCOMPARE(part.copy(piece), image.copy(piece));
}

void TestSmallViews::colouredBoxes()
{
    const QColor fill = ui::colorFromStringDescription("232;236;241;255");
    ViewWithRoundedCorners box;
    box.resize(80, 40);
    box.setBoxColor(fill);
    QImage image = shown(box);
    QVERIFY(saveScreenshot(box, "rounded-box.png"));
    // The centre holds the box colour itself, and the top edge holds the grey border.
    QCOMPARE(image.pixel(40, 20), fill.rgb());
    QCOMPARE(image.pixel(40, 0), QColor(217, 217, 217).rgb());
    QCOMPARE(image.pixel(0, 0), qRgb(255, 255, 255)); // the corner is cut round

    ViewWithBackgroundColor ground;
    ground.resize(30, 30);
    ground.setDesiredBackgroundColor(QColor(10, 120, 200));
    image = shown(ground);
    // Opposite corners both match, so the background covers the whole square with no rounding.
    QCOMPARE(image.pixel(0, 0), QColor(10, 120, 200).rgb());
    QCOMPARE(image.pixel(29, 29), QColor(10, 120, 200).rgb());
}

void TestSmallViews::autosizeFits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("how");
    QTest::newRow("fits") << "Wi-Fi"
                          << "own size";
    QTest::newRow("a bit too wide") << "Ethernet adapter (en0)"
                                    << "smaller";
    QTest::newRow("far too wide") << QString(200, QChar('W')) << "smallest, cut";
}

void TestSmallViews::autosizeFits()
{
    QFETCH(QString, text);
    QFETCH(QString, how);
    QFont font;
    font.setPointSizeF(20);
    // fitText must leave 20 px of slack, so the text may be at most 150 px wide.
    const int width = 170;
    const auto fit = ZQAutosizeFontTextField::fitText(text, font, width);
    const qreal shownWidth = QFontMetricsF(fit.font).horizontalAdvance(fit.text);
    QVERIFY(shownWidth <= width - 20);
    if (how == "own size") {
        QCOMPARE(fit.font.pointSizeF(), 20.0);
        QCOMPARE(fit.text, text);
    } else if (how == "smaller") {
        // Between the 20 pt request and the 6 pt floor, the chosen size is the largest at which
        // the whole text fits, to half a point.
        QVERIFY(fit.font.pointSizeF() < 20 && fit.font.pointSizeF() > 6);
        QCOMPARE(fit.text, text);
        // Half a point larger would not have fitted.
        QFont larger = fit.font;
        larger.setPointSizeF(fit.font.pointSizeF() + 0.5);
        QVERIFY(QFontMetricsF(larger).horizontalAdvance(text) > width - 20);
    } else {
        // At the 6 pt floor the text is cut and ends in an ellipsis (U+2026) instead of
        // overflowing.
        QCOMPARE(fit.font.pointSizeF(), 6.0);
        QVERIFY(fit.text.endsWith(QChar(0x2026)));
    }
}

void TestSmallViews::autosizeDrawsCentred()
{
    ZQAutosizeFontTextField field;
    field.resize(300, 60);
    QFont font = field.font();
    font.setPointSize(12);
    field.setFont(font);
    field.setText("Hxg");
    const QImage image = shown(field);
    QVERIFY(saveScreenshot(field, "autosize-field.png"));
    // The scan records the first and last rows that hold any dark pixel, so top and bottom mark
    // the vertical extent of the ink.
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
        }
    }
    QVERIFY(top >= 0);
    // The empty margin above the ink and the one below it may differ by at most 8 px.
    QVERIFY2(std::abs(top - (image.height() - 1 - bottom)) <= 8,
        qPrintable(QString("ink from %1 to %2").arg(top).arg(bottom)));
    QCOMPARE(field.font().pointSize(), 12); // the field's own font stays
}

TARVIK_ISOLATED_TEST_MAIN(TestSmallViews)
#include "TestSmallViews.moc"
