/*
 * Tests the icon button view and the text-as-button view by sending them synthetic enter, leave,
 * mouse and drag events, then checking their state queries and rendered pixels. One Clicks object
 * serves as delegate for both views and counts the mouse-up and drop callbacks they report. Stage
 * puts the icon view inside a window with a chosen ground colour, so that captures include the
 * icon's shadow. Hover is only honoured once the window is active, so each hover test sends an
 * enter before activating the window and another one after.
 */
#include "ui/IsolatedTestMain.h"
#include "ui/widgets/ShadedIconView.h"
#include "ui/widgets/WidgetTestSupport.h"
#include "ui/widgets/ZQTextFieldAsButtonView.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace widgettest;

namespace {

// Implements both delegate interfaces so that one object can be handed to either view. Each test
// builds its own instance, so every count starts at zero.
struct Clicks : ShadedIconViewDelegate, ZQTextFieldAsButtonViewDelegate
{
    int iconUps = 0;
    int textUps = 0;
    // Every URL the icon view hands on, in the order it was reported.
    QList<QUrl> drops;
    void shadedIconViewMouseUpInside(ShadedIconView *) override { ++iconUps; }
    void shadedIconViewDidReceiveNewDropAtURL(ShadedIconView *, const QUrl &url) override
    {
        drops << url;
    }
    void textFieldAsButtonMouseUpInside(ZQTextFieldAsButtonView *) override { ++textUps; }
};

// Sends the enter event straight to the widget at local point (5, 5), with the matching global
// point. This makes the widget see the pointer arrive without any real pointer movement.
void enter(QWidget *widget)
{
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(widget, &event);
}

// A bare Leave event; the widget is told only that the pointer has gone.
void leave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// Returns the lowest qGray value over all pixels, so a wholly white or empty image gives 255 and
// any black pixel gives 0. The tests use it to measure how dark the ink or icon is.
int darkest(const QImage &image)
{
    int low = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            low = qMin(low, qGray(image.pixel(x, y)));
    return low;
}

// A window of one ground colour with the icon view in it, 10 points in from the edges.
class Stage
{
public:
    // 148 is 128 plus the 10-point margin on each side, so the view sits centred with ground
    // colour all around it.
    explicit Stage(const QColor &ground)
    {
        window.setAutoFillBackground(true);
        QPalette p = window.palette();
        p.setColor(QPalette::Window, ground);
        window.setPalette(p);
        window.resize(148, 148);
        view = new ShadedIconView(&window);
        view->setGeometry(10, 10, 128, 128);
    }
    // Shows the window and then waits for it to become active. Returns false when
    // qWaitForWindowActive times out; the hover tests depend on the window being active.
    bool activate()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }
    // What the window shows, the icon's shadow included.
    QImage image()
    {
        // render draws the window together with its children into an image the size of the window,
        // so the margin around the view is captured too.
        QImage shot(window.size(), QImage::Format_ARGB32);
        window.render(&shot);
        return shot;
    }

    QWidget window;
    // Owned by the window through the parent argument, so it is destroyed with the Stage.
    ShadedIconView *view; // child of the window
};

} // namespace

class TestIconAndTextButtons : public QObject
{
    Q_OBJECT

private slots:
    void iconHoverAndPress_data();
    void iconHoverAndPress();
    void silhouetteOnDarkGround();
    void sameIconNameChangesNothing();
    void drops_data();
    void drops();

    void textHoverAndPress_data();
    void textHoverAndPress();
    void longTextEndsInEllipsis();
    void sameTextChangesNothing();

    void onlyTheLeftButtonClicks_data();
    void onlyTheLeftButtonClicks();

private:
    // Holds the files that drops_data writes. It lives as long as the test object, so the file
    // paths stay valid while the drops rows run.
    QTemporaryDir m_files;
};

void TestIconAndTextButtons::iconHoverAndPress_data()
{
    // Each row runs the whole hover and press sequence with mouse tracking either on or off.
    QTest::addColumn<bool>("tracking");
    QTest::newRow("tracking") << true;
    QTest::newRow("tracking off") << false;
}

