// The wake and SSH view against the lab's remote-login Mac (h7): the first host key is asked
// once, Sleep, Restart and a custom command reach its stand-ins with the status line running
// from "Connecting..." to blank, a wrong password shows the alert, and Wake from the view, the
// tray's submenu and the File menu reach its wake-packet catcher.
#include "iptools/IPToolsFavoritesTreeController.h"
#include "iptools/SshLab.h"
#include "lab/Lab.h"
#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQFavoriteWOL.h"
#include "model/keychain/FakeKeychainBackend.h"
#include "model/keychain/ZQKeychain.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/UndoManager.h"
#include "ui/IsolatedTestMain.h"
#include "ui/UiTestSupport.h"
#include "ui/iptools/IPToolsFavoritesViewController.h"
#include "ui/iptools/IPToolsViewController.h"
#include "ui/iptools/WakeOnLanFavoritesEditingViewController.h"
#include "ui/iptools/WakeOnLanMachineStatusViewControllerViewController.h"
#include "ui/iptools/WakeOnLanViewControllerOSX.h"
#include "ui/iptools/ZQSSHCustomCommandViewController.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/widgets/ZQOutlineView.h"
#include "ui/widgets/ZQSegmentedButton.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QToolButton>

using lab::Lab;

namespace {

ZQFavoriteContainer *labFavourite(const QString &name, const QString &password)
{
    // The favourite is created in the app delegate's shared context, the same one the tests save
    // and the trees and menus read.
    auto *ctx = TarvikX_AppDelegate::instance()->managedObjectContext();
    ZQFavoriteContainer *f = ZQFavoriteContainer::favoriteContainerInContext(ctx);
    f->setName(name);
    ZQFavoriteWOL *s = f->wolFavorite();
    s->setIpAddress(sshlab::host().ip);
    s->setMacAddress(sshlab::host().mac);
    s->setSshEnabled(true);
    s->setSshUsername(sshlab::user());
    s->setSshPassword(password); // kept in memory only
    // Without this link the favourite would exist only in the context and would not be listed in
    // the outline or in any wake submenu; nothing is saved here, so callers call save()
    // themselves.
    IPToolsFavoritesTreeController::fixedContainer(ctx, ZQFavoriteContainer::FavoritesSubtype)
        ->addChildrenObject(f);
    return f;
}

// Tests tell the host-key, error, busy and wake alerts apart by objectName, not by text. Hidden or
// already closed boxes are skipped, so an alert closed by an earlier step is not counted, and the
// result is empty when none matches.
QList<QMessageBox *> shownAlerts(const QString &objectName)
{
    QList<QMessageBox *> out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (box && box->isVisible() && box->objectName() == objectName)
            out << box;
    }
    return out;
}

// The host key may or may not be known yet, depending on the order of the tests.
void acceptHostKeyQuestions()
{
    // Clicks Connect on every shown host-key alert and does nothing when none is up, so the
    // polling loops below can call it on every pass whether or not this run meets the key for the
    // first time.
    for (QMessageBox *alert : shownAlerts("hostKeyAlert")) {
        for (QAbstractButton *b : alert->buttons()) {
            if (b->text() == QLatin1String("Connect"))
                b->click();
        }
    }
}

// Builds the expected Wake-on-LAN magic packet for the lab host as hex text, the form the catcher
// prints: six 0xFF bytes, then the host's 6-byte hardware address 16 times, so 6 + 16*6 = 102
// bytes, or 204 hex digits.
QByteArray magicPacketHex()
{
    QByteArray packet(6, char(0xFF));
    // Colons are stripped before fromHex, so the twelve hex digits of the address become six
    // bytes.
    const QByteArray mac = QByteArray::fromHex(sshlab::host().mac.toLatin1().replace(":", ""));
    for (int i = 0; i < 16; ++i)
        packet += mac;
    // toHex yields lowercase digits, and each catcher line is compared to this text byte for byte.
    return packet.toHex();
}

} // namespace

// QtTest runs initTestCase first and then each slot in declaration order, all on one shared store
// and one lab host, so what one test leaves can be seen by the next.
class TestIPToolsLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sshActionsReachTheHost();
    void wrongPasswordShowsTheAlert();
    void secondActionWhileBusyIsTold();
    void returnOnTheHostKeyQuestionSendsNothing();
    void wakeFromTheViewAndTheSubmenu_data();
    void wakeFromTheViewAndTheSubmenu();
    void wakeAfterUndoSendsTheShownAddress();
    void commandOutlivingItsRemovalEndsAfterUndo();
    void screenshots();

