// The IP-tools mode without a network: its toolbar and focus, the wake and SSH view (selection,
// wake, credentials sheet, status line, alerts), the favourite editor's checks and Cancel, the
// custom commands, the wake-capability popover and the tray's Wake On LAN submenu.
#include "iptools/FavoritePassword.h"
#include "iptools/IPToolsFavoritesTreeController.h"
#include "iptools/LateKeychainBackend.h"
#include "iptools/TypedSubnetMask.h"
#include "iptools/ZQSSHCustomCommandContainer.h"
#include "iptools/ZQWOLCapabilityMonitor.h"
#include "iptools/ZQWOLSSHCoordinator.h"
#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQFavoriteWOL.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetHostNote.h"
#include "model/entities/ZQNetworkInterface.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/ident/ZQMACVendorLookup.h"
#include "model/keychain/ZQKeychain.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreStack.h"
#include "platform/store/UndoManager.h"
#include "ui/IsolatedTestMain.h"
#include "ui/UiTestSupport.h"
#include "ui/editor/EditNameAndIconManager.h"
#include "ui/iptools/IPToolsViewController.h"
#include "ui/iptools/WakeOnLanFavoritesEditingViewController.h"
#include "ui/iptools/WakeOnLanMachineStatusViewControllerViewController.h"
#include "ui/iptools/WakeOnLanViewControllerOSX.h"
#include "ui/iptools/ZQSSHCustomCommandViewController.h"
#include "ui/scanner/CurrentScanArrayController.h"
#include "ui/scanner/HostDetailViewController.h"
#include "ui/scanner/ScanInteractionController.h"
#include "ui/scanner/details/HostNoteViewController_OSX.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/ShellNotifications.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/NoSelectionInfoViewController.h"
#include "ui/widgets/Popover.h"
#include "ui/widgets/ZQOutlineView.h"
#include "ui/widgets/ZQSegmentedButton.h"
#include "ui/widgets/ZQSmallWarningPopover.h"
#include "ui/widgets/ZQSpinningProgressIndicator.h"
#include "ui/widgets/ZQToolbarItem.h"

#include <sqlite3.h>

#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>

using platform::store::ManagedObjectContext;
using Tree = IPToolsFavoritesTreeController;

namespace {

ManagedObjectContext *mainContext()
{
    return TarvikX_AppDelegate::instance()->managedObjectContext();
}

ZQFavoriteContainer *favourite(const QString &name, bool ssh = false, const QString &ip = {},
    const QString &user = {}, ZQFavoriteContainer *parent = nullptr)
{
    ZQFavoriteContainer *f = ZQFavoriteContainer::favoriteContainerInContext(mainContext());
    f->setName(name);
    f->wolFavorite()->setMacAddress(QStringLiteral("00:00:0c:12:34:56"));
    f->wolFavorite()->setIpAddress(ip);
    f->wolFavorite()->setSshEnabled(ssh);
    f->wolFavorite()->setSshUsername(user);
    (parent ? parent : Tree::fixedContainer(mainContext(), ZQFavoriteContainer::FavoritesSubtype))
        ->addChildrenObject(f);
    return f;
}

// The favourite's settings as the store holds them (what the next opening of the editor and
// the wake and SSH actions read).
ZQFavoriteWOL *stored(ManagedObjectContext &reader, ZQFavoriteContainer *f)
{
    auto *again
        = qobject_cast<ZQFavoriteContainer *>(reader.objectWithURI(mainContext()->uriForObject(f)));
    return again ? again->wolFavorite() : nullptr;
}

// What the user finds on coming to IP tools: the favourites stored, no step to undo yet, and
// `f` selected in the outline.
void selectStoredFavourite(IPToolsFavoritesViewController *pane, ZQFavoriteContainer *f)
{
    QVERIFY(mainContext()->save());
    mainContext()->undoManager()->removeAllActions();
    pane->treeController()->rearrangeObjects();
    pane->selectContainer(f);
}

// A network scan of hosts of those names in the main context, saved and remembered as the
// last one (what "Last Scan" lists).
void storeScan(const QStringList &names, const QDateTime &date)
{
    // The scanner's work, never a step of the user's.
    const platform::store::UnrecordedChanges quiet(mainContext());
    auto *scan = mainContext()->insertNewObject<ZQNetworkScan>();
    scan->setScanDate(date);
    int i = 1;
    for (const QString &name : names) {
        auto *host = mainContext()->insertNewObject<ZQNetHost>();
        auto *interface = mainContext()->insertNewObject<ZQNetworkInterface>();
        auto *ip = mainContext()->insertNewObject<ZQIPAddress>();
        ip->setIp(QStringLiteral("192.0.2.%1").arg(i));
        auto *mac = mainContext()->insertNewObject<ZQMACAddress>();
        mac->setAddressString(QStringLiteral("00:00:0c:00:00:%1").arg(i, 2, 10, QLatin1Char('0')));
        interface->setIpAddress(ip);
        interface->setMacAddress(mac);
        host->addInterfacesObject(interface);
        auto *row = mainContext()->insertNewObject<ZQNetworkOverviewHostDisplayContainer>();
        row->setName(name);
        host->setNetworkOverViewDisplayContainer(row);
        scan->addHostsObject(host);
        ++i;
    }
    QVERIFY(mainContext()->save());
    platform::UserDefaults::standard().setValue(
        QStringLiteral("pLastNetworkScanID"), mainContext()->uriForObject(scan));
}

// The names under the "Last Scan" heading of the outline, as the pane shows them.
QStringList shownUnderLastScan(IPToolsFavoritesViewController *pane)
{
    const QAbstractItemModel *rows = pane->outlineView()->model();
    QStringList names;
    for (int r = 0; r < rows->rowCount(); ++r) {
        const QModelIndex heading = rows->index(r, 0);
        if (heading.data().toString() != QLatin1String("Last Scan"))
            continue;
        for (int c = 0; c < rows->rowCount(heading); ++c)
            names << rows->index(c, 0, heading).data().toString();
    }
    return names;
}

// The internet connect mode, on or off until the returned guard goes.
[[nodiscard]] auto internetConnectMode(bool on)
{
    platform::UserDefaults::standard().setValue(ZQWOLSSHCoordinator::kInternetConnectModeKey, on);
    return qScopeGuard([] {
        platform::UserDefaults::standard().remove(ZQWOLSSHCoordinator::kInternetConnectModeKey);
    });
}

// The note the store keeps for that hardware address ("" without one).
QString storedNote(const QString &mac)
{
    ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::MainQueue,
        mainContext()->persistentStoreCoordinator());
    for (const ZQMACAddress *record : reader.fetch<ZQMACAddress>())
        if (record->addressString() == mac && record->note())
            return record->note()->text();
    return {};
}

QMessageBox *waitForAlert(const QString &objectName)
{
    QMessageBox *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (box && box->isVisible() && box->objectName() == objectName)
                    found = box;
            }
            return found != nullptr;
        },
        10000);
    return found;
}

// A window in IP tools over favourites whose SSH logins the keychain keeps: "pc" (192.0.2.5)
// with the password "secret" for admin, and as many twins of it as asked for (the same name and
// MAC address, another address), which share its keychain entry and keep no password of their
// own in memory. The first is selected, and no step is there to undo yet. Its steps go through
// the editor and the window's Edit menu, as the user's do.
class KeychainFavourites
{
public:
    explicit KeychainFavourites(int twins = 0, const QString &mac = "00:00:0c:12:34:56")
        : window(MainWindowController::spawnNewMainWindowWithMode(3))
        , mode(window->ipToolsViewController())
        , view(mode->wolViewController())
        , outline(mode->favoritesViewController()->outlineView())
        , undoAction(window->findChild<QAction *>("undoMenuItem"))
        , redoAction(window->findChild<QAction *>("redoMenuItem"))
    {
        // The twins first: made after the entry, they would read its password into memory.
        for (int i = 0; i <= twins; ++i) {
            ZQFavoriteContainer *f
                = favourite("pc", true, QStringLiteral("192.0.2.%1").arg(5 + i), "admin");
            f->wolFavorite()->setMacAddress(mac);
            f->wolFavorite()->setStorePasswordInKeychain(true);
            favourites << f;
            logins << f->wolFavorite();
        }
        first()->setSshPassword("secret");
        service = ZQFavoriteWOL::keychainServiceForKey(first()->sshPasswordKey());
    }

    ~KeychainFavourites()
    {
        for (const char *account : { "admin", "root" })
            ZQKeychain::deletePasswordForService(service, QLatin1String(account));
    }

    ZQFavoriteWOL *first() const { return logins.first(); }
    ZQFavoriteWOL *twin() const { return logins.at(1); }

    // Stored, shown and selected, as the user finds them.
    bool shown()
    {
        if (!QTest::qWaitForWindowActive(window) || !undoAction || !redoAction
            || !mainContext()->save())
            return false;
        mainContext()->undoManager()->removeAllActions();
        mode->favoritesViewController()->treeController()->rearrangeObjects();
        mode->favoritesViewController()->selectContainer(favourites.first());
        outline->setFocus();
        return QTest::qWaitFor([this] { return outline->hasFocus(); });
    }

    // The selected favourite's editor, changed by `change`, then saved.
    void edit(const std::function<void(WakeOnLanFavoritesEditingViewController *)> &change)
    {
        view->showEditingView();
        change(view->favoritesEditingViewController());
        view->favoritesEditingViewController()->saveButtonPressed();
        QTRY_VERIFY(!view->favoritesEditingPanel()->isVisible());
        focusOutline();
    }

    // Edit > Undo or Redo, by its key.
    void press(bool undo)
    {
        QTest::keyClick(outline, Qt::Key_Z,
            undo ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
    }

    // What the keychain holds for the favourites' key and `account`; "none" for no entry.
    QString entry(const QString &account) const
    {
        ZQKeychainError error;
        const QString password = ZQKeychain::passwordForService(service, account, &error);
        return error.code == ZQKeychain::kNotFoundCode ? QStringLiteral("none") : password;
    }

    // The texts of the alerts about the keychain now on screen, which it closes.
    QStringList told() const
    {
        QStringList texts;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (box && box->isVisible()
                && (box->objectName() == "loginKeptElsewhereAlert"
                    || box->objectName() == "undoTroubleAlert")) {
                texts << box->informativeText();
                box->close();
            }
        }
        return texts;
    }

    void focusOutline()
    {
        outline->setFocus();
        QTRY_VERIFY(outline->hasFocus());
    }

    MainWindowController *window;
    IPToolsViewController *mode;
    WakeOnLanViewControllerOSX *view;
    QWidget *outline;
    QAction *undoAction;
    QAction *redoAction;
    QList<ZQFavoriteContainer *> favourites;
    QList<ZQFavoriteWOL *> logins; // theirs, also once one is removed
    QString service;
};

// A hardware address of this run's own: the desktop's keychain is shared by the tests that run
// beside this one.
QString macOfThisRun()
{
    const quint32 r = QRandomGenerator::global()->generate();
    return QStringLiteral("02:00:%1:%2:%3:%4")
        .arg(r & 0xff, 2, 16, QLatin1Char('0'))
        .arg((r >> 8) & 0xff, 2, 16, QLatin1Char('0'))
        .arg((r >> 16) & 0xff, 2, 16, QLatin1Char('0'))
        .arg(r >> 24, 2, 16, QLatin1Char('0'));
}

} // namespace

class TestIPToolsViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void toolbarFollowsTheSelection();
    void tabLeftOnlyFromTheOutline();
    void tabGoesFromTheOutlineToTheFavourite_data();
    void tabGoesFromTheOutlineToTheFavourite();
    void deleteRemovesTheSelectedFavourite();
    void renameInTheOutlineDropsControlCharacters();
    void arrowsPassOverTheHeadings();
    void addButtonAddsAFavouriteAndOpensTheEditor();
    void openPaneFollowsANewStore();
    void openPaneFollowsEachScan();
    void storeDeletedWhileLastScanIsBuilt();
    void nothingSelectedCoversTheControls();
    void selectionShowsFavouritesOnly();
    void secondWakeStartsTheTimeAgain();
    void wakeThatSendsNothingSaysWhy_data();
    void wakeThatSendsNothingSaysWhy();
    void menuWakeThatSendsNothingIsTold_data();
    void menuWakeThatSendsNothingIsTold();
    void wakeLineLeavesAnotherFavouritesLine();
    void lookUpIsToldAndItsEndKept();
    void menuWakeNamesTheFavouriteAsItIsNow();
    void longNameNeverWidensTheWindow_data();
    void longNameNeverWidensTheWindow();
    void namesFromTheNetworkReadAsInTheHostList();
    void longNameKeepsTheSheetsWidth();
    void longNameIsCutInTheWakeMenu();
    void onlyTheLeftButtonRunsAnAction_data();
    void onlyTheLeftButtonRunsAnAction();
    void sshOffWarnsAndMissingLoginAsks();
    void cancelledLoginRunsNothing();
    void onePressReadsThePasswordOnce_data();
    void onePressReadsThePasswordOnce();
    void statusLine_data();
    void statusLine();
    void hostKeyQuestionShowsTheFingerprint();
    void hostKeyQuestionShowsTheHostAsItIs_data();
    void hostKeyQuestionShowsTheHostAsItIs();
    void editorRefusesBadInput_data();
    void editorRefusesBadInput();
    void viaInternetGivesPortsSaveTakes();
    void editorChecksTheSubnetMask_data();
    void editorChecksTheSubnetMask();
    void editorSaveAndCancel();
    void newFavouritesKeepTheirOwnPasswords();
    void reopenedEditorShowsTheLoginStoredMeanwhile();
    void pressOutlivedByItsFavourite_data();
    void pressOutlivedByItsFavourite();
    void editorOpeningSupersededDuringTheRead();
    void editorSshSectionHides();
    void editorSheetGrowsAndWatchesTheSavedAddress();
    void editorOpensOnTheHardwareAddress();
    void keychainSwitchAndUndoAgree();
    void userNameChangeIsAStepThatTakesTheEntryAlong();
    void userNameStepWaitsForItsPassword();
    void sharedEntryStaysForTheOtherFavourite_data();
    void sharedEntryStaysForTheOtherFavourite();
    void newPasswordOfASharedEntryIsTold();
    void clearedUserNameKeepsItsEntryThroughUndoAndRedo();
    void clearedUserNameComesBackOnlyWithItsPassword();
    void openEditorFollowsAnUndoElsewhere();
    void removedFavouriteComesBackWithUndo();
    void openingAGroupIsNoUndoStep();
    void undoNamesTheStepItTakesBack();
    void rightPaneFollowsUndoAndRedo();
    void undoTakesTheVendorWithItsAddress_data();
    void undoTakesTheVendorWithItsAddress();
    void editorAndActionsReadWhatUndoLeft();
    void undoKeepsNoOrphanOfARebuiltLastScan();
    void lastScanEntryTakesNoLogin();
    void lastScanEntryKeepsWhatTheScanFound_data();
    void lastScanEntryKeepsWhatTheScanFound();
    void undoKeyAfterLastScanIsRebuiltAppliesTheNamedStep_data();
    void undoKeyAfterLastScanIsRebuiltAppliesTheNamedStep();
    void newUserNameTakesTheKeychainEntryAlong_data();
    void newUserNameTakesTheKeychainEntryAlong();
    void loginChangeNeverLosesThePassword_data();
    void loginChangeNeverLosesThePassword();
    void firstLoginRefusedIsSaidWithItsReason();
    void unreadPasswordIsNeverRemoved_data();
    void unreadPasswordIsNeverRemoved();
    void storageOffWithAFailedRemovalUsesTheTypedPassword_data();
    void storageOffWithAFailedRemovalUsesTheTypedPassword();
    void failedSaveIsShown_data();
    void failedSaveIsShown();
    void modeFollowsThePalette_data();
    void modeFollowsThePalette();
    void customCommands();
    void capabilityPopoverStartsAfresh();
    void capabilityPopoverSaysTheWirelessCheckFailed();
    void wakeSubmenu();
    void wakeSubmenuOpensAfterBeingEmpty();

private:
    void closeModals();
    void useLateKeychain();
    // The desktop's keychain (the Secret Service the harness runs) until the guard goes.
    [[nodiscard]] auto desktopKeychain()
    {
        ZQKeychain::setBackend(nullptr);
        m_keychain = nullptr;
        return qScopeGuard([this] { useLateKeychain(); });
    }

    LateKeychainBackend *m_keychain = nullptr;
};

void TestIPToolsViews::initTestCase()
{
    platform::UserDefaults::standard().registerBundledDefaults();
    useLateKeychain();
}

void TestIPToolsViews::useLateKeychain()
{
    auto keychain = std::make_unique<LateKeychainBackend>();
    m_keychain = keychain.get();
    ZQKeychain::setBackend(std::move(keychain));
}

void TestIPToolsViews::init()
{
    QVERIFY(TarvikX_AppDelegate::instance()->deleteCoreDataStore());
    platform::UserDefaults::standard().remove(ZQSSHCustomCommandContainer::DefaultsKey);
}

void TestIPToolsViews::closeModals()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog *>(w) && w->isVisible())
            static_cast<QDialog *>(w)->reject();
        if (qobject_cast<Popover *>(w) && w->isVisible())
            w->close();
    }
}

void TestIPToolsViews::cleanup()
{
    m_keychain->whileNextReadWaits = nullptr;
    m_keychain->readsFail = false;
    m_keychain->removesFail = false;
    closeModals();
    for (MainWindowController *w : TarvikX_AppDelegate::instance()->allWindowControllers())
        w->close();
}

void TestIPToolsViews::toolbarFollowsTheSelection()
{
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    IPToolsViewController *mode = window->ipToolsViewController();
    ZQToolbar *toolbar = window->ipToolsToolbar();
    QCOMPARE(toolbar->itemIdentifiers(),
        QStringList({ "LeftOffsetSpaceToolbarItem", "MyWOLMachineStatusToolbarItem",
            "MyFlexibleSplitViewSpacerToolbarItemIdentifer", "MySettingsToolbarItem",
            "MySSHToolbarItem", ZQToolbar::FlexibleSpaceIdentifier, "MySearchToolbarItem" }));
    QAction *ssh = toolbar->itemWithIdentifier("MySSHToolbarItem");
    QAction *settings = toolbar->itemWithIdentifier("MySettingsToolbarItem");
    QAction *status = toolbar->itemWithIdentifier("MyWOLMachineStatusToolbarItem");
    QVERIFY(!ssh->isEnabled());
    QVERIFY(!settings->isEnabled());
    QVERIFY(status->isEnabled());

    // The roots exist once the mode has appeared; a favourite selected enables both.
    ZQFavoriteContainer *f = favourite("desk");
    QVERIFY(mainContext()->save());
    mode->favoritesViewController()->treeController()->rearrangeObjects();
    mode->favoritesViewController()->selectContainer(f);
    QCOMPARE(mode->wolViewController()->activeFavorite(), f);
    QVERIFY(ssh->isEnabled());
    QVERIFY(settings->isEnabled());
    mode->favoritesViewController()->selectContainer(nullptr);
    QVERIFY(!ssh->isEnabled());
    QVERIFY(!mode->wolViewController()->activeFavorite());
}

void TestIPToolsViews::tabLeftOnlyFromTheOutline()
{
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsViewController *mode = window->ipToolsViewController();
    int posted = 0;
    const void *sender = nullptr;
    QObject context;
    platform::NotificationCenter::defaultCenter().addObserver(
        ui::kNotificationMoveFirstResponderToModeSelector,
        [&](const platform::Notification &n) {
            ++posted;
            sender = n.sender;
        },
        &context);

    mode->favoritesViewController()->outlineView()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), mode->favoritesViewController()->outlineView());
    QTest::keyClick(mode->favoritesViewController()->outlineView(), Qt::Key_Left);
    QCOMPARE(posted, 1);
    QCOMPARE(sender, static_cast<const void *>(mode));

    // From anywhere else the same notice moves nothing.
    mode->favoritesViewController()->outlineView()->clearFocus();
    platform::NotificationCenter::defaultCenter().post(
        ui::kNotificationMoveFirstResponderToLeft, nullptr);
    QCOMPARE(posted, 1);
}

void TestIPToolsViews::tabGoesFromTheOutlineToTheFavourite_data()
{
    QTest::addColumn<int>("kind"); // 0 nothing selected, 1 a favourite, 2 one reached by Internet
    QTest::newRow("nothing selected") << 0;
    QTest::newRow("favourite") << 1;
    QTest::newRow("favourite over the Internet") << 2;
}

// Keyboard only: from the outline, Tab goes straight to the shown favourite's controls in
// reading order, then to the pane's add button; Shift+Tab comes back. Controls covered by the
// no-selection view are never met.
void TestIPToolsViews::tabGoesFromTheOutlineToTheFavourite()
{
    QFETCH(int, kind);
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsViewController *mode = window->ipToolsViewController();
    IPToolsFavoritesViewController *pane = mode->favoritesViewController();
    WakeOnLanViewControllerOSX *wol = mode->wolViewController();
    ZQFavoriteContainer *f = favourite("desk");
    f->wolFavorite()->setConnectViaInternetEnabled(kind == 2);
    QVERIFY(mainContext()->save());
    pane->treeController()->rearrangeObjects();
    pane->selectContainer(kind ? f : nullptr);
    QCOMPARE(wol->activeFavorite(), kind ? f : nullptr);

    QList<QWidget *> expected;
    if (kind)
        expected << wol->wakeButton() << wol->sleepButton() << wol->shutdownButton()
                 << wol->restartButton();
    if (kind == 2)
        expected << wol->connectModeSegmentedButton();
    expected << pane->addButton();

    pane->outlineView()->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(window->focusWidget(), pane->outlineView());
    QList<QWidget *> met;
    QStringList names;
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        if (window->focusWidget() == pane->outlineView())
            break;
        met << window->focusWidget();
        names << (window->focusWidget() ? window->focusWidget()->objectName() : QString());
    }
    QVERIFY2(met.size() >= expected.size(), qPrintable(names.join(u',')));
    QVERIFY2(met.mid(0, expected.size()) == expected, qPrintable(names.join(u',')));
    for (QWidget *w : std::as_const(met))
        QVERIFY2(kind || !wol->isAncestorOf(w), qPrintable(w->objectName()));

    // And back.
    expected.first()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window->focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(window->focusWidget(), pane->outlineView());
}

