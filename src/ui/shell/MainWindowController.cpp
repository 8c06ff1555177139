#include "ui/shell/MainWindowController.h"

#include "model/entities/GlobalData.h"
#include "platform/store/UndoManager.h"
#include "scan/scanner/NetworkScanner.h"
#include "ui/basestation/ZedAdedIzuvuInteractionController.h"
#include "ui/bonjour/BonjourBrowserInteractionController.h"
#include "ui/iptools/IPToolsViewController.h"
#include "ui/scanner/ScanInteractionController.h"
#include "ui/scanner/ScanProgressViewController.h"
#include "ui/scanner/export/SharedPrinter.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/shell/ZQViewController.h"
#include "ui/widgets/ImageStore.h"
#include "ui/widgets/MainToolBarView.h"
#include "ui/widgets/MainViewSmallBottomBar.h"
#include "ui/widgets/SearchField.h"
#include "ui/widgets/ZQAlert.h"
#include "ui/widgets/ZQToolbarItem.h"
#include "ui/wifi/WiFiScannerInteractionController.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegion>
#include <QScreen>
#include <QStackedLayout>
#include <QTextEdit>
#include <QToolButton>

const QString MainWindowController::RestorationIdentifier = QStringLiteral("MainAppWindow");
const QString MainWindowController::WindowIdentifierRestoreKey = QStringLiteral("identifier");
const QString MainWindowController::SelectedModeRestoreKey
    = QStringLiteral("wrZQSelectedMainWindowMode");

MainWindowController *MainWindowController::spawnNewMainWindowWithMode(int mode)
{
    auto *controller = new MainWindowController;
    controller->setObjectName(RestorationIdentifier);
    // The mode's toolbar and view are in place before the window is listed and shown.
    controller->m_modeBar->setMainWindowMode(mode);
    TarvikX_AppDelegate::instance()->addWindowController(controller);
    controller->fitIntoScreen();
    controller->show();
    controller->raise();
    controller->activateWindow();
    return controller;
}

MainWindowController *MainWindowController::restoreWindowWithIdentifier(
    const QString &identifier, const QVariantMap &state)
{
    if (identifier != RestorationIdentifier)
        return nullptr;
    bool ok = false;
    int mode = state.value(SelectedModeRestoreKey).toInt(&ok);
    if (!ok || mode < 0 || mode >= ModeCount)
        mode = 0;
    MainWindowController *controller = spawnNewMainWindowWithMode(mode);
    const QByteArray geometry = state.value(QStringLiteral("geometry")).toByteArray();
    if (!geometry.isEmpty()) {
        controller->restoreGeometry(geometry);
        controller->fitIntoScreen();
    }
    return controller;
}

int MainWindowController::numberOfMainWindows()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<MainWindowController *>(widget))
            ++count;
    }
    return count;
}

MainWindowController::MainWindowController()
    : m_modeBar(new MainModeSelectorViewController)
    , m_containerView(new QWidget)
    , m_containerLayout(new QStackedLayout(m_containerView))
    , m_countLabel(new QLabel)
    , m_scanInteractionController(new ScanInteractionController)
{
    // The delegate decides when a closed window goes (a quit called off brings back the last).
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("TarvikX"));
    setUnifiedTitleAndToolBarOnMac(true);
    resize(1000, 680);

    m_containerView->setObjectName(QStringLiteral("containerView"));
    m_containerLayout->setContentsMargins(0, 0, 0, 0);
    m_countLabel->setObjectName(QStringLiteral("mainTableViewCountLabel"));
    m_countLabel->setTextFormat(Qt::PlainText);
    m_countLabel->setVisible(false);

    auto *central = new QWidget;
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *barColumn = new MainToolBarView;
    barColumn->setFixedWidth(MainModeSelectorViewController::ButtonEdge + 8);
    auto *barLayout = new QVBoxLayout(barColumn);
    barLayout->setContentsMargins(4, 0, 4, 0);
    barLayout->addWidget(m_modeBar);
    barLayout->addStretch();
    m_modeBar->setMinimumSize(m_modeBar->sizeHint());
    auto *right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addWidget(m_containerView, 1);
    auto *bottomBar = new MainViewSmallBottomBar;
    bottomBar->setObjectName(QStringLiteral("mainViewSmallBottomBar"));
    auto *bottomLayout = new QHBoxLayout(bottomBar);
    bottomLayout->setContentsMargins(8, 2, 8, 2);
    bottomLayout->addWidget(m_countLabel);
    bottomLayout->addStretch();
    right->addWidget(bottomBar);
    row->addWidget(barColumn);
    row->addLayout(right, 1);
    setCentralWidget(central);

    m_scanInteractionController->setDelegate(this);
    m_scanInteractionController->setToolbarFallback(this);
    connect(m_scanInteractionController, &ScanInteractionController::countStringChanged, this,
        [this](const QString &text, bool visible) {
            // The network scanner's count belongs under its own list: while another mode is
            // on screen (the scan shown anew meanwhile, say) it waits for the scanner's return.
            if (m_activeViewController == m_scanInteractionController || !visible) {
                setMainTableCountString(text);
                visible ? showMainTableCountString() : hideMainTableCountString();
            }
            // The shown scan may have changed, in whatever mode: print and export need one.
            adjustPrintMenuItems(m_printWanted);
        });
    m_modeBar->setDelegate(this);
    connect(m_modeBar, &MainModeSelectorViewController::newWindowRequested, this,
        [](int mode) { spawnNewMainWindowWithMode(mode); });
    buildMenus();
}

