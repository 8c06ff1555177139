/*
 * Tests the shell's widgets one by one, each built alone and checked for its painting, its key and
 * mouse handling or how its alerts close. The helpers in the anonymous namespace are shared by the
 * slots: one records layer-backed button callbacks, one answers toolbar validation, one fills
 * table models, and two render onto white and sample a spinner's ring. The palette tests take
 * their rows from uitest::addPaletteRows and measure with uitest::strongestContrast. One slot
 * re-runs this executable as a child process, marked by an environment variable, so that an
 * assertion ends only the child.
 */
#include "ui/UiTestSupport.h"
#include "ui/widgets/ImageStore.h"
#include "ui/widgets/MainToolBarView.h"
#include "ui/widgets/MainViewSmallBottomBar.h"
#include "ui/widgets/NoSelectionInfoViewController.h"
#include "ui/widgets/Popover.h"
#include "ui/widgets/ZQAlert.h"
#include "ui/widgets/ZQLayerBackedButton.h"
#include "ui/widgets/ZQSmallWarningPopover.h"
#include "ui/widgets/ZQSpinningProgressIndicator.h"
#include "ui/widgets/ZQTableView.h"
#include "ui/widgets/ZQToolbar.h"
#include "ui/widgets/ZQToolbarItem.h"
#include "ui/widgets/ZQWarningViewController.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Appends one word per callback, so a test can compare both which callbacks came and in what order
// against a QStringList.
struct RecordingDelegate : ZQLayerBackedButtonDelegate
{
    // Tests clear this between steps, so each comparison covers only the last input.
    QStringList calls;
    void layerBackedButtonWasPressed(ZQLayerBackedButton *) override { calls << "pressed"; }
    void layerBackedButtonDoubleClicked(ZQLayerBackedButton *) override { calls << "double"; }
    void upButtonPressed(ZQLayerBackedButton *) override { calls << "up"; }
    void downButtonPressed(ZQLayerBackedButton *) override { calls << "down"; }
    void leftButtonPressed(ZQLayerBackedButton *) override { calls << "left"; }
    void rightButtonPressed(ZQLayerBackedButton *) override { calls << "right"; }
};

// Answers a toolbar's questions with values that each data row sets; an empty optional stands for
// "no answer", which lets the row decide whether validation falls through to the next source.
struct ValidatingDelegate : ZQToolbarDelegate
{
    // Asked first by the toolbar validation under test; in the rows, a set value here decides the
    // result whatever uiAnswer holds.
    std::optional<bool> toolbarAnswer;
    // Used only when toolbarAnswer is empty; if both are empty the item ends up enabled.
    std::optional<bool> uiAnswer;
    // Must be set before the ZQToolbar is built, because the toolbar asks the delegate for its
    // items through toolbarItemForItemIdentifier.
    QAction *item = nullptr;
    // One default identifier, so the toolbar asks for exactly one item, and it gets `item`
    // whatever identifier it passes.
    QStringList toolbarDefaultItemIdentifiers(ZQToolbar *) override { return { "Item" }; }
    QAction *toolbarItemForItemIdentifier(ZQToolbar *, const QString &, bool) override
    {
        return item;
    }
    std::optional<bool> validateToolbarItem(QAction *) override { return toolbarAnswer; }
    std::optional<bool> validateUserInterfaceItem(QAction *) override { return uiAnswer; }
};

// Rows of two cells "row,column"; only the second column is editable.
void fillWithCells(QStandardItemModel &model, int rows)
{
    // With rows = 2 the cells read "0,0", "0,1", "1,0", "1,1"; setEditable(c == 1) leaves only
    // column 1 editable, which is where Return must start editing.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 2; ++c) {
            auto *cell = new QStandardItem(QString("%1,%2").arg(r).arg(c));
            cell->setEditable(c == 1);
            model.setItem(r, c, cell);
        }
    }
}

// Filling with white first makes every pixel the widget leaves transparent read as grey 255, so
// the tests can check both dark marks and untouched areas.
QImage renderedOnWhite(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    // Only DrawChildren is passed, without DrawWindowBackground, so the widget's own background
    // fill is not painted and only its drawing lands on the white.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The grey at a point of a 100-point spinner's ring: the angle runs clockwise from twelve
// o'clock, the radius is the middle of a fin.
int ringGrey(const QImage &image, double clockwiseDegrees)
{
    // Zero degrees points straight up; positive angles go clockwise because y grows downwards on
    // screen, hence the minus before the cosine.
    const double a = qDegreesToRadians(clockwiseDegrees);
    // The middle of a fin is (30 + 54) / 2 = 42 units of a 128-unit frame; scaled to 100 points
    // that is r = 32.8125.
    const double r = 100 * (30.0 + 54.0) / 2 / 128;
    // For 0 degrees this samples pixel (50, 17); for 30 degrees x = 50 + 16.4 and y = 50 - 28.4,
    // truncated to (66, 21).
    return qGray(image.pixel(int(50 + r * std::sin(a)), int(50 - r * std::cos(a))));
}

// Records on which thread every frame is painted.
class PaintThreadSpinner : public ZQSpinningProgressIndicator
{
public:
    // Appended before the base class paints, so each painted frame adds one entry even if the
    // painting itself returns early.
    QList<QThread *> paintThreads;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        paintThreads << QThread::currentThread();
        ZQSpinningProgressIndicator::paintEvent(event);
    }
};

// Counts the mouse presses that reach the watched widget.
class PressCounter : public QObject
{
public:
    // Keeps a pointer to the caller's counter, so the int must outlive this filter.
    explicit PressCounter(int *count)
        : m_count(count)
    { }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++*m_count;
        // Returning false lets the press go on to the watched widget, so counting never changes
        // what the toolbar does.
        return false;
    }

private:
    int *m_count;
};

} // namespace