void TestIPToolsViews::deleteRemovesTheSelectedFavourite()
{
    IPToolsFavoritesViewController pane;
    pane.show();
    pane.zqViewWillAppear(false);
    ZQFavoriteContainer *group = pane.treeController()->addNewFavoriteGroup(nullptr);
    ZQFavoriteContainer *f = pane.treeController()->addNewFavorite(group);
    pane.selectContainer(f);
    QCOMPARE(pane.selectedContainer(), f);
    QTest::keyClick(pane.outlineView(), Qt::Key_Delete);
    QVERIFY(!mainContext()->hasChanges());
    QCOMPARE(group->children().size(), 0);
    QCOMPARE(pane.selectedContainer(), nullptr);

    // The roots are headings: they cannot be selected, so nothing removes them.
    pane.selectContainer(pane.treeController()->rootNodes().first());
    QCOMPARE(pane.selectedContainer(), nullptr);
    pane.selectContainer(group);
    pane.removeSelectedFavorites();
    QCOMPARE(pane.treeController()->rootNodes().size(), 2);
    QCOMPARE(pane.treeController()->flattenedNodes().size(), 2);
}

void TestIPToolsViews::renameInTheOutlineDropsControlCharacters()
{
    IPToolsFavoritesViewController pane;
    pane.show();
    pane.zqViewWillAppear(false);
    ZQFavoriteContainer *group = pane.treeController()->addNewFavoriteGroup(nullptr);
    ZQFavoriteContainer *f = pane.treeController()->addNewFavorite(group);
    for (ZQFavoriteContainer *named : { group, f }) {
        pane.selectContainer(named);
        pane.outlineView()->setFocus();
        QTest::keyClick(pane.outlineView(), Qt::Key_F2);
        QLineEdit *editor = nullptr;
        QTRY_VERIFY((editor = qobject_cast<QLineEdit *>(QApplication::focusWidget())));
        editor->selectAll();
        QApplication::clipboard()->setText(QStringLiteral("Lab\tbench\nrack\a\x1b"));
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(named->name(), QString("Lab bench rack"));
    }
}

// The outline's first Down with nothing in Favorites: past both headings to the first host of
// the last scan, which the pane then shows; Up there leaves it selected.
void TestIPToolsViews::arrowsPassOverTheHeadings()
{
    IPToolsFavoritesViewController pane;
    pane.resize(300, 400);
    pane.show();
    pane.zqViewWillAppear(false);
    ZQFavoriteContainer *host = favourite("nas", false, "192.0.2.21", {},
        Tree::fixedContainer(mainContext(), ZQFavoriteContainer::LastScanSubtype));
    QVERIFY(mainContext()->save());
    pane.treeController()->rearrangeObjects();
    QSignalSpy shown(&pane, &IPToolsFavoritesViewController::selectionChanged);
    QTest::keyClick(pane.outlineView(), Qt::Key_Down);
    QCOMPARE(pane.selectedContainer(), host);
    QCOMPARE(shown.size(), 1);
    QTest::keyClick(pane.outlineView(), Qt::Key_Up);
    QCOMPARE(pane.selectedContainer(), host);
    QCOMPARE(shown.size(), 1);
}

void TestIPToolsViews::addButtonAddsAFavouriteAndOpensTheEditor()
{
    // The way in for a new user: the pane's "+" opens the add menu; Add Favorite makes
    // "New Favorite" in Favorites, selects it and opens the editor on it.
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    IPToolsViewController *mode = window->ipToolsViewController();
    IPToolsFavoritesViewController *pane = mode->favoritesViewController();
    QVERIFY(pane->addButton()->isVisible());
    QTest::mouseClick(pane->addButton(), Qt::LeftButton);
    QTRY_VERIFY(pane->addFavoriteMenu()->isVisible());
    QAction *add = pane->addFavoriteMenu()->findChild<QAction *>("addNewFavorite");
    QVERIFY(add);
    QVERIFY(pane->addFavoriteMenu()->actions().contains(add));
    pane->addFavoriteMenu()->hide();
    add->trigger();
    ZQFavoriteContainer *created = pane->selectedContainer();
    QVERIFY(created);
    QCOMPARE(created->name(), "New Favorite");
    QVERIFY(created->isChildOfFavoriteContainer());
    QCOMPARE(mode->wolViewController()->activeFavorite(), created);
    QTRY_VERIFY(mode->wolViewController()->favoritesEditingPanel()
        && mode->wolViewController()->favoritesEditingPanel()->isVisible());
}

// The scan database deleted (Preferences or the scan settings of another window) while the
// pane is open: the pane shows the new store's tree at once, and "+" > Add Favorite adds to it
// and stores there.
void TestIPToolsViews::openPaneFollowsANewStore()
{
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    IPToolsFavoritesViewController *pane
        = window->ipToolsViewController()->favoritesViewController();
    QAbstractItemModel *rows = pane->outlineView()->model();
    QTRY_VERIFY(rows->rowCount() > 0);

    QVERIFY(TarvikX_AppDelegate::instance()->deleteCoreDataStore());
    QTRY_VERIFY(rows->rowCount() > 0);
    QAction *add = pane->addFavoriteMenu()->findChild<QAction *>("addNewFavorite");
    QVERIFY(add);
    add->trigger();
    ZQFavoriteContainer *created = pane->selectedContainer();
    QVERIFY(created);
    QCOMPARE(created->managedObjectContext(), mainContext());
    QVERIFY(created->isChildOfFavoriteContainer());
    closeModals();
    QVERIFY(mainContext()->save());
    QCOMPARE(mainContext()->fetch<ZQFavoriteContainer>().count(created), 1);
}

// IP tools stays open while scans finish: "Last Scan" lists each new scan's hosts, and the
// user's selection and favourites stay as they were. After Delete Scan Database, the next scan
// fills it again.
void TestIPToolsViews::openPaneFollowsEachScan()
{
    const QDateTime first(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    ZQFavoriteContainer *mine = favourite("mine");
    storeScan({ "nas" }, first);
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsFavoritesViewController *pane
        = window->ipToolsViewController()->favoritesViewController();
    QTRY_COMPARE(shownUnderLastScan(pane), QStringList({ "nas" }));
    QTRY_VERIFY(!pane->treeController()->isRebuildingLastScan());
    pane->selectContainer(mine);
    // A second window in IP tools follows the same scans without making "Last Scan" twice.
    MainWindowController *second = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowExposed(second));
    IPToolsFavoritesViewController *secondPane
        = second->ipToolsViewController()->favoritesViewController();
    QTRY_COMPARE(shownUnderLastScan(secondPane), QStringList({ "nas" }));

    storeScan({ "printer", "nas" }, first.addSecs(60));
    QTRY_COMPARE(shownUnderLastScan(pane), QStringList({ "nas", "printer" }));
    QTRY_VERIFY(!pane->treeController()->isRebuildingLastScan());
    QTRY_VERIFY(!secondPane->treeController()->isRebuildingLastScan());
    QCOMPARE(shownUnderLastScan(pane), QStringList({ "nas", "printer" }));
    QCOMPARE(shownUnderLastScan(secondPane), QStringList({ "nas", "printer" }));
    second->close();
    QCOMPARE(pane->selectedContainer(), mine);
    QCOMPARE(mine->parentContainer(), pane->treeController()->favoritesFavoriteContainer());

    QVERIFY(TarvikX_AppDelegate::instance()->deleteCoreDataStore());
    QTRY_VERIFY(!pane->treeController()->isRebuildingLastScan());
    QCOMPARE(shownUnderLastScan(pane), QStringList());
    storeScan({ "tv" }, first.addSecs(120));
    QTRY_COMPARE(shownUnderLastScan(pane), QStringList({ "tv" }));
    window->close();
}

// The store is deleted while "Last Scan" is being built from the old one: what the old store's
// rebuild wrote never reaches the new store, and the new one gets a "Last Scan" of its own.
void TestIPToolsViews::storeDeletedWhileLastScanIsBuilt()
{
    storeScan({ "nas", "printer" }, QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    IPToolsFavoritesViewController *pane
        = window->ipToolsViewController()->favoritesViewController();
    window->show();
    QTRY_VERIFY(pane->treeController()->isRebuildingLastScan());
    QVERIFY(TarvikX_AppDelegate::instance()->deleteCoreDataStore());
    QTRY_VERIFY(!pane->treeController()->isRebuildingLastScan());
    QCOMPARE(shownUnderLastScan(pane), QStringList());
    QVERIFY(pane->treeController()->favoritesFavoriteContainer());
    for (ZQFavoriteContainer *favorite : mainContext()->fetch<ZQFavoriteContainer>())
        QVERIFY2(favorite->name() != "nas" && favorite->name() != "printer",
            qPrintable(favorite->name()));
    QVERIFY(mainContext()->save());
    window->close();
}

void TestIPToolsViews::nothingSelectedCoversTheControls()
{
    // With nothing selected no action button shows through: the area of Wake is one colour.
    WakeOnLanViewControllerOSX view;
    view.resize(600, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const auto uniform = [&view] {
        const QRect r = view.wakeButton()->geometry().translated(
            view.wakeButton()->parentWidget()->mapTo(&view, QPoint(0, 0)));
        const QImage image = view.grab(r).toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != image.pixel(0, 0))
                    return false;
        return true;
    };
    QVERIFY(uniform());
    ZQFavoriteContainer *f = favourite("desk");
    QVERIFY(mainContext()->save());
    view.setActiveFavorite(f);
    QVERIFY(!uniform());
    view.setActiveFavorite(nullptr);
    QVERIFY(uniform());
}

void TestIPToolsViews::selectionShowsFavouritesOnly()
{
    WakeOnLanViewControllerOSX view;
    view.resize(600, 400);
    view.show();
    ZQFavoriteContainer *group = favourite("group");
    group->setFavoritesType(ZQFavoriteContainer::GroupType);
    ZQFavoriteContainer *f = favourite("no address & <b>bold</b>");
    QVERIFY(mainContext()->save());

    view.setActiveFavorite(f);
    QCOMPARE(view.activeFavorite(), f);
    QVERIFY(view.noInteractionInfoViewController()->isHidden());
    QCOMPARE(view.nameLabel()->text(), "no address & <b>bold</b>");
    QCOMPARE(view.nameLabel()->textFormat(), Qt::PlainText);
    // Renamed in the list (F2) or given another icon while shown: the pane follows.
    f->setName("desk <i>2</i>");
    f->setIconName("imac_default_type");
    QCOMPARE(view.nameLabel()->text(), "desk <i>2</i>");
    QCOMPARE(view.iconView()->iconName(), "imac_default_type");
    QCOMPARE(WakeOnLanViewControllerOSX::alphaOf(view.sleepButton()), 0.5);
    QCOMPARE(WakeOnLanViewControllerOSX::alphaOf(view.connectViaLabel()), 0.0);
    QVERIFY(view.connectModeSegmentedButton()->isHidden()); // no internet route
    view.statusOnlineCheckerHostDidChangeState(view.statusCheckerView(), 0);
    QCOMPARE(view.onlineStatusTF()->text(), "Unknown status (no IP address)");
    f->wolFavorite()->setIpAddress("192.0.2.9");
    view.statusOnlineCheckerHostDidChangeState(view.statusCheckerView(), 0);
    QCOMPARE(view.onlineStatusTF()->text(), "Unknown status...");
    view.statusOnlineCheckerHostDidChangeState(view.statusCheckerView(), 4);
    QCOMPARE(view.onlineStatusTF()->text(), "Offline");
    // Without permission to ping the watch cannot tell; the pane says so instead of keeping
    // the last state's text.
    view.statusOnlineCheckerHostDidChangeState(view.statusCheckerView(), 6);
    QCOMPARE(view.onlineStatusTF()->text(), "Cannot check: ping not permitted");

    view.setActiveFavorite(group);
    QVERIFY(!view.activeFavorite());
    f->setName("no longer shown");
    QCOMPARE(view.nameLabel()->text(), QString());
    QVERIFY(!view.noInteractionInfoViewController()->isHidden());
    QCOMPARE(view.noInteractionInfoViewController()->messageTextField()->text(), QString());
}

void TestIPToolsViews::secondWakeStartsTheTimeAgain()
{
    WakeOnLanViewControllerOSX view;
    ZQFavoriteContainer *f = favourite("nas");
    QVERIFY(mainContext()->save());
    view.setActiveFavorite(f);
    ZQFavoriteWOL *target = f->wolFavorite();
    auto wakeStarted = [&] {
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("kZQWOLSSHCoordinatorNotificationWakeStarted"), nullptr,
            { { QStringLiteral("target"), QVariant::fromValue(target) } });
    };
    wakeStarted();
    QVERIFY(target->isPerformingWOL());
    QCOMPARE(view.statusLabel()->text(), "Waking nas...");
    QPointer<QTimer> timer = view.wakeResetTimer(target);
    QVERIFY(timer && timer->isActive());
    const int wholeTime = timer->interval();
    // As if most of the time had gone: the timer left to run for a moment only. No event is
    // handled before the second wake, so it cannot run out in between, however slow the
    // machine; the second wake gives the whole time again, on the same timer.
    timer->start(wholeTime / 10);
    wakeStarted();
    QCOMPARE(view.wakeResetTimer(target), timer.data());
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), wholeTime);
    QVERIFY(target->isPerformingWOL());
    QTRY_COMPARE_WITH_TIMEOUT(view.statusLabel()->text(), QString(), 5 * wholeTime);
    QVERIFY(!target->isPerformingWOL());
    QVERIFY(!view.wakeResetTimer(target));
}

void TestIPToolsViews::wakeThatSendsNothingSaysWhy_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<bool>("internet");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("said");
    QTest::newRow("no MAC address")
        << QString() << false << QString() << "nas cannot be woken without a MAC address.";
    QTest::newRow("no MAC address, via the internet")
        << QString() << true << "www.example"
        << "nas cannot be woken without a MAC address.";
    QTest::newRow("internet address that makes no URL")
        << "00:00:0c:12:34:56" << true << "no such host"
        << "The internet address \"no such host\" is not valid.";
    QTest::newRow("internet name without an address")
        << "00:00:0c:12:34:56" << true << "nothing.invalid"
        << "The address of nothing.invalid could not be found.";
}

// Wake on a favourite for which no packet can leave: the status line says why, and never that
// the favourite is being woken.
void TestIPToolsViews::wakeThatSendsNothingSaysWhy()
{
    QFETCH(QString, mac);
    QFETCH(bool, internet);
    QFETCH(QString, host);
    QFETCH(QString, said);
    const auto route = internetConnectMode(internet);
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsViewController *mode = window->ipToolsViewController();
    WakeOnLanViewControllerOSX *wol = mode->wolViewController();
    ZQFavoriteContainer *f = favourite("nas", false, "192.0.2.7");
    f->wolFavorite()->setMacAddress(mac);
    f->wolFavorite()->setConnectViaInternetEnabled(internet);
    f->wolFavorite()->setHost(host);
    QVERIFY(mainContext()->save());
    mode->favoritesViewController()->treeController()->rearrangeObjects();
    mode->favoritesViewController()->selectContainer(f);
    QStringList statusLine;
    QObject observing;
    platform::NotificationCenter::defaultCenter().addObserver(
        ZQWOLSSHCoordinator::kNotificationWakeStarted,
        [&](const platform::Notification &) { statusLine << wol->statusLabel()->text(); },
        &observing);

    uitest::clickThroughWindow(
        wol->wakeButton(), Qt::LeftButton, wol->wakeButton()->rect().center());
    QTRY_COMPARE(wol->statusLabel()->text(), said);
    QVERIFY2(statusLine.isEmpty(), qPrintable(statusLine.join('|')));
    QVERIFY(!f->wolFavorite()->isPerformingWOL());
}

void TestIPToolsViews::menuWakeThatSendsNothingIsTold_data()
{
    QTest::addColumn<bool>("fromTray");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("host"); // the internet route's, when there is one
    QTest::addColumn<QString>(
        "pane"); // what an open IP tools window shows: nothing, "another", "it"
    QTest::addColumn<QString>("said");
    const QString mac = QStringLiteral("00:00:0c:12:34:56");
    QTest::newRow("File menu, no MAC address, IP tools showing another")
        << false << QString() << QString() << "another"
        << "New Favorite cannot be woken without a MAC address.";
    QTest::newRow("tray, no MAC address") << true << QString() << QString() << QString()
                                          << "New Favorite cannot be woken without a MAC address.";
    QTest::newRow("File menu, not a MAC address")
        << false << "00:11:22" << QString() << QString()
        << "New Favorite cannot be woken: \"00:11:22\" is not a MAC address.";
    QTest::newRow("tray, not a MAC address, IP tools showing it")
        << true << "00:11:22" << QString() << "it"
        << "New Favorite cannot be woken: \"00:11:22\" is not a MAC address.";
    QTest::newRow("File menu, internet address that makes no URL, IP tools showing another")
        << false << mac << "no such host"
        << "another"
        << "The internet address \"no such host\" is not valid.";
    QTest::newRow("tray, internet name without an address, IP tools showing another")
        << true << mac << "nothing.invalid"
        << "another"
        << "The address of nothing.invalid could not be found.";
    // The test's own namespace has no route beyond the loopback: the packet cannot leave.
    QTest::newRow("File menu, the packet cannot leave, IP tools showing it")
        << false << mac << QString() << "it"
        << "The wake packet could not be sent.";
}

// Wake from a network scanner window's File menu or from the tray, for a favourite no packet
// leaves for: the window the user is in says why, and an IP tools pane says it only when it
// shows that favourite.
void TestIPToolsViews::menuWakeThatSendsNothingIsTold()
{
    QFETCH(bool, fromTray);
    QFETCH(QString, mac);
    QFETCH(QString, host);
    QFETCH(QString, pane);
    QFETCH(QString, said);
    const auto route = internetConnectMode(!host.isEmpty());
    ZQFavoriteContainer *other = favourite("Txnas", false, "192.0.2.21");
    ZQFavoriteContainer *f = favourite("New Favorite", false, "192.0.2.7");
    f->setSortIndex(1);
    f->wolFavorite()->setMacAddress(mac);
    f->wolFavorite()->setConnectViaInternetEnabled(!host.isEmpty());
    f->wolFavorite()->setHost(host);
    QVERIFY(mainContext()->save());
    WakeOnLanViewControllerOSX *wol = nullptr;
    if (!pane.isEmpty()) {
        IPToolsViewController *mode
            = MainWindowController::spawnNewMainWindowWithMode(3)->ipToolsViewController();
        mode->favoritesViewController()->treeController()->rearrangeObjects();
        mode->favoritesViewController()->selectContainer(pane == "it" ? f : other);
        wol = mode->wolViewController();
    }
    MainWindowController *scanner = MainWindowController::spawnNewMainWindowWithMode(0);
    QVERIFY(QTest::qWaitForWindowActive(scanner));
    QStringList statusLine;
    QObject observing;
    platform::NotificationCenter::defaultCenter().addObserver(
        ZQWOLSSHCoordinator::kNotificationWakeStarted,
        [&](const platform::Notification &) { statusLine << "started"; }, &observing);

    QMenu *menu = fromTray
        ? TarvikX_AppDelegate::instance()->dockMenu()->findChild<QMenu *>("wolSubmenu")
        : scanner->findChild<QMenu *>("wolSubmenu");
    emit menu->aboutToShow();
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().at(1)->text(), "New Favorite");
    menu->actions().at(1)->trigger();
    QMessageBox *alert = waitForAlert("wakeOutcomeAlert");
    QVERIFY(alert);
    QCOMPARE(alert->parentWidget(), scanner);
    QCOMPARE(alert->text(), "Nothing was sent to New Favorite.");
    QCOMPARE(alert->informativeText(), said);
    QVERIFY(statusLine.isEmpty());
    if (wol)
        QCOMPARE(wol->statusLabel()->text(), pane == "it" ? said : QString());
}

// A wake's line in the pane runs out after a while; by then the pane may show another
// favourite, whose own line stays.
void TestIPToolsViews::wakeLineLeavesAnotherFavouritesLine()
{
    WakeOnLanViewControllerOSX view;
    ZQFavoriteContainer *f = favourite("nas");
    ZQFavoriteContainer *g = favourite("desk");
    QVERIFY(mainContext()->save());
    view.setActiveFavorite(f);
    ZQFavoriteWOL *target = f->wolFavorite();
    platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("kZQWOLSSHCoordinatorNotificationWakeStarted"), nullptr,
        { { QStringLiteral("target"), QVariant::fromValue(target) } });
    QCOMPARE(view.statusLabel()->text(), "Waking nas...");
    QPointer<QTimer> timer = view.wakeResetTimer(target);
    QVERIFY(timer);
    view.setActiveFavorite(g);
    platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("kZQWOLSSHCoordinatorNotificationSSHOperationChangedStatus"), nullptr,
        { { QStringLiteral("status"), QStringLiteral("Connecting...") },
            { QStringLiteral("target"), QVariant::fromValue(g->wolFavorite()) } });
    QCOMPARE(view.statusLabel()->text(), "Connecting...");
    timer->start(1);
    QTRY_VERIFY(!view.wakeResetTimer(target));
    QVERIFY(!target->isPerformingWOL());
    QCOMPARE(view.statusLabel()->text(), "Connecting...");
}

// A wake through the internet first looks up the favourite's address, which may take as long
// as the name servers do: the pane says so at once, and how it ended is kept for that
// favourite, shown when it is shown again after the user moved on.
void TestIPToolsViews::lookUpIsToldAndItsEndKept()
{
    const auto route = internetConnectMode(true);
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsViewController *mode = window->ipToolsViewController();
    WakeOnLanViewControllerOSX *wol = mode->wolViewController();
    ZQFavoriteContainer *f = favourite("nas", false, "192.0.2.7");
    f->wolFavorite()->setConnectViaInternetEnabled(true);
    f->wolFavorite()->setHost(QStringLiteral("nothing.invalid"));
    ZQFavoriteContainer *g = favourite("desk", false, "192.0.2.8");
    QVERIFY(mainContext()->save());
    mode->favoritesViewController()->treeController()->rearrangeObjects();
    mode->favoritesViewController()->selectContainer(f);
    // What the pane says as the look-up starts, and once the user moved on meanwhile (the
    // look-up's answer comes no sooner than the event loop runs again).
    QStringList said;
    bool movedOnAndBack = false;
    bool ended = false;
    QObject observing;
    auto &center = platform::NotificationCenter::defaultCenter();
    center.addObserver(
        ZQWOLSSHCoordinator::kNotificationWakeLookingUp,
        [&](const platform::Notification &) {
            said << wol->statusLabel()->text();
            mode->favoritesViewController()->selectContainer(g);
            said << wol->statusLabel()->text();
            if (movedOnAndBack) {
                mode->favoritesViewController()->selectContainer(f);
                said << wol->statusLabel()->text();
            }
        },
        &observing);
    center.addObserver(
        ZQWOLSSHCoordinator::kNotificationWakeFailed,
        [&](const platform::Notification &) { ended = true; }, &observing);

    uitest::clickThroughWindow(
        wol->wakeButton(), Qt::LeftButton, wol->wakeButton()->rect().center());
    QTRY_VERIFY(ended);
    QCOMPARE(said, QStringList({ "Looking up the address of nothing.invalid...", QString() }));
    // The other favourite, shown when the look-up ended, has nothing to say.
    QCOMPARE(wol->activeFavorite(), g);
    QCOMPARE(wol->statusLabel()->text(), QString());
    mode->favoritesViewController()->selectContainer(f);
    QCOMPARE(wol->activeFavorite(), f);
    QCOMPARE(wol->statusLabel()->text(), "The address of nothing.invalid could not be found.");

    // Shown again while still looking up, it says so.
    said.clear();
    ended = false;
    movedOnAndBack = true;
    uitest::clickThroughWindow(
        wol->wakeButton(), Qt::LeftButton, wol->wakeButton()->rect().center());
    QTRY_VERIFY(ended);
    QCOMPARE(said,
        QStringList({ "Looking up the address of nothing.invalid...", QString(),
            "Looking up the address of nothing.invalid..." }));
    QCOMPARE(wol->statusLabel()->text(), "The address of nothing.invalid could not be found.");
}