private:
    // Runs one action and answers the status line after each report.
    QStringList run(WakeOnLanViewControllerOSX &view, ZQFavoriteContainer *f,
        const std::function<void()> &action, bool answerHostKey);
};

void TestIPToolsLab::initTestCase()
{
    TARVIK_REQUIRE_LAB();
    // Registers the bundled defaults, so settings the views read have their shipped values.
    platform::UserDefaults::standard().registerBundledDefaults();
    // The fake backend is set before any favourite is made, so SSH passwords never reach a real
    // keychain.
    ZQKeychain::setBackend(std::make_unique<FakeKeychainBackend>());
    // Each run starts from an empty store; if the delete fails, the whole case stops here.
    QVERIFY(TarvikX_AppDelegate::instance()->deleteCoreDataStore());
}

// Records the status label after each status change or finish the SSH coordinator posts, performs
// the action, optionally answers the one host-key question, then waits up to 20 s for the
// favourite to go idle. For a successful action the result is "Connecting...",
// "Authenticating...", "Executing command...", "". A missing question gives a one-item list that
// fails the caller's comparison and names the cause.
QStringList TestIPToolsLab::run(WakeOnLanViewControllerOSX &view, ZQFavoriteContainer *f,
    const std::function<void()> &action, bool answerHostKey)
{
    QStringList statusLine;
    // Passed to both observers as their context; it is destroyed when run returns, and past that
    // point the lambdas' by-reference captures of statusLine and view would dangle.
    QObject context;
    for (const QString &name :
        { QStringLiteral("kZQWOLSSHCoordinatorNotificationSSHOperationChangedStatus"),
            QStringLiteral("kZQWOLSSHCoordinatorNotificationSSHOperationFinished") }) {
        // Registered after the view's own observer, so it reads what the view just wrote.
        platform::NotificationCenter::defaultCenter().addObserver(
            name, [&](const platform::Notification &) { statusLine << view.statusLabel()->text(); },
            &context);
    }
    // The action runs only after both observers exist, so the first report, "Connecting...", is
    // already caught.
    action();
    if (answerHostKey) {
        // Exactly one host-key alert must be shown; two would mean the question was asked twice.
        if (!QTest::qWaitFor([] { return shownAlerts("hostKeyAlert").size() == 1; }, 15000))
            return { QStringLiteral("no host-key question") };
        QMessageBox *alert = shownAlerts("hostKeyAlert").first();
        for (QAbstractButton *b : alert->buttons()) {
            if (b->text() == QLatin1String("Connect"))
                b->click();
        }
    }
    // The wait's result is ignored: on a timeout the partial list goes back and the caller's
    // QCOMPARE shows how far the action got.
    ZQFavoriteWOL *s = f->wolFavorite();
    (void)QTest::qWaitFor(
        [&] {
            // All three busy flags must be clear and the last report blank. The flags alone could
            // pass before anything was recorded, which is why a non-empty list is also required.
            return !s->isPerformingSleep() && !s->isPerformingRestart()
                && !s->isPerformingCustomCommand() && !statusLine.isEmpty()
                && statusLine.last().isEmpty();
        },
        20000);
    return statusLine;
}