class TestShellWidgets : public QObject
{
    Q_OBJECT

private slots:
    void buttonStateImages();
    void buttonKeysAndControlClick();
    void spinnerFrames();
    void spinnerStartsWhenShown();
    void spinnerRingTurnsClockwise();
    void spinnerStoppedRingIsFaint();
    void spinnerQuarterPie();
    void spinnerPaintsOnTheMainThreadOnly();
    void spinnerKnowsOnlyTheSpinningStyle();
    void spinnerFollowsThePalette_data();
    void spinnerFollowsThePalette();
    void noSelectionViewFollowsThePalette_data();
    void noSelectionViewFollowsThePalette();
    void themeImagesFollowThePalette_data();
    void themeImagesFollowThePalette();
    void adaptiveSpaceWidth_data();
    void adaptiveSpaceWidth();
    void adaptiveSpaceIgnoresTheActivatingClick();
    void toolbarItemValidation_data();
    void toolbarItemValidation();
    void tableKeys();
    void tableKeysThroughTheTable();
    void barsKeepTheirColours();
    void warningBannerFillsItsHost();
    void alertsKeepTheirOwnCompletion();
    void alertCancelButton();
    void alertReportsOnceHoweverItCloses_data();
    void alertReportsOnceHoweverItCloses();
    void alertTextsArePlain();
    void questionWithoutCancelIsRefused();
    void alertsTakeTheWidthTheirTextNeeds_data();
    void alertsTakeTheWidthTheirTextNeeds();
    void alertsWrapLongNamesAndPaths_data();
    void alertsWrapLongNamesAndPaths();
    void alertTextCopiesWithoutItsBreaks();
    void smallWarningPopover();
    void noSelectionView();
};

// The shown image name is the base name plus a suffix taken from the state: state 1 adds
// "_selected", state 0 shows the bare name.
void TestShellWidgets::buttonStateImages()
{
    RecordingDelegate delegate;
    ZQLayerBackedButton button(QRect(0, 0, 58, 58), &delegate, "modeBarScanNetwork_58x58");
    QCOMPARE(button.shownImageName(), QString("modeBarScanNetwork_58x58"));
    button.setButtonState(1);
    QCOMPARE(button.shownImageName(), QString("modeBarScanNetwork_58x58_selected"));
    // State 2 is kept as the button's state, but the image of the previous state stays.
    button.setButtonState(2); // only stored: the image stays
    QCOMPARE(button.buttonState(), 2);
    QCOMPARE(button.shownImageName(), QString("modeBarScanNetwork_58x58_selected"));
    button.setButtonState(0);
    QCOMPARE(button.shownImageName(), QString("modeBarScanNetwork_58x58"));
    QCOMPARE(button.highlightedImageName(), QString("modeBarScanNetwork_58x58_highlighted"));
}