// Renamed while the menu's wake looked its address up: the alert names it as it is now.
void TestIPToolsViews::menuWakeNamesTheFavouriteAsItIsNow()
{
    const auto route = internetConnectMode(true);
    ZQFavoriteContainer *f = favourite("New Favorite", false, "192.0.2.7");
    f->wolFavorite()->setConnectViaInternetEnabled(true);
    f->wolFavorite()->setHost(QStringLiteral("nothing.invalid"));
    QVERIFY(mainContext()->save());
    MainWindowController *scanner = MainWindowController::spawnNewMainWindowWithMode(0);
    QVERIFY(QTest::qWaitForWindowActive(scanner));
    auto *menu = scanner->findChild<QMenu *>("wolSubmenu");
    emit menu->aboutToShow();
    QCOMPARE(menu->actions().size(), 1);
    menu->actions().at(0)->trigger();
    f->setName(QStringLiteral("Office NAS"));
    QMessageBox *alert = waitForAlert("wakeOutcomeAlert");
    QVERIFY(alert);
    QCOMPARE(alert->text(), "Nothing was sent to Office NAS.");
    QCOMPARE(alert->informativeText(), "The address of nothing.invalid could not be found.");
}

void TestIPToolsViews::longNameNeverWidensTheWindow_data()
{
    QTest::addColumn<QString>("where"); // "name", "status line", "editor"
    QTest::newRow("favourite's name") << "name";
    QTest::newRow("status line naming it") << "status line";
    QTest::newRow("editor sheet") << "editor";
}

// A favourite renamed to a long name (inline, or by the network's host name) is cut where it
// is shown: the main window keeps the minimum width it had, and the editor sheet fits the
// screen.
void TestIPToolsViews::longNameNeverWidensTheWindow()
{
    QFETCH(QString, where);
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsViewController *mode = window->ipToolsViewController();
    WakeOnLanViewControllerOSX *wol = mode->wolViewController();
    ZQFavoriteContainer *f = favourite("nas", false, "192.0.2.7");
    QVERIFY(mainContext()->save());
    mode->favoritesViewController()->treeController()->rearrangeObjects();
    mode->favoritesViewController()->selectContainer(f);
    QCOMPARE(wol->activeFavorite(), f);
    // A change of size is handed up one layout per round of the event loop.
    const auto settle = [] {
        for (int round = 0; round < 20; ++round)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    settle();
    const int minimum = window->minimumSizeHint().width();
    const int width = window->width();

    const QString name = QStringLiteral("Office NAS ") + QString(175, QLatin1Char('x'));
    if (where == "status line") {
        platform::NotificationCenter::defaultCenter().post(
            ZQWOLSSHCoordinator::kNotificationWakeFailed, nullptr,
            { { QStringLiteral("target"), QVariant::fromValue(f->wolFavorite()) },
                { QStringLiteral("message"),
                    QStringLiteral("%1 cannot be woken without a MAC address.").arg(name) } });
        QVERIFY(wol->statusLabel()->text().startsWith(name));
    } else {
        f->setName(name);
        QCOMPARE(wol->nameLabel()->text(), name);
    }
    if (where == "editor") {
        QVERIFY(mainContext()->save());
        wol->showEditingView();
        QDialog *sheet = wol->favoritesEditingPanel();
        QTRY_VERIFY(sheet->isVisible());
        settle();
        QVERIFY2(sheet->width() <= sheet->screen()->availableGeometry().width(),
            qPrintable(QString::number(sheet->width())));
        QCOMPARE(wol->favoritesEditingViewController()->nameLabel()->text(), name);
    }
    settle();
    QCOMPARE(window->minimumSizeHint().width(), minimum);
    QCOMPARE(window->width(), width);
    // Cut where it is shown, and whole in its tip.
    QLabel *shown = where == "status line" ? wol->statusLabel() : wol->nameLabel();
    QVERIFY(shown->width() < shown->fontMetrics().horizontalAdvance(shown->text()));
}

// A last scan's host that the network named with a line break and a direction override, and
// one the user named with a backslash: the outline's row and its tip, the pane's name and its
// "Waking" line show them as the host list does, one line that reads as it is ("admin<U+202E>
// gnp.exe" would read "adminexe.png").
void TestIPToolsViews::namesFromTheNetworkReadAsInTheHostList()
{
    const QString fromNetwork = QString::fromUtf8("admin\u202egnp.exe\nlab");
    const QString typed = QStringLiteral("Office\\Share PC");
    // In the outline's order, by name.
    const QStringList shown { typed, QStringLiteral("admin\\u202egnp.exe\\x0alab") };
    // What the outline's rename field holds: what a rename keeps.
    const QStringList edited { typed, QStringLiteral("admingnp.exe lab") };
    storeScan({ fromNetwork, typed }, QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsViewController *mode = window->ipToolsViewController();
    IPToolsFavoritesViewController *pane = mode->favoritesViewController();
    WakeOnLanViewControllerOSX *wol = mode->wolViewController();
    QTRY_COMPARE(shownUnderLastScan(pane), shown);
    QTRY_VERIFY(!pane->treeController()->isRebuildingLastScan());

    const QAbstractItemModel *rows = pane->outlineView()->model();
    QModelIndex lastScan;
    for (int r = 0; r < rows->rowCount(); ++r) {
        if (rows->index(r, 0).data().toString() == QLatin1String("Last Scan"))
            lastScan = rows->index(r, 0);
    }
    QVERIFY(lastScan.isValid());
    for (int r = 0; r < rows->rowCount(lastScan); ++r) {
        const QModelIndex row = rows->index(r, 0, lastScan);
        QCOMPARE(row.data(Qt::ToolTipRole).toString(), Qt::convertFromPlainText(shown.at(r)));
        auto *f
            = qobject_cast<ZQFavoriteContainer *>(row.data(Tree::ContainerRole).value<QObject *>());
        QVERIFY(f);
        pane->selectContainer(f);
        QCOMPARE(wol->activeFavorite(), f);
        QCOMPARE(wol->nameLabel()->text(), shown.at(r));
        // The name a scan found is not renamed in "Last Scan" (the next scan makes it anew).
        QVERIFY(!(row.flags() & Qt::ItemIsEditable));
        platform::NotificationCenter::defaultCenter().post(
            ZQWOLSSHCoordinator::kNotificationWakeStarted, nullptr,
            { { QStringLiteral("target"), QVariant::fromValue(f->wolFavorite()) } });
        QCOMPARE(wol->statusLabel()->text(), QStringLiteral("Waking %1...").arg(shown.at(r)));
    }
    // Copied into Favorites, where it is the user's to rename: the rename field holds what a
    // rename keeps.
    for (int r = 0; r < shown.size(); ++r) {
        ZQFavoriteContainer *f = favourite(r ? fromNetwork : typed);
        QVERIFY(mainContext()->save());
        pane->treeController()->rearrangeObjects();
        pane->selectContainer(f);
        pane->outlineView()->setFocus();
        QTest::keyClick(pane->outlineView(), Qt::Key_F2);
        QLineEdit *editor = nullptr;
        QTRY_VERIFY((editor = qobject_cast<QLineEdit *>(QApplication::focusWidget())));
        QCOMPARE(editor->text(), edited.at(r));
        QTest::keyClick(editor, Qt::Key_Escape);
        QCOMPARE(f->name(), r ? fromNetwork : typed);
    }
}

// A favourite of 180 characters: the editor sheet keeps the width it has for a short name, so
// Save and Cancel stay inside the window it covers, and the name is cut there, whole in its tip.
void TestIPToolsViews::longNameKeepsTheSheetsWidth()
{
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    window->resize(1000, 700);
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsViewController *mode = window->ipToolsViewController();
    WakeOnLanViewControllerOSX *wol = mode->wolViewController();
    ZQFavoriteContainer *f = favourite("nas", false, "192.0.2.7");
    QVERIFY(mainContext()->save());
    mode->favoritesViewController()->treeController()->rearrangeObjects();
    mode->favoritesViewController()->selectContainer(f);
    const auto sheetWidth = [&] {
        wol->showEditingView();
        QDialog *sheet = wol->favoritesEditingPanel();
        if (!QTest::qWaitFor([sheet] { return sheet->isVisible(); }))
            return -1;
        for (int round = 0; round < 20; ++round)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const int width = sheet->width();
        sheet->reject();
        return width;
    };
    const int usual = sheetWidth();
    QVERIFY(usual > 0);

    const QString name = QStringLiteral("Office NAS ") + QString(169, QLatin1Char('x'));
    QCOMPARE(name.size(), 180);
    f->setName(name);
    QVERIFY(mainContext()->save());
    QCOMPARE(sheetWidth(), usual);
    QVERIFY2(usual <= window->width(), qPrintable(QString::number(usual)));
    auto *label = qobject_cast<ElidedLabel *>(wol->favoritesEditingViewController()->nameLabel());
    QVERIFY(label);
    QCOMPARE(label->text(), name);
    QVERIFY(label->shownText().endsWith(QChar(0x2026)));
}

// File > Wake On LAN cuts a favourite's long name to a menu's width, with the whole name in the
// item's tip: the menu no longer covers the window it drops from.
void TestIPToolsViews::longNameIsCutInTheWakeMenu()
{
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    window->resize(1000, 700);
    QVERIFY(QTest::qWaitForWindowActive(window));
    const QString name = QStringLiteral("Office NAS ") + QString(169, QLatin1Char('x'));
    favourite(name, false, "192.0.2.7");
    QVERIFY(mainContext()->save());
    QMenu *menu = window->findChild<QMenu *>("wolSubmenu");
    QVERIFY(menu);
    emit menu->aboutToShow();
    QCOMPARE(menu->actions().size(), 1);
    QAction *item = menu->actions().at(0);
    QVERIFY2(menu->sizeHint().width() <= window->width() / 2,
        qPrintable(QString::number(menu->sizeHint().width())));
    QVERIFY(item->text().startsWith(QStringLiteral("Office NAS xxx")));
    QVERIFY(item->text().endsWith(QChar(0x2026)));
    QVERIFY(menu->toolTipsVisible());
    QCOMPARE(item->toolTip(), Qt::convertFromPlainText(name));
}

void TestIPToolsViews::onlyTheLeftButtonRunsAnAction_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("runs");
    const QList<std::pair<const char *, Qt::MouseButton>> buttons { { "left", Qt::LeftButton },
        { "middle", Qt::MiddleButton }, { "right", Qt::RightButton } };
    for (const char *action : { "Wake", "Sleep", "Shutdown", "Restart" }) {
        for (const auto &[name, button] : buttons)
            QTest::addRow("%s, %s button", action, name)
                << QString::fromLatin1(action) << button << (button == Qt::LeftButton);
    }
}

// The four action buttons of a favourite, clicked in the IP-tools mode as the user does: only
// the left button runs the action. A middle click runs nothing, and neither does a right click,
// which only opens the favourite's menu.
void TestIPToolsViews::onlyTheLeftButtonRunsAnAction()
{
    QFETCH(QString, action);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, runs);
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsViewController *mode = window->ipToolsViewController();
    WakeOnLanViewControllerOSX *wol = mode->wolViewController();
    // A login without a password: an SSH action asks for it before it connects anywhere.
    ZQFavoriteContainer *f = favourite("desk", true, QString(), "admin");
    QVERIFY(mainContext()->save());
    mode->favoritesViewController()->treeController()->rearrangeObjects();
    mode->favoritesViewController()->selectContainer(f);
    QCOMPARE(wol->activeFavorite(), f);
    const QMap<QString, ZQSegmentedButton *> buttons { { "Wake", wol->wakeButton() },
        { "Sleep", wol->sleepButton() }, { "Shutdown", wol->shutdownButton() },
        { "Restart", wol->restartButton() } };
    ZQSegmentedButton *clicked = buttons.value(action);
    QVERIFY(clicked && clicked->isVisible());
    QCOMPARE(clicked->findChild<QLabel *>()->text(), action);
    // A wake reports once its packet left, or why none did (this namespace may have no route
    // for it): either way it ran.
    int wakeReports = 0;
    QObject observing;
    for (const QString &name : { ZQWOLSSHCoordinator::kNotificationWakeStarted,
             ZQWOLSSHCoordinator::kNotificationWakeFailed })
        platform::NotificationCenter::defaultCenter().addObserver(
            name, [&](const platform::Notification &) { ++wakeReports; }, &observing);

    uitest::clickThroughWindow(clicked, button, clicked->rect().center());
    if (QWidget *menu = QApplication::activePopupWidget())
        menu->close();
    const bool asked = wol->enterSSHPasswordPanel() && wol->enterSSHPasswordPanel()->isVisible();
    if (action == "Wake" && runs)
        QTRY_COMPARE(wakeReports, 1);
    const bool ran = action == "Wake"
        ? wakeReports > 0 || wol->wolSSHCoordinator()->actionQueue()->activeThreadCount() > 0
        : asked;
    QCOMPARE(ran, runs);
    QCOMPARE(wol->hasDelayedSSHCommand(), runs && action != "Wake");
    QCOMPARE(clicked->selectedSegment(), -1);
}

void TestIPToolsViews::sshOffWarnsAndMissingLoginAsks()
{
    WakeOnLanViewControllerOSX view;
    view.show();
    ZQFavoriteContainer *off = favourite("off");
    // No IPv4 address: the coordinator ends the sleep before any connection.
    ZQFavoriteContainer *on = favourite("on", true, QString(), "admin");
    QVERIFY(mainContext()->save());

    view.setActiveFavorite(off);
    view.restartButtonPressed(view.restartButton());
    QVERIFY(view.smallWarningPopover());
    QCOMPARE(view.smallWarningPopover()->headerLabel()->text(), "Restart disabled...");
    view.smallWarningPopover()->popover()->close();
    view.sleepButtonPressed(view.sleepButton());
    QCOMPARE(view.smallWarningPopover()->headerLabel()->text(), "Sleep/Shutdown disabled...");
    view.smallWarningPopover()->popover()->close();

    view.setActiveFavorite(on);
    view.sleepButtonPressed(view.sleepButton());
    QVERIFY(view.enterSSHPasswordPanel() && view.enterSSHPasswordPanel()->isVisible());
    QVERIFY(view.hasDelayedSSHCommand());
    QCOMPARE(view.sshCredentialsPanelUsernameTF()->text(), "admin");
    view.sshCredentialsPanelPasswordTF()->setText("pässword");
    view.sshCredentialsPanelStoreInKeychainCheckbox()->setChecked(true);
    view.sshLoginSheetConnectButtonPressed();
    QVERIFY(!view.enterSSHPasswordPanel()->isVisible());
    QVERIFY(!view.hasDelayedSSHCommand());
    QCOMPARE(
        ZQKeychain::passwordForService(
            ZQFavoriteWOL::keychainServiceForKey(on->wolFavorite()->sshPasswordKey()), "admin"),
        "pässword");
    // The sleep ran without a second press, and its failure is shown.
    QMessageBox *alert = waitForAlert("sshErrorAlert");
    QVERIFY(alert);
    QCOMPARE(alert->text(), "An error occured while connecting to on...");
    QCOMPARE(alert->icon(), QMessageBox::Critical);
    QVERIFY(!on->wolFavorite()->isPerformingSleep());
    alert->close();
}

void TestIPToolsViews::cancelledLoginRunsNothing()
{
    WakeOnLanViewControllerOSX view;
    view.show();
    ZQFavoriteContainer *on = favourite("never asked before", true, QString(), "admin");
    QVERIFY(mainContext()->save());
    view.setActiveFavorite(on);
    view.customCommandButtonPressed(nullptr);
    QVERIFY(view.enterSSHPasswordPanel() && view.enterSSHPasswordPanel()->isVisible());
    QVERIFY(view.hasDelayedSSHCommand());
    view.sshLoginSheetCancelButtonPressed();
    QVERIFY(!view.enterSSHPasswordPanel()->isVisible());
    QVERIFY(!view.hasDelayedSSHCommand());
    QVERIFY(on->wolFavorite()->sshPassword().isEmpty());
}

void TestIPToolsViews::onePressReadsThePasswordOnce_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("Sleep") << "sleep";
    QTest::newRow("Shutdown") << "shutdown";
    QTest::newRow("Restart") << "restart";
    QTest::newRow("Command") << "command";
}

// One press of an SSH action asks the keychain for the password once: a keychain that takes its
// time (an unlock prompt, a daemon that does not answer) is waited on once, not once by the
// pane and again by the action it starts.
void TestIPToolsViews::onePressReadsThePasswordOnce()
{
    QFETCH(QString, action);
    WakeOnLanViewControllerOSX view;
    view.show();
    // No IPv4 address: the action ends right after reading the password, before any connection.
    ZQFavoriteContainer *f = favourite("pc", true, QString(), "admin");
    f->wolFavorite()->setStorePasswordInKeychain(true);
    f->wolFavorite()->setSshPassword("secret");
    QVERIFY(mainContext()->save());
    view.setActiveFavorite(f);
    m_keychain->calls = 0;
    if (action == "sleep") {
        view.sleepButtonPressed(view.sleepButton());
    } else if (action == "shutdown") {
        view.shutdownButtonPressed(view.shutdownButton());
    } else if (action == "restart") {
        view.restartButtonPressed(view.restartButton());
    } else {
        view.customCommandButtonPressed(nullptr);
        ZQSSHCustomCommandViewController *commands = nullptr;
        QTRY_VERIFY(commands = [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *c = w->findChild<ZQSSHCustomCommandViewController *>();
                    c && w->isVisible())
                    return c;
            return static_cast<ZQSSHCustomCommandViewController *>(nullptr);
        }());
        commands->commandTF()->setText("uptime");
        commands->sendCommandButtonPressed();
    }
    QMessageBox *alert = waitForAlert("sshErrorAlert");
    QVERIFY(alert);
    QCOMPARE(alert->informativeText(), "\"\" is not an IPv4 address.");
    alert->close();
    QCOMPARE(m_keychain->calls, 1);
}

void TestIPToolsViews::statusLine_data()
{
    QTest::addColumn<QString>("notification");
    QTest::addColumn<QVariantMap>("userInfo");
    QTest::addColumn<bool>("shown"); // the action runs on the favourite the pane shows
    QTest::addColumn<QString>("expected");
    QTest::newRow("progress") << "kZQWOLSSHCoordinatorNotificationSSHOperationChangedStatus"
                              << QVariantMap { { "status", "Connecting..." } } << true
                              << "Connecting...";
    QTest::newRow("done") << "kZQWOLSSHCoordinatorNotificationSSHOperationFinished"
                          << QVariantMap { { "status", "Executing command..." },
                                 { "exitStatus", 0 } }
                          << true << "";
    QTest::newRow("done without a status")
        << "kZQWOLSSHCoordinatorNotificationSSHOperationFinished"
        << QVariantMap { { "status", "Executing command..." } } << true << "";
    QTest::newRow("failed on the host")
        << "kZQWOLSSHCoordinatorNotificationSSHOperationFinished"
        << QVariantMap { { "status", "Executing command..." }, { "exitStatus", 3 } } << true
        << "The command ended with exit status 3.";
    QTest::newRow("ended by a signal on the host")
        << "kZQWOLSSHCoordinatorNotificationSSHOperationFinished"
        << QVariantMap { { "status", "Executing command..." }, { "exitSignal", "KILL" } } << true
        << "The command was ended by the signal KILL.";
    QTest::newRow("another favourite's progress")
        << "kZQWOLSSHCoordinatorNotificationSSHOperationChangedStatus"
        << QVariantMap { { "status", "Connecting..." } } << false << "before";
    QTest::newRow("another favourite's failure on its host")
        << "kZQWOLSSHCoordinatorNotificationSSHOperationFinished"
        << QVariantMap { { "status", "Executing command..." }, { "exitStatus", 3 } } << false
        << "before";
}

void TestIPToolsViews::statusLine()
{
    QFETCH(QString, notification);
    QFETCH(QVariantMap, userInfo);
    QFETCH(bool, shown);
    QFETCH(QString, expected);
    ZQFavoriteContainer *f = favourite("nas");
    ZQFavoriteContainer *other = favourite("desk");
    QVERIFY(mainContext()->save());
    WakeOnLanViewControllerOSX view;
    view.setActiveFavorite(f);
    view.statusLabel()->setText("before");
    userInfo.insert("target", QVariant::fromValue((shown ? f : other)->wolFavorite()));
    platform::NotificationCenter::defaultCenter().post(notification, nullptr, userInfo);
    QCOMPARE(view.statusLabel()->text(), expected);
}

void TestIPToolsViews::hostKeyQuestionShowsTheFingerprint()
{
    WakeOnLanViewControllerOSX view;
    view.show();
    ZQFavoriteContainer *f = favourite("imac");
    QVERIFY(mainContext()->save());
    QList<bool> answers;
    QVERIFY(view.zqWOLSSHCoordinatorShouldAcceptHostKey(view.wolSSHCoordinator(), f->wolFavorite(),
        "198.51.100.27", 22, "SHA256:abc", [&](bool ok) { answers << ok; }));
    QMessageBox *alert = waitForAlert("hostKeyAlert");
    QVERIFY(alert);
    QVERIFY(alert->text().contains("imac"));
    QVERIFY(alert->informativeText().contains("SHA256:abc"));
    QVERIFY(alert->windowModality() == Qt::WindowModal);
    for (QAbstractButton *b : alert->buttons()) {
        if (b->text() == "Connect")
            b->click();
    }
    QTRY_COMPARE(answers, QList<bool>({ true }));

    QVERIFY(view.zqWOLSSHCoordinatorShouldAcceptHostKey(view.wolSSHCoordinator(), f->wolFavorite(),
        "198.51.100.27", 22, "SHA256:abc", [&](bool ok) { answers << ok; }));
    alert = waitForAlert("hostKeyAlert");
    QVERIFY(alert);
    alert->reject();
    QTRY_COMPARE(answers, QList<bool>({ true, false }));

    // Return, typed on reflex, refuses the key: only the Connect button accepts it.
    QVERIFY(view.zqWOLSSHCoordinatorShouldAcceptHostKey(view.wolSSHCoordinator(), f->wolFavorite(),
        "198.51.100.27", 22, "SHA256:abc", [&](bool ok) { answers << ok; }));
    alert = waitForAlert("hostKeyAlert");
    QVERIFY(alert);
    QTest::keyClick(alert, Qt::Key_Return);
    QTRY_COMPARE(answers, QList<bool>({ true, false, false }));
}