MainWindowController::~MainWindowController()
{
    // The widget with the keyboard gives it up as its window's children go, after this
    // destructor: the change must not reach this half-destroyed window any more.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    if (m_currentToolbar)
        m_currentToolbar->detach();
    // A mode's controller is the container's child once it was shown; one made but never
    // shown belongs to nobody else.
    const QList<QWidget *> modes { m_scanInteractionController, m_bonjour, m_baseStation, m_ipTools,
        m_wifi };
    for (QWidget *mode : modes) {
        if (mode && !mode->parent())
            delete mode;
    }
}

void MainWindowController::buildMenus()
{
    auto *app = TarvikX_AppDelegate::instance();
    QMenu *file = menuBar()->addMenu(tr("&File"));
    QMenu *newWindow = file->addMenu(tr("New Window"));
    for (int tag = 1; tag <= 4; ++tag)
        newWindow->addAction(app->newWindowAction(tag));
    // The tray's Wake On LAN entries, for desktops without a tray.
    file->addMenu(TarvikX_AppDelegate::instance()->makeWakeOnLanMenu(this));
    file->addSeparator();
    QAction *save = file->addAction(tr("Save"));
    save->setObjectName(QStringLiteral("saveMenuItem"));
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, [] { TarvikX_AppDelegate::instance()->saveAction(); });
    file->addSeparator();
    m_exportAction = file->addAction(tr("Export as CSV..."));
    m_exportAction->setObjectName(QStringLiteral("exportCSV"));
    connect(m_exportAction, &QAction::triggered, this,
        &MainWindowController::exportToCSVMenuItemPressed);
    m_exportPdfAction = file->addAction(tr("Export as PDF..."));
    m_exportPdfAction->setObjectName(QStringLiteral("exportPDF"));
    connect(
        m_exportPdfAction, &QAction::triggered, this, &MainWindowController::startPlainViewExport);
    m_pageSetupAction = file->addAction(tr("Page Setup..."));
    m_pageSetupAction->setObjectName(QStringLiteral("pageSetup"));
    connect(m_pageSetupAction, &QAction::triggered, this,
        &MainWindowController::pageSetupMenuItemPressed);
    m_printAction = file->addAction(tr("Print..."));
    m_printAction->setShortcut(QKeySequence::Print);
    connect(m_printAction, &QAction::triggered, this, &MainWindowController::printMenuItemPressed);
    file->addSeparator();
    QAction *close = file->addAction(tr("Close Window"));
    close->setShortcut(QKeySequence::Close);
    connect(close, &QAction::triggered, this, &QWidget::close);
    file->addAction(app->quitAction());

    QMenu *edit = menuBar()->addMenu(tr("&Edit"));
    m_undoAction = edit->addAction(tr("Undo"));
    m_undoAction->setObjectName(QStringLiteral("undoMenuItem"));
    m_undoAction->setShortcuts(QKeySequence::Undo);
    connect(m_undoAction, &QAction::triggered, this, [this] { undoOrRedo(true); });
    m_redoAction = edit->addAction(tr("Redo"));
    m_redoAction->setObjectName(QStringLiteral("redoMenuItem"));
    // Ctrl+Shift+Z on every desktop, besides what the desktop's own key scheme says.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    const QKeySequence shiftZ(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    if (!redoKeys.contains(shiftZ))
        redoKeys.prepend(shiftZ);
    m_redoAction->setShortcuts(redoKeys);
    connect(m_redoAction, &QAction::triggered, this, [this] { undoOrRedo(false); });
    if (platform::store::UndoManager *undo
        = TarvikX_AppDelegate::instance()->windowWillReturnUndoManager(this)) {
        connect(undo, &platform::store::UndoManager::canUndoChanged, this,
            &MainWindowController::updateUndoMenuItems);
        connect(undo, &platform::store::UndoManager::canRedoChanged, this,
            &MainWindowController::updateUndoMenuItems);
        connect(undo, &platform::store::UndoManager::actionNamesChanged, this,
            &MainWindowController::updateUndoMenuItems);
    }
    // A field's own history changes with every key typed: asked when the menu opens.
    connect(edit, &QMenu::aboutToShow, this, [this] {
        // What changed outside the history since (another window's edit, a scan) may have
        // left the named step nothing to bring back: the menu names the step a press applies.
        if (platform::store::UndoManager *history
            = TarvikX_AppDelegate::instance()->windowWillReturnUndoManager(this))
            history->dropStepsThatCannotApply();
        updateUndoMenuItems();
    });
    connect(qApp, &QApplication::focusChanged, this, &MainWindowController::updateUndoMenuItems);
    updateUndoMenuItems();
    edit->addSeparator();
    QAction *find = edit->addAction(tr("Find"));
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, &MainWindowController::findMenuItemPressed);
    edit->addSeparator();
    edit->addAction(app->preferencesAction());

    QMenu *view = menuBar()->addMenu(tr("&View"));
    for (int tag = 1; tag <= 4; ++tag) {
        QAction *action = view->addAction(app->newWindowAction(tag)->text());
        action->setObjectName(QStringLiteral("showMode%1").arg(tag));
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + tag)));
        connect(
            action, &QAction::triggered, this, [this, tag] { showViewModeMenuItemSelected(tag); });
    }

    QMenu *help = menuBar()->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    const struct
    {
        const char *name;
        QString title;
        void (TarvikX_AppDelegate::*command)();
    } outside[] = {
        { "visitWebsiteMenuItem", tr("TarvikX Website"),
            &TarvikX_AppDelegate::visitWebsiteButtonPressed },
        { "bugReportMenuItem", tr("Report a Bug or Request a Feature..."),
            &TarvikX_AppDelegate::bugReportOrFeatureRequestButtonPressed },
        { "getTarvikForIOSMenuItem", tr("TarvikX for iPhone and iPad"),
            &TarvikX_AppDelegate::getTarvikForIOS },
    };
    for (const auto &item : outside) {
        QAction *action = help->addAction(item.title);
        action->setObjectName(QString::fromLatin1(item.name));
        connect(action, &QAction::triggered, this,
            [command = item.command] { (TarvikX_AppDelegate::instance()->*command)(); });
    }
}

