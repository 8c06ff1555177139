/*
 * Tests the preferences window controller using TestPane panes, each with its own first size,
 * resizable axes and commitEditing answer. Each test builds a window from a list of panes, where a
 * null entry becomes a flexible toolbar space. It then drives the window through toolbar actions,
 * selection calls, keys or stored defaults. Finally it checks the selection, title, pane size,
 * position and what was written back to UserDefaults. That store persists across tests, so init
 * wipes the window keys first, while the shared window from MainPreferencesWindowController is one
 * object reused by the last two tests.
 */
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "ui/IsolatedTestMain.h"
#include "ui/prefs/MainPreferencesWindowController.h"
#include "ui/prefs/ZQPreferencesViewController.h"
#include "ui/prefs/ZQPreferencesWindowController.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <QAction>
#include <QMenuBar>
#include <QToolBar>
#include <QtTest>

namespace {

// A pane of a given first size that may grow in either direction and may refuse to let go.
class TestPane : public ZQPreferencesViewController
{
public:
    TestPane(const QString &identifier, QSize size, bool wide = false, bool tall = false)
        : m_identifier(identifier)
        , m_wide(wide)
        , m_tall(tall)
    {
        // This first size is what savedSizes later expects as the pane's minimum size once it sits
        // in a window.
        resize(size);
    }

    QString identifier() const override { return m_identifier; }
    QIcon toolbarItemImage() const override { return {}; }
    QString toolbarItemLabel() const override { return m_identifier + QStringLiteral(" label"); }
    // Both axis answers always carry a value here, so the controller never has to fall back on a
    // default.
    std::optional<bool> hasResizableWidth() const override { return m_wide; }
    std::optional<bool> hasResizableHeight() const override { return m_tall; }
    // Returning false is what the switching and closing tests rely on to make the controller keep
    // the current pane and the open window.
    bool commitEditing() override { return !refuses; }

    // Public so a test can flip it after the window is built and shown, without blocking the first
    // selection.
    bool refuses = false;

private:
    QString m_identifier;
    bool m_wide;
    bool m_tall;
};

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standard();
}

// Clears the selection key, the top-left key and the frame key of every pane identifier used here,
// so nothing saved by one test is restored in the next; a new identifier must be added to the list
// to be cleared.
void forgetWindowSettings()
{
    for (const QString &key : { ZQPreferencesWindowController::SelectedIdentifierKey,
             ZQPreferencesWindowController::FrameTopLeftKey })
        defaults().remove(key);
    for (const char *pane : { "small", "large", "grows", "other", "third" })
        defaults().remove(ZQPreferencesWindowController::FrameKeyFormat.arg(QLatin1String(pane)));
}

} // namespace

class TestPreferencesWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void switchingKeepsTheTopLeftCorner();
    void selectionPlaceAndSizeComeBack();
    void unknownIdentifierOpensTheFirstPane();
    void savedSizes_data();
    void savedSizes();
    void malformedStoredTextsAreIgnored_data();
    void malformedStoredTextsAreIgnored();
    void nextAndPreviousWrap();
    void refusingPaneKeepsTheWindow();
    void theSharedWindow();
    void closesWithItsKeys_data();
    void closesWithItsKeys();

private:
    // The unique_ptr ends the window with its scope, which selectionPlaceAndSizeComeBack uses to
    // finish one window before building another.
    std::unique_ptr<ZQPreferencesWindowController> makeWindow(
        QList<ZQPreferencesViewController *> panes, const QString &title = QString())
    {
        return std::make_unique<ZQPreferencesWindowController>(panes, title);
    }
};

void TestPreferencesWindow::initTestCase()
{
    // Bundled defaults must be in place before any window reads the store.
    defaults().registerBundledDefaults();
    // Closing the preferences window, the last one on screen, would quit the program.
    TarvikX_AppDelegate::instance()->setTerminator([] {});
}

void TestPreferencesWindow::init()
{
    forgetWindowSettings();
}