void TestIPToolsViews::hostKeyQuestionShowsTheHostAsItIs_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("shown");
    // An IPv6 address's scope once read "fe80::122", and a "%3" took the fingerprint.
    QTest::newRow("scoped IPv6 address") << "fe80::1%2"
                                         << "fe80::1%2";
    QTest::newRow("percent three") << "lab%3box"
                                   << "lab%3box";
    QTest::newRow("direction override") << QString("lab\u202exob") << "lab\\u202exob";
}

// The host-key question names the host as it was given, whatever it holds.
void TestIPToolsViews::hostKeyQuestionShowsTheHostAsItIs()
{
    QFETCH(QString, host);
    QFETCH(QString, shown);
    WakeOnLanViewControllerOSX view;
    view.show();
    QVERIFY(view.zqWOLSSHCoordinatorShouldAcceptHostKey(
        view.wolSSHCoordinator(), nullptr, host, 2222, "SHA256:abc", [](bool) {}));
    QMessageBox *alert = waitForAlert("hostKeyAlert");
    QVERIFY(alert);
    QCOMPARE(alert->text(), QStringLiteral("The identity of %1 is not known yet.").arg(shown));
    QCOMPARE(alert->informativeText(),
        QStringLiteral("%1 (port 2222) shows the key\nSHA256:abc\nConnect only when this is the "
                       "key of that computer; it is remembered for the next time.")
            .arg(shown));
    alert->reject();
}

void TestIPToolsViews::editorRefusesBadInput_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<bool>("internet");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("informative");
    const QString mac = "00:00:0c:12:34:56";
    // An empty field is named: its text alone would leave the sentence without a subject.
    QTest::newRow("empty MAC") << ""
                               << "" << false << ""
                               << "9"
                               << "MAC Address Invalid"
                               << "The MAC Address field is empty.";
    QTest::newRow("dashes") << "00-00-0c-12-34-56"
                            << "" << false << ""
                            << "9"
                            << "MAC Address Invalid"
                            << "00-00-0c-12-34-56 is not a valid MAC address.";
    QTest::newRow("no IPv4") << mac << "192.0.2.300" << false << ""
                             << "9"
                             << "IP Address Invalid"
                             << "192.0.2.300 is not a valid IPv4 address.";
    QTest::newRow("leading zero") << mac << "192.0.2.010" << false << ""
                                  << "9"
                                  << "IP Address Invalid"
                                  << "192.0.2.010 is not a valid IPv4 address.";
    QTest::newRow("IPv6") << mac << "2001:db8::1" << false << ""
                          << "9"
                          << "IP Address Invalid"
                          << "2001:db8::1 is not a valid IPv4 address.";
    QTest::newRow("no host") << mac << "" << true << ""
                             << "9"
                             << "Host Invalid"
                             << "The Host field is empty.";
    QTest::newRow("host of spaces") << mac << "" << true << "   "
                                    << "9"
                                    << "Host Invalid"
                                    << "The Host field is empty.";
    QTest::newRow("host with a space") << mac << "" << true << "a b"
                                       << "9"
                                       << "Host Invalid"
                                       << "a b is not a valid host name or address.";
    QTest::newRow("no port") << mac << "" << true << "example.net"
                             << ""
                             << "Port Invalid"
                             << "The WOL Port field is empty.";
    QTest::newRow("port 0") << mac << "" << true << "example.net"
                            << "0"
                            << "Port Invalid"
                            << "0 is not a valid WOL Port (1 to 65535).";
    QTest::newRow("port too big") << mac << "" << true << "example.net"
                                  << "65536"
                                  << "Port Invalid"
                                  << "65536 is not a valid WOL Port (1 to 65535).";
    QTest::newRow("port text") << mac << "" << true << "example.net"
                               << "ssh"
                               << "Port Invalid"
                               << "ssh is not a valid WOL Port (1 to 65535).";
    QTest::newRow("host ignored off route") << mac << "192.0.2.1" << false << "a b"
                                            << "0"
                                            << ""
                                            << "";
}

void TestIPToolsViews::editorRefusesBadInput()
{
    QFETCH(QString, mac);
    QFETCH(QString, ip);
    QFETCH(bool, internet);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, message);
    QFETCH(QString, informative);
    ZQFavoriteContainer *f = favourite("pc");
    QVERIFY(mainContext()->save());
    WakeOnLanFavoritesEditingViewController editor;
    editor.show();
    QSignalSpy ended(&editor, &WakeOnLanFavoritesEditingViewController::sheetShouldEnd);
    editor.setActiveFavorite(f);
    QVERIFY(editor.activeFavorite() && editor.activeFavorite() != f);
    editor.macAddressTextField()->setText(mac);
    editor.ipAddressTextField()->setText(ip);
    if (editor.viaInternetCheckbox()->isChecked() != internet)
        editor.viaInternetCheckbox()->click();
    editor.hostTextField()->setText(host);
    editor.wolPortTextField()->setText(port);
    editor.sshPortTextField()->setText("22");
    editor.saveButtonPressed();
    if (message.isEmpty()) {
        QCOMPARE(ended.size(), 1);
        QCOMPARE(f->wolFavorite()->ipAddress(), ip);
        return;
    }
    QVERIFY(editor.lastAlert());
    QCOMPARE(editor.lastAlert()->text(), message);
    QCOMPARE(editor.lastAlert()->informativeText(), informative);
    const auto closeAlert = qScopeGuard([alert = QPointer<QMessageBox>(editor.lastAlert())] {
        if (alert)
            alert->close();
    });
    // The one sentence on one line, not wrapped into the short title's width.
    auto *sentence = editor.lastAlert()->findChild<QLabel *>("qt_msgbox_informativelabel");
    QVERIFY(sentence);
    QTRY_VERIFY2(sentence->width() > sentence->fontMetrics().horizontalAdvance(informative),
        qPrintable(QString::number(sentence->width())));
    QVERIFY(ended.isEmpty());
    QCOMPARE(f->wolFavorite()->macAddress(), "00:00:0c:12:34:56");
}

// A favourite never routed over the Internet shows no port of 0: ticking "Connect via Internet"
// gives the usual ports, which Save takes; a port refused is named by its field, as both may
// hold the same text.
void TestIPToolsViews::viaInternetGivesPortsSaveTakes()
{
    ZQFavoriteContainer *f = favourite("pc");
    QVERIFY(mainContext()->save());
    WakeOnLanFavoritesEditingViewController editor;
    editor.show();
    QSignalSpy ended(&editor, &WakeOnLanFavoritesEditingViewController::sheetShouldEnd);
    editor.setActiveFavorite(f);
    QCOMPARE(editor.wolPortTextField()->text(), QString());
    QCOMPARE(editor.sshPortTextField()->text(), QString());
    editor.viaInternetCheckbox()->click();
    QCOMPARE(editor.wolPortTextField()->text(), "9");
    QCOMPARE(editor.sshPortTextField()->text(), "22");
    editor.hostTextField()->setText("example.net");

    const struct
    {
        const char *wol, *ssh, *refusal;
    } refused[] = { { "0", "0", "0 is not a valid WOL Port (1 to 65535)." },
        { "9", "0", "0 is not a valid SSH Port (1 to 65535)." } };
    for (const auto &step : refused) {
        editor.wolPortTextField()->setText(step.wol);
        editor.sshPortTextField()->setText(step.ssh);
        editor.saveButtonPressed();
        QVERIFY(editor.lastAlert());
        QCOMPARE(editor.lastAlert()->informativeText(), QString::fromUtf8(step.refusal));
        editor.lastAlert()->close();
    }
    QVERIFY(ended.isEmpty());
    editor.sshPortTextField()->setText("22");
    editor.saveButtonPressed();
    QCOMPARE(ended.size(), 1);
    QVERIFY(f->wolFavorite()->connectViaInternetEnabled());
    QCOMPARE(f->wolFavorite()->internetPortWOL(), 9);
    QCOMPARE(f->wolFavorite()->internetPortSSH(), 22);
}

void TestIPToolsViews::editorChecksTheSubnetMask_data()
{
    QTest::addColumn<QString>("subnet");
    QTest::addColumn<QString>("stored"); // null: refused, the stored mask left as it was
    QTest::newRow("mask") << " 255.255.254.0 "
                          << "255.255.254.0";
    QTest::newRow("none") << ""
                          << "";
    QTest::newRow("words") << "office" << QString();
    QTest::newRow("prefix length") << "24" << QString();
    QTest::newRow("gap") << "255.0.255.0" << QString();
    QTest::newRow("no broadcast") << "255.255.255.255" << QString();
}

// The subnet mask makes the wake's broadcast address: a mask that cannot be one is refused
// with the reason, as the address field refuses, and not stored to be passed over later.
void TestIPToolsViews::editorChecksTheSubnetMask()
{
    QFETCH(QString, subnet);
    QFETCH(QString, stored);
    ZQFavoriteContainer *f = favourite("pc", false, "192.0.2.9");
    f->wolFavorite()->setSubnet("255.255.255.0");
    QVERIFY(mainContext()->save());
    WakeOnLanFavoritesEditingViewController editor;
    editor.show();
    QSignalSpy ended(&editor, &WakeOnLanFavoritesEditingViewController::sheetShouldEnd);
    editor.setActiveFavorite(f);
    editor.subnetTextField()->setText(subnet);
    editor.saveButtonPressed();
    if (!stored.isNull()) {
        QCOMPARE(ended.size(), 1);
        QCOMPARE(f->wolFavorite()->subnet(), stored);
        return;
    }
    QVERIFY(editor.lastAlert());
    QCOMPARE(editor.lastAlert()->text(), "Subnet Mask Invalid");
    QCOMPARE(editor.lastAlert()->informativeText(), iptools::TypedSubnetMask::problem(subnet));
    QVERIFY(editor.lastAlert()->informativeText().startsWith(subnet + ' '));
    QVERIFY(ended.isEmpty());
    QCOMPARE(f->wolFavorite()->subnet(), "255.255.255.0");
    QCOMPARE(editor.subnetTextField()->text(), subnet); // nothing typed is lost
    editor.lastAlert()->close();
}

void TestIPToolsViews::editorSaveAndCancel()
{
    ZQFavoriteContainer *f = favourite("pc", true, "192.0.2.5", "admin");
    f->wolFavorite()->setStorePasswordInKeychain(true);
    f->wolFavorite()->setSshPassword("old");
    QVERIFY(mainContext()->save());
    const QString service
        = ZQFavoriteWOL::keychainServiceForKey(f->wolFavorite()->sshPasswordKey());

    WakeOnLanFavoritesEditingViewController editor;
    QSignalSpy ended(&editor, &WakeOnLanFavoritesEditingViewController::sheetShouldEnd);
    // Cancel after a new password and the keychain switched off: nothing reached the store
    // or the keychain.
    editor.setActiveFavorite(f);
    QCOMPARE(editor.sshPasswordTextField()->text(), "old");
    editor.activeFavorite()->setName("renamed");
    editor.sshPasswordTextField()->setText("new");
    editor.storeInKeychainCheckbox()->setChecked(false);
    editor.ipAddressTextField()->setText("192.0.2.6");
    editor.cancelButtonPressed();
    QCOMPARE(ended.size(), 1);
    QCOMPARE(f->name(), "pc");
    QCOMPARE(f->wolFavorite()->ipAddress(), "192.0.2.5");
    QVERIFY(f->wolFavorite()->storePasswordInKeychain());
    QCOMPARE(ZQKeychain::passwordForService(service, "admin"), "old");

    // Save: the fields reach the stored favourite, then the password and the choice.
    editor.setActiveFavorite(f);
    QCOMPARE(editor.ipAddressTextField()->text(), "192.0.2.5");
    editor.ipAddressTextField()->setText("192.0.2.6");
    editor.macAddressTextField()->setText("00:00:0c:12:34:57");
    editor.sshPasswordTextField()->setText("new");
    editor.saveButtonPressed();
    QCOMPARE(ended.size(), 2);
    QCOMPARE(f->wolFavorite()->ipAddress(), "192.0.2.6");
    QCOMPARE(f->wolFavorite()->macAddress(), "00:00:0c:12:34:57");
    QCOMPARE(ZQKeychain::passwordForService(service, "admin"), "new");
    QCOMPARE(f->wolFavorite()->sshPassword(), "new");
}

void TestIPToolsViews::newFavouritesKeepTheirOwnPasswords()
{
    // Two computers added one after the other, as a user adds them: Add Favorite, then the
    // editor with its address, the same login name and each its own password. Each keeps
    // its own keychain entry, and neither password is sent to the other computer.
    Tree tree(mainContext());
    struct Added
    {
        ZQFavoriteContainer *favourite;
        QString mac, password;
    };
    QList<Added> added { { tree.addNewFavorite(nullptr), "00:00:0c:12:34:01", "first" },
        { tree.addNewFavorite(nullptr), "00:00:0c:12:34:02", "second" } };
    for (const Added &a : added) {
        QVERIFY(a.favourite);
        QCOMPARE(a.favourite->name(), "New Favorite");
        WakeOnLanFavoritesEditingViewController editor;
        QSignalSpy ended(&editor, &WakeOnLanFavoritesEditingViewController::sheetShouldEnd);
        editor.setActiveFavorite(a.favourite);
        QCOMPARE(editor.sshPasswordTextField()->text(), "");
        editor.macAddressTextField()->setText(a.mac);
        editor.sshEnabledCheckbox()->setChecked(true);
        editor.sshUsernameTextField()->setText("admin");
        editor.sshPasswordTextField()->setText(a.password);
        editor.storeInKeychainCheckbox()->setChecked(true);
        editor.saveButtonPressed();
        QCOMPARE(ended.size(), 1);
    }
    ZQFavoriteWOL *first = added[0].favourite->wolFavorite();
    ZQFavoriteWOL *second = added[1].favourite->wolFavorite();
    QVERIFY(first->sshPasswordKey() != second->sshPasswordKey());
    QCOMPARE(first->sshPassword(), "first");
    QCOMPARE(second->sshPassword(), "second");
    QCOMPARE(ZQKeychain::passwordForService(
                 ZQFavoriteWOL::keychainServiceForKey(first->sshPasswordKey()), "admin"),
        "first");
}

// The editor saved once, then the login sheet of a Sleep stores another user name and a
// password: the next opening shows them, and saving a new name keeps them.
void TestIPToolsViews::reopenedEditorShowsTheLoginStoredMeanwhile()
{
    WakeOnLanViewControllerOSX view;
    view.show();
    // No IPv4 address: the sleep ends before any connection.
    ZQFavoriteContainer *f = favourite("pc", true, QString(), "admin");
    f->wolFavorite()->setMacAddress("00:00:0c:12:34:71");
    QVERIFY(mainContext()->save());
    view.setActiveFavorite(f);
    WakeOnLanFavoritesEditingViewController *editor = view.favoritesEditingViewController();

    view.showEditingView();
    QCOMPARE(editor->sshPasswordTextField()->text(), "");
    editor->saveButtonPressed();
    QTRY_VERIFY(!view.favoritesEditingPanel()->isVisible());

    view.sleepButtonPressed(view.sleepButton());
    QVERIFY(view.enterSSHPasswordPanel() && view.enterSSHPasswordPanel()->isVisible());
    view.sshCredentialsPanelUsernameTF()->setText("root");
    view.sshCredentialsPanelPasswordTF()->setText("pässword");
    view.sshCredentialsPanelStoreInKeychainCheckbox()->setChecked(true);
    view.sshLoginSheetConnectButtonPressed();
    QMessageBox *alert = waitForAlert("sshErrorAlert");
    QVERIFY(alert);
    alert->close();

    view.showEditingView();
    QCOMPARE(editor->sshUsernameTextField()->text(), "root");
    QCOMPARE(editor->sshPasswordTextField()->text(), "pässword");
    QVERIFY(editor->storeInKeychainCheckbox()->isChecked());
    editor->activeFavorite()->setName("renamed");
    editor->saveButtonPressed();
    QTRY_VERIFY(!view.favoritesEditingPanel()->isVisible());
    QCOMPARE(f->name(), "renamed");
    QCOMPARE(f->wolFavorite()->sshUsername(), "root");
    QCOMPARE(f->wolFavorite()->sshPassword(), "pässword");
    QCOMPARE(ZQKeychain::passwordForService(
                 ZQFavoriteWOL::keychainServiceForKey(f->wolFavorite()->sshPasswordKey()), "root"),
        "pässword");
}

// The keychain switch unticked in the editor and saved together with a new address, then Edit
// > Undo; then the same with the switch ticked again. Undo takes the address back, and each
// time the box, the keychain and the password agree, also in the editor opened afterwards.
void TestIPToolsViews::keychainSwitchAndUndoAgree()
{
    KeychainFavourites fixture;
    QVERIFY(fixture.shown());
    ZQFavoriteWOL *settings = fixture.first();
    const QString &service = fixture.service;
    WakeOnLanViewControllerOSX *view = fixture.view;
    QAction *undo = fixture.undoAction;
    // Edit > Undo acts on the favourites, not on a text field's typing.
    QWidget *outline = fixture.outline;

    for (const bool keep : { false, true }) {
        view->showEditingView();
        WakeOnLanFavoritesEditingViewController *editor = view->favoritesEditingViewController();
        QCOMPARE(editor->storeInKeychainCheckbox()->isChecked(), !keep);
        editor->storeInKeychainCheckbox()->setChecked(keep);
        editor->ipAddressTextField()->setText("192.0.2.6");
        editor->saveButtonPressed();
        QTRY_VERIFY(!view->favoritesEditingPanel()->isVisible());
        QCOMPARE(settings->ipAddress(), "192.0.2.6");
        outline->setFocus();
        QTRY_VERIFY(outline->hasFocus());
        QVERIFY(undo->isEnabled());
        undo->trigger();
        QCOMPARE(settings->ipAddress(), "192.0.2.5");
        QCOMPARE(settings->sshPassword(), "secret");
        QCOMPARE(!ZQKeychain::passwordForService(service, "admin").isEmpty(),
            settings->storePasswordInKeychain());
        QVERIFY(mainContext()->save());

        view->showEditingView();
        QCOMPARE(
            editor->storeInKeychainCheckbox()->isChecked(), settings->storePasswordInKeychain());
        QCOMPARE(editor->sshPasswordTextField()->text(), "secret");
        QCOMPARE(editor->ipAddressTextField()->text(), "192.0.2.5");
        editor->cancelButtonPressed();
        QTRY_VERIFY(!view->favoritesEditingPanel()->isVisible());
    }
}