void TestIconAndTextButtons::iconHoverAndPress()
{
    QFETCH(bool, tracking);
    Clicks clicks;
    Stage stage(Qt::white);
    ShadedIconView *view = stage.view;
    view->setIconName("com.apple.macbookair");
    view->setDelegate(&clicks);
    view->setMouseTrackingActive(tracking);
    const QImage idle = stage.image();
    // With a white ground, a pixel darker than 200 shows that something was actually drawn.
    QVERIFY(darkest(idle) < 200); // the icon is drawn

    // A window in the background does not follow the pointer.
    enter(view);
    // The window is not active yet, so this enter must be ignored.
    QVERIFY(!view->isHovered());
    QVERIFY(stage.activate());
    enter(view);
    QVERIFY(view->isHovered());
    const QImage hovered = stage.image();
    QVERIFY(darkest(hovered) < 200);
    // Hover always sets isHovered, but it changes the picture only while tracking is on.
    QCOMPARE(hovered != idle, tracking);
    if (tracking)
        QVERIFY(saveImage(hovered, "shaded-icon-hover.png"));

    // sendMouse comes from the shared test support; (64, 64) is the centre of the 128-point view.
    sendMouse(view, QEvent::MouseButtonPress, QPoint(64, 64));
    QVERIFY(view->isPressed());
    const QImage pressed = stage.image();
    QCOMPARE(pressed != hovered, tracking);
    if (tracking)
        QVERIFY(saveImage(pressed, "shaded-icon-pressed.png"));
    if (!tracking) {
        // The press is kept: switching tracking on shows it.
        view->setMouseTrackingActive(true);
        // Pressed state is recorded even while tracking is off, and it shows as soon as tracking
        // is switched back on.
        QVERIFY(stage.image() != idle);
        view->setMouseTrackingActive(false);
    }

    // Released far outside: the click that began here is still reported.
    sendMouse(view, QEvent::MouseButtonRelease, QPoint(-300, -300), Qt::NoButton);
    QVERIFY(!view->isPressed());
    // The click reaches the delegate only when tracking is on; with tracking off the release
    // clears the press but reports nothing.
    QCOMPARE(clicks.iconUps, tracking ? 1 : 0);
    leave(view);
    // After the leave, the whole window must match the first capture pixel for pixel.
    QCOMPARE(stage.image(), idle);
}

void TestIconAndTextButtons::silhouetteOnDarkGround()
{
    Stage stage(QColor(32, 36, 40));
    ShadedIconView *view = stage.view;
    view->setIconName("cibw_Network");
    // whiteMode is already on for this icon name, before any dark background has been requested.
    QVERIFY(view->whiteMode());
    const QImage light = stage.image();
    view->setHasDarkBackground(true);
    const QImage silhouette = stage.image();
    QVERIFY(saveImage(silhouette, "shaded-icon-silhouette.png"));

    // On the dark ground every pixel is a grey between the ground and white, some nearly white.
    int brightest = 0;
    for (int y = 0; y < silhouette.height(); ++y) {
        for (int x = 0; x < silhouette.width(); ++x) {
            const QRgb p = silhouette.pixel(x, y);
            // A red channel within 10 of the blue channel means the pixel is close to grey.
            QVERIFY(qAbs(qRed(p) - qBlue(p)) <= 10);
            brightest = qMax(brightest, qGray(p));
        }
    }
    // At least one pixel brighter than 200, so the silhouette really is drawn in near white.
    QVERIFY(brightest > 200);
    // With a light ground the same icon is drawn in its own colours.
    QVERIFY(light != silhouette);
    bool coloured = false;
    // Stops at the first pixel whose red and blue channels differ by more than 30, which counts as
    // clearly coloured.
    for (int y = 0; y < light.height() && !coloured; ++y)
        for (int x = 0; x < light.width() && !coloured; ++x)
            coloured = qAbs(qRed(light.pixel(x, y)) - qBlue(light.pixel(x, y))) > 30;
    QVERIFY(coloured);
}

void TestIconAndTextButtons::sameIconNameChangesNothing()
{
    ShadedIconView view;
    QSignalSpy changes(&view, &ShadedIconView::iconNameChanged);
    view.setIconName("cibw_Network");
    view.setIconName("cibw_Network");
    // Setting the same name a second time emits nothing.
    QCOMPARE(changes.size(), 1);
    view.setIconName("com.apple.ipad");
    QCOMPARE(changes.size(), 2);
    // whiteMode follows the icon name, and this name turns it off.
    QVERIFY(!view.whiteMode());
}