void TestIPToolsLab::sshActionsReachTheHost()
{
    // A bare view not inside a main window; it goes away at the end of the test.
    WakeOnLanViewControllerOSX view;
    view.show();
    ZQFavoriteContainer *f = labFavourite("imac", sshlab::password());
    QVERIFY(TarvikX_AppDelegate::instance()->managedObjectContext()->save());
    view.setActiveFavorite(f);
    // The status sequence expected for each of the three successful actions below.
    const QStringList steps { "Connecting...", "Authenticating...", "Executing command...", "" };

    qsizetype before = sshlab::calls().size();
    // true: this first action may meet the host key, so run waits for the question and answers
    // Connect.
    QCOMPARE(run(
                 view, f, [&] { view.sleepButtonPressed(view.sleepButton()); }, true),
        steps);
    QCOMPARE(sshlab::calls().size(), before + 1);
    // The script reaches the host as osascript with -e and the script as separate arguments.
    QCOMPARE(sshlab::calls().last(), "osascript\t-e\ttell application \"System Events\" to sleep");

    // The key is known now: nobody is asked again.
    before = sshlab::calls().size();
    // false: the key was accepted during the sleep run, so no question is waited for, and the next
    // check proves none appeared.
    QCOMPARE(run(
                 view, f, [&] { view.restartButtonPressed(view.restartButton()); }, false),
        steps);
    QVERIFY(shownAlerts("hostKeyAlert").isEmpty());
    QCOMPARE(sshlab::calls().last(), "osascript\t-e\ttell application \"Finder\" to restart");

    QCOMPARE(run(
                 view, f, [&] { view.executeCustomCommand("say hello lab"); }, false),
        steps);
    // before was taken ahead of the restart, so +2 counts the restart and the custom command.
    QCOMPARE(sshlab::calls().size(), before + 2);
    QCOMPARE(sshlab::calls().last(), "say\thello\tlab");
    QVERIFY(shownAlerts("sshErrorAlert").isEmpty());
}

void TestIPToolsLab::wrongPasswordShowsTheAlert()
{
    WakeOnLanViewControllerOSX view;
    view.show();
    // The name "wrong" is what the alert headline must echo; the password is one the host rejects.
    ZQFavoriteContainer *f = labFavourite("wrong", "not the password");
    QVERIFY(TarvikX_AppDelegate::instance()->managedObjectContext()->save());
    view.setActiveFavorite(f);
    const qsizetype before = sshlab::calls().size();
    view.sleepButtonPressed(view.sleepButton());
    // The lambda is called again on each poll, so a host-key question is answered whenever it
    // shows up before the error alert does.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            acceptHostKeyQuestions();
            return !shownAlerts("sshErrorAlert").isEmpty();
        }(),
        20000);
    QMessageBox *alert = shownAlerts("sshErrorAlert").first();
    // The headline names the favourite. The details must say something, but must not repeat the
    // password that was sent.
    QCOMPARE(alert->text(), "An error occured while connecting to wrong...");
    QVERIFY(!alert->informativeText().isEmpty());
    QVERIFY(!alert->informativeText().contains("not the password"));
    // A failed login leaves the status line blank and no command on the host's list.
    QCOMPARE(view.statusLabel()->text(), QString());
    QCOMPARE(sshlab::calls().size(), before);
    // Closed, so later tests that count shown sshErrorAlert boxes do not find this one.
    alert->close();
}

// A second custom command while the first still runs on the host is not sent, and the user is
// told why instead of nothing happening.
void TestIPToolsLab::secondActionWhileBusyIsTold()
{
    WakeOnLanViewControllerOSX view;
    view.show();
    ZQFavoriteContainer *f = labFavourite("busy imac", sshlab::password());
    QVERIFY(TarvikX_AppDelegate::instance()->managedObjectContext()->save());
    view.setActiveFavorite(f);
    const qsizetype before = sshlab::calls().size();
    // A 60-second command stays running on the host long enough for the second attempt below.
    view.executeCustomCommand("sleep 60");
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            acceptHostKeyQuestions();
            // "Executing command..." means login has passed and the first command is running.
            return view.statusLabel()->text() == QLatin1String("Executing command...");
        }(),
        20000);
    QVERIFY(f->wolFavorite()->isPerformingCustomCommand());

    // The busy alert is checked right after this call with QCOMPARE, not QTRY, so it must already
    // be shown when executeCustomCommand returns.
    view.executeCustomCommand("say second");
    QCOMPARE(shownAlerts("sshBusyAlert").size(), 1);
    QMessageBox *alert = shownAlerts("sshBusyAlert").first();
    QCOMPARE(alert->text(), "busy imac is still busy...");
    QCOMPARE(alert->informativeText(),
        "The custom command sent to busy imac earlier has not ended yet, so this one was not "
        "sent. Try again when it has ended.");
    // The alert is window-modal, not application-modal.
    QVERIFY(alert->windowModality() == Qt::WindowModal);
    // The first command goes on.
    QVERIFY(f->wolFavorite()->isPerformingCustomCommand());
    QCOMPARE(view.statusLabel()->text(), "Executing command...");
    QVERIFY(shownAlerts("sshErrorAlert").isEmpty());
    alert->close();
    // Neither command is among the host's recorded calls at this point.
    QCOMPARE(sshlab::calls().size(), before);
}