// Return, A and Space must reach no callback; each arrow key maps to its own callback; a
// control-click is reported as a double click, a plain click as a press.
void TestShellWidgets::buttonKeysAndControlClick()
{
    RecordingDelegate delegate;
    ZQLayerBackedButton button(QRect(0, 0, 58, 58), &delegate, "modeBarWOL_58x58");
    button.show();
    QTest::keyClick(&button, Qt::Key_Return);
    QTest::keyClick(&button, Qt::Key_A);
    QTest::keyClick(&button, Qt::Key_Space);
    QVERIFY(delegate.calls.isEmpty());
    QTest::keyClick(&button, Qt::Key_Up);
    QTest::keyClick(&button, Qt::Key_Down);
    QTest::keyClick(&button, Qt::Key_Left);
    QTest::keyClick(&button, Qt::Key_Right);
    QCOMPARE(delegate.calls, QStringList({ "up", "down", "left", "right" }));
    delegate.calls.clear();
    QTest::mouseClick(&button, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
    QCOMPARE(delegate.calls, QStringList({ "double" }));
    delegate.calls.clear();
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(delegate.calls, QStringList({ "pressed" }));
}

// A new spinner animates from position 0, and each updateFrame steps down by one with wrap-around:
// 0 becomes 11, then 10.
void TestShellWidgets::spinnerFrames()
{
    ZQSpinningProgressIndicator spinner;
    QVERIFY(spinner.isAnimating());
    QCOMPARE(spinner.position(), 0);
    spinner.updateFrame();
    QCOMPARE(spinner.position(), 11);
    spinner.updateFrame();
    QCOMPARE(spinner.position(), 10);
    // A value makes the spinner determinate, which also ends the animation.
    spinner.setDoubleValue(25);
    QVERIFY(!spinner.isIndeterminate());
    QVERIFY(!spinner.isAnimating());
    // startAnimation on a determinate spinner is refused and isAnimating stays false.
    spinner.startAnimation(); // determinate: nothing
    QVERIFY(!spinner.isAnimating());
}

// A spinner can be animating without a frame source: the source appears only once the spinner is
// in a shown window and goes away with stopAnimation.
void TestShellWidgets::spinnerStartsWhenShown()
{
    QWidget window;
    auto *spinner = new ZQSpinningProgressIndicator;
    QVERIFY(spinner->isAnimating());
    QVERIFY(!spinner->hasFrameSource());
    spinner->setParent(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(spinner->hasFrameSource());
    const int before = spinner->position();
    // QTRY because the position moves only when the frame source fires from the event loop.
    QTRY_VERIFY(spinner->position() != before);
    spinner->stopAnimation();
    QVERIFY(!spinner->hasFrameSource());
    // Stopping does not hide the spinner by default.
    QVERIFY(spinner->isVisible()); // shown when stopped by default
}

// Renders two frames one step apart and samples the fin middle at fixed angles; below 30 counts as
// the leading black fin, below 60 as its trail, above 200 as nearly blank.
void TestShellWidgets::spinnerRingTurnsClockwise()
{
    ZQSpinningProgressIndicator spinner;
    spinner.resize(100, 100);
    QImage frame = renderedOnWhite(spinner);
    // The leading fin stands at twelve o'clock, the trail fades away counter-clockwise.
    QVERIFY2(ringGrey(frame, 0) < 30, qPrintable(QString::number(ringGrey(frame, 0))));
    QVERIFY(ringGrey(frame, -30) < 60);
    QVERIFY(ringGrey(frame, 30) > 200);
    // The position drops from 0 to 11 (see spinnerFrames), and the lead moves clockwise by one fin
    // of 30 degrees.
    spinner.updateFrame();
    frame = renderedOnWhite(spinner);
    // One step on, the lead has moved clockwise to one o'clock.
    QVERIFY(ringGrey(frame, 30) < 30);
    QVERIFY(ringGrey(frame, 0) < 60);
    QVERIFY(ringGrey(frame, 60) > 200);
}

// All 12 fins, 30 degrees apart, are checked one by one, so a single dark fin left over from the
// animation would fail.
void TestShellWidgets::spinnerStoppedRingIsFaint()
{
    ZQSpinningProgressIndicator spinner;
    spinner.resize(100, 100);
    spinner.stopAnimation();
    const QImage frame = renderedOnWhite(spinner);
    // Every fin at alpha 0.2 over white.
    for (int fin = 0; fin < 12; ++fin)
        QVERIFY2(qAbs(ringGrey(frame, fin * 30) - 204) <= 6,
            qPrintable(QStringLiteral("fin %1: %2").arg(fin).arg(ringGrey(frame, fin * 30))));
    QCOMPARE(qGray(frame.pixel(50, 50)), 255); // the centre stays free
}

// A value of 25 turns the ring into a filled quarter from twelve o'clock to three, plus an outline
// circle.
void TestShellWidgets::spinnerQuarterPie()
{
    ZQSpinningProgressIndicator spinner;
    spinner.resize(100, 100);
    QVERIFY(spinner.isAnimating());
    spinner.setDoubleValue(25);
    QVERIFY(!spinner.isAnimating());
    const QImage frame = renderedOnWhite(spinner);
    auto greyAt = [&](int dx, int dy) { return qGray(frame.pixel(50 + dx, 50 + dy)); };
    // Each sample lies 15 points diagonally from the centre: only the upper-right one, inside the
    // quarter, is black.
    QCOMPARE(greyAt(15, -15), 0); // from twelve o'clock clockwise to three
    QCOMPARE(greyAt(-15, -15), 255);
    QCOMPARE(greyAt(15, 15), 255);
    QCOMPARE(greyAt(-15, 15), 255);
    // The outline ring goes all round, radius (size - line width) / 2.1.
    const int r = qRound((100 - 2) / 2.1);
    // The darkest of the three radii r - 1, r and r + 1 is taken, so an outline that lands a pixel
    // off still counts.
    auto ringAt = [&](int dx, int dy) {
        return std::min({ greyAt(dx * (r - 1), dy * (r - 1)), greyAt(dx * r, dy * r),
            greyAt(dx * (r + 1), dy * (r + 1)) });
    };
    // Samples the left and bottom of the ring, both outside the quarter, so a dark value there
    // comes only from the outline.
    QVERIFY(ringAt(-1, 0) < 100);
    QVERIFY(ringAt(0, 1) < 100);
    // At radius 43, inside the ring on the left, nothing is painted: the pie does not reach there.
    QCOMPARE(greyAt(-(r - 4), 0), 255);
}

// With threaded animation the frames may be timed off the main thread, but each paintEvent
// recorded must run on the application's thread.
void TestShellWidgets::spinnerPaintsOnTheMainThreadOnly()
{
    QWidget window;
    auto *spinner = new PaintThreadSpinner;
    spinner->setParent(&window);
    spinner->resize(32, 32);
    spinner->setUsesThreadedAnimation(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(spinner->hasFrameSource());
    const int start = spinner->position();
    QTRY_VERIFY(spinner->position() != start);
    // More than one paint is awaited so that at least one frame painted after the animation
    // started is checked, not only the first paint on show.
    QTRY_VERIFY(spinner->paintThreads.size() > 1);
    for (QThread *thread : std::as_const(spinner->paintThreads))
        QCOMPARE(thread, QCoreApplication::instance()->thread());
    // Switching back keeps it turning from the same timer kind of source.
    spinner->setUsesThreadedAnimation(false);
    QVERIFY(spinner->isAnimating());
    QVERIFY(spinner->hasFrameSource());
}

// setStyle reports whether the style was taken: Spinning is accepted, Bar is refused with a
// warning and the spinner stays indeterminate.
void TestShellWidgets::spinnerKnowsOnlyTheSpinningStyle()
{
    ZQSpinningProgressIndicator spinner;
    QVERIFY(spinner.setStyle(ZQSpinningProgressIndicator::Style::Spinning));
    // Declares the warning as expected, so the refusal's message is not reported as an unexpected
    // one.
    QTest::ignoreMessage(QtWarningMsg, "Non-spinning styles not available.");
    QVERIFY(!spinner.setStyle(ZQSpinningProgressIndicator::Style::Bar));
    QVERIFY(spinner.isIndeterminate());
}

void TestShellWidgets::spinnerFollowsThePalette_data()
{
    // The rows, with their palette column, come from the shared UI test support.
    uitest::addPaletteRows();
}

// A spinner nobody gave a colour stands out from the window's ground under either palette, as
// in the machine's wake-on-LAN status, which waits on the wireless answer with one.
void TestShellWidgets::spinnerFollowsThePalette()
{
    QFETCH(QPalette, palette);
    QWidget window;
    window.setPalette(palette);
    window.resize(40, 40);
    // No colour is set on the spinner, so whatever it paints comes from the palette it inherits
    // from the window.
    auto *spinner = new ZQSpinningProgressIndicator(&window);
    spinner->setGeometry(4, 4, 32, 32);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The contrast is measured over the spinner's rectangle of the grabbed window against the
    // palette's window colour; 3 is the threshold the test sets for a mark to be seen.
    const double contrast = uitest::strongestContrast(
        window.grab().toImage(), spinner->geometry(), palette.color(QPalette::Window));
    // What a mark needs to be seen.
    QVERIFY2(contrast >= 3, qPrintable(QString::number(contrast)));
}

void TestShellWidgets::noSelectionViewFollowsThePalette_data()
{
    // Each view name is paired with the palette rows, so the message and the spinner are checked
    // under every palette.
    uitest::addPaletteRows({ "message", "spinner" });
}

// The placeholder of an empty pane reads on the window's ground under either palette, and the
// palette may change after it was made; yet it stays a quiet placeholder beside the window's
// own text.
void TestShellWidgets::noSelectionViewFollowsThePalette()
{
    QFETCH(QString, view);
    QFETCH(QPalette, palette);
    QWidget window;
    // The placeholder exists before the palette is set on its window, which covers a palette
    // change after the view was made.
    auto *placeholder = new NoSelectionInfoViewController(&window);
    placeholder->resize(200, 120);
    window.resize(200, 120);
    window.setPalette(palette);
    placeholder->displayActivityMessage("Connecting ...");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The static_cast gives both branches the same type, since the message field and the indicator
    // are of different widget classes.
    const QWidget *shown = view == QLatin1String("message")
        ? static_cast<QWidget *>(placeholder->messageTextField())
        : placeholder->activityIndicator();
    const QColor ground = palette.color(QPalette::Window);
    const double contrast = uitest::strongestContrast(
        window.grab().toImage(), QRect(shown->mapTo(&window, QPoint()), shown->size()), ground);
    // Lower bound: readable as text. Upper bound: under half the window text's own contrast, e.g.
    // if that is 15 the placeholder must stay below 7.5.
    QVERIFY2(contrast >= ui::kTextContrast, qPrintable(QString::number(contrast)));
    // Plainly quieter: under half as far from the ground as the window's text.
    QVERIFY2(contrast < ui::contrastRatio(palette.color(QPalette::WindowText), ground) / 2,
        qPrintable(QString::number(contrast)));
}

// View names of images from the image store; each is checked under every palette row.
void TestShellWidgets::themeImagesFollowThePalette_data()
{
    // The port results' connect arrow, the scanner's two display-mode segments and "Scan".
    uitest::addPaletteRows({ "connectArrow", "TB_ShowLastScanTemplate", "toolbarHistoryIcon",
        "TB_ShowLastScanTemplate2" });
}

// The images of the installed icon theme that take the desktop's text colour are made out on
// the window under either palette, also when the application's palette changes after the
// button was made, as when the desktop turns dark.
void TestShellWidgets::themeImagesFollowThePalette()
{
    QFETCH(QString, view);
    QFETCH(QPalette, palette);
    // The application palette is global to the process; the guard restores it even when a check
    // returns early, so later slots do not inherit this row's palette.
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    QToolButton button;
    button.setAutoRaise(true);
    button.setIcon(ui::ImageStore::icon(view));
    button.setIconSize(QSize(16, 16));
    button.resize(32, 32);
    // Set after the icon was given to the button, as when the desktop changes its colours while
    // the button already exists.
    QApplication::setPalette(palette);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    const QImage shot = button.grab().toImage();
    // The ground is read from the grabbed pixels at (1, 1) rather than from the palette, because
    // the auto-raised button paints its own background.
    const QColor ground = shot.pixelColor(1, 1);
    // The 16-point icon sits centred in the 32-point button, at (8, 8).
    const double contrast = uitest::strongestContrast(shot, QRect(8, 8, 16, 16), ground);
    QVERIFY2(contrast >= ui::kMarkContrast,
        qPrintable(QStringLiteral("%1 on %2").arg(contrast).arg(uitest::describe(ground.rgb()))));
}

// The rows fit width = viewWidth + offset - 16, floored at -8: 116 - 100 - 16 = 0, 100 gives -16
// raised to -8, 400 gives 284, 109 gives -7.
void TestShellWidgets::adaptiveSpaceWidth_data()
{
    QTest::addColumn<int>("viewWidth");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("expected");
    QTest::newRow("exactly zero") << 116 << -100 << 0;
    QTest::newRow("floor is -8") << 100 << -100 << -8;
    QTest::newRow("wide") << 400 << -100 << 284;
    QTest::newRow("just above floor") << 109 << -100 << -7;
}

void TestShellWidgets::adaptiveSpaceWidth()
{
    QFETCH(int, viewWidth);
    QFETCH(int, offset);
    QFETCH(int, expected);
    QWidget linked;
    linked.resize(10, 10);
    linked.show();
    ZQToolbarAdaptiveSpaceItem item("Spacer");
    item.setLeftOffset(offset);
    item.setLinkedView(&linked);
    QToolBar toolbar;
    toolbar.addAction(&item);
    // Resizing after the view is linked checks that the spacer follows its frame, not only the
    // size at the time of linking.
    linked.resize(viewWidth, 10); // the spacer follows the view's frame
    QCOMPARE(item.minSize().width(), expected);
    QCOMPARE(item.maxSize().width(), expected);
    // What the toolbar lays out: never narrower than nothing.
    QCOMPARE(toolbar.widgetForAction(&item)->width(), std::max(0, expected));
    // The spacer has no visible label but names itself for the toolbar's customisation palette.
    QCOMPARE(item.label(), QString());
    QCOMPARE(item.paletteLabel(), QString("Adaptive Space Item"));
}

// The spacer's view lets the click that activates its window only activate it: the toolbar
// under it hears nothing of that click, and of every later one as usual.
void TestShellWidgets::adaptiveSpaceIgnoresTheActivatingClick()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *toolbar = new QToolBar;
    layout->addWidget(toolbar);
    ZQToolbarAdaptiveSpaceItem item("Spacer");
    QWidget linked;
    linked.resize(100, 10);
    item.setLinkedView(&linked);
    toolbar->addAction(&item);
    // The toolbar's widget for the spacer must be a ZQClickThroughView that declines the first
    // mouse click.
    auto *view = qobject_cast<ZQClickThroughView *>(toolbar->widgetForAction(&item));
    QVERIFY(view);
    QVERIFY(!view->acceptsFirstMouse());
    int pressesSeenByTheBar = 0;
    PressCounter counter(&pressesSeenByTheBar);
    // Installed on the toolbar, the filter counts only the presses that the view passes on to its
    // parent.
    toolbar->installEventFilter(&counter);

    QWidget other;
    window.show();
    other.show();
    // Another active window makes the next click on the spacer the one that activates its window.
    QApplication::setActiveWindow(&other);
    QTRY_VERIFY(!window.isActiveWindow());
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QTRY_VERIFY(window.isActiveWindow());
    // The activating press did activate the window, yet none of it reached the toolbar.
    QCOMPARE(pressesSeenByTheBar, 0);

    // Once the window is active, a click goes on to the toolbar as usual and is counted.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QCOMPARE(pressesSeenByTheBar, 1);
}

void TestShellWidgets::toolbarItemValidation_data()
{
    // Each answer column uses -1 for "no answer", 0 for false and 1 for true.
    QTest::addColumn<int>("toolbarAnswer"); // -1 no answer
    QTest::addColumn<int>("uiAnswer");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("neither answers") << -1 << -1 << true;
    // The toolbar answer overrides the ui answer, so false and true give a disabled item.
    QTest::newRow("toolbar says no") << 0 << 1 << false;
    QTest::newRow("ui item says no") << -1 << 0 << false;
    // True from the toolbar wins over a false from the ui item.
    QTest::newRow("toolbar says yes") << 1 << 0 << true;
}

void TestShellWidgets::toolbarItemValidation()
{
    QFETCH(int, toolbarAnswer);
    QFETCH(int, uiAnswer);
    QFETCH(bool, enabled);
    ValidatingDelegate delegate;
    if (toolbarAnswer >= 0)
        delegate.toolbarAnswer = toolbarAnswer == 1;
    if (uiAnswer >= 0)
        delegate.uiAnswer = uiAnswer == 1;
    ZQToolbarItem item("Item");
    // Starting in the opposite state makes every row prove that validate() changed the item.
    item.setEnabled(!enabled);
    delegate.item = &item;
    // The toolbar is built after delegate.item is set, and attached before validation so the item
    // belongs to it.
    ZQToolbar toolbar("t", &delegate);
    toolbar.attach();
    item.validate();
    QCOMPARE(item.isEnabled(), enabled);
}

// performKeyPressFromKeyDown returns true when it took the key and false when the table should
// handle it.
void TestShellWidgets::tableKeys()
{
    QStandardItemModel model;
    fillWithCells(model, 2);
    ZQTableView table;
    table.setModel(&model);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.show();
    QStringList calls;

    // Without handlers the keys fall through to the table.
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    // With no handlers set, Left is not taken.
    QVERIFY(!ui::performKeyPressFromKeyDown(&table, table.keyHandlers(), &left));

    table.keyHandlers().goLeft = [&](QAbstractItemView *) { calls << "left"; };
    table.keyHandlers().deleteSelection = [&](QAbstractItemView *) { calls << "delete"; };
    QVERIFY(ui::performKeyPressFromKeyDown(&table, table.keyHandlers(), &left));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Delete with no selection is taken (a beep) but does not call deleteSelection.
    QVERIFY(
        ui::performKeyPressFromKeyDown(&table, table.keyHandlers(), &del)); // no selection: beep
    QCOMPARE(calls, QStringList({ "left" }));
    table.selectRow(1);
    QVERIFY(ui::performKeyPressFromKeyDown(&table, table.keyHandlers(), &del));
    QCOMPARE(calls, QStringList({ "left", "delete" }));

    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return with row 1 selected starts editing its first editable column, column 1, and opens an
    // editor.
    QVERIFY(ui::performKeyPressFromKeyDown(&table, table.keyHandlers(), &ret));
    QCOMPARE(table.currentIndex().column(), 1); // the first editable column
    QVERIFY(table.indexWidget(table.currentIndex()) || table.findChild<QLineEdit *>());
    // A preventEnterEditing handler returning true makes Return fall through instead of editing.
    table.keyHandlers().preventEnterEditing = [](QAbstractItemView *) { return true; };
    QVERIFY(!ui::performKeyPressFromKeyDown(&table, table.keyHandlers(), &ret));

    // A row without an editable column falls through.
    table.keyHandlers().preventEnterEditing = nullptr;
    // With the row's only editable cell locked, Return has nothing to edit and falls through.
    model.item(1, 1)->setEditable(false);
    QVERIFY(!ui::performKeyPressFromKeyDown(&table, table.keyHandlers(), &ret));
}

// Sends real key clicks through the shown table, so the table's own handling and the owner's
// handlers run together.
void TestShellWidgets::tableKeysThroughTheTable()
{
    QStandardItemModel model;
    fillWithCells(model, 3);
    ZQTableView table;
    table.setModel(&model);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::SingleSelection);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    // With nothing selected: Delete is the table's own while the owner deletes nothing, and
    // Return only beeps.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Unlike tableKeys, no deleteSelection handler is set here, so Delete with nothing selected is
    // left to the table.
    QVERIFY(!ui::performKeyPressFromKeyDown(&table, table.keyHandlers(), &del));
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return with nothing selected is still taken but opens no editor.
    QVERIFY(ui::performKeyPressFromKeyDown(&table, table.keyHandlers(), &ret));
    QVERIFY(!qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    int left = 0;
    table.keyHandlers().goLeft = [&](QAbstractItemView *) { ++left; };
    table.selectRow(0);
    // The current cell is set to (0, 1) so it can be checked that Left leaves it where it is.
    table.setCurrentIndex(model.index(0, 1));
    QTest::keyClick(&table, Qt::Key_Left);
    QCOMPARE(left, 1);
    QCOMPARE(table.currentIndex(), model.index(0, 1)); // the owner took the key
    // Up and down are the table's own.
    QTest::keyClick(&table, Qt::Key_Down);
    // Down moves both the current index and the single-row selection to row 1.
    QCOMPARE(table.currentIndex().row(), 1);
    QCOMPARE(table.selectionModel()->selectedRows().value(0).row(), 1);
    // Return edits the first editable cell with its text selected.
    QTest::keyClick(&table, Qt::Key_Return);
    // After Down the current row is 1, so the editor opens on cell "1,1" with its whole text
    // selected.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->selectedText(), QString("1,1"));
}

void TestShellWidgets::barsKeepTheirColours()
{
    MainToolBarView toolbarView;
    toolbarView.resize(20, 10);
    // The toolbar view paints an opaque grey that covers the white underneath.
    QCOMPARE(renderedOnWhite(toolbarView).pixel(10, 5), qRgb(53, 53, 53));

    // The bottom bar is see-through inside its one-point border.
    QWidget ground;
    // The red, auto-filled ground shows whatever the bottom bar leaves unpainted.
    ground.resize(40, 12);
    ground.setAutoFillBackground(true);
    QPalette red = ground.palette();
    red.setColor(QPalette::Window, Qt::red);
    ground.setPalette(red);
    auto *bar = new MainViewSmallBottomBar(&ground);
    bar->setGeometry(0, 0, 40, 12);
    QImage image(ground.size(), QImage::Format_ARGB32);
    // Default render flags include the ground's background, so the red is painted before the bar.
    ground.render(&image);
    const QRgb border = qRgb(171, 178, 188);
    // The one-point border is checked on all four edges, in the middle of each.
    QCOMPARE(image.pixel(0, 6), border);
    QCOMPARE(image.pixel(39, 6), border);
    QCOMPARE(image.pixel(20, 0), border);
    QCOMPARE(image.pixel(20, 11), border);
    // Inside the border the red shows through, also at (1, 1) just inside the corner.
    QCOMPARE(image.pixel(20, 6), qRgb(255, 0, 0));
    QCOMPARE(image.pixel(1, 1), qRgb(255, 0, 0));
}

// The banner fills its host and follows its resizes; with a sibling given it goes under that
// sibling, without one on top of everything.
void TestShellWidgets::warningBannerFillsItsHost()
{
    QWidget host;
    host.resize(300, 200);
    auto *sibling = new QWidget(&host);
    host.show();
    auto *below = new ZQWarningViewController;
    below->autoresizeAndAddToView(&host, sibling);
    QCOMPARE(below->geometry(), host.rect());
    const QObjectList order = host.children();
    // Earlier children are painted first, so a lower index puts the banner beneath the sibling.
    QVERIFY(order.indexOf(below) < order.indexOf(sibling)); // under the sibling
    auto *onTop = new ZQWarningViewController;
    onTop->autoresizeAndAddToView(&host);
    QCOMPARE(host.children().last(), onTop);
    host.resize(420, 260);
    QCOMPARE(below->geometry(), QRect(0, 0, 420, 260));
    QCOMPARE(onTop->geometry(), QRect(0, 0, 420, 260));

    // The banner's own grey, its text as given, its button running the owner's block.
    QImage image(onTop->size(), QImage::Format_ARGB32);
    onTop->render(&image);
    QCOMPARE(image.pixel(2, 2), qRgb(244, 244, 244));
    // Markup is set but the label stays plain text, so the tags would be shown literally instead
    // of being rendered.
    onTop->warningLabel()->setText("<b>Host was not scanned, yet.</b>");
    QCOMPARE(onTop->warningLabel()->textFormat(), Qt::PlainText);
    int ran = 0;
    // Clicking before any block is set must do nothing.
    onTop->actionButton()->click(); // no block yet: nothing
    onTop->setActionBlock([&] { ++ran; });
    onTop->actionButton()->click();
    QCOMPARE(ran, 1);
}

// Two alerts on one window must each call their own completion: buttons report 1000 upwards in
// order, so "Two" gives 1001 and "Only" gives 1000.
void TestShellWidgets::alertsKeepTheirOwnCompletion()
{
    QWidget window;
    window.show();
    int first = 0, second = 0;
    QMessageBox *a = ZQAlert::showSheetModalForWindow(
        &window, "First", "", QMessageBox::Warning, "Cancel", { "One", "Two" },
        [&](int code) { first = code; }, nullptr);
    QMessageBox *b = ZQAlert::showSheetModalForWindow(
        &window, "Second", "", QMessageBox::Warning, QString(), { "Only" },
        [&](int code) { second = code; }, nullptr);
    uitest::buttonTitled(a, "Two")->click();
    QCOMPARE(first, 1001);
    QCOMPARE(second, 0);
    b->buttons().at(0)->click();
    QCOMPARE(second, 1000);
    QCOMPARE(first, 1001);
}

// The Cancel button calls the cancel block only; the completion stays uncalled, so dismissed
// remains 0.
void TestShellWidgets::alertCancelButton()
{
    QWidget window;
    window.show();
    int dismissed = 0;
    bool cancelled = false;
    QMessageBox *box = ZQAlert::showSheetModalForWindow(
        &window, "Delete Host From Scan History", "Do you really want to delete this host?",
        QMessageBox::Critical, "Cancel", { "Delete" }, [&](int code) { dismissed = code; },
        [&] { cancelled = true; });
    QAbstractButton *cancel = nullptr;
    for (QAbstractButton *b : box->buttons()) {
        if (b->text() == "Cancel")
            cancel = b;
    }
    QVERIFY(cancel);
    cancel->click();
    QVERIFY(cancelled);
    QCOMPARE(dismissed, 0);
}

// With a cancel title, Escape and closing both run the cancel block; with no cancel title, closing
// reports the lone button as 1000; Return picks the first button, also 1000.
void TestShellWidgets::alertReportsOnceHoweverItCloses_data()
{
    QTest::addColumn<QString>("cancelTitle");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Escape runs the cancel block") << "Cancel"
                                                  << "escape"
                                                  << "cancel";
    QTest::newRow("closing runs the cancel block") << "Cancel"
                                                   << "close"
                                                   << "cancel";
    QTest::newRow("a lone button is what closing means") << ""
                                                         << "close"
                                                         << "1000";
    QTest::newRow("Return takes the first button") << "Cancel"
                                                   << "return"
                                                   << "1000";
}

void TestShellWidgets::alertReportsOnceHoweverItCloses()
{
    QFETCH(QString, cancelTitle);
    QFETCH(QString, how);
    QFETCH(QString, expected);
    QWidget window;
    window.show();
    QStringList heard;
    // QPointer because the box may be deleted once it closes.
    QPointer<QMessageBox> box = ZQAlert::showSheetModalForWindow(
        &window, "Quit anyway?", "", QMessageBox::Warning, cancelTitle, { "Quit anyway" },
        [&](int code) { heard << QString::number(code); }, [&] { heard << "cancel"; });
    QVERIFY(QTest::qWaitForWindowExposed(box));
    if (how == "escape")
        QTest::keyClick(box, Qt::Key_Escape);
    else if (how == "return")
        QTest::keyClick(box, Qt::Key_Return);
    else
        box->close();
    // Either outcome counts as closed: deleted or only hidden.
    QTRY_VERIFY(box.isNull() || !box->isVisible());
    // Exactly one entry, so no way of closing may report twice or both run the cancel block and
    // call the completion.
    QCOMPARE(heard, QStringList { expected });
}

// The title and the informative text both carry markup with a link; each of the two labels showing
// "printer" must be plain text that opens no links.
void TestShellWidgets::alertTextsArePlain()
{
    QWidget window;
    window.show();
    const QString name = "<a href=\"http://x\">printer</a><img src=y>";
    QMessageBox *box = ZQAlert::showSheetModalForWindow(&window, name, "Host " + name,
        QMessageBox::Critical, "Cancel", { "Delete" }, nullptr, nullptr);
    const QList<QLabel *> labels = box->findChildren<QLabel *>();
    int withName = 0;
    for (QLabel *label : labels) {
        if (!label->text().contains("printer"))
            continue;
        ++withName;
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(!label->openExternalLinks());
    }
    QCOMPARE(withName, 2);
    box->close();
}

// An alert of two answers and no cancel button could not be closed (Escape and quitting stop
// at it): the test build's assertion ends the program that asks for one. The alert is asked
// for in a child run of this test, which must die of it.
void TestShellWidgets::questionWithoutCancelIsRefused()
{
#ifdef QT_NO_DEBUG
    // Without assertions the child would not end, so a release build fails this test outright.
    QFAIL("this build compiles assertions out; the test build keeps them");
#endif
    // Set only in the environment of the child started below, it tells the child to ask for the
    // alert.
    static const char kChild[] = "TARVIK_ALERT_WITHOUT_CANCEL";
    // In the child, the alert with two answers and no cancel must trip the assertion; reaching the
    // QFAIL means it did not.
    if (qEnvironmentVariableIsSet(kChild)) {
        QWidget window;
        ZQAlert::showSheetModalForWindow(&window, "Replace the file?", "", QMessageBox::Warning,
            QString(), { "Replace", "Keep Both" }, nullptr, nullptr);
        QFAIL("an alert without an escape answer was shown");
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QSignalSpy finished(&child, &QProcess::finished);
    // Passing the slot name runs only this test in the child.
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("questionWithoutCancelIsRefused") });
    QVERIFY(finished.wait(60000));
    const QByteArray output = child.readAll();
    // An assertion aborts, which QProcess reports as a crash; with channels merged its message is
    // found in the output.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY2(
        output.contains("an alert asking a question has no cancel button"), output.constData());
}