// Two edits in the favourite editor: a new address, then only a new user name. Ctrl+Z takes
// back exactly the user name, and the keychain entry returns to the former name with it; Redo
// moves it again. After an Undo, a new edit of the user name alone leaves nothing to redo (the
// address Redo would otherwise bring back over it).
void TestIPToolsViews::userNameChangeIsAStepThatTakesTheEntryAlong()
{
    KeychainFavourites fixture;
    QVERIFY(fixture.shown());
    ZQFavoriteContainer *f = fixture.favourites.first();
    ZQFavoriteWOL *settings = fixture.first();
    auto entry = [&fixture](const QString &account) {
        return ZQKeychain::passwordForService(fixture.service, account);
    };
    WakeOnLanViewControllerOSX *view = fixture.view;
    QAction *undo = fixture.undoAction;
    QAction *redo = fixture.redoAction;
    QWidget *outline = fixture.outline;
    auto edit = [&](const QString &ip, const QString &user) {
        view->showEditingView();
        WakeOnLanFavoritesEditingViewController *editor = view->favoritesEditingViewController();
        editor->ipAddressTextField()->setText(ip);
        editor->sshUsernameTextField()->setText(user);
        editor->saveButtonPressed();
        QTRY_VERIFY(!view->favoritesEditingPanel()->isVisible());
        outline->setFocus();
        QTRY_VERIFY(outline->hasFocus());
    };
    auto agree = [&](const QString &ip, const QString &user) {
        QCOMPARE(settings->ipAddress(), ip);
        QCOMPARE(settings->sshUsername(), user);
        QCOMPARE(entry(user), QStringLiteral("secret"));
        for (const char *other : { "admin", "root", "ops" })
            if (user != QLatin1String(other))
                QVERIFY2(entry(QLatin1String(other)).isEmpty(), other);
        QCOMPARE(settings->sshPassword(), QStringLiteral("secret"));
    };

    edit("192.0.2.6", "admin");
    edit("192.0.2.6", "root");
    agree("192.0.2.6", "root");
    QCOMPARE(undo->text(), QStringLiteral("Undo Edit Favorite"));
    QTest::keyClick(outline, Qt::Key_Z, Qt::ControlModifier);
    agree("192.0.2.6", "admin");
    QTest::keyClick(outline, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    agree("192.0.2.6", "root");
    QTest::keyClick(outline, Qt::Key_Z, Qt::ControlModifier);
    agree("192.0.2.6", "admin");
    QTest::keyClick(outline, Qt::Key_Z, Qt::ControlModifier);
    agree("192.0.2.5", "admin");
    QVERIFY(redo->isEnabled());

    edit("192.0.2.5", "ops");
    agree("192.0.2.5", "ops");
    QVERIFY(!redo->isEnabled());
    QTest::keyClick(outline, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    agree("192.0.2.5", "ops");
    QTest::keyClick(outline, Qt::Key_Z, Qt::ControlModifier);
    agree("192.0.2.5", "admin");
    QVERIFY(mainContext()->save());
    ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::MainQueue,
        mainContext()->persistentStoreCoordinator());
    QCOMPARE(stored(reader, f)->sshUsername(), QStringLiteral("admin"));
}

// A user-name change undone and redone while the keychain fails: the name never goes where its
// password cannot follow. Such a press leaves the favourite as it was, says why, and the step
// stays in the Edit menu for when the keychain answers again.
void TestIPToolsViews::userNameStepWaitsForItsPassword()
{
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsViewController *mode = window->ipToolsViewController();
    ZQFavoriteContainer *f = favourite("pc", true, "192.0.2.5", "alice");
    ZQFavoriteWOL *settings = f->wolFavorite();
    settings->setStorePasswordInKeychain(true);
    settings->setSshPassword("secret");
    QVERIFY(mainContext()->save());
    const QString service = ZQFavoriteWOL::keychainServiceForKey(settings->sshPasswordKey());
    auto entry = [this, &service](const QString &account) {
        keychain::Status status;
        return QString::fromUtf8(m_keychain->read(service, account, &status).value_or("none"));
    };
    mode->favoritesViewController()->treeController()->rearrangeObjects();
    mode->favoritesViewController()->selectContainer(f);
    WakeOnLanViewControllerOSX *view = mode->wolViewController();
    QAction *undo = window->findChild<QAction *>("undoMenuItem");
    QAction *redo = window->findChild<QAction *>("redoMenuItem");
    QVERIFY(undo && redo);
    mainContext()->undoManager()->removeAllActions();
    QWidget *outline = mode->favoritesViewController()->outlineView();

    view->showEditingView();
    WakeOnLanFavoritesEditingViewController *editor = view->favoritesEditingViewController();
    editor->sshUsernameTextField()->setText("bob");
    editor->saveButtonPressed();
    QTRY_VERIFY(!view->favoritesEditingPanel()->isVisible());
    outline->setFocus();
    QTRY_VERIFY(outline->hasFocus());
    QCOMPARE(entry("bob"), "secret");

    struct Press
    {
        bool undo;
        const char *trouble; // "read", "write" or empty
        const char *user; // the user name afterwards
        const char *said; // the alert's informative text; empty: none
    };
    const Press presses[] = {
        { true, "read", "bob",
            "The SSH user of \"pc\" stays bob: its password could not be read from the keychain "
            "to go along to alice. The keychain said: The user did not unlock the keychain in "
            "time" },
        { true, "", "alice", "" },
        { false, "write", "alice",
            "The SSH user of \"pc\" stays alice: the keychain did not store its password for "
            "bob. The keychain said: Access denied" },
        { false, "read", "alice",
            "The SSH user of \"pc\" stays alice: its password could not be read from the "
            "keychain to go along to bob. The keychain said: The user did not unlock the "
            "keychain in time" },
        { false, "", "bob", "" },
    };
    for (const Press &press : presses) {
        const QString trouble = QString::fromLatin1(press.trouble);
        m_keychain->readsFail = trouble == "read";
        m_keychain->failNextWrite = trouble == "write";
        QAction *pressed = press.undo ? undo : redo;
        QCOMPARE(pressed->text(), press.undo ? "Undo Edit Favorite" : "Redo Edit Favorite");
        QTest::keyClick(outline, Qt::Key_Z,
            press.undo ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
        m_keychain->readsFail = false;
        m_keychain->failNextWrite = false;
        const QString user = QString::fromLatin1(press.user);
        QCOMPARE(settings->sshUsername(), user);
        QCOMPARE(entry(user), "secret");
        QCOMPARE(entry(user == "bob" ? "alice" : "bob"), "none");
        QCOMPARE(settings->sshPassword(), "secret");
        if (*press.said) {
            QMessageBox *alert = waitForAlert("undoTroubleAlert");
            QVERIFY(alert);
            QCOMPARE(alert->informativeText(), QString::fromUtf8(press.said));
            alert->close();
            // Still offered, under the same name.
            QVERIFY(pressed->isEnabled());
        } else {
            for (QWidget *w : QApplication::topLevelWidgets())
                QVERIFY(!w->isVisible() || w->objectName() != "undoTroubleAlert");
        }
        outline->setFocus();
        QTRY_VERIFY(outline->hasFocus());
    }
    // What the store keeps agrees with the keychain after a restart.
    QVERIFY(mainContext()->save());
    ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::MainQueue,
        mainContext()->persistentStoreCoordinator());
    QCOMPARE(stored(reader, f)->sshUsername(), QStringLiteral("bob"));
}

void TestIPToolsViews::sharedEntryStaysForTheOtherFavourite_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("user"); // the first one's user name afterwards
    QTest::addColumn<QString>("root"); // the keychain's entry for root; "none": no entry
    QTest::addColumn<QStringList>("said"); // the alerts on the way
    const QStringList none;
    const QStringList stays { "The password of \"pc\" for admin stays in the keychain: it is "
                              "shared with another favorite of the same name and MAC address." };
    QTest::newRow("user changed") << QStringList { "user root" } << "root"
                                  << "secret" << none;
    QTest::newRow("user changed, undone") << QStringList { "user root", "undo" } << "admin"
                                          << "none" << none;
    QTest::newRow("user changed, undone, redone")
        << QStringList { "user root", "undo", "redo" } << "root"
        << "secret" << none;
    QTest::newRow("keychain unticked") << QStringList { "untick" } << "admin"
                                       << "none" << stays;
    QTest::newRow("keychain unticked with a new user name")
        << QStringList { "untick, user root" } << "root"
        << "none" << none;
    QTest::newRow("twin removed, user changed")
        << QStringList { "remove twin", "user root" } << "root"
        << "secret" << none;
    QTest::newRow("twin removed, user changed, both undone")
        << QStringList { "remove twin", "user root", "undo", "undo" } << "admin"
        << "none" << none;
}

// Two favourites of one name and MAC address share their keychain entry. Whatever the first
// one's editor, Edit > Undo and Redo do with its login (a new user name, the keychain switch
// unticked), the entry stays while the other one uses it, also while the other one is removed
// and Undo can bring it back: the other one's password is still there, now and for the next
// start.
void TestIPToolsViews::sharedEntryStaysForTheOtherFavourite()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, user);
    QFETCH(QString, root);
    QFETCH(QStringList, said);
    const auto late = desktopKeychain();
    QVERIFY2(ZQKeychain::remembersPasswords(), "the harness runs no Secret Service");
    KeychainFavourites f(1, macOfThisRun());
    QVERIFY(f.shown());
    QCOMPARE(f.twin()->sshPassword(), "secret");
    IPToolsFavoritesViewController *pane = f.mode->favoritesViewController();

    QStringList told;
    for (const QString &step : steps) {
        if (step == "user root") {
            f.edit([](WakeOnLanFavoritesEditingViewController *editor) {
                editor->sshUsernameTextField()->setText("root");
            });
        } else if (step.startsWith("untick")) {
            f.edit([&step](WakeOnLanFavoritesEditingViewController *editor) {
                editor->storeInKeychainCheckbox()->setChecked(false);
                if (step.endsWith("user root"))
                    editor->sshUsernameTextField()->setText("root");
            });
        } else if (step == "remove twin") {
            pane->selectContainer(f.favourites.at(1));
            f.focusOutline();
            QTest::keyClick(f.outline, Qt::Key_Delete);
            QVERIFY(iptools::isGone(f.twin()));
            pane->selectContainer(f.favourites.first());
            f.focusOutline();
        } else {
            QAction *action = step == "undo" ? f.undoAction : f.redoAction;
            QVERIFY2(action->isEnabled(), qPrintable(step));
            f.press(step == "undo");
        }
        told += f.told();
    }
    QCOMPARE(f.first()->sshUsername(), user);
    QCOMPARE(f.entry("admin"), "secret");
    QCOMPARE(f.entry("root"), root);
    QCOMPARE(told, said);
    QCOMPARE(f.first()->sshPassword(), "secret");
    if (iptools::isGone(f.twin()))
        return;
    QCOMPARE(f.twin()->sshPassword(), "secret");
    QVERIFY(mainContext()->save());
    ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::MainQueue,
        mainContext()->persistentStoreCoordinator());
    QCOMPARE(stored(reader, f.favourites.at(1))->sshPassword(), "secret");
}

// A new password typed for one of two favourites of one name and MAC address is theirs
// together (one account on one computer, one keychain entry): the other one uses it from then
// on, and the user is told so where they saved it.
void TestIPToolsViews::newPasswordOfASharedEntryIsTold()
{
    const auto late = desktopKeychain();
    QVERIFY2(ZQKeychain::remembersPasswords(), "the harness runs no Secret Service");
    KeychainFavourites f(1, macOfThisRun());
    QVERIFY(f.shown());
    f.edit([](WakeOnLanFavoritesEditingViewController *editor) {
        editor->sshPasswordTextField()->setText("new");
    });
    QCOMPARE(f.told(),
        QStringList { "\"pc\" shares its keychain entry for admin with another favorite of the "
                      "same name and MAC address: the new password is used there too." });
    QCOMPARE(f.entry("admin"), "new");
    QCOMPARE(f.twin()->sshPassword(), "new");
}

// The SSH user name cleared in the editor: the keychain keeps the password under the former
// name, as the alert says. Undo and Redo do what the edit did, and after them the store and
// the keychain hold what the next start needs. No step keeps the password itself: with the
// entry gone behind the program's back, Undo brings none back.
void TestIPToolsViews::clearedUserNameKeepsItsEntryThroughUndoAndRedo()
{
    const auto late = desktopKeychain();
    QVERIFY2(ZQKeychain::remembersPasswords(), "the harness runs no Secret Service");
    KeychainFavourites f(0, macOfThisRun());
    QVERIFY(f.shown());
    f.edit([](WakeOnLanFavoritesEditingViewController *editor) {
        editor->sshUsernameTextField()->setText("");
    });
    QCOMPARE(f.told(),
        QStringList { "The keychain did not store the password without a user name: TarvikX "
                      "keeps it only until it quits. What the keychain stored for admin stays "
                      "there." });
    QCOMPARE(f.entry("admin"), "secret");
    f.press(true);
    QCOMPARE(f.first()->sshUsername(), "admin");
    QCOMPARE(f.first()->sshPassword(), "secret");
    QCOMPARE(f.entry("admin"), "secret");
    f.press(false);
    QCOMPARE(f.first()->sshUsername(), "");
    QCOMPARE(f.told(), QStringList());
    QCOMPARE(f.entry("admin"), "secret");
    QVERIFY(mainContext()->save());
    ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::MainQueue,
        mainContext()->persistentStoreCoordinator());
    QCOMPARE(stored(reader, f.favourites.first())->sshUsername(), "");

    QVERIFY(ZQKeychain::deletePasswordForService(f.service, "admin"));
    f.press(true);
    QCOMPARE(f.first()->sshUsername(), "admin");
    QCOMPARE(f.entry("admin"), "none");
}

// Undo of a cleared user name finds the password where the edit left it. While the keychain
// cannot be read, the name stays empty (it would come back without its password), the press
// says why, and the step stays offered for when the keychain answers.
void TestIPToolsViews::clearedUserNameComesBackOnlyWithItsPassword()
{
    KeychainFavourites f;
    QVERIFY(f.shown());
    f.edit([](WakeOnLanFavoritesEditingViewController *editor) {
        editor->sshUsernameTextField()->setText("");
    });
    QCOMPARE(f.told().size(), 1);
    m_keychain->readsFail = true;
    f.press(true);
    m_keychain->readsFail = false;
    QCOMPARE(f.first()->sshUsername(), "");
    QMessageBox *alert = waitForAlert("undoTroubleAlert");
    QVERIFY(alert);
    QCOMPARE(alert->informativeText(),
        "The SSH user of \"pc\" stays empty: its password for admin could not be read from the "
        "keychain. The keychain said: The user did not unlock the keychain in time");
    alert->close();
    QVERIFY(f.undoAction->isEnabled());
    f.focusOutline();
    f.press(true);
    QCOMPARE(f.first()->sshUsername(), "admin");
    QCOMPARE(f.first()->sshPassword(), "secret");
    QCOMPARE(f.entry("admin"), "secret");
}

// The favourite editor open on a favourite whose last edit another window's Edit > Undo takes
// back: the sheet shows the favourite as it is now, and its Save stores what it shows.
void TestIPToolsViews::openEditorFollowsAnUndoElsewhere()
{
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsViewController *mode = window->ipToolsViewController();
    ZQFavoriteContainer *f = favourite("pc", true, "192.0.2.5", "admin");
    QVERIFY(mainContext()->save());
    mode->favoritesViewController()->treeController()->rearrangeObjects();
    mode->favoritesViewController()->selectContainer(f);
    mainContext()->undoManager()->removeAllActions();
    WakeOnLanViewControllerOSX *view = mode->wolViewController();
    view->showEditingView();
    WakeOnLanFavoritesEditingViewController *editor = view->favoritesEditingViewController();
    editor->ipAddressTextField()->setText("192.0.2.6");
    editor->subnetTextField()->setText("255.255.255.0");
    editor->saveButtonPressed();
    QTRY_VERIFY(!view->favoritesEditingPanel()->isVisible());
    QCOMPARE(f->wolFavorite()->ipAddress(), "192.0.2.6");

    view->showEditingView();
    QCOMPARE(editor->ipAddressTextField()->text(), "192.0.2.6");
    MainWindowController *other = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(other));
    QAction *undo = other->findChild<QAction *>("undoMenuItem");
    QVERIFY(undo && undo->isEnabled());
    undo->trigger();
    QCOMPARE(f->wolFavorite()->ipAddress(), "192.0.2.5");
    QTRY_COMPARE(editor->ipAddressTextField()->text(), "192.0.2.5");
    QCOMPARE(editor->subnetTextField()->text(), f->wolFavorite()->subnet());
    editor->saveButtonPressed();
    QTRY_VERIFY(!view->favoritesEditingPanel()->isVisible());
    ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::MainQueue,
        mainContext()->persistentStoreCoordinator());
    QCOMPARE(stored(reader, f)->ipAddress(), "192.0.2.5");
    QCOMPARE(stored(reader, f)->subnet(), f->wolFavorite()->subnet());
    other->close();
}

// A favourite removed with the Delete key, then Edit > Undo: the outline shows it again at once.
void TestIPToolsViews::removedFavouriteComesBackWithUndo()
{
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsFavoritesViewController *pane
        = window->ipToolsViewController()->favoritesViewController();
    ZQFavoriteContainer *first = favourite("first");
    favourite("second");
    QVERIFY(mainContext()->save());
    // The favourites were there before the user came: the Delete below is the only step.
    mainContext()->undoManager()->removeAllActions();
    pane->treeController()->rearrangeObjects();
    const qsizetype shown = pane->treeController()->flattenedNodes().size();
    pane->selectContainer(first);
    pane->outlineView()->setFocus();
    QTRY_VERIFY(pane->outlineView()->hasFocus());
    QTest::keyClick(pane->outlineView(), Qt::Key_Delete);
    QCOMPARE(pane->treeController()->flattenedNodes().size(), shown - 1);
    QAction *undo = window->findChild<QAction *>("undoMenuItem");
    QVERIFY(undo && undo->isEnabled());
    undo->trigger();
    QCOMPARE(pane->treeController()->flattenedNodes().size(), shown);
    QVERIFY(pane->treeController()->flattenedNodes().contains(first));
    QAction *redo = window->findChild<QAction *>("redoMenuItem");
    QVERIFY(redo && redo->isEnabled());
    redo->trigger();
    QCOMPARE(pane->treeController()->flattenedNodes().size(), shown - 1);
}

// Opening a group is no step of Edit > Undo: with a favourite removed, a closed group opened and
// a favourite in it selected, Ctrl+Z brings the removed one back. The outline opens the
// selection's group again after the reset, which records nothing and leaves Redo to take the
// favourite away again.
void TestIPToolsViews::openingAGroupIsNoUndoStep()
{
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsFavoritesViewController *pane
        = window->ipToolsViewController()->favoritesViewController();
    Tree *tree = pane->treeController();
    ZQFavoriteContainer *removed = favourite("old pc");
    ZQFavoriteContainer *group = ZQFavoriteContainer::favoriteContainerInContext(mainContext());
    group->setFavoritesType(ZQFavoriteContainer::GroupType);
    group->setName("Office");
    group->setIsExpanded(false);
    Tree::fixedContainer(mainContext(), ZQFavoriteContainer::FavoritesSubtype)
        ->addChildrenObject(group);
    ZQFavoriteContainer *desk = favourite("desk", false, {}, {}, group);
    QVERIFY(mainContext()->save());
    mainContext()->undoManager()->removeAllActions();
    tree->rearrangeObjects();
    ZQOutlineView *outline = pane->outlineView();
    QVERIFY(!outline->isExpanded(tree->indexForContainer(group)));
    QAction *undo = window->findChild<QAction *>("undoMenuItem");
    QAction *redo = window->findChild<QAction *>("redoMenuItem");

    // Each of the user's steps comes in a turn of the event loop of its own.
    pane->selectContainer(removed);
    outline->setFocus();
    QTRY_VERIFY(outline->hasFocus());
    QTest::keyClick(outline, Qt::Key_Delete);
    QVERIFY(!tree->flattenedNodes().contains(removed));
    QCoreApplication::processEvents();
    outline->expand(tree->indexForContainer(group));
    QVERIFY(group->isExpanded());
    QCoreApplication::processEvents();
    const QModelIndex deskRow = tree->indexForContainer(desk);
    QTest::mouseClick(
        outline->viewport(), Qt::LeftButton, {}, outline->visualRect(deskRow).center());
    QCOMPARE(pane->selectedContainer(), desk);
    QCoreApplication::processEvents();

    QTest::keyClick(outline, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(tree->flattenedNodes().contains(removed));
    QCOMPARE(pane->selectedContainer(), desk);
    QVERIFY(outline->isExpanded(tree->indexForContainer(group)));
    QVERIFY(!undo->isEnabled());
    QVERIFY(redo->isEnabled());
    QCoreApplication::processEvents();
    QTest::keyClick(outline, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!tree->flattenedNodes().contains(removed));
    QVERIFY(group->isExpanded());
}

// Edit > Undo and Redo name the step they take back, one after the other: an edit saved in
// the editor, then the rename in the outline before it.
void TestIPToolsViews::undoNamesTheStepItTakesBack()
{
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsViewController *mode = window->ipToolsViewController();
    ZQFavoriteContainer *f = favourite("pc", true, "192.0.2.5", "admin");
    ZQFavoriteWOL *settings = f->wolFavorite();
    settings->setStorePasswordInKeychain(true);
    settings->setSshPassword("secret");
    selectStoredFavourite(mode->favoritesViewController(), f);
    WakeOnLanViewControllerOSX *view = mode->wolViewController();
    QWidget *outline = mode->favoritesViewController()->outlineView();
    QAction *undo = window->findChild<QAction *>("undoMenuItem");
    QAction *redo = window->findChild<QAction *>("redoMenuItem");
    QCOMPARE(undo->text(), "Undo");
    QVERIFY(!undo->isEnabled());
    const auto backInTheOutline = [outline] {
        // Without a window manager nothing gives the window back its activation after a sheet.
        outline->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(outline->window()));
        outline->setFocus();
        QTRY_VERIFY(outline->hasFocus());
        QCoreApplication::processEvents();
    };

    outline->setFocus();
    QTRY_VERIFY(outline->hasFocus());
    QTest::keyClick(outline, Qt::Key_F2);
    QLineEdit *field = nullptr;
    QTRY_VERIFY((field = qobject_cast<QLineEdit *>(QApplication::focusWidget())));
    field->setText("desk");
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(f->name(), "desk");
    backInTheOutline();
    QCOMPARE(undo->text(), "Undo Rename");

    // Where the password is kept is no step: the next Ctrl+Z still takes back the rename.
    view->showEditingView();
    QVERIFY(QTest::qWaitForWindowActive(view->favoritesEditingPanel()));
    WakeOnLanFavoritesEditingViewController *editor = view->favoritesEditingViewController();
    editor->storeInKeychainCheckbox()->setChecked(false);
    editor->saveButtonPressed();
    QTRY_VERIFY(!view->favoritesEditingPanel()->isVisible());
    QVERIFY(!settings->storePasswordInKeychain());
    backInTheOutline();
    QCOMPARE(undo->text(), "Undo Rename");

    view->showEditingView();
    QVERIFY(QTest::qWaitForWindowActive(view->favoritesEditingPanel()));
    editor->ipAddressTextField()->setText("192.0.2.6");
    editor->saveButtonPressed();
    QTRY_VERIFY(!view->favoritesEditingPanel()->isVisible());
    backInTheOutline();
    QCOMPARE(undo->text(), "Undo Edit Favorite");
    undo->trigger();
    QCOMPARE(settings->ipAddress(), "192.0.2.5");
    QCOMPARE(undo->text(), "Undo Rename");
    QCOMPARE(redo->text(), "Redo Edit Favorite");
    undo->trigger();
    QCOMPARE(f->name(), "pc");
    QVERIFY(!undo->isEnabled());
    QCOMPARE(undo->text(), "Undo");
    QCOMPARE(redo->text(), "Redo Rename");
}

// The right pane follows Edit > Undo and Redo of an edit of the shown favourite at once, not
// when the favourite is selected again: the SSH buttons, the internet button, the vendor line
// and the address whose online state it watches.
void TestIPToolsViews::rightPaneFollowsUndoAndRedo()
{
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsViewController *mode = window->ipToolsViewController();
    ZQFavoriteContainer *f = favourite("pc", false, "192.0.2.5");
    selectStoredFavourite(mode->favoritesViewController(), f);
    WakeOnLanViewControllerOSX *view = mode->wolViewController();
    using Alpha = WakeOnLanViewControllerOSX;
    const auto shown = [view] {
        return QStringList { view->vendorLabel()->text(), view->statusCheckerView()->ipAddress(),
            QString::number(Alpha::alphaOf(view->sleepButton())),
            QString::number(Alpha::alphaOf(view->connectModeSegmentedButton())) };
    };
    const QStringList before = shown();
    QCOMPARE(before.mid(1), QStringList({ "192.0.2.5", "0.5", "0" }));

    view->showEditingView();
    WakeOnLanFavoritesEditingViewController *editor = view->favoritesEditingViewController();
    editor->macAddressTextField()->setText("00:1b:63:12:34:56");
    editor->ipAddressTextField()->setText("192.0.2.6");
    editor->sshEnabledCheckbox()->setChecked(true);
    editor->viaInternetCheckbox()->setChecked(true);
    editor->hostTextField()->setText("example.net");
    editor->wolPortTextField()->setText("9");
    editor->sshPortTextField()->setText("22");
    editor->saveButtonPressed();
    QTRY_VERIFY(!view->favoritesEditingPanel()->isVisible());
    const QStringList after = shown();
    QCOMPARE(after.mid(1), QStringList({ "192.0.2.6", "1", "1" }));
    QCOMPARE(
        before.first(), ZQMACVendorLookup::sharedInstance()->vendorForMAC("00:00:0c:12:34:56"));
    // The vendor shown before was looked up and kept, unsaved: it belonged to the old address.
    QCOMPARE(after.first(), ZQMACVendorLookup::sharedInstance()->vendorForMAC("00:1b:63:12:34:56"));

    QAction *undo = window->findChild<QAction *>("undoMenuItem");
    QAction *redo = window->findChild<QAction *>("redoMenuItem");
    QWidget *outline = mode->favoritesViewController()->outlineView();
    outline->setFocus();
    QTRY_VERIFY(outline->hasFocus());
    QCoreApplication::processEvents();
    undo->trigger();
    QCOMPARE(f->wolFavorite()->ipAddress(), "192.0.2.5");
    QCOMPARE(shown(), before);
    QCoreApplication::processEvents();
    redo->trigger();
    QCOMPARE(shown(), after);
}