void TestPreferencesWindow::switchingKeepsTheTopLeftCorner()
{
    auto *small = new TestPane("small", { 300, 200 });
    auto *large = new TestPane("large", { 420, 360 });
    auto window = makeWindow({ small, large });
    // The observer is added after construction, so only the two switches below are counted, giving
    // 2.
    int changes = 0;
    const quint64 token = platform::NotificationCenter::defaultCenter().addObserver(
        ZQPreferencesWindowController::DidChangeViewNotification, window.get(),
        [&](const platform::Notification &) { ++changes; });
    // Moved before showing; the position is read back after exposure because the window system may
    // adjust it.
    window->move(140, 90);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QPoint topLeft = window->pos();
    QCOMPARE(window->selectedViewController(), small);
    QCOMPARE(small->size(), QSize(300, 200));
    QCOMPARE(window->windowTitle(), QString("small label"));

    // Triggering the toolbar action takes the same path as a click on the item.
    window->toolbarItemForIdentifier("large")->trigger();
    QCOMPARE(window->selectedViewController(), large);
    QCOMPARE(window->selectedToolbarItemIdentifier(), QString("large"));
    QCOMPARE(large->size(), QSize(420, 360));
    QCOMPARE(window->pos(), topLeft);
    QCOMPARE(window->windowTitle(), QString("large label"));
    window->selectControllerWithIdentifier("small");
    QCOMPARE(small->size(), QSize(300, 200));
    // Below 300 proves the window shrank back from the large pane's height of 360.
    QVERIFY(window->height() < 300);
    QCOMPARE(window->pos(), topLeft);
    QCOMPARE(changes, 2);
    // The lambda captures a local counter, so the observer must go before the function returns.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

void TestPreferencesWindow::selectionPlaceAndSizeComeBack()
{
    {
        auto window = makeWindow({ new TestPane("small", { 300, 200 }),
            new TestPane("grows", { 320, 240 }, true, true) });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->selectControllerWithIdentifier("grows");
        // The window grows by 100 by 60, taking the pane from 320 by 240 to 420 by 300, which is
        // the frame text expected under the grows key.
        window->resize(window->size() + QSize(100, 60));
        window->move(210, 160);
        // QTRY polls until the value matches or times out, since saving may happen after further
        // event processing.
        QTRY_COMPARE(
            defaults().stringValue(ZQPreferencesWindowController::FrameKeyFormat.arg("grows")),
            QString("{{0, 0}, {420, 300}}"));
        QTRY_COMPARE(defaults().stringValue(ZQPreferencesWindowController::FrameTopLeftKey),
            ZQPreferencesWindowController::stringFromPoint(window->pos()));
    }
    // Read after the first window is destroyed, so the second one can only get its place from the
    // store.
    const QString place = defaults().stringValue(ZQPreferencesWindowController::FrameTopLeftKey);
    auto *grows = new TestPane("grows", { 320, 240 }, true, true);
    auto again = makeWindow({ new TestPane("small", { 300, 200 }), grows });
    // Nothing is shown, so selection and size must be restored during construction.
    QCOMPARE(again->selectedViewController(), grows);
    QCOMPARE(again->selectedToolbarItemIdentifier(), QString("grows"));
    QCOMPARE(grows->size(), QSize(420, 300));
    QCOMPARE(ZQPreferencesWindowController::stringFromPoint(again->pos()), place);
}

void TestPreferencesWindow::unknownIdentifierOpensTheFirstPane()
{
    // An identifier no pane carries.
    defaults().setValue(ZQPreferencesWindowController::SelectedIdentifierKey, "gone");
    auto *first = new TestPane("small", { 300, 200 });
    // A flexible space ahead of the panes is no pane.
    auto window = makeWindow({ nullptr, first, new TestPane("large", { 420, 360 }) }, "Settings");
    QCOMPARE(window->selectedViewController(), first);
    QCOMPARE(window->windowTitle(), QString("Settings"));
    QCOMPARE(window->toolbarItemIdentifiers(),
        QStringList({ "NSToolbarFlexibleSpaceItem", "small", "large" }));
    // The fallback choice is written back over the unknown identifier.
    QCOMPARE(defaults().stringValue(ZQPreferencesWindowController::SelectedIdentifierKey),
        QString("small"));
}

void TestPreferencesWindow::savedSizes_data()
{
    QTest::addColumn<bool>("wide");
    QTest::addColumn<bool>("tall");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QSize>("shown");
    // Saved width 100 is below the first width 320, so width becomes 320 while height 500 is
    // taken.
    QTest::newRow("narrower than its first size: widened")
        << true << true << "{{0, 0}, {100, 500}}" << QSize(320, 500);
    QTest::newRow("larger: taken") << true << true << "{{0, 0}, {500, 400}}" << QSize(500, 400);
    // Width is not resizable, so it stays 320 while height 400 is taken.
    QTest::newRow("fixed width keeps its first width")
        << false << true << "{{0, 0}, {500, 400}}" << QSize(320, 400);
    QTest::newRow("fixed pane keeps its first size")
        << false << false << "{{0, 0}, {500, 400}}" << QSize(320, 240);
}

void TestPreferencesWindow::savedSizes()
{
    QFETCH(bool, wide);
    QFETCH(bool, tall);
    QFETCH(QString, saved);
    QFETCH(QSize, shown);
    // Stored before the window exists, so construction reads it.
    defaults().setValue(ZQPreferencesWindowController::FrameKeyFormat.arg("grows"), saved);
    auto *pane = new TestPane("grows", { 320, 240 }, wide, tall);
    auto window = makeWindow({ pane });
    QCOMPARE(pane->size(), shown);
    // It never gets smaller than its first size.
    QCOMPARE(pane->minimumSize(), QSize(320, 240));
}

void TestPreferencesWindow::malformedStoredTextsAreIgnored_data()
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("rect");
    // Each row pairs a point text and a rect text that both parsers must reject.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("words") << "left top"
                           << "big";
    QTest::newRow("missing numbers") << "{12}"
                                     << "{{0, 0}, {400}}";
    // 99999999999 lies outside the int range and must be rejected rather than wrapped.
    QTest::newRow("huge numbers") << "{99999999999, 5}"
                                  << "{{0, 0}, {99999999999, 400}}";
    // Three numbers for a point and a negative width are both rejected.
    QTest::newRow("negative size") << "{1, 2, 3}"
                                   << "{{0, 0}, {-400, 300}}";
}