void TestIconAndTextButtons::drops_data()
{
    // A failure here stops the whole test, because none of the rows can be built without the
    // folder.
    QVERIFY(m_files.isValid());
    const QString png = m_files.filePath("icon.png");
    const QString png2 = m_files.filePath("other.png");
    const QString text = m_files.filePath("notes.txt");
    const QString fakePng = m_files.filePath("fake.png");
    QImage pixels(8, 8, QImage::Format_ARGB32);
    pixels.fill(Qt::darkCyan);
    // Two valid PNGs, so the two-image row can show which of the two URLs reaches the delegate.
    QVERIFY(pixels.save(png) && pixels.save(png2));
    // notes.txt and fake.png get the same text. Only the file content, not the file name suffix,
    // can tell fake.png apart from a real image.
    for (const QString &path : { text, fakePng }) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("just words, not a picture\n");
    }
    auto local = [](const QString &path) { return QUrl::fromLocalFile(path); };

    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("withText");
    QTest::addColumn<bool>("accepted");
    // Only drags made entirely of local image files are accepted. A mix with a non-image, a text
    // file named like an image, a remote URL, or plain text with no URLs is refused.
    QTest::newRow("one image") << QList<QUrl> { local(png) } << false << true;
    QTest::newRow("two images") << QList<QUrl> { local(png2), local(png) } << false << true;
    QTest::newRow("image and text file")
        << QList<QUrl> { local(png), local(text) } << false << false;
    QTest::newRow("text named like an image") << QList<QUrl> { local(fakePng) } << false << false;
    QTest::newRow("remote image") << QList<QUrl> { QUrl("http://198.51.100.5/icon.png") } << false
                                  << false;
    QTest::newRow("text only") << QList<QUrl> {} << true << false;
}

void TestIconAndTextButtons::drops()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, withText);
    QFETCH(bool, accepted);
    Clicks clicks;
    ShadedIconView view;
    view.resize(128, 128);
    view.setDelegate(&clicks);
    QMimeData data;
    // The URL list is only set when it has entries, so the text-only row carries no URL format at
    // all.
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (withText)
        data.setText("198.51.100.21");

    QDragEnterEvent entering(
        QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &entering);
    QCOMPARE(entering.isAccepted(), accepted);
    // The hover state mirrors whether the drag entry was accepted.
    QCOMPARE(view.isHovered(), accepted);
    if (accepted)
        QCOMPARE(entering.dropAction(), Qt::CopyAction);

    // A drop is checked again, whatever the drag's entry said.
    QDropEvent dropping(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &dropping);
    // A drop always clears the hover, whether it is accepted or not.
    QVERIFY(!view.isHovered());
    QCOMPARE(dropping.isAccepted(), accepted);
    // Only the first URL is reported: for the two-images row that is other.png, not icon.png.
    QCOMPARE(clicks.drops, accepted ? QList<QUrl> { urls.first() } : QList<QUrl> {});
}

void TestIconAndTextButtons::textHoverAndPress_data()
{
    // Each row runs the sequence with hover feedback enabled or disabled.
    QTest::addColumn<bool>("hoverActive");
    QTest::newRow("hover on") << true;
    QTest::newRow("hover off") << false;
}

void TestIconAndTextButtons::textHoverAndPress()
{
    QFETCH(bool, hoverActive);
    Clicks clicks;
    ZQTextFieldAsButtonView view;
    view.resize(300, 40);
    view.setFontSize(20);
    view.setLabelText("office-printer");
    view.setOnMousOverActive(hoverActive);
    view.setDelegate(&clicks);
    // Text ink is black, 0.4 grey while hovered, 0.6 grey while pressed.
    const int black = 0, hoverGrey = 102, pressedGrey = 153;
    // Compares the darkest pixel of the rendered view with the expected ink value, allowing ±3 for
    // antialiasing.
    auto inkIs = [&](int expected) { return qAbs(darkest(shown(view)) - expected) <= 3; };
    QVERIFY(inkIs(black));
    QVERIFY(saveScreenshot(view, "text-button.png"));

    // A window in the background does not follow the pointer.
    enter(&view);
    QVERIFY(!view.isHovered());
    view.show();
    QApplication::setActiveWindow(&view);
    QVERIFY(QTest::qWaitForWindowActive(&view));
    enter(&view);
    // The view only reports hover when hover feedback is enabled.
    QCOMPARE(view.isHovered(), hoverActive);
    QVERIFY(inkIs(hoverActive ? hoverGrey : black));
    if (hoverActive)
        QVERIFY(saveScreenshot(view, "text-button-hover.png"));
    sendMouse(&view, QEvent::MouseButtonPress, QPoint(10, 10));
    // The pressed grey shows whether hover feedback is on or off.
    QVERIFY(inkIs(pressedGrey));
    // A release far outside still reports the click, in both rows.
    sendMouse(&view, QEvent::MouseButtonRelease, QPoint(500, 300), Qt::NoButton);
    QCOMPARE(clicks.textUps, 1);
    // No leave has been sent yet, so the ink goes back to the hover grey when hover is active.
    QVERIFY(inkIs(hoverActive ? hoverGrey : black));
    leave(&view);
    QVERIFY(inkIs(black));
}