// The popover's button runs the block and leaves it open; closing it deletes the warning, which
// the QPointer shows as null.
void TestShellWidgets::smallWarningPopover()
{
    QWidget anchor;
    anchor.resize(100, 30);
    anchor.show();
    int pressed = 0;
    QPointer<ZQSmallWarningPopover> warning = ZQSmallWarningPopover::warningWithPositioningView(
        &anchor, "Title", "Subtitle", "Go", [&] { ++pressed; });
    QVERIFY(warning->popover()->isVisible());
    QCOMPARE(warning->headerLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(warning->subtitleLabel()->textFormat(), Qt::PlainText);
    warning->button()->click();
    QCOMPARE(pressed, 1);
    QVERIFY(warning->popover()->isVisible()); // stays open
    warning->popover()->close();
    QTRY_VERIFY(warning.isNull());
    // A second warning without a block must still open.
    QPointer<ZQSmallWarningPopover> again = ZQSmallWarningPopover::warningWithPositioningView(
        &anchor, "Title", "Subtitle", "Go", nullptr);
    QVERIFY(again->popover()->isVisible());
    again->popover()->close();
}

// An activity message shows and animates the indicator; a plain message hides it again and shows
// its text as plain text.
void TestShellWidgets::noSelectionView()
{
    NoSelectionInfoViewController view;
    view.show();
    view.displayActivityMessage("Scanning...");
    QVERIFY(view.activityIndicator()->isVisible());
    QVERIFY(view.activityIndicator()->isAnimating());
    view.displayMessage("No Selection");
    QVERIFY(!view.activityIndicator()->isVisible());
    QCOMPARE(view.messageTextField()->text(), QString("No Selection"));
    QCOMPARE(view.messageTextField()->textFormat(), Qt::PlainText);
}

// Both rows have a short title, one with a single sentence, one with a paragraph of six repeated
// sentences.
void TestShellWidgets::alertsTakeTheWidthTheirTextNeeds_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("informative");
    QTest::newRow("short title, one sentence") << "MAC Address Invalid"
                                               << "00-00-0c-12-34-56 is not a valid MAC address.";
    QTest::newRow("short title, a paragraph")
        << "Port Invalid"
        << QString("The port is refused by every host that was asked for it. ").repeated(6);
}