void TestPreferencesWindow::malformedStoredTextsAreIgnored()
{
    QFETCH(QString, point);
    QFETCH(QString, rect);
    QVERIFY(!ZQPreferencesWindowController::pointFromString(point));
    QVERIFY(!ZQPreferencesWindowController::rectFromString(rect));
    defaults().setValue(ZQPreferencesWindowController::FrameTopLeftKey, point);
    defaults().setValue(ZQPreferencesWindowController::FrameKeyFormat.arg("grows"), rect);
    auto *pane = new TestPane("grows", { 320, 240 }, true, true);
    auto window = makeWindow({ pane });
    QCOMPARE(pane->size(), QSize(320, 240));
    // With no valid stored top-left and the window never shown, its position stays at (0, 0).
    QCOMPARE(window->pos(), QPoint(0, 0));
    // The well-formed texts for comparison.
    QCOMPARE(ZQPreferencesWindowController::pointFromString("{12, 34}"), QPoint(12, 34));
    // The fractional width 400.5 rounds to 401.
    QCOMPARE(ZQPreferencesWindowController::rectFromString("{{0, 0}, {400.5, 300}}"),
        QRect(0, 0, 401, 300));
}

void TestPreferencesWindow::nextAndPreviousWrap()
{
    auto *a = new TestPane("small", { 300, 200 });
    auto *b = new TestPane("other", { 300, 200 });
    auto *c = new TestPane("third", { 300, 200 });
    // The null entry still takes an index: a is 0, b is 2, c is 3.
    auto window = makeWindow({ a, nullptr, b, c });
    QCOMPARE(window->selectedViewController(), a);
    // Stepping back from the first pane wraps to the last one.
    window->goPreviousTab();
    QCOMPARE(window->selectedViewController(), c);
    window->goNextTab();
    QCOMPARE(window->selectedViewController(), a);
    // Stepping forward from a passes over the space at index 1 and lands on b.
    window->goNextTab();
    QCOMPARE(window->selectedViewController(), b);
    QCOMPARE(window->indexOfSelectedController(), 2);
    // Index 9 is out of range, so the selection is left as it was.
    window->selectControllerAtIndex(9);
    QCOMPARE(window->selectedViewController(), b);
    // Nothing to step through.
    auto empty = makeWindow({ nullptr });
    empty->goNextTab();
    empty->goPreviousTab();
    QVERIFY(!empty->selectedViewController());
}

void TestPreferencesWindow::refusingPaneKeepsTheWindow()
{
    auto *stubborn = new TestPane("small", { 300, 200 });
    auto *other = new TestPane("other", { 360, 260 });
    auto window = makeWindow({ stubborn, other });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Set only after showing, so the first selection was not blocked.
    stubborn->refuses = true;
    window->toolbarItemForIdentifier("other")->trigger();
    QCOMPARE(window->selectedViewController(), stubborn);
    QCOMPARE(window->selectedToolbarItemIdentifier(), QString("small"));
    // close returns false while the pane refuses, and the window stays visible.
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    stubborn->refuses = false;
    window->toolbarItemForIdentifier("other")->trigger();
    QCOMPARE(window->selectedViewController(), other);
    // Closing asks the newly selected pane, which accepts, so the window hides.
    QVERIFY(window->close());
    QVERIFY(!window->isVisible());
}