void TestIPToolsViews::undoTakesTheVendorWithItsAddress_data()
{
    QTest::addColumn<QString>("mac"); // the favourite's before the editor
    QTest::addColumn<QString>("vendor"); // what the scan found; null: none, as in a new one
    QTest::addColumn<QString>("shown"); // the pane's vendor before and after Ctrl+Z
    QTest::newRow("scanned vendor") << "00:00:0c:12:34:56"
                                    << "Vendor the scan found"
                                    << "Vendor the scan found";
    QTest::newRow("no address") << "" << QString() << "No MAC Address";
}

// A new MAC address saved in the editor shows that address's vendor; Ctrl+Z takes the address
// back and the vendor with it: a favourite taken from a scan shows the scan's vendor again, not
// a lookup, and one without an address shows none. So does the store a restart reads.
void TestIPToolsViews::undoTakesTheVendorWithItsAddress()
{
    QFETCH(QString, mac);
    QFETCH(QString, vendor);
    QFETCH(QString, shown);
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsViewController *mode = window->ipToolsViewController();
    ZQFavoriteContainer *f = favourite("nas");
    f->wolFavorite()->setMacAddress(mac);
    if (!vendor.isNull())
        f->setVendor(vendor);
    selectStoredFavourite(mode->favoritesViewController(), f);
    WakeOnLanViewControllerOSX *view = mode->wolViewController();
    QCOMPARE(view->vendorLabel()->text(), shown);

    view->showEditingView();
    view->favoritesEditingViewController()->macAddressTextField()->setText("00:1b:63:12:34:56");
    view->favoritesEditingViewController()->saveButtonPressed();
    QTRY_VERIFY(!view->favoritesEditingPanel()->isVisible());
    const QString looked = ZQMACVendorLookup::sharedInstance()->vendorForMAC("00:1b:63:12:34:56");
    QVERIFY(!looked.isEmpty() && looked != shown);
    QCOMPARE(view->vendorLabel()->text(), looked);

    QWidget *outline = mode->favoritesViewController()->outlineView();
    outline->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    outline->setFocus();
    QTRY_VERIFY(outline->hasFocus());
    QTest::keyClick(outline, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f->wolFavorite()->macAddress(), mac);
    QCOMPARE(view->vendorLabel()->text(), shown);
    QVERIFY(mainContext()->save());
    ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::MainQueue,
        mainContext()->persistentStoreCoordinator());
    auto *again
        = qobject_cast<ZQFavoriteContainer *>(reader.objectWithURI(mainContext()->uriForObject(f)));
    QVERIFY(again);
    QCOMPARE(again->vendor(), shown);
}

// Edit > Undo after the editor's Save, then the editor again: it opens on what the pane shows
// and its next Save is what the pane and the store hold. A favourite removed and brought back
// with Undo opens in the editor and takes a command like any other.
void TestIPToolsViews::editorAndActionsReadWhatUndoLeft()
{
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsViewController *mode = window->ipToolsViewController();
    IPToolsFavoritesViewController *pane = mode->favoritesViewController();
    ZQFavoriteContainer *f = favourite("pc", false, "192.0.2.5");
    ZQFavoriteContainer *spare = favourite("spare", true, QString(), "admin");
    spare->wolFavorite()->setSshPassword("secret");
    selectStoredFavourite(pane, f);
    WakeOnLanViewControllerOSX *view = mode->wolViewController();
    WakeOnLanFavoritesEditingViewController *editor = view->favoritesEditingViewController();
    QAction *undo = window->findChild<QAction *>("undoMenuItem");
    QVERIFY(undo);
    QWidget *outline = pane->outlineView();
    ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::MainQueue,
        mainContext()->persistentStoreCoordinator());
    auto saveInEditor = [&](const QString &mac, const QString &ip, bool ssh) {
        view->showEditingView();
        editor->macAddressTextField()->setText(mac);
        editor->ipAddressTextField()->setText(ip);
        editor->sshEnabledCheckbox()->setChecked(ssh);
        editor->saveButtonPressed();
        QTRY_VERIFY(!view->favoritesEditingPanel()->isVisible());
        outline->setFocus();
        QTRY_VERIFY(outline->hasFocus());
    };

    saveInEditor("00:00:0c:12:34:57", "192.0.2.6", true);
    QVERIFY(undo->isEnabled());
    undo->trigger();
    ZQFavoriteWOL *settings = f->wolFavorite();
    QCOMPARE(settings->ipAddress(), "192.0.2.5");
    QCOMPARE(settings->macAddress(), "00:00:0c:12:34:56");
    QVERIFY(!settings->sshEnabled());
    reader.reset();
    QVERIFY(stored(reader, f));
    QCOMPARE(stored(reader, f)->ipAddress(), "192.0.2.5");
    QCOMPARE(stored(reader, f)->macAddress(), "00:00:0c:12:34:56");

    view->showEditingView();
    QCOMPARE(editor->ipAddressTextField()->text(), "192.0.2.5");
    QCOMPARE(editor->macAddressTextField()->text(), "00:00:0c:12:34:56");
    QVERIFY(!editor->sshEnabledCheckbox()->isChecked());
    editor->cancelButtonPressed();
    QTRY_VERIFY(!view->favoritesEditingPanel()->isVisible());
    saveInEditor("00:00:0c:12:34:56", "192.0.2.7", false);
    QCOMPARE(settings->ipAddress(), "192.0.2.7");
    reader.reset();
    QCOMPARE(stored(reader, f)->ipAddress(), "192.0.2.7");

    // Redo, then Undo again, agree the same way.
    QAction *redo = window->findChild<QAction *>("redoMenuItem");
    undo->trigger();
    QCOMPARE(settings->ipAddress(), "192.0.2.5");
    QVERIFY(redo->isEnabled());
    redo->trigger();
    QCOMPARE(settings->ipAddress(), "192.0.2.7");
    view->showEditingView();
    QCOMPARE(editor->ipAddressTextField()->text(), "192.0.2.7");
    editor->cancelButtonPressed();
    QTRY_VERIFY(!view->favoritesEditingPanel()->isVisible());

    // Removed, then brought back.
    pane->selectContainer(spare);
    outline->setFocus();
    QTRY_VERIFY(outline->hasFocus());
    QTest::keyClick(outline, Qt::Key_Delete);
    QVERIFY(!pane->treeController()->flattenedNodes().contains(spare));
    undo->trigger();
    QVERIFY(pane->treeController()->flattenedNodes().contains(spare));
    pane->selectContainer(spare);
    QCOMPARE(view->activeFavorite(), spare);
    view->showEditingView();
    QVERIFY(editor->activeFavorite());
    QCOMPARE(editor->activeFavorite()->name(), "spare");
    QCOMPARE(editor->sshUsernameTextField()->text(), "admin");
    editor->cancelButtonPressed();
    QTRY_VERIFY(!view->favoritesEditingPanel()->isVisible());
    // No address: the command ends before any connection, for that reason and no other.
    view->sleepButtonPressed(view->sleepButton());
    QMessageBox *alert = waitForAlert("sshErrorAlert");
    QVERIFY(alert);
    QCOMPARE(alert->informativeText(), "\"\" is not an IPv4 address.");
    alert->close();
    QVERIFY(!spare->wolFavorite()->isPerformingSleep());
}
// The user's sequence: a note on one host, an Edit Favorite of another host's "Last Scan" entry,
// a scan, then IP tools (where "Last Scan" is made anew, the edited entry gone) and Ctrl+Z with
// the menu closed. The press applies the step the menu item named at that moment or nothing:
// typed while the rebuild runs, before anything renewed the item (still Edit Favorite), it
// leaves the note; once "Last Scan" is rebuilt, the item names Edit Note by itself (nobody
// opened the menu), and the press takes back the note as named.
void TestIPToolsViews::undoKeyAfterLastScanIsRebuiltAppliesTheNamedStep_data()
{
    QTest::addColumn<bool>("waitForTheRebuild");
    QTest::newRow("Ctrl+Z typed while Last Scan is rebuilt") << false;
    QTest::newRow("Ctrl+Z once Last Scan is rebuilt") << true;
}

void TestIPToolsViews::undoKeyAfterLastScanIsRebuiltAppliesTheNamedStep()
{
    QFETCH(bool, waitForTheRebuild);
    const QDateTime first(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    storeScan({ "gateway", "speaker" }, first);
    const QString speaker = QStringLiteral("00:00:0c:00:00:02");
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(0);
    QVERIFY(QTest::qWaitForWindowActive(window));
    ScanInteractionController *scanner = window->scanInteractionController();
    QTRY_COMPARE(scanner->currentScanArrayController()->rowCount(), 2);
    mainContext()->undoManager()->removeAllActions();
    QAction *undo = window->findChild<QAction *>("undoMenuItem");
    QAction *redo = window->findChild<QAction *>("redoMenuItem");
    QVERIFY(undo && redo);
    // Ctrl+Z in IP tools' outline, where the keyboard is (not a text field with a history of
    // its own).
    auto ctrlZ = [&] {
        QWidget *outline
            = window->ipToolsViewController()->favoritesViewController()->outlineView();
        outline->setFocus();
        QTRY_VERIFY(outline->hasFocus());
        QTest::keyClick(outline, Qt::Key_Z, Qt::ControlModifier);
    };

    // Edit Note on the speaker: "spk note", then "spk noten2".
    HostDetailViewController *details = scanner->hostDetailViewController();
    ZQNetHost *host = nullptr;
    for (int row = 0; row < 2; ++row)
        if (scanner->currentScanArrayController()->recordAtRow(row)->name() == "speaker")
            host = scanner->currentScanArrayController()->recordAtRow(row)->parentNetHost();
    QVERIFY(host);
    for (const QString &text : { QStringLiteral("spk note"), QStringLiteral("spk noten2") }) {
        details->setNetworkHost(host);
        QTest::mouseClick(details->notesButtonInList(), Qt::LeftButton);
        QVERIFY(details->detailsPopover() && details->noteController());
        details->noteController()->textView()->setPlainText(text);
        details->detailsPopover()->close();
        QTRY_COMPARE(storedNote(speaker), text);
        QTRY_VERIFY(!details->detailsPopover() || !details->detailsPopover()->isVisible());
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(undo->text(), QStringLiteral("Undo Edit Note"));

    // IP tools: the gateway's "Last Scan" entry, reached from Favorites over the internet.
    window->showViewModeMenuItemSelected(4);
    IPToolsFavoritesViewController *pane
        = window->ipToolsViewController()->favoritesViewController();
    QTRY_COMPARE(shownUnderLastScan(pane), QStringList({ "gateway", "speaker" }));
    QTRY_VERIFY(!pane->treeController()->isRebuildingLastScan());
    const QPointer<ZQFavoriteContainer> entry
        = Tree::fixedContainer(mainContext(), ZQFavoriteContainer::LastScanSubtype)
              ->sortedChildren()
              .value(0);
    QVERIFY(entry && entry->name() == QStringLiteral("gateway"));
    pane->selectContainer(entry);
    WakeOnLanViewControllerOSX *view = window->ipToolsViewController()->wolViewController();
    view->showEditingView();
    WakeOnLanFavoritesEditingViewController *editor = view->favoritesEditingViewController();
    editor->viaInternetCheckbox()->click();
    editor->hostTextField()->setText(QStringLiteral("gw.example.net"));
    editor->saveButtonPressed();
    QVERIFY(!view->favoritesEditingPanel()->isVisible());
    QTRY_COMPARE(undo->text(), QStringLiteral("Undo Edit Favorite"));

    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    pane->outlineView()->setFocus();
    QTRY_VERIFY(pane->outlineView()->hasFocus());

    if (!waitForTheRebuild) {
        // A newer scan is remembered while IP tools is shown: "Last Scan" is rebuilt at once,
        // the edited entry deleted. Ctrl+Z typed before anything else is handled finds the
        // step its item names gone: it renews the items and applies nothing.
        storeScan({ "gateway", "speaker" }, first.addSecs(600));
        QVERIFY(pane->treeController()->isRebuildingLastScan());
        QCOMPARE(undo->text(), QStringLiteral("Undo Edit Favorite"));
        ctrlZ();
        QCOMPARE(undo->text(), QStringLiteral("Undo Edit Note"));
        QCOMPARE(storedNote(speaker), QStringLiteral("spk noten2"));
        QTRY_VERIFY(!pane->treeController()->isRebuildingLastScan());
        QCoreApplication::processEvents();
        QCOMPARE(storedNote(speaker), QStringLiteral("spk noten2"));
        QCOMPARE(undo->text(), QStringLiteral("Undo Edit Note"));
        QVERIFY(!redo->isEnabled());
        QCOMPARE(redo->text(), QStringLiteral("Redo"));
        return;
    }
    // The user's sequence: a newer scan, shown in the network scanner, then IP tools again,
    // where "Last Scan" is rebuilt; the menu is not opened from here on.
    window->showViewModeMenuItemSelected(1);
    storeScan({ "gateway", "speaker" }, first.addSecs(600));
    scanner->displayScan(scanner->getLastSavedScan());
    QCoreApplication::processEvents();
    QCOMPARE(undo->text(), QStringLiteral("Undo Edit Favorite"));
    window->showViewModeMenuItemSelected(4);
    // Renewed as soon as the old entry went, not only once the new ones are merged.
    QCoreApplication::processEvents();
    QVERIFY2(!pane->treeController()->isRebuildingLastScan()
            || undo->text() == QStringLiteral("Undo Edit Note"),
        qPrintable(undo->text()));
    QTRY_VERIFY(!pane->treeController()->isRebuildingLastScan());
    QTRY_VERIFY(!entry || entry->isDeleted() || entry->managedObjectContext() != mainContext());
    // Renewed by itself: the edited entry went with the rebuild, and so did its step.
    QTRY_COMPARE(undo->text(), QStringLiteral("Undo Edit Note"));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    ctrlZ();
    QCOMPARE(storedNote(speaker), QStringLiteral("spk note"));
    QCOMPARE(undo->text(), QStringLiteral("Undo Edit Note"));
    QCOMPARE(redo->text(), QStringLiteral("Redo Edit Note"));
}

// An entry of "Last Scan" shows what the last scan found, and the next scan makes it anew: its
// name, icon and addresses are refused alike where the user could change them (the editor's
// Save, its name button, the outline), with what to do instead. Nothing is stored or recorded.
// A way in over the internet is the user's own and is kept, as one step.
void TestIPToolsViews::lastScanEntryKeepsWhatTheScanFound_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("MAC address") << "mac";
    QTest::newRow("IP address") << "ip";
    QTest::newRow("subnet mask") << "subnet";
    QTest::newRow("name and icon") << "name";
    QTest::newRow("name in the outline") << "outline";
}

void TestIPToolsViews::lastScanEntryKeepsWhatTheScanFound()
{
    QFETCH(QString, change);
    storeScan({ "nas" }, QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsViewController *mode = window->ipToolsViewController();
    IPToolsFavoritesViewController *pane = mode->favoritesViewController();
    QTRY_COMPARE(shownUnderLastScan(pane), QStringList({ "nas" }));
    QTRY_VERIFY(!pane->treeController()->isRebuildingLastScan());
    ZQFavoriteContainer *entry
        = Tree::fixedContainer(mainContext(), ZQFavoriteContainer::LastScanSubtype)
              ->children()
              .value(0);
    QVERIFY(entry && entry->wolFavorite());
    const QString mac = entry->wolFavorite()->macAddress();
    const QString ip = entry->wolFavorite()->ipAddress();
    pane->selectContainer(entry);
    mainContext()->undoManager()->removeAllActions();
    QAction *undo = window->findChild<QAction *>("undoMenuItem");
    QVERIFY(undo);
    WakeOnLanViewControllerOSX *view = mode->wolViewController();

    if (change == QLatin1String("outline")) {
        const QModelIndex index = pane->treeController()->indexForContainer(entry);
        QVERIFY(!(pane->treeController()->flags(index) & Qt::ItemIsEditable));
        QVERIFY(!pane->treeController()->setData(index, QStringLiteral("X"), Qt::EditRole));
    } else {
        view->showEditingView();
        WakeOnLanFavoritesEditingViewController *editor = view->favoritesEditingViewController();
        if (change == QLatin1String("name")) {
            editor->showEditNameIconWindow();
        } else {
            if (change == QLatin1String("mac"))
                editor->macAddressTextField()->setText(QStringLiteral("00:00:0c:99:99:99"));
            else if (change == QLatin1String("ip"))
                editor->ipAddressTextField()->setText(QStringLiteral("192.0.2.99"));
            else
                editor->subnetTextField()->setText(QStringLiteral("255.255.255.128"));
            editor->saveButtonPressed();
        }
        QMessageBox *alert = waitForAlert(QStringLiteral("editorInvalidAlert"));
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("No Changes for Last Scan"));
        QVERIFY2(alert->informativeText().contains(QStringLiteral("Drag it to Favorites")),
            qPrintable(alert->informativeText()));
        alert->close();
        QVERIFY(!EditNameAndIconManager::sharedManager()->popover());
        QVERIFY(view->favoritesEditingPanel()->isVisible());
        // The way in over the internet is kept, as a step of its own.
        editor->macAddressTextField()->setText(mac);
        editor->ipAddressTextField()->setText(ip);
        editor->subnetTextField()->setText(entry->wolFavorite()->subnet());
        editor->viaInternetCheckbox()->click();
        editor->hostTextField()->setText(QStringLiteral("nas.example.net"));
        editor->saveButtonPressed();
        QVERIFY(!view->favoritesEditingPanel()->isVisible());
        QTRY_COMPARE(undo->text(), QStringLiteral("Undo Edit Favorite"));
        mainContext()->undoManager()->removeAllActions();
    }
    ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::MainQueue,
        mainContext()->persistentStoreCoordinator());
    ZQFavoriteWOL *kept = stored(reader, entry);
    QVERIFY(kept);
    QCOMPARE(kept->container()->name(), QStringLiteral("nas"));
    QCOMPARE(kept->macAddress(), mac);
    QCOMPARE(kept->ipAddress(), ip);
    QCOMPARE(kept->subnet(), entry->wolFavorite()->subnet());
    QVERIFY2(!undo->isEnabled(), qPrintable(undo->text()));
}

// A favourite of the user's removed, then one under "Last Scan", then a newer scan rebuilds
// "Last Scan" while the window shows another mode. Back in IP tools, Ctrl+Z has nowhere to put
// the second back: it does not come back as a row of its own between the headings, in the
// outline or in the store, nor do its settings on their own; that step, bringing nothing back,
// is passed over, and the same Ctrl+Z brings back the user's own favourite.
// An entry of "Last Scan" is made anew by each scan: a login given to it, in the editor or in
// the login sheet, is refused with the reason, before anything is stored. No step to undo, no
// keychain entry, and the next scan lists the entry as before.
void TestIPToolsViews::lastScanEntryTakesNoLogin()
{
    const QDateTime first(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    storeScan({ "nas" }, first);
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsViewController *mode = window->ipToolsViewController();
    IPToolsFavoritesViewController *pane = mode->favoritesViewController();
    QTRY_COMPARE(shownUnderLastScan(pane), QStringList({ "nas" }));
    QTRY_VERIFY(!pane->treeController()->isRebuildingLastScan());
    ZQFavoriteContainer *entry
        = Tree::fixedContainer(mainContext(), ZQFavoriteContainer::LastScanSubtype)
              ->children()
              .value(0);
    QVERIFY(entry && entry->wolFavorite());
    pane->selectContainer(entry);
    mainContext()->undoManager()->removeAllActions();
    QAction *undo = window->findChild<QAction *>("undoMenuItem");
    QVERIFY(undo);
    WakeOnLanViewControllerOSX *view = mode->wolViewController();
    auto nothingKept = [&] {
        ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::MainQueue,
            mainContext()->persistentStoreCoordinator());
        ZQFavoriteWOL *kept = stored(reader, entry);
        QVERIFY(kept);
        QCOMPARE(kept->sshUsername(), QString());
        const QString key = kept->value(QStringLiteral("sshPasswordKey")).toString();
        if (!key.isEmpty())
            QCOMPARE(ZQKeychain::accountsForService(ZQFavoriteWOL::keychainServiceForKey(key))
                         .value_or(QList<QVariantMap>())
                         .size(),
                0);
        QVERIFY2(!undo->isEnabled(), qPrintable(undo->text()));
    };

    view->showEditingView();
    WakeOnLanFavoritesEditingViewController *editor = view->favoritesEditingViewController();
    editor->sshEnabledCheckbox()->setChecked(true);
    editor->sshUsernameTextField()->setText(QStringLiteral("admin"));
    editor->sshPasswordTextField()->setText(QStringLiteral("secret"));
    editor->storeInKeychainCheckbox()->setChecked(true);
    editor->saveButtonPressed();
    QMessageBox *alert = waitForAlert(QStringLiteral("editorInvalidAlert"));
    QVERIFY(alert);
    QCOMPARE(alert->text(), QStringLiteral("No Login for Last Scan"));
    QVERIFY2(alert->informativeText().contains(QStringLiteral("Drag it to Favorites")),
        qPrintable(alert->informativeText()));
    alert->close();
    QVERIFY(view->favoritesEditingPanel()->isVisible());
    editor->cancelButtonPressed();
    nothingKept();

    // An entry that has SSH on (stored so by an older version) asks for the login when an
    // action needs it; the login sheet refuses it alike, and the action does not run.
    {
        const platform::store::UnrecordedChanges quiet(mainContext());
        entry->wolFavorite()->setSshEnabled(true);
        QVERIFY(mainContext()->save());
    }
    view->sleepButtonPressed(view->sleepButton());
    QVERIFY(view->enterSSHPasswordPanel() && view->enterSSHPasswordPanel()->isVisible());
    view->sshCredentialsPanelUsernameTF()->setText(QStringLiteral("admin"));
    view->sshCredentialsPanelPasswordTF()->setText(QStringLiteral("secret"));
    view->sshCredentialsPanelStoreInKeychainCheckbox()->setChecked(true);
    view->sshLoginSheetConnectButtonPressed();
    alert = waitForAlert(QStringLiteral("loginRefusedAlert"));
    QVERIFY(alert);
    QVERIFY(alert->informativeText().contains(QStringLiteral("\"nas\"")));
    alert->close();
    QVERIFY(!view->enterSSHPasswordPanel()->isVisible());
    QVERIFY(!view->hasDelayedSSHCommand());
    nothingKept();
    window->close();
}