// Under a short title the informative text is not wrapped into the title's width: it takes
// the width it needs, up to the width at which a long title is wrapped too.
void TestShellWidgets::alertsTakeTheWidthTheirTextNeeds()
{
    QFETCH(QString, message);
    QFETCH(QString, informative);
    QWidget window;
    window.show();
    QMessageBox *box = ZQAlert::showSheetModalForWindow(
        &window, message, informative, QMessageBox::Warning, QString(), { "OK" }, nullptr, nullptr);
    const auto closeBox = qScopeGuard([box] { box->close(); });
    QVERIFY(QTest::qWaitForWindowExposed(box));
    auto *label = box->findChild<QLabel *>("qt_msgbox_informativelabel");
    QVERIFY(label);
    // The width the informative text would take on one line.
    const int needed = label->fontMetrics().horizontalAdvance(informative);
    // E.g. on a 1920-point screen half is 960, so the limit is 500; a text needing 300 must then
    // get at least 301, a much longer one at least 500.
    const int limit = std::min(box->screen()->availableGeometry().width() / 2, 500);
    // QTRY because the box may settle its layout after it is first exposed.
    QTRY_VERIFY2(label->width() >= std::min(needed + 1, limit),
        qPrintable(QStringLiteral("%1 of %2").arg(label->width()).arg(needed)));
    QVERIFY(box->width() <= box->screen()->availableGeometry().width());
}