namespace {

// The editable text field of this window that has the keyboard: it keeps its own history of
// typing, which Undo and Redo then step through. Null anywhere else.
QWidget *focusedTextField(const QWidget *window)
{
    QWidget *w = QApplication::focusWidget();
    if (!w || w->window() != window)
        return nullptr;
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line->isReadOnly() ? nullptr : w;
    if (auto *text = qobject_cast<QTextEdit *>(w))
        return text->isReadOnly() ? nullptr : w;
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        return plain->isReadOnly() ? nullptr : w;
    return nullptr;
}

bool fieldCan(QWidget *field, bool undo)
{
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return undo ? line->isUndoAvailable() : line->isRedoAvailable();
    const QTextDocument *document = nullptr;
    if (auto *text = qobject_cast<QTextEdit *>(field))
        document = text->document();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        document = plain->document();
    return document && (undo ? document->isUndoAvailable() : document->isRedoAvailable());
}

} // namespace

void MainWindowController::undoOrRedo(bool undo)
{
    if (QWidget *field = focusedTextField(this))
        QMetaObject::invokeMethod(field, undo ? "undo" : "redo");
    else if (platform::store::UndoManager *history
        = TarvikX_AppDelegate::instance()->windowWillReturnUndoManager(this)) {
        const QString name = undo ? history->undoActionName() : history->redoActionName();
        QString trouble;
        bool applied = true;
        const QMetaObject::Connection told
            = connect(history, &platform::store::UndoManager::stepTrouble, this,
                [&trouble, &applied](const QString &why, bool done) {
                    trouble = why;
                    applied = done;
                });
        undo ? history->undo() : history->redo();
        disconnect(told);
        // Said where the user pressed: a step that was not applied stays in the menu.
        if (!trouble.isEmpty()) {
            const QString step = name.isEmpty()
                ? (undo ? tr("Undo") : tr("Redo"))
                : (undo ? tr("Undo %1").arg(name) : tr("Redo %1").arg(name));
            QMessageBox *alert = ZQAlert::showSheetModalForWindow(this,
                applied ? tr("%1 was done, but not all of it.").arg(step)
                        : tr("%1 could not be done.").arg(step),
                trouble, QMessageBox::Warning, QString(), { tr("OK") }, {}, {});
            alert->setObjectName(QStringLiteral("undoTroubleAlert"));
        }
    }
    updateUndoMenuItems();
}