void TestIPToolsViews::undoKeepsNoOrphanOfARebuiltLastScan()
{
    const QDateTime first(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    ZQFavoriteContainer *mine = favourite("mine");
    storeScan({ "nas", "printer" }, first);
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsFavoritesViewController *pane
        = window->ipToolsViewController()->favoritesViewController();
    Tree *tree = pane->treeController();
    // Read without the tree's lookup, which makes the heading when it finds none (as it may
    // while the rebuild runs) and so would make a second one.
    auto lastScanNames = [&] {
        QStringList names;
        for (ZQFavoriteContainer *root : mainContext()->fetch<ZQFavoriteContainer>())
            if (root->favoritesType() == ZQFavoriteContainer::RootType
                && root->favoritesSubtype() == ZQFavoriteContainer::LastScanSubtype)
                for (ZQFavoriteContainer *c : root->sortedChildren())
                    names << c->name();
        return names;
    };
    QTRY_COMPARE(lastScanNames(), QStringList({ "nas", "printer" }));
    QTRY_VERIFY(!tree->isRebuildingLastScan());
    mainContext()->undoManager()->removeAllActions();
    pane->treeController()->rearrangeObjects();
    pane->selectContainer(mine);
    pane->outlineView()->setFocus();
    QTRY_VERIFY(pane->outlineView()->hasFocus());
    QTest::keyClick(pane->outlineView(), Qt::Key_Delete);
    QVERIFY(!pane->treeController()->flattenedNodes().contains(mine));
    QCoreApplication::processEvents();
    ZQFavoriteContainer *printer
        = Tree::lastScanFavoriteContainerInContext(mainContext())->sortedChildren().last();
    pane->selectContainer(printer);
    pane->outlineView()->setFocus();
    QTRY_VERIFY(pane->outlineView()->hasFocus());
    QTest::keyClick(pane->outlineView(), Qt::Key_Delete);
    QCOMPARE(lastScanNames(), QStringList({ "nas" }));
    QCoreApplication::processEvents();

    window->showViewModeMenuItemSelected(1);
    storeScan({ "nas", "printer", "tv" }, first.addSecs(60));
    window->showViewModeMenuItemSelected(4);
    QTRY_COMPARE(lastScanNames(), QStringList({ "nas", "printer", "tv" }));
    QTRY_VERIFY(!tree->isRebuildingLastScan());
    const QList<ZQFavoriteContainer *> roots = tree->rootNodes();
    QCOMPARE(roots.size(), 2);

    pane->outlineView()->setFocus();
    QTRY_VERIFY(pane->outlineView()->hasFocus());
    QTest::keyClick(pane->outlineView(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(tree->rootNodes(), roots);
    QCOMPARE(lastScanNames(), QStringList({ "nas", "printer", "tv" }));
    QTRY_VERIFY(pane->treeController()->flattenedNodes().contains(mine));
    QVERIFY(!mainContext()->undoManager()->canUndo());
    QVERIFY(mainContext()->save());
    ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::MainQueue,
        mainContext()->persistentStoreCoordinator());
    for (ZQFavoriteContainer *c : reader.fetch<ZQFavoriteContainer>())
        QVERIFY2(c->parentContainer() || c->favoritesType() == ZQFavoriteContainer::RootType,
            qPrintable(c->name()));
    // No settings without their favourite.
    for (ZQFavoriteWOL *settings : reader.fetch<ZQFavoriteWOL>())
        QVERIFY(settings->container());
}

void TestIPToolsViews::newUserNameTakesTheKeychainEntryAlong_data()
{
    QTest::addColumn<bool>("loginSheet");
    QTest::addColumn<bool>("keep");
    QTest::newRow("editor, kept") << false << true;
    QTest::newRow("editor, unticked") << false << false;
    QTest::newRow("login sheet, kept") << true << true;
    QTest::newRow("login sheet, unticked") << true << false;
}

// The keychain keeps the password under the user name. A new name typed in the editor or in the
// login sheet moves the entry to it, or, with the keychain switch unticked at the same time,
// deletes it: nothing stays under the former name.
void TestIPToolsViews::newUserNameTakesTheKeychainEntryAlong()
{
    QFETCH(bool, loginSheet);
    QFETCH(bool, keep);
    WakeOnLanViewControllerOSX view;
    view.show();
    // The login sheet asks while the kept password is empty (no entry: an empty password is
    // none); without an IPv4 address the action then ends before any connection.
    ZQFavoriteContainer *f = favourite("pc", true, QString(), "admin");
    ZQFavoriteWOL *settings = f->wolFavorite();
    settings->setStorePasswordInKeychain(true);
    settings->setSshPassword(loginSheet ? "" : "secret");
    QVERIFY(mainContext()->save());
    const QString service = ZQFavoriteWOL::keychainServiceForKey(settings->sshPasswordKey());
    auto entry = [this, &service](const QString &account) {
        keychain::Status status;
        return m_keychain->read(service, account, &status);
    };
    QCOMPARE(bool(entry("admin")), !loginSheet);
    view.setActiveFavorite(f);
    if (loginSheet) {
        view.sleepButtonPressed(view.sleepButton());
        QVERIFY(view.enterSSHPasswordPanel() && view.enterSSHPasswordPanel()->isVisible());
        view.sshCredentialsPanelPasswordTF()->setText("secret");
        view.sshCredentialsPanelUsernameTF()->setText("root");
        view.sshCredentialsPanelStoreInKeychainCheckbox()->setChecked(keep);
        view.sshLoginSheetConnectButtonPressed();
        QMessageBox *alert = waitForAlert("sshErrorAlert");
        QVERIFY(alert);
        alert->close();
    } else {
        view.showEditingView();
        WakeOnLanFavoritesEditingViewController *editor = view.favoritesEditingViewController();
        QCOMPARE(editor->sshPasswordTextField()->text(), "secret");
        editor->sshUsernameTextField()->setText("root");
        editor->storeInKeychainCheckbox()->setChecked(keep);
        editor->saveButtonPressed();
        QTRY_VERIFY(!view.favoritesEditingPanel()->isVisible());
    }
    QCOMPARE(settings->sshUsername(), "root");
    QCOMPARE(settings->storePasswordInKeychain(), keep);
    QVERIFY(!entry("admin"));
    QCOMPARE(entry("root").value_or("none"), QByteArray(keep ? "secret" : "none"));
    QCOMPARE(settings->sshPassword(), "secret");
}

namespace {

enum class KeychainTrouble
{
    None,
    ReadsFailAtSave, // the editor read the password; at Save the keychain answers no read
    WriteRefused,
};

} // namespace

Q_DECLARE_METATYPE(KeychainTrouble)

void TestIPToolsViews::loginChangeNeverLosesThePassword_data()
{
    QTest::addColumn<bool>("loginSheet");
    QTest::addColumn<QString>("stored"); // under "admin" before; empty: nothing stored
    QTest::addColumn<QString>("newUser");
    QTest::addColumn<QString>("typed"); // null: the password field is left as shown
    QTest::addColumn<KeychainTrouble>("trouble");
    QTest::addColumn<QString>("admin"); // what the keychain has afterwards; "none": no entry
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("said"); // the alert's text; empty: no alert
    QTest::newRow("editor, keychain unreadable at Save")
        << false << "secret"
        << "root" << QString() << KeychainTrouble::ReadsFailAtSave << "none"
        << "secret"
        << "";
    QTest::newRow("editor, new entry refused")
        << false << "secret"
        << "root" << QString() << KeychainTrouble::WriteRefused << "secret"
        << "none"
        << "The keychain did not store the password for root: TarvikX keeps it only until it "
           "quits. What the keychain stored for admin stays there. The keychain said: Access "
           "denied";
    QTest::newRow("login sheet, new entry refused")
        << true << ""
        << "root"
        << "secret" << KeychainTrouble::WriteRefused << "none"
        << "none"
        << "The keychain did not store the password for root: TarvikX keeps it only until it "
           "quits. What the keychain stored for admin stays there. The keychain said: Access "
           "denied";
    QTest::newRow("editor, user name cleared, entry refused")
        << false << "secret"
        << "" << QString() << KeychainTrouble::WriteRefused << "secret"
        << "none"
        << "The keychain did not store the password without a user name: TarvikX keeps it only "
           "until it quits. What the keychain stored for admin stays there.";
    QTest::newRow("editor, new password refused over the stored one")
        << false << "secret"
        << "admin"
        << "new" << KeychainTrouble::WriteRefused << "secret"
        << "none"
        << "The keychain did not store the password for admin: TarvikX keeps it only until it "
           "quits. The keychain said: Access denied";
    QTest::newRow("editor, kept password cleared") << false << "secret"
                                                   << "admin"
                                                   << "" << KeychainTrouble::None << "none"
                                                   << "none"
                                                   << "";
    QTest::newRow("editor, cleared with a new user name") << false << "secret"
                                                          << "root"
                                                          << "" << KeychainTrouble::None << "none"
                                                          << "none"
                                                          << "";
}

// A login changed in the editor or the login sheet keeps the password the user saw or typed,
// whatever the keychain does: the entry under the former user name goes only once the new one
// is stored, a refusal is said, and a cleared password leaves no entry with an empty secret.
void TestIPToolsViews::loginChangeNeverLosesThePassword()
{
    QFETCH(bool, loginSheet);
    QFETCH(QString, stored);
    QFETCH(QString, newUser);
    QFETCH(QString, typed);
    QFETCH(KeychainTrouble, trouble);
    QFETCH(QString, admin);
    QFETCH(QString, root);
    QFETCH(QString, said);
    const auto healthy = qScopeGuard([this] {
        m_keychain->readsFail = false;
        m_keychain->failNextWrite = false;
    });
    WakeOnLanViewControllerOSX view;
    view.show();
    ZQFavoriteContainer *f = favourite("pc", true, QString(), "admin");
    ZQFavoriteWOL *settings = f->wolFavorite();
    const QString service = ZQFavoriteWOL::keychainServiceForKey(settings->sshPasswordKey());
    keychain::Status status;
    for (const char *account : { "admin", "root" }) // what earlier rows left
        m_keychain->remove(service, account, &status);
    settings->setStorePasswordInKeychain(true);
    QVERIFY(mainContext()->save());
    // Stored in an earlier run: the keychain has it, this run's memory does not.
    if (!stored.isEmpty())
        QVERIFY(m_keychain->write(service, "admin", stored.toUtf8(), &status));
    auto entry = [this, &service](const QString &account) {
        keychain::Status status;
        return QString::fromUtf8(m_keychain->read(service, account, &status).value_or("none"));
    };
    view.setActiveFavorite(f);

    if (loginSheet) {
        view.sleepButtonPressed(view.sleepButton());
        QVERIFY(view.enterSSHPasswordPanel() && view.enterSSHPasswordPanel()->isVisible());
        view.sshCredentialsPanelUsernameTF()->setText(newUser);
        if (!typed.isNull())
            view.sshCredentialsPanelPasswordTF()->setText(typed);
        m_keychain->failNextWrite = trouble == KeychainTrouble::WriteRefused;
        QTest::mouseClick(view.enterSSHPasswordPanel()->findChild<QPushButton *>("connectButton"),
            Qt::LeftButton);
    } else {
        view.showEditingView();
        WakeOnLanFavoritesEditingViewController *editor = view.favoritesEditingViewController();
        QCOMPARE(editor->sshPasswordTextField()->text(), stored);
        editor->sshUsernameTextField()->setText(newUser);
        if (!typed.isNull())
            editor->sshPasswordTextField()->setText(typed);
        m_keychain->readsFail = trouble == KeychainTrouble::ReadsFailAtSave;
        m_keychain->failNextWrite = trouble == KeychainTrouble::WriteRefused;
        editor->saveButtonPressed();
        QTRY_VERIFY(!view.favoritesEditingPanel()->isVisible());
    }
    m_keychain->readsFail = false;
    QCOMPARE(settings->sshUsername(), newUser);
    QCOMPARE(entry("admin"), admin);
    QCOMPARE(entry("root"), root);
    if (said.isEmpty()) {
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!w->isVisible() || w->objectName() != "loginKeptElsewhereAlert");
    } else {
        QMessageBox *alert = waitForAlert("loginKeptElsewhereAlert");
        QVERIFY(alert);
        QCOMPARE(alert->informativeText(), said);
        alert->close();
    }
    // This run goes on with the password the user saw or typed.
    QCOMPARE(settings->sshPassword(), typed.isNull() ? stored : typed);
    if (loginSheet) {
        QMessageBox *ended = waitForAlert("sshErrorAlert");
        QVERIFY(ended);
        ended->close();
    }
}

// The first login of a favourite, refused by the keychain: the user is told why, and of no
// entry under a former user name (there was none).
void TestIPToolsViews::firstLoginRefusedIsSaidWithItsReason()
{
    WakeOnLanViewControllerOSX view;
    view.show();
    ZQFavoriteContainer *f = favourite("first login", true, "192.0.2.9");
    f->wolFavorite()->setMacAddress("00:00:0c:12:34:99");
    f->wolFavorite()->setStorePasswordInKeychain(true);
    QVERIFY(mainContext()->save());
    view.setActiveFavorite(f);
    view.showEditingView();
    WakeOnLanFavoritesEditingViewController *editor = view.favoritesEditingViewController();
    editor->sshUsernameTextField()->setText("root");
    editor->sshPasswordTextField()->setText("secret");
    m_keychain->failNextWrite = true;
    editor->saveButtonPressed();
    QMessageBox *alert = waitForAlert("loginKeptElsewhereAlert");
    QVERIFY(alert);
    QCOMPARE(alert->informativeText(),
        QString("The keychain did not store the password for root: TarvikX keeps it only until it "
                "quits. The keychain said: Access denied"));
    alert->close();
    QCOMPARE(f->wolFavorite()->sshPassword(), "secret");
}

void TestIPToolsViews::unreadPasswordIsNeverRemoved_data()
{
    QTest::addColumn<QString>("newUser");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("readableAtSave");
    QTest::addColumn<QString>("admin"); // what the keychain has afterwards; "none": no entry
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("said"); // the start of the alert's text; empty: no alert
    const QString unmoved = "The SSH password of \"pc\" could not be read from the keychain, so "
                            "it stays stored there for admin and was not moved to root.";
    const QString unused = "The SSH password of \"pc\" could not be read from the keychain, so "
                           "it stays stored there for admin. TarvikX does not use it while "
                           "\"Store in keychain\" is off";
    QTest::newRow("new user name, keychain still unreadable at Save")
        << "root" << true << false << "secret"
        << "none" << unmoved;
    QTest::newRow("new user name, keychain unlocked meanwhile") << "root" << true << true << "none"
                                                                << "secret" << QString();
    QTest::newRow("keychain unticked") << "admin" << false << false << "secret"
                                       << "none" << unused;
    QTest::newRow("keychain unticked, readable at Save") << "admin" << false << true << "secret"
                                                         << "none" << unused;
    QTest::newRow("keychain unticked with a new user name") << "root" << false << false << "secret"
                                                            << "none" << unused;
}

// The editor opened while the keychain could not be read shows an empty password and says why.
// Saving it without typing a password never removes or replaces what the keychain holds: a new
// user name takes the entry along only once it can be read, unticking the keychain leaves the
// entry where it is, and the user is told what stayed.
void TestIPToolsViews::unreadPasswordIsNeverRemoved()
{
    QFETCH(QString, newUser);
    QFETCH(bool, keep);
    QFETCH(bool, readableAtSave);
    QFETCH(QString, admin);
    QFETCH(QString, root);
    QFETCH(QString, said);
    WakeOnLanViewControllerOSX view;
    view.show();
    ZQFavoriteContainer *f = favourite("pc", true, "192.0.2.5", "admin");
    ZQFavoriteWOL *settings = f->wolFavorite();
    settings->setStorePasswordInKeychain(true);
    QVERIFY(mainContext()->save());
    const QString service = ZQFavoriteWOL::keychainServiceForKey(settings->sshPasswordKey());
    keychain::Status status;
    m_keychain->remove(service, "root", &status); // what earlier rows left
    // Stored in an earlier run: the keychain has it, this run's memory does not.
    QVERIFY(m_keychain->write(service, "admin", "secret", &status));
    auto entry = [this, &service](const QString &account) {
        keychain::Status status;
        return QString::fromUtf8(m_keychain->read(service, account, &status).value_or("none"));
    };
    view.setActiveFavorite(f);

    m_keychain->readsFail = true;
    view.showEditingView();
    WakeOnLanFavoritesEditingViewController *editor = view.favoritesEditingViewController();
    QCOMPARE(editor->sshPasswordTextField()->text(), "");
    // The sheet says why the field is empty.
    QVERIFY(editor->passwordStorageWarningLabel()->text().contains("could not be read"));
    editor->sshUsernameTextField()->setText(newUser);
    editor->storeInKeychainCheckbox()->setChecked(keep);
    m_keychain->readsFail = !readableAtSave;
    editor->saveButtonPressed();
    QTRY_VERIFY(!view.favoritesEditingPanel()->isVisible());
    m_keychain->readsFail = false;

    QCOMPARE(settings->sshUsername(), newUser);
    QCOMPARE(settings->storePasswordInKeychain(), keep);
    QCOMPARE(entry("admin"), admin);
    QCOMPARE(entry("root"), root);
    if (said.isEmpty()) {
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!w->isVisible() || w->objectName() != "loginKeptElsewhereAlert");
    } else {
        QMessageBox *alert = waitForAlert("loginKeptElsewhereAlert");
        QVERIFY(alert);
        QVERIFY2(alert->informativeText().startsWith(said), qPrintable(alert->informativeText()));
        alert->close();
    }
    if (keep)
        return;
    // With the keychain switched off, what it still holds is never sent in place of a password.
    QCOMPARE(settings->sshPassword(), "");
    // Ticked again without a password: the entry left there is the favourite's again, and
    // still not removed unseen.
    view.showEditingView();
    QCOMPARE(editor->sshPasswordTextField()->text(), "");
    editor->storeInKeychainCheckbox()->setChecked(true);
    editor->saveButtonPressed();
    QTRY_VERIFY(!view.favoritesEditingPanel()->isVisible());
    QVERIFY(settings->storePasswordInKeychain());
    QCOMPARE(entry("admin"), "secret");
    QCOMPARE(settings->sshPassword(), newUser == "admin" ? "secret" : "");
}

void TestIPToolsViews::storageOffWithAFailedRemovalUsesTheTypedPassword_data()
{
    QTest::addColumn<bool>("loginSheet");
    QTest::newRow("editor") << false;
    QTest::newRow("login sheet") << true;
}

// A new password typed with the keychain switched off, while the keychain refuses to remove the
// one it holds: the typed password is the one used from now on, the old one stays unused, and
// the user is told where they confirmed the change.
void TestIPToolsViews::storageOffWithAFailedRemovalUsesTheTypedPassword()
{
    QFETCH(bool, loginSheet);
    WakeOnLanViewControllerOSX view;
    view.show();
    // No IPv4 address: the sleep the login sheet runs ends before any connection.
    ZQFavoriteContainer *f = favourite("pc", true, QString(), "admin");
    ZQFavoriteWOL *settings = f->wolFavorite();
    // The editor opens on a password kept in the keychain; the login sheet asks for one of a
    // favourite that keeps none there (the entry an earlier removal left behind).
    settings->setStorePasswordInKeychain(!loginSheet);
    QVERIFY(mainContext()->save());
    const QString service = ZQFavoriteWOL::keychainServiceForKey(settings->sshPasswordKey());
    keychain::Status status;
    QVERIFY(m_keychain->write(service, "admin", "old", &status));
    view.setActiveFavorite(f);
    m_keychain->removesFail = true;
    if (loginSheet) {
        view.sleepButtonPressed(view.sleepButton());
        QVERIFY(view.enterSSHPasswordPanel() && view.enterSSHPasswordPanel()->isVisible());
        QCOMPARE(view.sshCredentialsPanelPasswordTF()->text(), "");
        view.sshCredentialsPanelPasswordTF()->setText("new");
        view.sshCredentialsPanelStoreInKeychainCheckbox()->setChecked(false);
        view.sshLoginSheetConnectButtonPressed();
    } else {
        view.showEditingView();
        WakeOnLanFavoritesEditingViewController *editor = view.favoritesEditingViewController();
        QCOMPARE(editor->sshPasswordTextField()->text(), "old");
        editor->sshPasswordTextField()->setText("new");
        editor->storeInKeychainCheckbox()->setChecked(false);
        editor->saveButtonPressed();
        QTRY_VERIFY(!view.favoritesEditingPanel()->isVisible());
    }
    m_keychain->removesFail = false;
    QMessageBox *alert = waitForAlert("loginKeptElsewhereAlert");
    QVERIFY(alert);
    QCOMPARE(alert->informativeText(),
        QString("The keychain did not remove the password it stored for admin, which stays there; "
                "TarvikX does not use it. The keychain said: The collection is locked"));
    alert->close();
    QVERIFY(!settings->storePasswordInKeychain());
    QCOMPARE(settings->sshPassword(), "new");
    QVERIFY(settings->canSSHConnect());
    QCOMPARE(
        QString::fromUtf8(m_keychain->read(service, "admin", &status).value_or("none")), "old");
    if (loginSheet) {
        QMessageBox *ended = waitForAlert("sshErrorAlert");
        QVERIFY(ended);
        ended->close();
    }
}

void TestIPToolsViews::failedSaveIsShown_data()
{
    QTest::addColumn<bool>("loginSheet");
    QTest::newRow("editor") << false;
    QTest::newRow("login sheet") << true;
}