// A restart of a Mac whose key was never seen: the question appears, and Return (the reflex
// that answers most alerts) refuses the key. No password or command reaches the host, the key
// is not remembered, and the favourite is free again.
void TestIPToolsLab::returnOnTheHostKeyQuestionSendsNothing()
{
    // The temporary directory gives the coordinator its own known_hosts, so the lab key is unknown
    // here whatever earlier tests accepted; the directory goes away with dir at the end of the
    // test.
    QTemporaryDir dir;
    WakeOnLanViewControllerOSX view;
    view.show();
    view.wolSSHCoordinator()->setKnownHostsPath(dir.filePath("known_hosts"));
    ZQFavoriteContainer *f = labFavourite("new imac", sshlab::password());
    QVERIFY(TarvikX_AppDelegate::instance()->managedObjectContext()->save());
    view.setActiveFavorite(f);
    const qsizetype before = sshlab::calls().size();
    view.restartButtonPressed(view.restartButton());
    QTRY_COMPARE_WITH_TIMEOUT(shownAlerts("hostKeyAlert").size(), 1, 15000);
    // Return is pressed on the alert itself; the checks below require that this refuses the key.
    QTest::keyClick(shownAlerts("hostKeyAlert").first(), Qt::Key_Return);
    // The restart flag clearing shows the attempt has ended before anything is checked.
    QTRY_VERIFY_WITH_TIMEOUT(!f->wolFavorite()->isPerformingRestart(), 20000);
    QVERIFY(shownAlerts("hostKeyAlert").isEmpty());
    QCOMPARE(sshlab::calls().size(), before);
    QFile knownHosts(dir.filePath("known_hosts"));
    // Passes when known_hosts was never created, or when it holds nothing but whitespace.
    QVERIFY(!knownHosts.open(QIODevice::ReadOnly) || knownHosts.readAll().trimmed().isEmpty());
    // Any error alert from the refused connection is closed so later tests do not count it.
    for (QMessageBox *alert : shownAlerts("sshErrorAlert"))
        alert->close();
}

// Three rows: the view's own Wake button; the tray submenu while a bare view shows the other
// favourite; the File menu submenu of a main window whose pane shows the other favourite.
void TestIPToolsLab::wakeFromTheViewAndTheSubmenu_data()
{
    QTest::addColumn<QString>("from");
    QTest::newRow("Wake button") << "button";
    QTest::newRow("tray submenu, a pane showing another favourite") << "tray";
    QTest::newRow("File menu of an IP tools window showing another favourite") << "File";
}