void MainWindowController::updateUndoMenuItems()
{
    // A window that outlives the application object (a test's, ended after it) is told of its
    // store's history going away: there is no menu left to update, and asking for the delegate
    // would make a new one without an application.
    if (!m_undoAction || !qApp)
        return;
    const platform::store::UndoManager *history
        = TarvikX_AppDelegate::instance()->windowWillReturnUndoManager(this);
    QWidget *field = focusedTextField(this);
    const bool canUndo = field ? fieldCan(field, true) : history && history->canUndo();
    const bool canRedo = field ? fieldCan(field, false) : history && history->canRedo();
    m_undoAction->setEnabled(canUndo);
    m_redoAction->setEnabled(canRedo);
    // The items say which step they take back: with an unnamed one the user could not tell
    // that Undo reaches past an edit that recorded nothing (an older, unrelated step).
    const QString typing = tr("Typing");
    const QString undoName = !canUndo ? QString() : field ? typing : history->undoActionName();
    const QString redoName = !canRedo ? QString() : field ? typing : history->redoActionName();
    m_undoAction->setText(undoName.isEmpty() ? tr("Undo") : tr("Undo %1").arg(undoName));
    m_redoAction->setText(redoName.isEmpty() ? tr("Redo") : tr("Redo %1").arg(redoName));
}

QVariantMap MainWindowController::encodeRestorableState()
{
    QVariantMap state { { WindowIdentifierRestoreKey, objectName() },
        { SelectedModeRestoreKey, currentMode() }, { QStringLiteral("geometry"), saveGeometry() } };
    if (m_activeViewController) {
        for (const QVariant &entry : m_activeViewController->zqStateDataToSaveForWindowRestore()) {
            const QVariantMap map = entry.toMap();
            const QString key = map.value(QStringLiteral("wrKey")).toString();
            if (!key.isEmpty())
                state.insert(key, map.value(QStringLiteral("valueToStore")));
        }
    }
    return state;
}

BonjourBrowserInteractionController *MainWindowController::bonjourBrowserInteractionController()
{
    if (!m_bonjour)
        m_bonjour = new BonjourBrowserInteractionController;
    return m_bonjour;
}

ZedAdedIzuvuInteractionController *MainWindowController::zedAdedIzuvuInteractionController()
{
    if (!m_baseStation) {
        m_baseStation = new ZedAdedIzuvuInteractionController;
        connect(m_baseStation, &ZedAdedIzuvuInteractionController::stationSelectionChanged, this,
            [this] {
                if (m_settingsItem)
                    m_settingsItem->validate();
            });
    }
    return m_baseStation;
}

IPToolsViewController *MainWindowController::ipToolsViewController()
{
    if (!m_ipTools) {
        m_ipTools = new IPToolsViewController;
        m_ipTools->setWindowControllerReference(this);
    }
    return m_ipTools;
}

WiFiScannerInteractionController *MainWindowController::wifiScannerInteractionController()
{
    if (!m_wifi) {
        m_wifi = new WiFiScannerInteractionController;
        m_wifi->setWindowControllerReference(this);
    }
    return m_wifi;
}

ZQViewController *MainWindowController::viewControllerForDisplayMode(int mode)
{
    switch (mode) {
    case 0:
        return m_scanInteractionController;
    case 1:
        return bonjourBrowserInteractionController();
    case 2:
        return zedAdedIzuvuInteractionController();
    case 3:
        return ipToolsViewController();
    case 4:
        return wifiScannerInteractionController();
    default:
        return nullptr;
    }
}

platform::store::ManagedObjectContext *MainWindowController::windowMOC() const
{
    return GlobalData::sharedInstance()->managedObjectContext();
}

void MainWindowController::setWindowToDisplayMode(int mode)
{
    m_modeBar->setMainWindowMode(mode);
}

void MainWindowController::showViewModeMenuItemSelected(int tag)
{
    if (tag >= 1 && tag <= 4)
        setWindowToDisplayMode(tag - 1);
}

void MainWindowController::makeActiveModeViewControllerFirstResponder()
{
    ZQViewController *controller = viewControllerForDisplayMode(currentMode());
    QWidget *target = controller ? controller->zqInitialFirstResponder() : nullptr;
    if (!target)
        return;
    if (target->isVisibleTo(this) && target->isEnabled()) {
        target->setFocus(Qt::OtherFocusReason);
        return;
    }
    // No list on screen yet (the first scan still runs): the bar's button holds the keyboard
    // meanwhile, and the list takes it over when it first shows, unless the user has moved it.
    keepKeyboardInMode(currentMode());
    if (m_keyboardAwaitingTarget)
        m_keyboardAwaitingTarget->removeEventFilter(this);
    m_keyboardAwaitingTarget = target;
    m_keyboardHolder = focusWidget();
    target->installEventFilter(this);
}