// Each row puts a long name or path with no break point into the message, the informative text, or
// both.
void TestShellWidgets::alertsWrapLongNamesAndPaths_data()
{
    // Nothing in them where Qt may wrap a line: no space, hyphen or slash.
    const QString name = QString("Livingroom_Mediacenter_").repeated(6);
    const QString path
        = "/home/" + QString("someone_with_a_long_folder_name_").repeated(4) + "/storedata";
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("informative");
    QTest::newRow("a favourite's name in the message") << "Nothing was sent to " + name + "."
                                                       << "The address could not be found.";
    QTest::newRow("a path in the informative text")
        << "The change could not be saved."
        << "Another program is using the scan database \"" + path + "\" right now.";
    QTest::newRow("a host's name in both") << name + " could not be deleted."
                                           << "Try again once " + name + " is stored.";
}

// A name or path with nowhere to wrap was cut at the alert's edge, part of it never shown.
void TestShellWidgets::alertsWrapLongNamesAndPaths()
{
    QFETCH(QString, message);
    QFETCH(QString, informative);
    QWidget window;
    window.show();
    QMessageBox *box = ZQAlert::showSheetModalForWindow(
        &window, message, informative, QMessageBox::Warning, QString(), { "OK" }, nullptr, nullptr);
    const auto closeBox = qScopeGuard([box] { box->close(); });
    QVERIFY(QTest::qWaitForWindowExposed(box));
    // What the helper reads as shown must equal the text given, so no part of it may be lost or
    // changed.
    QCOMPARE(uitest::shownText(box), message);
    QCOMPARE(uitest::shownInformativeText(box), informative);
    for (const char *name : { "qt_msgbox_label", "qt_msgbox_informativelabel" }) {
        auto *label = box->findChild<QLabel *>(name);
        QVERIFY(label);
        // Each label must end inside the box, and the helper must find no line that the label
        // cuts.
        QTRY_VERIFY(label->geometry().right() < box->width());
        const QString cut = uitest::linesCutByTheLabel(label);
        QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(name, cut)));
    }
    QVERIFY(box->width() <= box->screen()->availableGeometry().width());
}