// From a menu the user is told in an alert once the packets have left; a pane showing another
// favourite says nothing of it.
void TestIPToolsLab::wakeFromTheViewAndTheSubmenu()
{
    QFETCH(QString, from);
    // A fresh store for each row, so the submenu lists just the two favourites made below.
    QVERIFY(TarvikX_AppDelegate::instance()->deleteCoreDataStore());
    auto *ctx = TarvikX_AppDelegate::instance()->managedObjectContext();
    ZQFavoriteContainer *f = labFavourite("imac", sshlab::password());
    ZQFavoriteContainer *other = labFavourite("Txnas", sshlab::password());
    // Sort index 1 for Txnas; the menu check below expects imac as the first of the two entries.
    other->setSortIndex(1);
    QVERIFY(ctx->save());

    // Runs the catcher script with python3 in sshlab::host().ns on port 9; a count of 2 matches
    // the two packet lines the check at the end expects from one wake.
    auto catcher = Lab::startIn(sshlab::host().ns,
        { QStringLiteral("/usr/bin/python3"), Lab::scriptsDir() + QStringLiteral("/udp-catch.py"),
            QStringLiteral("--port"), QStringLiteral("9"), QStringLiteral("--count"),
            QStringLiteral("2") });
    QByteArray out;
    // Output builds up across polls, and nothing is sent until the catcher has printed "ready".
    QTRY_VERIFY_WITH_TIMEOUT((out += catcher->readAllStandardOutput()).contains("ready"), 5000);

    WakeOnLanViewControllerOSX alone;
    WakeOnLanViewControllerOSX *view = &alone;
    // The dock menu's wake submenu serves the button and tray rows; the File row swaps in the
    // window's own submenu below.
    QMenu *menu = TarvikX_AppDelegate::instance()->dockMenu()->findChild<QMenu *>("wolSubmenu");
    MainWindowController *window = nullptr;
    if (from == "File") {
        window = MainWindowController::spawnNewMainWindowWithMode(3);
        QVERIFY(QTest::qWaitForWindowActive(window));
        IPToolsViewController *mode = window->ipToolsViewController();
        // Rearranged first so the two new favourites are in the tree before one is selected.
        mode->favoritesViewController()->treeController()->rearrangeObjects();
        mode->favoritesViewController()->selectContainer(other);
        view = mode->wolViewController();
        menu = window->findChild<QMenu *>("wolSubmenu");
    } else if (from == "tray") {
        view->setActiveFavorite(other);
    }
    // In the button row the bare view shows nothing yet; in both menu rows it shows Txnas, not the
    // favourite about to be woken.
    QCOMPARE(view->activeFavorite(), from == "button" ? nullptr : other);
    if (from == "button") {
        view->setActiveFavorite(f);
        // The wake button is pressed only after imac is made active, so the packets go to its
        // address.
        view->wakeButtonPressed(view->wakeButton());
        // Said once the packets have left.
        QTRY_COMPARE(view->statusLabel()->text(), "Waking imac...");
        QVERIFY(f->wolFavorite()->isPerformingWOL());
    } else {
        // aboutToShow is emitted by hand, so the submenu builds its entries as if the user opened
        // it.
        emit menu->aboutToShow();
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().first()->text(), "imac");
        // The first entry wakes imac, though the view in use shows Txnas.
        menu->actions().first()->trigger();
        QMessageBox *alert = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (alert = shownAlerts("wakeOutcomeAlert").value(0)) != nullptr, 10000);
        QCOMPARE(alert->text(), "Waking imac...");
        QCOMPARE(alert->informativeText(),
            QStringLiteral("The wake packet for %1 was sent on the local network.")
                .arg(sshlab::host().mac));
        // In the File row the alert must belong to the window whose menu was used.
        if (window)
            QCOMPARE(alert->parentWidget(), window);
        // The pane showing Txnas stays silent: its status line is blank and Txnas is not marked as
        // waking.
        QCOMPARE(view->statusLabel()->text(), QString());
        QVERIFY(!other->wolFavorite()->isPerformingWOL());
        alert->close();
    }
    // The catcher may already have ended while the wait above ran the event loop
    // (waitForFinished() would then say false), so wait on its state.
    QTRY_COMPARE_WITH_TIMEOUT(catcher->state(), QProcess::NotRunning, 10000);
    out += catcher->readAllStandardOutput();
    // The first line is the catcher's "ready"; each packet adds one hex line, so two packets give
    // 3 lines.
    const QList<QByteArray> lines = out.trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[1], magicPacketHex());
    QCOMPARE(lines[2], magicPacketHex());
    if (window)
        window->close();
}