bool MainWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched == m_keyboardAwaitingTarget) {
        QWidget *target = m_keyboardAwaitingTarget;
        target->removeEventFilter(this);
        m_keyboardAwaitingTarget.clear();
        // Once only: a list shown again later leaves the keyboard where it is.
        const bool untouched = focusWidget() == nullptr || focusWidget() == m_keyboardHolder;
        m_keyboardHolder.clear();
        if (untouched && target->isEnabled() && isAncestorOf(target))
            target->setFocus(Qt::OtherFocusReason);
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindowController::changeFirstResponderWithRightArrowKey()
{
    if (m_activeViewController)
        m_activeViewController->zqSwitchFirstResponderToTheRight();
}

void MainWindowController::changeFirstResponderWithLeftArrowKey()
{
    if (m_activeViewController)
        m_activeViewController->zqSwitchFirstResponderToTheLeft();
}

ZQToolbar *MainWindowController::makeToolbar(
    const char *format, ZQToolbarDelegate *delegate, Qt::ToolButtonStyle style)
{
    // Numbered by the windows open now: the first window's toolbars end in 1.
    const QString id = QString::fromLatin1(format).arg(numberOfMainWindows());
    auto *toolbar = new ZQToolbar(id, delegate, this);
    toolbar->setToolButtonStyle(style);
    toolbar->setIconSize(QSize(24, 24));
    return toolbar;
}

ZQToolbar *MainWindowController::scanNetworkToolbar()
{
    if (!m_toolbars[0])
        m_toolbars[0] = makeToolbar(
            "com.quillmoss.mac.tarvik.scanNetworkToolbar%1", m_scanInteractionController);
    return m_toolbars[0];
}

ZQToolbar *MainWindowController::bonjourBrowserToolbar()
{
    if (!m_toolbars[1])
        m_toolbars[1] = makeToolbar("com.quillmoss.mac.tarvik.bonjourBrowserToolbar%1", this);
    return m_toolbars[1];
}

ZQToolbar *MainWindowController::airportMonitorToolbar()
{
    if (!m_toolbars[2])
        m_toolbars[2] = makeToolbar("com.quillmoss.mac.tarvik.airportMonitorToolbar%1", this);
    return m_toolbars[2];
}

ZQToolbar *MainWindowController::ipToolsToolbar()
{
    if (!m_toolbars[3])
        m_toolbars[3]
            = makeToolbar("com.quillmoss.mac.tarvik.ipToolsToolbar%1", ipToolsViewController());
    return m_toolbars[3];
}

ZQToolbar *MainWindowController::wifiScannerToolbar()
{
    if (!m_toolbars[4]) {
        m_toolbars[4] = makeToolbar(
            "com.quillmoss.mac.tarvik.wifiScannerToolbar%1", this, Qt::ToolButtonTextOnly);
    }
    return m_toolbars[4];
}

QLineEdit *MainWindowController::currentSearchField() const
{
    return m_currentToolbar ? qobject_cast<QLineEdit *>(m_currentToolbar->lastItemWidget())
                            : nullptr;
}

ZQToolbarItem *MainWindowController::settingsToolbarItem()
{
    if (!m_settingsItem) {
        m_settingsItem = new ZQToolbarItem(QStringLiteral("MySettingsToolbarItem"), this);
        m_settingsItem->setLabel(tr("Settings"));
        m_settingsItem->setPaletteLabel(tr("Settings"));
        m_settingsItem->setToolTip(tr("Configure scan parameters"));
        auto *button = new QToolButton;
        button->setObjectName(QStringLiteral("settingsButton"));
        button->setFixedSize(40, 32);
        button->setIcon(ui::ImageStore::icon(QStringLiteral("toolbarSettingsIcon")));
        button->setToolTip(m_settingsItem->toolTip());
        connect(button, &QToolButton::clicked, this,
            &MainWindowController::networkScannerScanSettingsButtonPressed);
        connect(m_settingsItem, &QAction::triggered, this,
            &MainWindowController::networkScannerScanSettingsButtonPressed);
        m_settingsItem->setDefaultWidget(button);
    }
    return m_settingsItem;
}

ZQToolbarItem *MainWindowController::scanToolbarItem()
{
    if (!m_scanItem) {
        m_scanItem = new ZQToolbarItem(QStringLiteral("MyScanToolbarItem"), this);
        m_scanItem->setLabel(tr("Scan Network"));
        m_scanItem->setPaletteLabel(tr("Scan Network"));
        m_scanItem->setToolTip(tr("Start a network scan"));
        auto *button = new QToolButton;
        button->setObjectName(QStringLiteral("scanButton"));
        button->setMinimumSize(90, 30);
        button->setText(tr("Scan"));
        button->setIcon(ui::ImageStore::icon(QStringLiteral("TB_ShowLastScanTemplate2")));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setToolTip(m_scanItem->toolTip());
        connect(button, &QToolButton::clicked, this, &MainWindowController::scanButtonPressed);
        connect(m_scanItem, &QAction::triggered, this, &MainWindowController::scanButtonPressed);
        m_scanItem->setDefaultWidget(button);
        m_scanButton = button;
    }
    return m_scanItem;
}

ZQToolbarItem *MainWindowController::searchToolbarItem()
{
    if (!m_searchItem) {
        m_searchItem = new ZQToolbarItem(QStringLiteral("MySearchToolbarItem"), this);
        m_searchItem->setLabel(tr("Search"));
        m_searchItem->setPaletteLabel(tr("Search"));
        m_searchItem->setToolTip(tr("Search..."));
        m_searchField = new SearchField;
        m_searchField->setObjectName(QStringLiteral("searchField"));
        m_searchField->setPlaceholderText(tr("Search"));
        m_searchField->setClearButtonEnabled(true);
        m_searchField->setFixedSize(140, 22);
        m_searchField->setToolTip(m_searchItem->toolTip());
        m_searchItem->setDefaultWidget(m_searchField);
    }
    return m_searchItem;
}

ZQToolbarItem *MainWindowController::leftOffsetSpaceToolbarItem()
{
    if (!m_leftOffsetItem) {
        m_leftOffsetItem = new ZQToolbarItem(QStringLiteral("LeftOffsetSpaceToolbarItem"), this);
        auto *spacer = new QWidget;
        spacer->setFixedSize(55, 10);
        m_leftOffsetItem->setDefaultWidget(spacer);
    }
    return m_leftOffsetItem;
}

std::optional<bool> MainWindowController::validateToolbarItem(QAction *item)
{
    if (!item || item != m_settingsItem || !m_currentToolbar)
        return std::nullopt;
    // The base-station mode's Settings edits the selected station's community: with none
    // selected there is nothing for it to open.
    if (m_currentToolbar == m_toolbars[2])
        return m_baseStation && m_baseStation->selectedAPWDevice();
    // The Wi-Fi scanner has no settings of its own: a press would open nothing.
    if (m_currentToolbar == m_toolbars[4])
        return false;
    return std::nullopt;
}

void MainWindowController::networkScannerScanSettingsButtonPressed()
{
    switch (currentMode()) {
    case 0:
        m_scanInteractionController->showScanSettings();
        break;
    case 1:
        bonjourBrowserInteractionController()->manageUserBrowseDomains();
        break;
    case 2:
        zedAdedIzuvuInteractionController()->showDeviceSettingsPanel();
        break;
    case 3:
        ipToolsViewController()->settingsToolbarButtonPressed();
        break;
    default:
        break;
    }
}

void MainWindowController::scanButtonPressed()
{
    if (currentMode() == 4) {
        wifiScannerInteractionController()->scanButtonPressed();
    } else if (currentMode() == 0) {
        if (m_scanInteractionController->isInScanMode())
            m_scanInteractionController->stopScan();
        else
            m_scanInteractionController->scanNetwork();
    }
}

void MainWindowController::networkScannerNetworkDetailsToolbarButtonPressed()
{
    QAction *item = m_scanInteractionController->networkScannerNetworkInfoToolbarItem();
    QWidget *anchor = m_currentToolbar ? m_currentToolbar->widgetForAction(item) : nullptr;
    m_scanInteractionController->showNetworkDetails(anchor);
}

void MainWindowController::findMenuItemPressed()
{
    if (QLineEdit *field = currentSearchField())
        field->setFocus(Qt::ShortcutFocusReason);
    else if (QWidget *focused = focusWidget())
        focused->clearFocus();
}

void MainWindowController::printMenuItemPressed()
{
    m_scanInteractionController->printCurrentScan();
}

void MainWindowController::exportToCSVMenuItemPressed()
{
    m_scanInteractionController->exportCurrentScanToCSV();
}

void MainWindowController::startPlainViewExport()
{
    m_scanInteractionController->exportCurrentScanReport();
}

void MainWindowController::adjustPrintMenuItems(bool enabled)
{
    // The mode's wish is kept, so a scan that comes or goes later updates the items too.
    // Without a scan on show there is nothing to print or export.
    m_printWanted = enabled;
    const bool any = enabled && m_scanInteractionController->currentScan();
    m_printAction->setEnabled(any);
    m_pageSetupAction->setEnabled(any);
    m_exportAction->setEnabled(m_scanInteractionController->currentScan());
    m_exportPdfAction->setEnabled(m_scanInteractionController->currentScan());
}

void MainWindowController::pageSetupMenuItemPressed()
{
    QDialog *dialog = ui::makePageSetupDialog(this);
    dialog->setObjectName(QStringLiteral("pageSetupDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

void MainWindowController::setMainTableCountString(const QString &text)
{
    m_countLabel->setText(text);
}

void MainWindowController::showMainTableCountString()
{
    m_countLabel->setVisible(true);
}

void MainWindowController::hideMainTableCountString()
{
    m_countLabel->setVisible(false);
}

void MainWindowController::prepareNetworkScannerToolbarForScanMode()
{
    if (!m_currentToolbar)
        return;
    for (QAction *item : m_currentToolbar->items()) {
        const QString id = item->objectName();
        if (id != QLatin1String("MyScanToolbarItem") && id != QLatin1String("MySearchToolbarItem"))
            item->setVisible(false);
    }
}

void MainWindowController::prepareNetworkScannerToolbarForDisplayMode()
{
    if (!m_currentToolbar)
        return;
    for (QAction *item : m_currentToolbar->items())
        item->setVisible(true);
}

void MainWindowController::installToolbar(ZQToolbar *toolbar)
{
    if (toolbar == m_currentToolbar)
        return;
    if (m_currentToolbar) {
        m_currentToolbar->detach();
        removeToolBar(m_currentToolbar);
    }
    m_currentToolbar = toolbar;
    if (toolbar) {
        addToolBar(Qt::TopToolBarArea, toolbar);
        toolbar->attach();
        toolbar->show();
    }
}

void MainWindowController::replaceContainerView(QWidget *view)
{
    QWidget *old = m_containerLayout->currentWidget();
    if (old == view)
        return;
    if (m_containerLayout->indexOf(view) < 0)
        m_containerLayout->addWidget(view);
    m_containerLayout->setCurrentWidget(view);
}

void MainWindowController::mainModeSelectorViewControllerDidSelectNewMode(
    MainModeSelectorViewController *, int mode)
{
    // A running network scan ends on every switch, also back to the same mode.
    m_scanInteractionController->stopScan();
    // A mode this window does not have leaves the shown mode on screen and undisturbed.
    if (mode < 0 || mode >= ModeCount)
        return;
    // The keyboard was in the mode being left (a View-menu switch), or on an item of its
    // toolbar: it goes along into the new mode, not to whatever follows the hidden view in
    // the window's tab order. An item the new toolbar shows as well (the search field) keeps it.
    const QPointer<QWidget> focused = focusWidget();
    const bool focusInMode = focused && m_containerView->isAncestorOf(focused);
    if (m_activeViewController) {
        emit modeHookSent(m_activeViewController, QStringLiteral("zqViewWillDisappear"));
        m_activeViewController->zqViewWillDisappear(true);
    }

    ZQViewController *controller = viewControllerForDisplayMode(mode);
    m_activeViewController = controller;
    switch (mode) {
    case 0:
        installToolbar(scanNetworkToolbar());
        adjustPrintMenuItems(true);
        break;
    case 1:
        installToolbar(bonjourBrowserToolbar());
        adjustPrintMenuItems(false);
        break;
    case 2:
        installToolbar(airportMonitorToolbar());
        break; // Print and Page Setup stay as they were
    case 3:
        installToolbar(ipToolsToolbar());
        adjustPrintMenuItems(false);
        break;
    case 4:
        installToolbar(wifiScannerToolbar());
        adjustPrintMenuItems(false);
        break;
    }
    emit modeHookSent(controller, QStringLiteral("zqViewWillAppear"));
    controller->zqViewWillAppear(true);
    replaceContainerView(controller);
    emit modeHookSent(controller, QStringLiteral("viewInstalled"));
    emit modeHookSent(controller, QStringLiteral("zqViewDidAppear"));
    controller->zqViewDidAppear(true);
    if (focusInMode || (focused && !focused->isVisible()))
        keepKeyboardInMode(mode);
    else if (focused && focusWidget() != focused)
        focused->setFocus(Qt::OtherFocusReason); // the search field, moved to the new toolbar
    emit modeSwitched(mode);
    emit restorableStateChanged();
}

void MainWindowController::keepKeyboardInMode(int mode)
{
    ZQViewController *controller = viewControllerForDisplayMode(mode);
    QWidget *target = controller ? controller->zqInitialFirstResponder() : nullptr;
    if (target && target->isVisibleTo(this) && target->isEnabled()) {
        target->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A mode with nothing to take the keyboard yet (no scan shown): the bar's button, from
    // where the arrows lead on.
    const auto buttons = m_modeBar->buttons();
    if (mode < buttons.size())
        buttons.at(mode)->setFocus(Qt::OtherFocusReason);
}

void MainWindowController::mainModeSelectorViewControllerModeShouldGetFirstResponder(
    MainModeSelectorViewController *, int mode)
{
    ZQViewController *controller = viewControllerForDisplayMode(mode);
    if (!controller)
        return;
    if (QWidget *target = controller->zqInitialFirstResponder())
        target->setFocus(Qt::OtherFocusReason);
}

QStringList MainWindowController::toolbarAllowedItemIdentifiers(ZQToolbar *)
{
    return { QStringLiteral("LeftOffsetSpaceToolbarItem"), ZQToolbar::FlexibleSpaceIdentifier,
        ZQToolbar::SpaceIdentifier, ZQToolbar::SeparatorIdentifier,
        QStringLiteral("MyFlexibleSplitViewSpacerToolbarItemIdentifer"),
        QStringLiteral("MySettingsToolbarItem"), QStringLiteral("MyScanToolbarItem"),
        QStringLiteral("MySearchToolbarItem"), QStringLiteral("MySSHToolbarItem"),
        QStringLiteral("MyWOLMachineStatusToolbarItem"),
        QStringLiteral("MyNetworkScannerNetworkDetailsToolbarItemIdentifier"),
        QStringLiteral("MyNetworkScannerDisplayModeToolbarItemIdentifer") };
}

QStringList MainWindowController::toolbarDefaultItemIdentifiers(ZQToolbar *toolbar)
{
    if (toolbar == m_toolbars[1] || toolbar == m_toolbars[2]) {
        return { QStringLiteral("LeftOffsetSpaceToolbarItem"),
            QStringLiteral("MySettingsToolbarItem"), ZQToolbar::FlexibleSpaceIdentifier,
            QStringLiteral("MySearchToolbarItem") };
    }
    if (toolbar == m_toolbars[4]) {
        return { QStringLiteral("MyScanToolbarItem"), QStringLiteral("MySettingsToolbarItem"),
            ZQToolbar::FlexibleSpaceIdentifier, QStringLiteral("MySearchToolbarItem") };
    }
    return {};
}

QAction *MainWindowController::toolbarItemForItemIdentifier(
    ZQToolbar *, const QString &identifier, bool)
{
    if (identifier == QLatin1String("MySettingsToolbarItem"))
        return settingsToolbarItem();
    if (identifier == QLatin1String("MyScanToolbarItem"))
        return scanToolbarItem();
    if (identifier == QLatin1String("LeftOffsetSpaceToolbarItem"))
        return leftOffsetSpaceToolbarItem();
    if (identifier == QLatin1String("MyNetworkScannerNetworkDetailsToolbarItemIdentifier"))
        return m_scanInteractionController->networkScannerNetworkInfoToolbarItem();
    if (identifier == QLatin1String("MyNetworkScannerDisplayModeToolbarItemIdentifer"))
        return m_scanInteractionController->networkScannerDisplayModeToolbarItem();
    if (identifier == QLatin1String("MySearchToolbarItem"))
        return searchToolbarItem();
    return nullptr;
}

void MainWindowController::scanInteractionControllerDidStartScan(
    ScanInteractionController *controller)
{
    scanToolbarItem();
    m_scanButton->setText(tr("Stop"));
    m_scanItem->setLabel(tr(" Stop Scan     "));
    prepareNetworkScannerToolbarForScanMode();
    if (m_activeViewController == controller)
        replaceContainerView(controller->scanProgressView());
    controller->scanProgressViewController()->setNetworkScanner(controller->networkScanner());
}

void MainWindowController::scanInteractionControllerDidEndScan(
    ScanInteractionController *controller)
{
    prepareNetworkScannerToolbarForDisplayMode();
    if (m_activeViewController == controller)
        replaceContainerView(controller);
    scanToolbarItem();
    m_scanButton->setText(tr("Scan"));
    m_scanItem->setLabel(tr("Scan Network"));
    controller->updateMainTableViewCountString();
}

void MainWindowController::closeEvent(QCloseEvent *event)
{
    // A closed window stops its scan and its modes' work (the modes left earlier stopped
    // theirs when they were left); the controller itself stays listed.
    m_scanInteractionController->stopScan();
    if (m_activeViewController && !m_closed)
        m_activeViewController->zqViewWillDisappear(false);
    m_closed = true;
    TarvikX_AppDelegate::instance()->windowControllerWillClose(this);
    QMainWindow::closeEvent(event);
}

void MainWindowController::fitIntoScreen()
{
    QScreen *screen = this->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame, once the desktop has given it one.
    const QRect frame = frameGeometry();
    const QMargins margins(geometry().left() - frame.left(), geometry().top() - frame.top(),
        frame.right() - geometry().right(), frame.bottom() - geometry().bottom());
    const QSize room = area.size().shrunkBy(margins);
    if (width() > room.width() || height() > room.height())
        resize(size().boundedTo(room));
    // Where a window goes is the window manager's to choose (it places new windows apart and
    // clear of panels, and a window may span two monitors): only a place of the program's own
    // (a restored frame, an earlier move) that leaves part of it outside every screen's free
    // area is corrected.
    if (!testAttribute(Qt::WA_Moved))
        return;
    const QRect now = frameGeometry();
    QRegion free;
    for (const QScreen *each : QGuiApplication::screens())
        free += each->availableGeometry();
    if (QRegion(now).subtracted(free).isEmpty())
        return;
    const int x = std::clamp(
        now.left(), area.left(), std::max(area.left(), area.right() + 1 - now.width()));
    const int y
        = std::clamp(now.top(), area.top(), std::max(area.top(), area.bottom() + 1 - now.height()));
    if (x != now.left() || y != now.top())
        move(x, y);
}

void MainWindowController::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Shown, the window has its frame: the frame is kept within the screen too. Not when the
    // desktop shows it again (restored from minimised, back on its workspace): it is where the
    // user or the window manager left it.
    if (!event->spontaneous())
        fitIntoScreen();
    if (!m_closed)
        return;
    // A closed window brought back (a quit called off) takes up its mode again.
    m_closed = false;
    if (ZQViewController *controller = m_activeViewController) {
        controller->zqViewWillAppear(false);
        controller->zqViewDidAppear(false);
    }
}

void MainWindowController::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    emit restorableStateChanged();
}

void MainWindowController::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    emit restorableStateChanged();
}
