#pragma once

#include "ui/shell/UnsavedChanges.h"
#include "ui/widgets/DesktopLinks.h"

#include <functional>
#include <memory>
#include <vector>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>

class MainWindowController;
class QAction;
class QKeySequence;
class QMenu;
class QMessageBox;
class ZQFavoriteContainer;
class ZQWOLSSHCoordinator;
struct ZQWakeOutcome;
class QSystemTrayIcon;
class QThreadPool;

namespace platform::store {
class ManagedObject;
class ManagedObjectContext;
class StoreCoordinator;
class StoreStack;
class UndoManager;
struct StoreError;
} // namespace platform::store

// Everything that exists once per process: the store stack (model, coordinator over
// "storedata", main context), the shared operation queue, the list of main windows (every
// controller ever opened, in opening order; closed ones stay listed), window restoration, the
// tray menu, the quit sequence with its save check.
class TarvikX_AppDelegate : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(TarvikX_AppDelegate)

public:
    static constexpr const char *WindowRestorationKey = "wrMainAppWindows";

    static TarvikX_AppDelegate *instance();

    explicit TarvikX_AppDelegate(QObject *parent = nullptr);
    ~TarvikX_AppDelegate() override;

    // Registers the defaults, reopens the windows of the last run (or one in mode 0) and gives
    // the active mode the keyboard focus.
    void applicationDidFinishLaunching();
    void loadPreferences();

    QList<MainWindowController *> allWindowControllers() const;
    void addWindowController(MainWindowController *controller);
    MainWindowController *frontmostMainWindowController() const;
    MainWindowController *windowController() const;

    // The tray entry that stands for the dock tile; null where there is no tray.
    QSystemTrayIcon *trayIcon() const { return m_tray; }

    // Another start of the program was turned back: the frontmost window comes to the front
    // (out of the dock when minimised); with none on screen a new one opens in mode 0.
    void applicationShouldHandleReopen();
    // Brings the one preferences window to the front.
    void showPreferencesWindow();
    // Tags 1 to 4 open a new window in mode 0 to 3; any other tag opens nothing.
    void openNewWindowForModeMenuItemSelected(int tag);
    // The application's commands (Quit, Preferences, New Window by tag 1 to 4), one action
    // each that every window's menus show: their keys work from any window of the program or
    // a popover open over one.
    QAction *quitAction();
    QAction *preferencesAction();
    QAction *newWindowAction(int tag);
    // Exports the scan of the frontmost main window; without one nothing happens.
    void exportToCSVMenuItemPressed();
    // The Help menu's outside addresses: the web site, a feedback mail and the phone
    // edition's page, each handed to the URL opener (an alert when nothing opens it).
    void visitWebsiteButtonPressed();
    void bugReportOrFeatureRequestButtonPressed();
    void getTarvikForIOS();
    // What opens an outside address: the desktop (ui::openLink) unless a test replaces it;
    // an empty opener gives the desktop back.
    void setUrlOpener(std::function<bool(const QUrl &)> opener);
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    // Quits after the save check; windows open now are restored at the next start. A window
    // that will not close calls the quit off entirely: every way out works again afterwards.
    void requestQuit();
    // Ends on a request from outside (a logout, a shutdown, `kill`, Ctrl+C in its terminal):
    // what is unsaved is saved without asking, as nobody may be there to answer, and the
    // windows open now come back at the next start.
    void terminateOnRequest();
    bool isQuitting() const { return m_quitting; }
    void windowControllerWillClose(MainWindowController *controller);

    // Saves the open windows' modes and frames for the next start (coalesced).
    void invalidateRestorableState();
    void saveRestorableStateNow();
    // Reopens the saved windows; answers how many.
    int restoreWindows();

    QMenu *dockMenu();
    // Rebuilds a "Wake On LAN" submenu (object name "wolSubmenu") as it opens: one entry per
    // favourite of "Favorites" by sortIndex, tagged 0, 1, 2, ...; other menus stay as they are.
    void menuNeedsUpdate(QMenu *menu);
    // A "Wake On LAN" submenu for a window's menu bar, filled as it opens.
    QMenu *makeWakeOnLanMenu(QWidget *parent);
    // Wakes the favourite of a submenu entry, and tells how it went in an alert
    // ("wakeOutcomeAlert") on the window of the menu, or from the tray, on the window in front.
    void triggerDockMenuWOL(QAction *item);
    QList<ZQFavoriteContainer *> dockFavoritesCacheArray() const;
    // The wake and SSH coordinator of the menus, made on first use, without a delegate.
    ZQWOLSSHCoordinator *wolSSHCoordinator();

    // The store stack, owned here for the life of the process; its coordinator and main
    // context are made on first use and rebuilt after deleteCoreDataStore().
    platform::store::StoreStack *storeStack() const { return m_storeStack.get(); }
    QString applicationSupportDirectory() const;
    std::shared_ptr<platform::store::StoreCoordinator> persistentStoreCoordinator();
    platform::store::ManagedObjectContext *managedObjectContext();
    QThreadPool *sharedOperationQueue();

    // Removes the scan database. Every window's network scan is stopped first, so nothing
    // writes into the folder while it goes. Answers false when the folder could not be
    // removed (the stack then stays in use).
    bool deleteCoreDataStore();
    // Saves the main context; a failure is shown to the user.
    bool saveAction();
    // The same without finishing the edit of the field that has the keyboard.
    bool saveManagedObjectContext();
    // The history of the changes made in the main context, which Edit > Undo and Redo of
    // every main window step through.
    platform::store::UndoManager *windowWillReturnUndoManager(QWidget *window) const;
    // Shows a store failure to the user as a sheet on the frontmost main window (does not
    // block). Failures met while the program starts wait until its first window is up, so
    // the window does not cover them.
    void presentError(const platform::store::StoreError &error);
    // Why a save failed, said for the user: which file, and another program holding it or
    // the reason it could not be written, without the engine's statement.
    QString saveFailureInUsersWords(const platform::store::StoreError &error) const;
    // Tells of damage that the store's check found, offering to start a new store in place
    // of the damaged one (which is kept).
    void presentDamagedStore(const platform::store::StoreError &error);
    // Removes what the keychain still keeps for favourites that are gone for good (once a run,
    // when the store was found sound).
    void removeKeychainEntriesOfGoneFavorites();
    // The objects carried into a new store, by the IDs they had in the context that could not
    // save them.
    using CarriedObjects = QHash<platform::store::ObjectID, platform::store::ManagedObject *>;
    // A save of `context` failed. When it failed on damage in the file, tells so as the
    // store's check does (one alert) and answers true: should the user start a new store, what
    // `context` could not save is saved into it and `carried` gets the new objects; should the
    // user keep the damaged file, it is dropped from `context`, so that later saves of other
    // changes go through. Any other failure answers false and is the caller's to tell.
    bool presentSaveFailure(const platform::store::StoreError &error,
        platform::store::ManagedObjectContext *context,
        std::function<void(const CarriedObjects &)> carried = {});

    enum class TerminateReply
    {
        TerminateNow,
        TerminateCancel,
        // An alert asks the user; its answer quits or not.
        TerminateLater,
    };
    // The save check before quitting.
    TerminateReply applicationShouldTerminate();
    // What quitting finally calls (QApplication::quit unless a test replaces it).
    void setTerminator(std::function<void()> terminator) { m_terminator = std::move(terminator); }