// A new hardware address saved in the editor, then Ctrl+Z in the outline: Wake sends the
// packet for the address the pane shows again, without File > Save first.
void TestIPToolsLab::wakeAfterUndoSendsTheShownAddress()
{
    // A fresh store and, at the undo-stack clear below, an empty undo history, so one Ctrl+Z
    // reverts only the editor's change.
    QVERIFY(TarvikX_AppDelegate::instance()->deleteCoreDataStore());
    auto *ctx = TarvikX_AppDelegate::instance()->managedObjectContext();
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsViewController *mode = window->ipToolsViewController();
    ZQFavoriteContainer *f = labFavourite("imac", sshlab::password());
    QVERIFY(ctx->save());
    // Drops the undo actions for creating and saving the favourite; otherwise Ctrl+Z could undo
    // those instead of the edit.
    ctx->undoManager()->removeAllActions();
    mode->favoritesViewController()->treeController()->rearrangeObjects();
    mode->favoritesViewController()->selectContainer(f);
    WakeOnLanViewControllerOSX *view = mode->wolViewController();
    view->showEditingView();
    WakeOnLanFavoritesEditingViewController *editor = view->favoritesEditingViewController();
    // The new address goes through the editor's field and Save button, just as a user would enter
    // it.
    editor->macAddressTextField()->setText(QStringLiteral("00:00:0c:99:99:99"));
    editor->saveButtonPressed();
    QCOMPARE(f->wolFavorite()->macAddress(), "00:00:0c:99:99:99");
    QWidget *outline = mode->favoritesViewController()->outlineView();
    outline->setFocus();
    QTRY_VERIFY(outline->hasFocus());
    // Ctrl+Z goes to the focused outline and restores the lab address in the context; the check
    // below needs no save.
    QTest::keyClick(outline, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f->wolFavorite()->macAddress(), sshlab::host().mac);

    // This catcher expects one packet, so its output is "ready" plus one hex line.
    auto catcher = Lab::startIn(sshlab::host().ns,
        { QStringLiteral("/usr/bin/python3"), Lab::scriptsDir() + QStringLiteral("/udp-catch.py"),
            QStringLiteral("--port"), QStringLiteral("9"), QStringLiteral("--count"),
            QStringLiteral("1") });
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += catcher->readAllStandardOutput()).contains("ready"), 5000);
    view->wakeButtonPressed(view->wakeButton());
    // The wait ends as soon as the catcher exits after its single packet.
    QVERIFY(catcher->waitForFinished(10000));
    out += catcher->readAllStandardOutput();
    const QList<QByteArray> lines = out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[1], magicPacketHex());
}