// Where the desktop's style lets the user select an alert's text, what is copied reads as
// the alert does: no invisible break inside the name.
void TestShellWidgets::alertTextCopiesWithoutItsBreaks()
{
    // The same unbreakable name as in the wrap test, so the alert has to insert break points into
    // it.
    const QString message = "Nothing was sent to " + QString("Livingroom_Mediacenter_").repeated(6);
    QWidget window;
    window.show();
    QMessageBox *box = ZQAlert::showSheetModalForWindow(
        &window, message, "", QMessageBox::Warning, QString(), { "OK" }, nullptr, nullptr);
    const auto closeBox = qScopeGuard([box] { box->close(); });
    QVERIFY(QTest::qWaitForWindowExposed(box));
    box->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(box));
    auto *label = box->findChild<QLabel *>("qt_msgbox_label");
    QVERIFY(label);
    // The label holds U+200B, a zero-width space, where the name may wrap.
    QVERIFY(label->text().contains(QChar(0x200b)));
    // Made selectable here, because the desktop's style may not make it so.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setFocus();
    // Selects the whole label text, break characters included.
    label->setSelection(0, int(label->text().size()));
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    // The copied text must equal the message with no zero-width spaces, though the label itself
    // holds them.
    QCOMPARE(QGuiApplication::clipboard()->text(), message);
}

// Creates the application and runs each private slot in the order declared, each _data slot
// feeding the test of the same name.
QTEST_MAIN(TestShellWidgets)
#include "TestShellWidgets.moc"
