#include "ui/shell/TarvikX_AppDelegate.h"

#include "platform/UserDefaults.h"
#include "ui/shell/MainWindowController.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {
TarvikX_AppDelegate *s_instance = nullptr;
}

TarvikX_AppDelegate *TarvikX_AppDelegate::instance()
{
    if (!s_instance)
        s_instance = new TarvikX_AppDelegate(qApp);
    return s_instance;
}

TarvikX_AppDelegate::TarvikX_AppDelegate(QObject *parent)
    : QObject(parent)
{
    s_instance = this;
    m_restorationTimer.setSingleShot(true);
    m_restorationTimer.setInterval(200);
    connect(
        &m_restorationTimer, &QTimer::timeout, this, &TarvikX_AppDelegate::saveRestorableStateNow);
}

TarvikX_AppDelegate::~TarvikX_AppDelegate()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void TarvikX_AppDelegate::loadPreferences()
{
    platform::UserDefaults::standard().registerBundledDefaults();
}

void TarvikX_AppDelegate::applicationDidFinishLaunching()
{
    loadPreferences();
    m_windowController = nullptr;
    if (allWindowControllers().isEmpty() && restoreWindows() == 0)
        m_windowController = MainWindowController::spawnNewMainWindowWithMode(0);
    else
        m_windowController = frontmostMainWindowController();
    if (m_windowController)
        m_windowController->makeActiveModeViewControllerFirstResponder();
    platform::UserDefaults::standard().setValue(QStringLiteral("NSQuitAlwaysKeepsWindows"), true);

    if (QSystemTrayIcon::isSystemTrayAvailable() && !m_tray) {
        m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
        m_tray->setContextMenu(dockMenu());
        m_tray->show();
    }
}

MainWindowController *TarvikX_AppDelegate::windowController() const
{
    return m_windowController;
}

QList<MainWindowController *> TarvikX_AppDelegate::allWindowControllers() const
{
    QList<MainWindowController *> list;
    for (const auto &controller : m_windowControllers) {
        if (controller)
            list.append(controller);
    }
    return list;
}

void TarvikX_AppDelegate::addWindowController(MainWindowController *controller)
{
    m_windowControllers.append(controller);
    connect(controller, &MainWindowController::restorableStateChanged, this,
        &TarvikX_AppDelegate::invalidateRestorableState);
    invalidateRestorableState();
}

MainWindowController *TarvikX_AppDelegate::frontmostMainWindowController() const
{
    if (auto *active = qobject_cast<MainWindowController *>(QApplication::activeWindow()))
        return active;
    // Otherwise the most recently opened window still on screen.
    const auto list = allWindowControllers();
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        if ((*it)->isVisible())
            return *it;
    }
    return nullptr;
}

void TarvikX_AppDelegate::openNewWindowForModeMenuItemSelected(int tag)
{
    if (tag >= 1 && tag <= 4)
        MainWindowController::spawnNewMainWindowWithMode(tag - 1);
}

void TarvikX_AppDelegate::requestQuit()
{
    m_quitting = true;
    saveRestorableStateNow();
    QApplication::closeAllWindows();
    QApplication::quit();
}

void TarvikX_AppDelegate::windowControllerWillClose(MainWindowController *)
{
    if (!m_quitting)
        invalidateRestorableState();
}

void TarvikX_AppDelegate::invalidateRestorableState()
{
    if (!m_quitting)
        m_restorationTimer.start();
}

void TarvikX_AppDelegate::saveRestorableStateNow()
{
    m_restorationTimer.stop();
    QVariantList windows;
    for (MainWindowController *controller : allWindowControllers()) {
        if (controller->isVisible())
            windows.append(controller->encodeRestorableState());
    }
    auto &defaults = platform::UserDefaults::standard();
    defaults.setValue(QString::fromLatin1(WindowRestorationKey), windows);
    defaults.sync();
}

int TarvikX_AppDelegate::restoreWindows()
{
    const QVariantList windows = platform::UserDefaults::standard()
                                     .value(QString::fromLatin1(WindowRestorationKey))
                                     .toList();
    int restored = 0;
    for (const QVariant &state : windows) {
        if (MainWindowController::restoreWindowWithIdentifier(
                MainWindowController::RestorationIdentifier, state.toMap()))
            ++restored;
    }
    return restored;
}

QMenu *TarvikX_AppDelegate::dockMenu()
{
    if (!m_dockMenu) {
        m_dockMenu = new QMenu(tr("Dock Menu"));
        QMenu *wol = m_dockMenu->addMenu(tr("Wake On LAN"));
        wol->setObjectName(QStringLiteral("wolSubmenu"));
        wol->addAction(tr("Sub item"))->setEnabled(false);
        m_dockMenu->addSeparator();
        QAction *newWindow = m_dockMenu->addAction(tr("New Window"));
        connect(newWindow, &QAction::triggered, this,
            [] { MainWindowController::spawnNewMainWindowWithMode(0); });
        QAction *quit = m_dockMenu->addAction(tr("Quit TarvikX"));
        connect(quit, &QAction::triggered, this, &TarvikX_AppDelegate::requestQuit);
    }
    return m_dockMenu;
}
