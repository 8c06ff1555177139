#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class MainWindowController;
class QMenu;
class QSystemTrayIcon;

// Everything that exists once per process: the list of main windows (every controller ever
// opened, in opening order; closed ones stay listed), window restoration, the tray menu, the
// quit sequence.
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

    void openNewWindowForModeMenuItemSelected(int tag);
    // Quits after the save check; windows open now are restored at the next start.
    void requestQuit();
    bool isQuitting() const { return m_quitting; }
    void windowControllerWillClose(MainWindowController *controller);

    // Saves the open windows' modes and frames for the next start (coalesced).
    void invalidateRestorableState();
    void saveRestorableStateNow();
    // Reopens the saved windows; answers how many.
    int restoreWindows();

    QMenu *dockMenu();

private:
    QList<QPointer<MainWindowController>> m_windowControllers;
    QPointer<MainWindowController> m_windowController;
    QMenu *m_dockMenu = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    QTimer m_restorationTimer;
    bool m_quitting = false;
};