void TestIconAndTextButtons::longTextEndsInEllipsis()
{
    const QString name = "A very long base-station name that runs far past the edge";
    ZQTextFieldAsButtonView view;
    view.resize(220, 40);
    view.setFontSize(18);
    view.setLabelText(name);
    // The expected cut is computed with the view's own label font over the full width of the view.
    const QString cut
        = QFontMetrics(view.labelFont()).elidedText(name, Qt::ElideRight, view.width());
    // U+2026 is the single-character ellipsis; the cut must also be shorter than the full name.
    QVERIFY(cut.endsWith(QChar(0x2026)) && cut.size() < name.size());
    ZQTextFieldAsButtonView reference;
    reference.resize(220, 40);
    reference.setFontSize(18);
    reference.setLabelText(cut);
    // The long label must render exactly like a label that was given the pre-cut text. This shows
    // the view elides on the right at its own width.
    QCOMPARE(shown(view), shown(reference));
}

void TestIconAndTextButtons::sameTextChangesNothing()
{
    ZQTextFieldAsButtonView view;
    QSignalSpy changes(&view, &ZQTextFieldAsButtonView::labelTextChanged);
    view.setLabelText("local.");
    view.setLabelText("local.");
    // The repeated identical text emits no second change signal.
    QCOMPARE(changes.size(), 1);
}

void TestIconAndTextButtons::onlyTheLeftButtonClicks_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    // The number of mouse-up callbacks that each view is expected to report for that button.
    QTest::addColumn<int>("clicks");
    QTest::newRow("left") << Qt::LeftButton << 1;
    QTest::newRow("right") << Qt::RightButton << 0;
    QTest::newRow("middle") << Qt::MiddleButton << 0;
}

// A right-click on a host's icon or name must not open the editor the left click opens.
void TestIconAndTextButtons::onlyTheLeftButtonClicks()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, clicks);
    Clicks delegate;
    ShadedIconView icon;
    icon.resize(128, 128);
    icon.setIconName("com.apple.macbookair");
    icon.setDelegate(&delegate);
    ZQTextFieldAsButtonView text;
    text.resize(300, 40);
    text.setLabelText("office-printer");
    text.setDelegate(&delegate);
    const QImage iconIdle = shown(icon);
    const QImage textIdle = shown(text);

    // Unlike sendMouse, QTest::mousePress carries the real button, so only the left button should
    // put the view into its pressed state.
    QTest::mousePress(&icon, button, Qt::NoModifier, QPoint(64, 64));
    QCOMPARE(icon.isPressed(), clicks > 0);
    QTest::mouseRelease(&icon, button, Qt::NoModifier, QPoint(64, 64));
    QTest::mousePress(&text, button, Qt::NoModifier, QPoint(10, 10));
    // The text view has no pressed query here, so a press is detected by the rendering differing
    // from idle.
    QCOMPARE(shown(text) != textIdle, clicks > 0); // the pressed grey
    QTest::mouseRelease(&text, button, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(delegate.iconUps, clicks);
    QCOMPARE(delegate.textUps, clicks);
    // After each release, both views must be back to exactly their idle pictures.
    QCOMPARE(shown(icon), iconIdle);
    QCOMPARE(shown(text), textIdle);

    // Another button pressed and let go during a left click neither ends nor doubles it.
    if (button == Qt::LeftButton)
        return;
    QTest::mousePress(&icon, Qt::LeftButton, Qt::NoModifier, QPoint(64, 64));
    // A full click of the other button while the left button is still held down.
    QTest::mouseClick(&icon, button, Qt::NoModifier, QPoint(64, 64));
    QVERIFY(icon.isPressed());
    QCOMPARE(delegate.iconUps, 0);
    QTest::mouseRelease(&icon, Qt::LeftButton, Qt::NoModifier, QPoint(64, 64));
    // Only releasing the left button completes the click, and it is reported exactly once.
    QCOMPARE(delegate.iconUps, 1);
}

TARVIK_ISOLATED_TEST_MAIN(TestIconAndTextButtons)
#include "TestIconAndTextButtons.moc"
