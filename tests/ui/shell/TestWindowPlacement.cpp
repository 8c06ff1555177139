#include "platform/UserDefaults.h"
#include "ui/IsolatedTestMain.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <QRegion>
#include <QScreen>
#include <QShowEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>

namespace {

// Two monitors side by side under a 30-point top bar: neither free area starts at (0, 0). The
// offscreen platform reads its screens from a file named before the application starts.
const std::string kScreensFile = [] {
    const std::string path = "/tmp/tarvik-screens-" + std::to_string(getpid()) + ".json";
    if (FILE *f = std::fopen(path.c_str(), "w")) {
        std::fputs(R"({"screens": [
            {"name": "left", "x": 0, "y": 30, "width": 800, "height": 600},
            {"name": "right", "x": 800, "y": 30, "width": 800, "height": 600}]})",
            f);
        std::fclose(f);
    }
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).c_str(), 1);
    return path;
}();

QRegion freeArea()
{
    QRegion free;
    for (const QScreen *screen : QGuiApplication::screens())
        free += screen->availableGeometry();
    return free;
}

} // namespace

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { std::remove(kScreensFile.c_str()); }
    void cleanup();
    void newWindowsAreLeftToTheWindowManager();
    void placedWindowsMoveOnlyWhenOutsideTheScreens_data();
    void placedWindowsMoveOnlyWhenOutsideTheScreens();
};

void TestWindowPlacement::initTestCase()
{
    QCOMPARE(QGuiApplication::screens().size(), 2);
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().top(), 30);
}

void TestWindowPlacement::cleanup()
{
    for (MainWindowController *w : TarvikX_AppDelegate::instance()->allWindowControllers())
        w->close();
}

// File > New Window twice: the program gives neither window a place, so the window manager
// places each (apart, clear of the bar) instead of both opening in the free area's corner.
void TestWindowPlacement::newWindowsAreLeftToTheWindowManager()
{
    for (int i = 0; i < 2; ++i) {
        MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY2(!w->testAttribute(Qt::WA_Moved),
            qPrintable(QStringLiteral("window %1 placed by the program at %2,%3")
                           .arg(i)
                           .arg(w->x())
                           .arg(w->y())));
    }
}

void TestWindowPlacement::placedWindowsMoveOnlyWhenOutsideTheScreens_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("spontaneous"); // shown again by the desktop, not by the program
    QTest::addColumn<bool>("moves");
    QTest::newRow("across both monitors, restored from minimised")
        << QPoint(600, 100) << true << false;
    QTest::newRow("across both monitors, shown again") << QPoint(600, 100) << false << false;
    QTest::newRow("outside every screen, shown again") << QPoint(3000, 2000) << false << true;
    QTest::newRow("half under the bottom edge, shown again") << QPoint(100, 450) << false << true;
}

// A window the user (or a restored frame) put somewhere stays there when shown again, across
// two monitors too; one partly outside every screen's free area is brought within.
void TestWindowPlacement::placedWindowsMoveOnlyWhenOutsideTheScreens()
{
    QFETCH(QPoint, at);
    QFETCH(bool, spontaneous);
    QFETCH(bool, moves);
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->resize(w->minimumSizeHint().expandedTo(QSize(500, 380)));
    QVERIFY2(w->frameGeometry().width() < 800 && w->frameGeometry().height() < 600,
        qPrintable(QStringLiteral("%1 x %2").arg(w->width()).arg(w->height())));
    w->move(at);
    QTRY_COMPARE(w->pos(), at);
    if (spontaneous) {
        QShowEvent shown;
        QSpontaneKeyEvent::setSpontaneous(&shown);
        QApplication::sendEvent(w, &shown);
    } else {
        w->hide();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    if (!moves) {
        QCOMPARE(w->pos(), at);
        return;
    }
    QTRY_VERIFY2(QRegion(w->frameGeometry()).subtracted(freeArea()).isEmpty(),
        qPrintable(QStringLiteral("%1,%2").arg(w->x()).arg(w->y())));
}

TARVIK_ISOLATED_TEST_MAIN(TestWindowPlacement)
#include "TestWindowPlacement.moc"