void TestPreferencesWindow::theSharedWindow()
{
    // The same pointer comes back on each call, so state carries over into closesWithItsKeys.
    MainPreferencesWindowController *shared
        = MainPreferencesWindowController::sharedPreferencesWindowController();
    QCOMPARE(shared->windowTitle(), QString("Preferences"));
    QCOMPARE(shared->toolbarItemIdentifiers(),
        QStringList({ "GeneralPreferences", "AdvancedPreferences", "PortscanPreferences" }));
    QStringList labels;
    for (ZQPreferencesViewController *pane : shared->viewControllers())
        labels << pane->toolbarItemLabel();
    QCOMPARE(labels, QStringList({ "General", "Advanced", "Portscan" }));
    // Any identifier, including an empty one, restores to the one shared window.
    QCOMPARE(MainPreferencesWindowController::restoreWindowWithIdentifier("anything"), shared);
    QCOMPARE(MainPreferencesWindowController::restoreWindowWithIdentifier(QString()), shared);

    // Each main window's menu opens it.
    QVERIFY(!shared->isVisible());
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    QAction *item = nullptr;
    // Menu entries are matched by object name, not by text; if several match, the last one found
    // wins.
    for (QAction *menu : w->menuBar()->actions()) {
        for (QAction *a : menu->menu() ? menu->menu()->actions() : QList<QAction *>())
            if (a->objectName() == "preferencesMenuItem")
                item = a;
    }
    QVERIFY(item);
    QCOMPARE(item->text(), QString("Preferences..."));
    // A key on every desktop, Ctrl+, where the desktop's scheme has none.
    QVERIFY(!item->shortcut().isEmpty());
    item->trigger();
    QVERIFY(shared->isVisible());
    // Closed so the next test starts with the shared window hidden.
    shared->close();
    w->close();
}

void TestPreferencesWindow::closesWithItsKeys_data()
{
    QTest::addColumn<QKeyCombination>("key");
    QTest::newRow("Ctrl+W") << QKeyCombination(Qt::ControlModifier, Qt::Key_W);
    QTest::newRow("Escape") << QKeyCombination(Qt::Key_Escape);
}

// Opened from a main window's menu, the window closes with the keys a settings window closes
// with, wherever its keyboard is; a pane that refuses to let go keeps it open.
void TestPreferencesWindow::closesWithItsKeys()
{
    QFETCH(QKeyCombination, key);
    MainPreferencesWindowController *shared
        = MainPreferencesWindowController::sharedPreferencesWindowController();
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    QAction *item = nullptr;
    for (QAction *menu : w->menuBar()->actions()) {
        for (QAction *a : menu->menu() ? menu->menu()->actions() : QList<QAction *>())
            if (a->objectName() == "preferencesMenuItem")
                item = a;
    }
    QVERIFY(item);
    item->trigger();
    QVERIFY(shared->isVisible());
    // Activated and awaited so the key lands in a window that has focus.
    shared->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shared));
    QWidget *focused = QApplication::focusWidget();
    // Sent to the focused child when there is one, where a real key press would arrive, otherwise
    // to the window.
    QTest::keyClick(focused ? focused : shared, key.key(), key.keyboardModifiers());
    // QTRY because hiding may happen after further event processing.
    QTRY_VERIFY(!shared->isVisible());

    auto *stubborn = new TestPane("stubborn", { 300, 200 });
    auto window = makeWindow({ stubborn });
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    stubborn->refuses = true;
    // The pane refuses, so the same key must leave the window open.
    QTest::keyClick(window.get(), key.key(), key.keyboardModifiers());
    QVERIFY(window->isVisible());
    stubborn->refuses = false;
    QTest::keyClick(window.get(), key.key(), key.keyboardModifiers());
    QTRY_VERIFY(!window->isVisible());
    // The terminator installed in initTestCase keeps this close from ending the process.
    w->close();
}

TARVIK_ISOLATED_TEST_MAIN(TestPreferencesWindow)
#include "TestPreferencesWindow.moc"