// Save in the editor, or Connect in the login sheet, while another program holds the store's
// write lock: the user is told, as elsewhere, and the sheet stays open with what was typed.
void TestIPToolsViews::failedSaveIsShown()
{
    QFETCH(bool, loginSheet);
    auto *delegate = TarvikX_AppDelegate::instance();
    WakeOnLanViewControllerOSX view;
    view.show();
    ZQFavoriteContainer *f = favourite("pc", true, "192.0.2.5");
    QVERIFY(mainContext()->save());
    view.setActiveFavorite(f);
    QDialog *sheet = nullptr;
    QLineEdit *user = nullptr;
    if (loginSheet) {
        view.sleepButtonPressed(view.sleepButton());
        sheet = view.enterSSHPasswordPanel();
        user = view.sshCredentialsPanelUsernameTF();
        view.sshCredentialsPanelPasswordTF()->setText("secret");
    } else {
        view.showEditingView();
        sheet = view.favoritesEditingPanel();
        user = view.favoritesEditingViewController()->sshUsernameTextField();
    }
    QVERIFY(sheet && sheet->isVisible());
    user->setText("root");
    if (loginSheet)
        view.sshCredentialsPanelStoreInKeychainCheckbox()->setChecked(true);

    delegate->storeStack()->setBusyTimeoutForTests(50);
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(qPrintable(delegate->storeStack()->storePath()), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Unresolved error"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("store error"));
    if (loginSheet)
        view.sshLoginSheetConnectButtonPressed();
    else
        view.favoritesEditingViewController()->saveButtonPressed();
    QMessageBox *alert = waitForAlert("storeErrorAlert");
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    delegate->storeStack()->setBusyTimeoutForTests(10000);
    QVERIFY(alert);
    // In the user's words, as when the store cannot be opened: not the engine's statement.
    QCOMPARE(alert->text(), QString("The change could not be saved."));
    QCOMPARE(uitest::shownInformativeText(alert),
        QString("Another program is using the scan database \"%1\" right now.")
            .arg(QDir::toNativeSeparators(delegate->storeStack()->storePath())));
    alert->close();
    QVERIFY(sheet->isVisible());
    QCOMPARE(user->text(), "root");
    // The favourite keeps the user name the store holds, and the keychain nothing under the
    // one that was not stored.
    QCOMPARE(f->wolFavorite()->sshUsername(), QString());
    keychain::Status status;
    QVERIFY(!m_keychain->read(
        ZQFavoriteWOL::keychainServiceForKey(f->wolFavorite()->sshPasswordKey()), "root", &status));
}

enum class Press
{
    Sleep,
    CustomCommand,
    Edit,
};
enum class Meanwhile
{
    FavouriteDeleted,
    OtherSelected,
    StoreDeleted, // Preferences > Advanced > Delete Scan Database
};
Q_DECLARE_METATYPE(Press)
Q_DECLARE_METATYPE(Meanwhile)

void TestIPToolsViews::pressOutlivedByItsFavourite_data()
{
    QTest::addColumn<Press>("press");
    QTest::addColumn<bool>("withPassword");
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::newRow("sleep, the favourite deleted")
        << Press::Sleep << true << Meanwhile::FavouriteDeleted;
    QTest::newRow("sleep, another favourite selected")
        << Press::Sleep << true << Meanwhile::OtherSelected;
    QTest::newRow("sleep without a password, another favourite selected")
        << Press::Sleep << false << Meanwhile::OtherSelected;
    QTest::newRow("custom command without a password, another favourite selected")
        << Press::CustomCommand << false << Meanwhile::OtherSelected;
    QTest::newRow("edit, the favourite deleted")
        << Press::Edit << true << Meanwhile::FavouriteDeleted;
    QTest::newRow("edit, another favourite selected")
        << Press::Edit << true << Meanwhile::OtherSelected;
    QTest::newRow("sleep, the scan database deleted")
        << Press::Sleep << true << Meanwhile::StoreDeleted;
    QTest::newRow("edit, the scan database deleted")
        << Press::Edit << true << Meanwhile::StoreDeleted;
}

// The keychain keeps the password read of a press waiting (to be unlocked) while the user
// deletes the favourite, selects another one or deletes the scan database: nothing of that
// runs inside the wait, so the press acts on the favourite it was about, and the change follows
// it; nothing is sent, nor a sheet opened, for the other favourite, and nothing of the old
// store is used after it went (the sanitizer would end the test).
void TestIPToolsViews::pressOutlivedByItsFavourite()
{
    QFETCH(Press, press);
    QFETCH(bool, withPassword);
    QFETCH(Meanwhile, meanwhile);
    WakeOnLanViewControllerOSX view;
    view.show();
    // Keychain entries of their own (the keychain outlives each test's store).
    static int row = 0;
    ++row;
    ZQFavoriteContainer *pressed = favourite("pressed", true, "192.0.2.7", "admin");
    ZQFavoriteContainer *other = favourite("other", true, "192.0.2.8", "admin");
    const QList<ZQFavoriteWOL *> settings { pressed->wolFavorite(), other->wolFavorite() };
    for (ZQFavoriteWOL *s : settings) {
        s->setMacAddress(QStringLiteral("00:00:0c:%1:00:%2")
                             .arg(row, 2, 16, QLatin1Char('0'))
                             .arg(settings.indexOf(s), 2, 16, QLatin1Char('0')));
        s->setStorePasswordInKeychain(true);
        if (withPassword)
            s->setSshPassword("pw");
    }
    QVERIFY(mainContext()->save());
    view.setActiveFavorite(pressed);
    m_keychain->whileNextReadWaits = [&] {
        if (meanwhile == Meanwhile::FavouriteDeleted)
            mainContext()->deleteObject(pressed);
        else if (meanwhile == Meanwhile::StoreDeleted)
            TarvikX_AppDelegate::instance()->deleteCoreDataStore();
        else
            view.setActiveFavorite(other);
    };
    const QPointer<ZQFavoriteContainer> pressedAlive(pressed);
    const QPointer<ZQFavoriteWOL> otherSettings(other->wolFavorite());

    switch (press) {
    case Press::Sleep:
        view.sleepButtonPressed(view.sleepButton());
        break;
    case Press::CustomCommand:
        view.customCommandButtonPressed(nullptr);
        break;
    case Press::Edit:
        view.showEditingView();
        break;
    }
    // Nothing ran inside the read: the press went to the favourite it was about, and the
    // change made meanwhile follows it.
    QVERIFY(!m_keychain->whileNextReadWaits);
    QVERIFY(pressedAlive && !pressedAlive->isDeleted());
    QCOMPARE(view.activeFavorite(), pressed);
    if (press == Press::Sleep && withPassword)
        QVERIFY(settings.first()->isPerformingSleep());
    if (press == Press::Edit)
        QVERIFY(view.favoritesEditingPanel() && view.favoritesEditingPanel()->isVisible());
    if (meanwhile == Meanwhile::FavouriteDeleted)
        QTRY_VERIFY(!pressedAlive || pressedAlive->isDeleted());
    else if (meanwhile == Meanwhile::StoreDeleted)
        QTRY_VERIFY(!pressedAlive);
    else
        QTRY_COMPARE(view.activeFavorite(), other);
    QVERIFY(!otherSettings || !otherSettings->isPerformingSleep());
}

// An opening of the editor that another one follows while its password read waits: the first
// opening is whole (its own password shown), then the second follows and leaves the editor with
// the second favourite, its own password shown and kept by Save.
void TestIPToolsViews::editorOpeningSupersededDuringTheRead()
{
    ZQFavoriteContainer *first = favourite("first", true, "192.0.2.7", "admin");
    ZQFavoriteContainer *second = favourite("second", true, "192.0.2.8", "admin");
    first->wolFavorite()->setMacAddress("00:00:0c:12:34:81");
    second->wolFavorite()->setMacAddress("00:00:0c:12:34:82");
    for (ZQFavoriteContainer *f : { first, second }) {
        f->wolFavorite()->setStorePasswordInKeychain(true);
        f->wolFavorite()->setSshPassword(f->name() + "-secret");
    }
    QVERIFY(mainContext()->save());

    WakeOnLanFavoritesEditingViewController editor;
    m_keychain->whileNextReadWaits = [&] { editor.setActiveFavorite(second); };
    editor.setActiveFavorite(first);
    QVERIFY(!m_keychain->whileNextReadWaits);
    QCOMPARE(editor.activeFavorite()->name(), "first");
    QCOMPARE(editor.sshPasswordTextField()->text(), "first-secret");
    QTRY_COMPARE(editor.activeFavorite()->name(), "second");
    QCOMPARE(editor.ipAddressTextField()->text(), "192.0.2.8");
    QCOMPARE(editor.sshPasswordTextField()->text(), "second-secret");
    editor.saveButtonPressed();
    QCOMPARE(second->wolFavorite()->sshPassword(), "second-secret");
    QCOMPARE(first->wolFavorite()->sshPassword(), "first-secret");
}

void TestIPToolsViews::editorSshSectionHides()
{
    ZQFavoriteContainer *f = favourite("pc", true);
    QVERIFY(mainContext()->save());
    WakeOnLanFavoritesEditingViewController editor;
    editor.show();
    editor.setActiveFavorite(f);
    QVERIFY(editor.sshEnabledHelpText()->isVisible());
    QVERIFY(editor.sshEnabledLabelContainer()->isVisible());
    editor.sshEnabledCheckbox()->click();
    QVERIFY(!editor.activeFavorite()->wolFavorite()->sshEnabled());
    QVERIFY(f->wolFavorite()->sshEnabled()); // the stored one waits for Save
    QVERIFY(!editor.sshEnabledHelpText()->isVisible()); // at once
    QVERIFY(editor.sshEnabledLabelContainer()->isVisible()); // still fading
    QTRY_VERIFY(!editor.sshEnabledLabelContainer()->isVisible());
    QVERIFY(editor.sshEnabledDisabledMessage()->isVisible());
    QTRY_COMPARE(
        editor.sshBox()->maximumHeight(), WakeOnLanFavoritesEditingViewController::CollapsedHeight);
}

void TestIPToolsViews::editorSheetGrowsAndWatchesTheSavedAddress()
{
    // Opening a section grows the sheet: no field of an opened section is squeezed.
    QWidget window;
    window.resize(800, 600);
    auto *view = new WakeOnLanViewControllerOSX(&window);
    view->resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ZQFavoriteContainer *f = favourite("pc");
    QVERIFY(mainContext()->save());
    view->setActiveFavorite(f);
    view->showEditingView();
    QDialog *panel = view->favoritesEditingPanel();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    WakeOnLanFavoritesEditingViewController *editor = view->favoritesEditingViewController();
    editor->sshEnabledCheckbox()->click();
    editor->viaInternetCheckbox()->click();
    QTRY_COMPARE(editor->sshBox()->maximumHeight(),
        WakeOnLanFavoritesEditingViewController::SshExpandedHeight);
    QTRY_COMPARE(editor->internetSettingsView()->maximumHeight(),
        WakeOnLanFavoritesEditingViewController::InternetExpandedHeight);
    const auto whole = [editor] {
        for (QLineEdit *field : editor->findChildren<QLineEdit *>()) {
            if (field->isVisible() && field->height() < field->sizeHint().height())
                return false;
        }
        return true;
    };
    QTRY_VERIFY(whole());
    QVERIFY(editor->sshUsernameTextField()->isVisible());
    QVERIFY(editor->hostTextField()->isVisible());

    // An address given in the sheet is watched once it is saved: the state is not the
    // one of the favourite without an address.
    view->statusOnlineCheckerHostDidChangeState(view->statusCheckerView(), 0);
    QCOMPARE(view->onlineStatusTF()->text(), "Unknown status (no IP address)");
    editor->viaInternetCheckbox()->click();
    editor->macAddressTextField()->setText("00:00:0c:12:34:56");
    editor->ipAddressTextField()->setText("192.0.2.9");
    editor->saveButtonPressed();
    QTRY_VERIFY(!panel->isVisible());
    QCOMPARE(f->wolFavorite()->ipAddress(), "192.0.2.9");
    QCOMPARE(view->statusCheckerView()->ipAddress(), "192.0.2.9");
    QVERIFY(view->onlineStatusTF()->text() != "Unknown status (no IP address)");
}

// Each opening of the sheet puts the keyboard in the hardware address with its text selected,
// wherever it was when the sheet last closed; the icon button is one Shift+Tab before it.
void TestIPToolsViews::editorOpensOnTheHardwareAddress()
{
    QWidget window;
    window.resize(800, 600);
    auto *view = new WakeOnLanViewControllerOSX(&window);
    view->resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ZQFavoriteContainer *f = favourite("pc");
    f->wolFavorite()->setMacAddress("00:00:0c:12:34:56");
    QVERIFY(mainContext()->save());
    view->setActiveFavorite(f);
    for (int opening = 1; opening <= 2; ++opening) {
        view->showEditingView();
        QDialog *panel = view->favoritesEditingPanel();
        QVERIFY(QTest::qWaitForWindowActive(panel));
        WakeOnLanFavoritesEditingViewController *editor = view->favoritesEditingViewController();
        QLineEdit *mac = editor->macAddressTextField();
        QTRY_COMPARE(QApplication::focusWidget(), mac);
        QCOMPARE(mac->selectedText(), "00:00:0c:12:34:56");
        QTest::keyClick(mac, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), editor->iconButtonView());
        // Closed from another field: the next opening still starts in the address.
        editor->ipAddressTextField()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), editor->ipAddressTextField());
        editor->cancelButtonPressed();
        QTRY_VERIFY(!panel->isVisible());
    }
}

void TestIPToolsViews::modeFollowsThePalette_data()
{
    uitest::addPaletteRows({ "favourites heading", "connect band", "wake button" });
}

// Under either palette the headings of the favourites read on the outline's ground, and the
// band telling how a favourite reached over the Internet is connected to and the plates of the
// wake, sleep, shut-down and restart buttons lie near the window's ground with their texts
// reading on them.
void TestIPToolsViews::modeFollowsThePalette()
{
    QFETCH(QString, view);
    QFETCH(QPalette, palette);
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    window->setPalette(palette);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    IPToolsFavoritesViewController *pane
        = window->ipToolsViewController()->favoritesViewController();
    ZQFavoriteContainer *f = favourite("desk", true, QStringLiteral("198.51.100.7"), "admin");
    f->wolFavorite()->setConnectViaInternetEnabled(true);
    QVERIFY(mainContext()->save());
    pane->treeController()->rearrangeObjects();
    pane->selectContainer(f);
    WakeOnLanViewControllerOSX *wol = window->ipToolsViewController()->wolViewController();
    QLabel *band = wol->connectViaLabel();
    QTRY_VERIFY(band->isVisible());
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(band->graphicsEffect());
    QTRY_VERIFY(!fade || fade->opacity() == 1.0);
    const QImage shot = window->grab().toImage();
    shot.save(uitest::screenshotFolder()
        + QStringLiteral("/iptools-palette-%1.png")
              .arg(QString::fromLatin1(QTest::currentDataTag())
                       .replace(QRegularExpression("\\W+"), "-")));
    QString fault;
    if (view == QLatin1String("favourites heading")) {
        // The heading's text at the bottom left of its row, on the ground at its top right.
        ZQOutlineView *outline = pane->outlineView();
        const QRect row = outline->visualRect(outline->model()->index(0, 0));
        const QPoint corner = outline->viewport()->mapTo(window, row.topLeft());
        fault = uitest::textOnGroundFault(shot, palette.color(QPalette::Window),
            corner + QPoint(row.width() - 3, 3), QRect(corner, row.size()));
    } else if (view == QLatin1String("connect band")) {
        fault = uitest::textOnGroundFault(shot, *window, *band, *band);
    } else {
        // The plate half-way up its left side, and the title short of the plate's edges.
        ZQSegmentedButton *wake = wol->wakeButton();
        const auto *title = wake->findChild<QLabel *>();
        QVERIFY(title && title->text() == "Wake");
        fault = uitest::textOnGroundFault(shot, palette.color(QPalette::Window),
            wake->mapTo(window, QPoint(4, wake->height() / 2)),
            QRect(title->mapTo(window, QPoint(4, 0)), title->size() - QSize(8, 0)));
    }
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestIPToolsViews::customCommands()
{
    QWidget anchor;
    anchor.show();
    QStringList sent;
    auto *controller = ZQSSHCustomCommandViewController::warningWithPositioningView(
        &anchor, "t", "s", "b", [&](const QString &c) { sent << c; });
    QCOMPARE(controller->tableView()->count(), 2);
    QCOMPARE(controller->tableView()->item(0)->text(),
        "say 'The quick brown fox jumps over the lazy dog'");
    controller->tableView()->setCurrentRow(1);
    QVERIFY(controller->commandTF()->text().startsWith("osascript"));
    controller->tableView()->clearSelection();
    QCOMPARE(controller->commandTF()->text(), QString());
    controller->sendCommandButtonPressed();
    QCOMPARE(sent, QStringList({ "" }));
    controller->commandTF()->setText("uptime");
    controller->addNewCommandButtonPressed();
    controller->tableView()->setCurrentRow(0);
    controller->removeCommandButtonPressed();
    controller->tableView()->setCurrentRow(1);
    controller->sendCommandButtonPressed();
    QCOMPARE(sent.last(), "uptime");
    // Stored only on closing.
    QVERIFY(!platform::UserDefaults::standard()
                 .value(ZQSSHCustomCommandContainer::DefaultsKey)
                 .isValid());
    QPointer<ZQSSHCustomCommandViewController> guard(controller);
    controller->popover()->close();
    QTRY_VERIFY(!guard);
    QCOMPARE(platform::UserDefaults::standard()
                 .value(ZQSSHCustomCommandContainer::DefaultsKey)
                 .toStringList(),
        QStringList(
            { "osascript -e 'tell app \"Finder\" to display dialog \"Hello World\"'", "uptime" }));
}

void TestIPToolsViews::capabilityPopoverStartsAfresh()
{
    WakeOnLanMachineStatusViewControllerViewController status;
    QWidget anchor;
    anchor.show();
    status.showPopup(&anchor);
    QPointer<ZQWOLCapabilityMonitor> first = status.monitor();
    QVERIFY(first);
    QVERIFY(status.popover()->isVisible());
    QVERIFY(!status.energySaverButton()->isVisibleTo(&status));
    const QString network = WakeOnLanMachineStatusViewControllerViewController::imageNameOf(
        status.wakeForNetworkAccessImage());
    QCOMPARE(network,
        first->wakeForNetworkAccess() ? "statusAvailable_12x12" : "statusUnavailable_12x12");
    status.popover()->close();
    status.showPopup(&anchor);
    QVERIFY(!first); // the previous monitor is gone
    QVERIFY(status.monitor());
    QTRY_VERIFY_WITH_TIMEOUT(status.monitor()->wakeOnWirelessStatusKnown()
            || status.wakeOnWirelessSpinner()->isVisibleTo(&status),
        5000);
}

// The kernel's wireless devices cannot be read: the spinner stops and the row says so.
void TestIPToolsViews::capabilityPopoverSaysTheWirelessCheckFailed()
{
    platform::UserDefaults::standard().remove(ZQWOLCapabilityMonitor::kWOWIsSupportedKey);
    ZQWOLCapabilityMonitor::setWiphyDumpForTests([] { return std::optional<QList<QByteArray>>(); });
    const auto restore = qScopeGuard([] { ZQWOLCapabilityMonitor::setWiphyDumpForTests(nullptr); });
    WakeOnLanViewControllerOSX view;
    view.show();
    view.showWOLMachineStatusPopover(view.iconView());
    WakeOnLanMachineStatusViewControllerViewController *status
        = view.wolMachineStatusViewController();
    QVERIFY(status->popover()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!status->monitor()->isCheckingWakeOnWireless(), 10000);
    QVERIFY(!status->wakeOnWirelessSpinner()->isVisibleTo(status));
    QVERIFY(!status->wakeOnWirelessSpinner()->isAnimating());
    QVERIFY(!status->wakeOnWirelessImage()->isVisibleTo(status));
    auto *failure = status->findChild<QLabel *>("wakeOnWirelessFailure");
    QVERIFY(failure && failure->isVisibleTo(status));
    QCOMPARE(failure->text(), "Could not be checked");
    QVERIFY(
        !platform::UserDefaults::standard().contains(ZQWOLCapabilityMonitor::kWOWIsSupportedKey));

    // The next showing asks again; an answer replaces the failure.
    ZQWOLCapabilityMonitor::setWiphyDumpForTests(
        [] { return std::optional<QList<QByteArray>>(QList<QByteArray>()); });
    status->popover()->close();
    view.showWOLMachineStatusPopover(view.iconView());
    QTRY_VERIFY_WITH_TIMEOUT(status->wakeOnWirelessImage()->isVisibleTo(status), 10000);
    QVERIFY(!failure->isVisibleTo(status));
    QVERIFY(!status->wakeOnWirelessSpinner()->isVisibleTo(status));
    QCOMPARE(WakeOnLanMachineStatusViewControllerViewController::imageNameOf(
                 status->wakeOnWirelessImage()),
        "statusUnavailable_12x12");
}

void TestIPToolsViews::wakeSubmenu()
{
    ZQFavoriteContainer *c = favourite("c & d");
    ZQFavoriteContainer *a = favourite("a");
    ZQFavoriteContainer *group = favourite("group");
    group->setFavoritesType(ZQFavoriteContainer::GroupType);
    ZQFavoriteContainer *b = favourite("b");
    c->setSortIndex(2);
    a->setSortIndex(0);
    group->setSortIndex(1);
    b->setSortIndex(3);
    QVERIFY(mainContext()->save());

    TarvikX_AppDelegate *app = TarvikX_AppDelegate::instance();
    QMenu *tray = app->dockMenu()->findChild<QMenu *>("wolSubmenu");
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(0);
    QMenu *windowMenu = window->findChild<QMenu *>("wolSubmenu");
    for (QMenu *menu : { tray, windowMenu }) {
        QVERIFY(menu);
        emit menu->aboutToShow();
        QStringList titles;
        QList<int> tags;
        for (QAction *item : menu->actions()) {
            titles << item->text();
            tags << item->data().toInt();
        }
        QCOMPARE(titles, QStringList({ "a", "c && d", "b" }));
        QCOMPARE(tags, QList<int>({ 0, 1, 2 }));
        QCOMPARE(app->dockFavoritesCacheArray(), (QList<ZQFavoriteContainer *> { a, c, b }));
    }
    QVERIFY(app->wolSSHCoordinator());
    QCOMPARE(app->wolSSHCoordinator(), app->wolSSHCoordinator());
    QVERIFY(!app->wolSSHCoordinator()->delegate());
}

void TestIPToolsViews::wakeSubmenuOpensAfterBeingEmpty()
{
    // Opened from the window's File menu with no favourite, then again once there is one.
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QMenu *wol = window->findChild<QMenu *>("wolSubmenu");
    QVERIFY(wol);
    QMenu *file = nullptr;
    for (QAction *top : window->menuBar()->actions()) {
        if (top->menu() && top->menu()->actions().contains(wol->menuAction()))
            file = top->menu();
    }
    QVERIFY(file);
    const auto open = [&] {
        file->popup(window->mapToGlobal(QPoint(0, 0)));
        if (!QTest::qWaitForWindowExposed(file))
            return QStringList { "File menu not shown" };
        file->setActiveAction(wol->menuAction());
        QTest::keyClick(file, Qt::Key_Right);
        QStringList titles;
        if (QTest::qWaitFor([wol] { return wol->isVisible(); }, 2000)) {
            for (QAction *item : wol->actions())
                titles << item->text();
        }
        file->hide();
        if (!QTest::qWaitFor([&] { return !file->isVisible() && !wol->isVisible(); }, 2000))
            titles << "menus stay open";
        return titles;
    };
    QCOMPARE(open(), QStringList({ "No Favorites" }));
    QCOMPARE(open(), QStringList({ "No Favorites" }));
    favourite("nas");
    QVERIFY(mainContext()->save());
    QCOMPARE(open(), QStringList({ "nas" }));
}

TARVIK_ISOLATED_TEST_MAIN(TestIPToolsViews)
#include "TestIPToolsViews.moc"