signals:
    // The quit went ahead / was called off (by the save check's alert).
    void willTerminate();
    void terminateCancelled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void terminate();
    void cancelTermination();
    // Saves the main context's changes; a failure is only logged (`when` says what was going on).
    void saveWithoutAsking(const char *when);
    void stopEveryScan();
    void stopPortScansOfStoreGoingAway();
    void showPresentedErrors();
    void presentUnwritableSettings();
    void showDamagedStoreAlert(const platform::store::StoreError &error, bool failedSave);
    // What a port scan left in `context` could not be saved: told as any failed save is. The
    // results stay pending, unless the file is damaged and the user keeps it, which drops them.
    void presentPortScanSaveFailure(
        const platform::store::StoreError &error, platform::store::ManagedObjectContext *context);
    // What "Keep Using It" on the check's alert remembers of the damage `error` tells of.
    QStringList keptDamage(const platform::store::StoreError &error);
    // "Keep Using It": what the saves that met the damage could not keep is dropped from their
    // contexts, as the alert says. A context changed since its failed save, or that a port
    // scan still writes into, keeps all of it: what came later was never tried, and the next
    // save tries both (telling again should the damage stop it).
    void dropFailedChanges();
    void startNewStoreInPlaceOfDamagedOne();
    // The action in `action`, made on first use with the title, object name, key and command.
    QAction *applicationAction(QAction *&action, const QString &title, const char *name,
        const QKeySequence &key, const std::function<void()> &run);
    // Hands the address to the URL opener; when nothing opens it, the window says so.
    void openOutsideAddress(const QUrl &url);
    // The window a menu command came from: the active one, else the frontmost main window.
    QWidget *commandWindow();
    void sayLinkNotOpened(const QUrl &url, ui::LinkNotOpened why, QWidget *window);
    // Saves what failed saves left for a new store into it; answers a line for the user.
    QString carryIntoNewStore();

    QList<QPointer<MainWindowController>> m_windowControllers;
    QPointer<MainWindowController> m_windowController;
    QPointer<MainWindowController> m_lastClosed;
    std::unique_ptr<QMenu> m_dockMenu; // a window with no widget to be the child of
    QAction *m_quitAction = nullptr;
    QAction *m_preferencesAction = nullptr;
    QAction *m_newWindowActions[4] {};
    QList<QPointer<ZQFavoriteContainer>> m_dockFavoritesCacheArray;
    std::unique_ptr<ZQWOLSSHCoordinator> m_wolSSHCoordinator;
    QSystemTrayIcon *m_tray = nullptr;
    QTimer m_restorationTimer;
    bool m_quitting = false;
    bool m_terminateAlertShown = false;
    bool m_launching = false; // errors wait for the first window
    bool m_keychainEntriesTidied = false;
    QList<platform::store::StoreError> m_errorsToShow;
    QPointer<QMessageBox> m_damagedStoreAlert;
    // What saves that met the damage could not keep, for a new store should the user start one.
    struct ForNewStore
    {
        UnsavedChanges changes;
        std::function<void(const CarriedObjects &)> carried;
    };
    std::vector<ForNewStore> m_forNewStore;
    // The contexts whose saves met the damage, each with its change count at its last such
    // save: unchanged since, what it holds is all what that save held.
    struct FailedSave
    {
        QPointer<platform::store::ManagedObjectContext> context;
        quint64 changeCount = 0;
    };
    std::vector<FailedSave> m_failedSaves;
    std::unique_ptr<platform::store::StoreStack> m_storeStack;
    QThreadPool *m_sharedOperationQueue = nullptr;
    std::function<void()> m_terminator;
    std::function<bool(const QUrl &)> m_urlOpener;
};