// A favourite removed while its custom command runs on the host; the command ends while the
// favourite is removed, and only then Ctrl+Z brings it back: it is no longer busy, and the next
// command is sent.
void TestIPToolsLab::commandOutlivingItsRemovalEndsAfterUndo()
{
    // The store is not reset here, so the new favourite joins whatever earlier tests left.
    auto *ctx = TarvikX_AppDelegate::instance()->managedObjectContext();
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsViewController *mode = window->ipToolsViewController();
    IPToolsFavoritesViewController *pane = mode->favoritesViewController();
    ZQFavoriteContainer *f = labFavourite("removed imac", sshlab::password());
    QVERIFY(ctx->save());
    ctx->undoManager()->removeAllActions();
    pane->treeController()->rearrangeObjects();
    pane->selectContainer(f);
    WakeOnLanViewControllerOSX *view = mode->wolViewController();
    // Two seconds lasts long enough to delete the favourite mid-command, yet ends well inside the
    // 20 s wait below.
    view->executeCustomCommand("sleep 2");
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            acceptHostKeyQuestions();
            return view->statusLabel()->text() == QLatin1String("Executing command...");
        }(),
        20000);
    QVERIFY(f->wolFavorite()->isPerformingCustomCommand());

    pane->outlineView()->setFocus();
    QTRY_VERIFY(pane->outlineView()->hasFocus());
    // Keeps the settings object, so its busy flag can still be polled while the favourite is out
    // of the tree.
    ZQFavoriteWOL *settings = f->wolFavorite();
    // Delete on the focused outline removes the selected favourite, which was selected above.
    QTest::keyClick(pane->outlineView(), Qt::Key_Delete);
    QVERIFY(!pane->treeController()->flattenedNodes().contains(f));
    // The command ends and clears the flag while the favourite is still deleted.
    QTRY_VERIFY_WITH_TIMEOUT(!settings->isPerformingCustomCommand(), 20000);
    QVERIFY(!pane->treeController()->flattenedNodes().contains(f));
    QTest::keyClick(pane->outlineView(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(pane->treeController()->flattenedNodes().contains(f));
    // Undo brings back the same settings object, not a copy, with its busy flag still clear.
    QCOMPARE(f->wolFavorite(), settings);
    QVERIFY(!f->wolFavorite()->isPerformingCustomCommand());

    // Selected again after the undo, so the command below goes to the restored favourite.
    pane->selectContainer(f);
    view->executeCustomCommand("say after undo");
    QVERIFY(shownAlerts("sshBusyAlert").isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(
        sshlab::calls().value(sshlab::calls().size() - 1) == QLatin1String("say\tafter\tundo"),
        20000);
}

// Pictures of the mode for a reader, written beside the build (never committed): the outline
// with a group, a favourite online, both sheets, both popovers and the alerts.
void TestIPToolsLab::screenshots()
{
    QVERIFY(TarvikX_AppDelegate::instance()->deleteCoreDataStore());
    // The images go to uitest::screenshotFolder().
    const QString folder = uitest::screenshotFolder();
    // QVERIFY inside a lambda returns from the lambda only, so a failed grab is reported but the
    // test goes on to the next picture.
    auto save = [&](QWidget *w, const QString &name) {
        QVERIFY(w);
        QVERIFY(w->grab().save(folder + QLatin1Char('/') + name));
    };

    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    window->resize(1000, 640);
    window->show();
    IPToolsViewController *mode = window->ipToolsViewController();
    IPToolsFavoritesTreeController *tree = mode->favoritesViewController()->treeController();
    // A top-level group holding a NAS favourite with SSH on, a user name and no password; pressing
    // Sleep on it is expected to open the login sheet.
    ZQFavoriteContainer *group = tree->addNewFavoriteGroup(nullptr);
    group->setName("Office");
    ZQFavoriteContainer *nas = tree->addNewFavorite(group);
    nas->setName("Backup NAS");
    nas->wolFavorite()->setSshEnabled(true);
    nas->wolFavorite()->setSshUsername("admin");
    ZQFavoriteContainer *imac = labFavourite("imac", sshlab::password());
    QVERIFY(TarvikX_AppDelegate::instance()->managedObjectContext()->save());
    tree->rearrangeObjects();
    WakeOnLanViewControllerOSX *view = mode->wolViewController();
    mode->favoritesViewController()->selectContainer(imac);
    QCOMPARE(view->activeFavorite(), imac);
    // The picture is taken only once the lab host shows as Online.
    QTRY_COMPARE_WITH_TIMEOUT(view->onlineStatusTF()->text(), QStringLiteral("Online"), 20000);
    QVERIFY(view->connectModeSegmentedButton()->isHidden()); // no internet route
    save(window, "iptools-mode.png");

    view->showEditingView();
    QTRY_VERIFY(view->favoritesEditingPanel()->isVisible());
    save(view->favoritesEditingPanel(), "iptools-favourite-editor.png");
    view->favoritesEditingPanel()->reject();

    mode->favoritesViewController()->selectContainer(nas);
    view->sleepButtonPressed(view->sleepButton());
    // The panel may not exist before Sleep is handled, so it is checked for null before its
    // visibility.
    QTRY_VERIFY(view->enterSSHPasswordPanel() && view->enterSSHPasswordPanel()->isVisible());
    save(view->enterSSHPasswordPanel(), "iptools-login-sheet.png");
    view->sshLoginSheetCancelButtonPressed();

    mode->favoritesViewController()->selectContainer(imac);
    // The status popover is anchored to the icon view.
    view->showWOLMachineStatusPopover(view->iconView());
    save(view->wolMachineStatusViewController()->popover(), "iptools-wake-capability.png");
    view->wolMachineStatusViewController()->popover()->close();

    view->customCommandButtonPressed(view->iconView());
    Popover *commands = nullptr;
    // The custom-command popover is found among top-level widgets as the visible one holding a
    // ZQSSHCustomCommandViewController.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *p = qobject_cast<Popover *>(w);
        if (p && p->isVisible()
            && qobject_cast<ZQSSHCustomCommandViewController *>(p->contentWidget()))
            commands = p;
    }
    save(commands, "iptools-custom-commands.png");
    commands->close();

    // Calls the view's coordinator callbacks directly, so the error and host-key alerts appear
    // without a real failed login or unknown key.
    view->zqWOLSSHCoordinatorErrorDuringSSHWithMessage(
        view->wolSSHCoordinator(), QStringLiteral("Authentication failed."), imac->wolFavorite());
    save(view->lastAlert(), "iptools-ssh-error.png");
    view->lastAlert()->close();
    // The callback ignores the answer; the alert is photographed and then rejected.
    QVERIFY(view->zqWOLSSHCoordinatorShouldAcceptHostKey(view->wolSSHCoordinator(),
        imac->wolFavorite(), sshlab::host().ip, 22, QStringLiteral("SHA256:example"), [](bool) {}));
    save(view->lastAlert(), "iptools-host-key.png");
    view->lastAlert()->reject();
    window->close();
}

// Builds the test executable's main for this class.
TARVIK_ISOLATED_TEST_MAIN(TestIPToolsLab)
#include "TestIPToolsLab.moc"
