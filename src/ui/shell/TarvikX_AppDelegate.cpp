#include "ui/shell/TarvikX_AppDelegate.h"

#include "iptools/FavoritePassword.h"
#include "iptools/ZQWOLSSHCoordinator.h"
#include "model/entities/GlobalData.h"
#include "model/entities/NameText.h"
#include "model/entities/TarvikDataModel.h"
#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQFavoritesInterface.h"
#include "model/entities/ZQPortScan.h"
#include "model/ident/ZQMACVendorLookup.h"
#include "platform/Logging.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreCoordinator.h"
#include "platform/store/StoreStack.h"
#include "platform/store/UndoManager.h"
#include "scan/portscan/ZQPortScanManager.h"
#include "scan/portscan/ZQPortScanner.h"
#include "ui/prefs/MainPreferencesWindowController.h"
#include "ui/scanner/ScanInteractionController.h"
#include "ui/shell/MainWindowController.h"
#include "ui/widgets/DesktopLinks.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/ImageStore.h"
#include "ui/widgets/LinkNotOpenedAlert.h"
#include "ui/widgets/ZQAlert.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QThreadPool>

namespace {
TarvikX_AppDelegate *s_instance = nullptr;
// The damage the user chose to keep using: the store's UUID and what the check found.
const QString kKeptDamageKey = QStringLiteral("damagedStoreKeptInUse");
// The program's own pages live under the domain of its port pages.
const QString kWebsite = QStringLiteral("https://www.quillmoss.com/tarvik/");
const QString kPhoneEdition = QStringLiteral("https://www.quillmoss.com/tarvik/ios/");
const QString kFeedbackAddress = QStringLiteral("tarvik-feedback@quillmoss.com");

QUrl feedbackUrl()
{
    // Escaped as UTF-8 so that the mail program gets the subject whole: the dash is no ASCII,
    // and a bare ampersand would start another field.
    const QString subject = QStringLiteral("TarvikX \u2013 Bug Report & Feature Request");
    return QUrl::fromEncoded(
        "mailto:" + kFeedbackAddress.toUtf8() + "?subject=" + QUrl::toPercentEncoding(subject),
        QUrl::StrictMode);
}
} // namespace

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
    m_terminator = [] { QApplication::quit(); };
    setUrlOpener({});
    m_storeStack = std::make_unique<platform::store::StoreStack>(model::entities::tarvikDataModel);
    connect(m_storeStack.get(), &platform::store::StoreStack::errorPresented, this,
        &TarvikX_AppDelegate::presentError);
    connect(m_storeStack.get(), &platform::store::StoreStack::damageFound, this,
        &TarvikX_AppDelegate::presentDamagedStore);
    connect(m_storeStack.get(), &platform::store::StoreStack::storeFoundSound, this,
        &TarvikX_AppDelegate::removeKeychainEntriesOfGoneFavorites);
    GlobalData::setStoreStack(m_storeStack.get());
    // Every edit is written at once, and so is every step back or forth: the editors, the
    // name records of the next scan and the wake and SSH actions read the store, and must
    // find what the window shows.
    connect(m_storeStack->undoManager(), &platform::store::UndoManager::didUndoOrRedo, this,
        &TarvikX_AppDelegate::saveManagedObjectContext);
    connect(ZQPortScanManager::sharedInstance(), &ZQPortScanManager::saveFailed, this,
        &TarvikX_AppDelegate::presentPortScanSaveFailure);
    // The port scans, and the menus' wake coordinator with its sessions and its context
    // thread, stop while the event loop still runs.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        // A port scan's worker would run on into the application object's end, and its record
        // would stay "scanning" in the store for good. A failure to save it is logged: no alert
        // can be answered any more.
        {
            const QSignalBlocker quiet(ZQPortScanManager::sharedInstance());
            ZQPortScanManager::sharedInstance()->stopAllScansAndWait();
        }
        // A quit that did not come through terminate() (the session manager ending the
        // session, for one) still keeps what is unsaved.
        if (!m_quitting)
            saveWithoutAsking("quitting");
        m_wolSSHCoordinator.reset();
    });
    m_restorationTimer.setSingleShot(true);
    m_restorationTimer.setInterval(200);
    connect(
        &m_restorationTimer, &QTimer::timeout, this, &TarvikX_AppDelegate::saveRestorableStateNow);
    // Every modal window shown anywhere gets the program's own keys (see eventFilter).
    if (qApp)
        qApp->installEventFilter(this);
    // Closing the last window quits, through the same save check as the Quit command.
    QApplication::setQuitOnLastWindowClosed(false);
    connect(
        qApp, &QGuiApplication::lastWindowClosed, this,
        [this] {
            if (applicationShouldTerminateAfterLastWindowClosed())
                requestQuit();
        },
        Qt::QueuedConnection);
}

TarvikX_AppDelegate::~TarvikX_AppDelegate()
{
    // Torn down with the application object (no quit came first), the coordinator's context
    // thread can no longer be stopped through the event loop; the process is ending anyway.
    if (QCoreApplication::closingDown())
        (void)m_wolSSHCoordinator.release();
    m_wolSSHCoordinator.reset();
    GlobalData::setStoreStack(nullptr);
    if (s_instance == this)
        s_instance = nullptr;
}

QString TarvikX_AppDelegate::applicationSupportDirectory() const
{
    return m_storeStack->applicationSupportDirectory();
}

std::shared_ptr<platform::store::StoreCoordinator> TarvikX_AppDelegate::persistentStoreCoordinator()
{
    return m_storeStack->persistentStoreCoordinator();
}

platform::store::ManagedObjectContext *TarvikX_AppDelegate::managedObjectContext()
{
    return m_storeStack->managedObjectContext();
}

QThreadPool *TarvikX_AppDelegate::sharedOperationQueue()
{
    if (!m_sharedOperationQueue)
        m_sharedOperationQueue = new QThreadPool(this);
    return m_sharedOperationQueue;
}

void TarvikX_AppDelegate::stopEveryScan()
{
    for (MainWindowController *controller : allWindowControllers())
        controller->scanInteractionController()->stopScan();
}

void TarvikX_AppDelegate::applicationShouldHandleReopen()
{
    if (m_quitting)
        return;
    MainWindowController *window = frontmostMainWindowController();
    if (!window) {
        MainWindowController::spawnNewMainWindowWithMode(0);
        return;
    }
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void TarvikX_AppDelegate::showPreferencesWindow()
{
    MainPreferencesWindowController *preferences
        = MainPreferencesWindowController::sharedPreferencesWindowController();
    // Its keys work there too when no main window is open.
    preferences->addActions({ quitAction(), preferencesAction() });
    preferences->show();
    preferences->raise();
    preferences->activateWindow();
}

bool TarvikX_AppDelegate::deleteCoreDataStore()
{
    // A scan still running would write its context into the folder being removed, and a port
    // scan into a record of the old store.
    stopEveryScan();
    stopPortScansOfStoreGoingAway();
    return m_storeStack->deleteCoreDataStore();
}

platform::store::UndoManager *TarvikX_AppDelegate::windowWillReturnUndoManager(QWidget *) const
{
    return m_storeStack->undoManager();
}

bool TarvikX_AppDelegate::saveAction()
{
    // The field being edited finishes its edit first, as when the keyboard leaves it, so that
    // what was typed last is saved too.
    if (QWidget *field = QApplication::focusWidget()) {
        field->clearFocus();
        field->setFocus(Qt::OtherFocusReason);
    }
    return saveManagedObjectContext();
}

bool TarvikX_AppDelegate::saveManagedObjectContext()
{
    platform::store::ManagedObjectContext *context = managedObjectContext();
    if (!context)
        return false;
    platform::store::StoreError error;
    if (context->save(&error))
        return true;
    if (!presentSaveFailure(error, context))
        presentError(error);
    return false;
}

void TarvikX_AppDelegate::presentError(const platform::store::StoreError &error)
{
    qCWarning(lcUi).noquote() << "store error:" << error.description();
    platform::store::StoreError shown = error;
    if (shown.domain == platform::store::StoreError::Domain && shown.failureReason.isEmpty()) {
        shown.message = tr("The change could not be saved.");
        shown.failureReason = saveFailureInUsersWords(error);
    }
    m_errorsToShow.append(shown);
    if (!m_launching)
        showPresentedErrors();
}

QString TarvikX_AppDelegate::saveFailureInUsersWords(const platform::store::StoreError &error) const
{
    // A save that failed comes as the engine said it, statement and all: the user is told in
    // words of their own which file could not be written, and why when that is known.
    if (error.domain != platform::store::StoreError::Domain)
        return error.failureReason.isEmpty() ? error.description() : error.failureReason;
    const QString file = QDir::toNativeSeparators(m_storeStack->storePath());
    return error.code == platform::store::StoreError::BusyOrLocked
        ? tr("Another program is using the scan database \"%1\" right now.").arg(file)
        : tr("The scan database \"%1\" could not be written (%2).")
              .arg(file, error.message.section(QStringLiteral(": "), -1));
}

void TarvikX_AppDelegate::presentUnwritableSettings()
{
    const QString settings
        = QDir::toNativeSeparators(platform::UserDefaults::standard().filePath());
    qCWarning(lcUi).noquote() << "the settings file cannot be written:" << settings;
    // A read-only home takes both: one alert says so.
    for (platform::store::StoreError &error : m_errorsToShow) {
        if (error.code != platform::store::StoreError::ReadOnly)
            continue;
        error.message = tr("Settings and scans cannot be saved.");
        error.failureReason
            = tr("Neither the settings file \"%1\" nor the scan database \"%2\" can be "
                 "written. Earlier scans are shown, but new scans, changed settings and the "
                 "window layout are lost when TarvikX quits.")
                  .arg(settings, QDir::toNativeSeparators(m_storeStack->storePath()));
        return;
    }
    platform::store::StoreError error;
    error.domain = QStringLiteral("TarvikSettingsErrorDomain");
    error.code = platform::store::StoreError::ReadOnly;
    error.message = tr("Settings cannot be saved.");
    error.failureReason = tr("The settings file \"%1\" cannot be written. Changed settings "
                             "and the window layout are lost when TarvikX quits.")
                              .arg(settings);
    m_errorsToShow.append(error);
}

void TarvikX_AppDelegate::presentDamagedStore(const platform::store::StoreError &error)
{
    // Damage that the user chose to keep using is not asked about again at every start; other
    // findings, or another file, are.
    if (platform::UserDefaults::standard().value(kKeptDamageKey).toStringList()
        == keptDamage(error)) {
        qCInfo(lcUi) << "the damage found was kept in use before: not asking again";
        return;
    }
    showDamagedStoreAlert(error, false);
}

QStringList TarvikX_AppDelegate::keptDamage(const platform::store::StoreError &error)
{
    const std::shared_ptr<platform::store::StoreCoordinator> store
        = m_storeStack->persistentStoreCoordinator();
    return { store ? store->storeUUID() : QString(), error.message };
}

bool TarvikX_AppDelegate::presentSaveFailure(const platform::store::StoreError &error,
    platform::store::ManagedObjectContext *context,
    std::function<void(const CarriedObjects &)> carried)
{
    if (!error.isDamage())
        return false;
    qCWarning(lcUi).noquote() << "a save met damage in the store:" << error.description();
    // Read now, while the damaged store is still open: the context may be gone by the time
    // the user answers, and its store is closed when the file is moved aside.
    UnsavedChanges changes = UnsavedChanges::takeFrom(context);
    if (!changes.isEmpty())
        m_forNewStore.push_back({ std::move(changes), std::move(carried) });
    if (context && context->isOnContextThread()) {
        const auto same = std::find_if(m_failedSaves.begin(), m_failedSaves.end(),
            [context](const FailedSave &f) { return f.context == context; });
        if (same != m_failedSaves.end())
            same->changeCount = context->changeCount();
        else
            m_failedSaves.push_back({ context, context->changeCount() });
    }
    showDamagedStoreAlert(error, true);
    return true;
}

void TarvikX_AppDelegate::dropFailedChanges()
{
    const ZQPortScanManager *queue = ZQPortScanManager::sharedInstance();
    auto portScanWritesInto = [queue](const platform::store::ManagedObjectContext *context) {
        for (const ZQPortScanner *scanner : queue->currentlyScanningPortScannersArray())
            if (scanner->portScan() && scanner->portScan()->managedObjectContext() == context)
                return true;
        for (const ZQPortScanManagerContainer &waiting :
            queue->waitingForScanManagerContainerArray())
            if (waiting.portScan && waiting.portScan->managedObjectContext() == context)
                return true;
        return false;
    };
    for (const FailedSave &failed : std::exchange(m_failedSaves, {})) {
        platform::store::ManagedObjectContext *context = failed.context;
        if (!context)
            continue;
        if (portScanWritesInto(context) || context->changeCount() != failed.changeCount) {
            qCInfo(lcUi) << "changes came after a save met the damage: the next save tries both";
            continue;
        }
        context->rollback();
    }
}

void TarvikX_AppDelegate::stopPortScansOfStoreGoingAway()
{
    // Stopping saves the records of waiting requests into the store that is about to go; a
    // failure there is no news to the user, who is replacing it.
    const QSignalBlocker quiet(ZQPortScanManager::sharedInstance());
    ZQPortScanManager::sharedInstance()->stopAllScans();
}

void TarvikX_AppDelegate::presentPortScanSaveFailure(
    const platform::store::StoreError &error, platform::store::ManagedObjectContext *context)
{
    if (presentSaveFailure(error, context))
        return;
    platform::store::StoreError told = error;
    told.message = tr("The port scan could not be saved.");
    told.failureReason = saveFailureInUsersWords(error) + QLatin1Char(' ')
        + tr("The ports found stay in TarvikX and are saved with the next change that can be "
             "written, or when TarvikX quits; it asks before quitting without them.");
    presentError(told);
}

void TarvikX_AppDelegate::showDamagedStoreAlert(
    const platform::store::StoreError &error, bool failedSave)
{
    const QString file = QDir::toNativeSeparators(m_storeStack->storePath());
    auto textFor = [&file](bool failed) {
        return failed
            ? tr("Part of \"%1\" cannot be read, so the latest changes could not be saved into it. "
                 "The scans that can still be read are shown.\n\nYou can start a new, empty scan "
                 "database instead: the changes are saved into it, and the damaged file is kept "
                 "beside it, as it is now, under a new name. If you keep using the damaged file, "
                 "the changes are not kept.")
                  .arg(file)
            : tr("Part of \"%1\" cannot be read. The scans that can still be read are shown, but "
                 "saving into the damaged file may fail.\n\nYou can start a new, empty scan "
                 "database instead: the damaged file is then kept beside it, as it is now, under a "
                 "new name. If you keep using it, you are asked again only when other damage is "
                 "found.")
                  .arg(file);
    };
    // One alert tells of the damage; what a later failed save left joins its answer, which
    // then also settles what becomes of those changes: the alert says so.
    if (m_damagedStoreAlert && m_damagedStoreAlert->isVisible()) {
        if (failedSave) {
            m_damagedStoreAlert->setInformativeText(textFor(true));
            // The path in it wraps as it did in the first text.
            ZQAlert::wrapLongWords(m_damagedStoreAlert);
        }
        return;
    }
    const QString text = textFor(failedSave);
    // Keeping the file after the check remembers what the check found.
    const QStringList kept = failedSave ? QStringList() : keptDamage(error);
    QMessageBox *box = ZQAlert::showSheetModalForWindow(
        frontmostMainWindowController(), tr("The scan database is damaged."), text,
        QMessageBox::Warning, tr("Keep Using It"), { tr("Start New Database") },
        [this](int) { startNewStoreInPlaceOfDamagedOne(); },
        [this, kept] {
            // Closed unanswered, by the quit among others: nothing was chosen, so nothing is
            // dropped or remembered, and the next start asks again.
            if (!ZQAlert::answeredByButton(m_damagedStoreAlert))
                return;
            m_forNewStore.clear();
            dropFailedChanges();
            if (!kept.isEmpty())
                platform::UserDefaults::standard().setValue(kKeptDamageKey, kept);
        });
    box->setObjectName(QStringLiteral("damagedStoreAlert"));
    box->setDetailedText(error.message);
    // Return changes nothing: a new store takes the readable scans out of view, so it is
    // started only when asked for.
    box->setDefaultButton(qobject_cast<QPushButton *>(box->escapeButton()));
    m_damagedStoreAlert = box;
}

void TarvikX_AppDelegate::startNewStoreInPlaceOfDamagedOne()
{
    // As when the store is deleted: nothing may write into the file while it goes.
    stopEveryScan();
    stopPortScansOfStoreGoingAway();
    // The main context goes with the file; the new store takes what it could not save.
    m_failedSaves.clear();
    const QString file = QDir::toNativeSeparators(m_storeStack->storePath());
    platform::store::StoreError notice;
    if (m_storeStack->moveDamagedStoreAside()) {
        platform::UserDefaults::standard().remove(kKeptDamageKey);
        notice.message = tr("A new scan database was started.");
        notice.failureReason
            = tr("The damaged file was kept as \"%1\".")
                  .arg(QDir::toNativeSeparators(m_storeStack->lastMovedAsidePath()));
        if (!m_forNewStore.empty())
            notice.failureReason += QLatin1Char(' ') + carryIntoNewStore();
    } else {
        m_forNewStore.clear();
        notice.code = platform::store::StoreError::CannotOpen;
        notice.message = tr("The damaged scan database could not be moved aside.");
        notice.failureReason = tr("\"%1\" stays in use.").arg(file);
    }
    presentError(notice);
}

QString TarvikX_AppDelegate::carryIntoNewStore()
{
    std::vector<ForNewStore> pending = std::exchange(m_forNewStore, {});
    platform::store::ManagedObjectContext *context = managedObjectContext();
    if (!context)
        return tr("The changes that could not be saved are lost: the new database cannot be "
                  "opened.");
    std::vector<CarriedObjects> made;
    for (const ForNewStore &p : pending)
        made.push_back(p.changes.insertInto(context));
    platform::store::StoreError error;
    if (!context->save(&error)) {
        qCWarning(lcUi).noquote() << "saving into the new store failed:" << error.description();
        context->rollback();
        return tr("The changes that could not be saved are lost: the new database could not "
                  "be written either.");
    }
    for (size_t i = 0; i < pending.size(); ++i)
        if (pending[i].carried)
            pending[i].carried(made[i]);
    return tr("The latest changes, which could not be saved into it, are saved in the new "
              "database.");
}

void TarvikX_AppDelegate::showPresentedErrors()
{
    MainWindowController *window = frontmostMainWindowController();
    const QList<platform::store::StoreError> errors = std::exchange(m_errorsToShow, {});
    for (const platform::store::StoreError &error : errors) {
        const QString informative
            = error.failureReason.isEmpty() ? error.description() : error.failureReason;
        QMessageBox *box = ZQAlert::showSheetModalForWindow(window,
            error.message.isEmpty() ? error.description() : error.message, informative,
            QMessageBox::Warning, QString(), { tr("OK") }, {}, {});
        box->setObjectName(QStringLiteral("storeErrorAlert"));
    }
}

TarvikX_AppDelegate::TerminateReply TarvikX_AppDelegate::applicationShouldTerminate()
{
    if (!m_storeStack->hasManagedObjectContext())
        return TerminateReply::TerminateNow;
    // The question already asked is the user's to answer: another quit request (Ctrl+Q again)
    // neither saves again, waiting on a store another program holds, nor quits behind it.
    if (m_terminateAlertShown)
        return TerminateReply::TerminateLater;
    platform::store::ManagedObjectContext *context = m_storeStack->managedObjectContext();
    if (!context || !context->hasChanges())
        return TerminateReply::TerminateNow;
    platform::store::StoreError error;
    if (context->save(&error))
        return TerminateReply::TerminateNow;
    // The failure itself travels with the question, so one alert shows both.
    qCWarning(lcUi).noquote() << "saving while quitting failed:" << error.description();
    m_terminateAlertShown = true;
    QMessageBox *box = ZQAlert::showSheetModalForWindow(
        nullptr, tr("Could not save changes while quitting.  Quit anyway?"),
        tr("Quitting now will lose any changes you have made since the last successful save"),
        QMessageBox::Warning, tr("Cancel"), { tr("Quit anyway") },
        [this](int) {
            m_terminateAlertShown = false;
            terminate();
        },
        [this] {
            m_terminateAlertShown = false;
            cancelTermination();
        },
        ZQAlert::DefaultButton::Cancel);
    box->setObjectName(QStringLiteral("quitAnywayAlert"));
    box->setDetailedText(saveFailureInUsersWords(error));
    return TerminateReply::TerminateLater;
}

void TarvikX_AppDelegate::removeKeychainEntriesOfGoneFavorites()
{
    // Once a run, at its start: no favourite removed before it can come back by Undo or Redo
    // any more. Only over a store read whole and found sound, with no other store set aside
    // beside it whose favourites the entries may still belong to.
    if (m_keychainEntriesTidied || m_storeStack->hasStoreSetAside()
        || !m_storeStack->hasManagedObjectContext())
        return;
    // A favourite removed since the start may come back by Undo, with its entry: the next
    // start tidies up then.
    const platform::store::UndoManager *history = m_storeStack->undoManager();
    if (history && (history->canUndo() || history->canRedo()))
        return;
    m_keychainEntriesTidied = true;
    iptools::removeEntriesOfGoneFavorites(m_storeStack->managedObjectContext());
}

void TarvikX_AppDelegate::loadPreferences()
{
    platform::UserDefaults::standard().registerBundledDefaults();
}

void TarvikX_AppDelegate::applicationDidFinishLaunching()
{
    // Read on a worker thread while the window comes up, so no view waits for it later.
    ZQMACVendorLookup::startLoadingShared();
    m_launching = true;
    loadPreferences();
    // No scan of this process runs yet: a port scan the store says is running was left so by
    // the last run, and the windows show it stopped.
    ZQPortScanManager::sharedInstance()->stopRecordsLeftScanning(managedObjectContext());
    m_windowController = nullptr;
    if (allWindowControllers().isEmpty() && restoreWindows() == 0)
        m_windowController = MainWindowController::spawnNewMainWindowWithMode(0);
    else
        m_windowController = frontmostMainWindowController();
    if (m_windowController)
        m_windowController->makeActiveModeViewControllerFirstResponder();
    platform::UserDefaults::standard().setValue(QStringLiteral("NSQuitAlwaysKeepsWindows"), true);
    if (!platform::UserDefaults::standard().isWritable())
        presentUnwritableSettings();
    // What the store reported while the windows came up, now on top of them.
    m_launching = false;
    showPresentedErrors();
    // Damage in pages the start did not read shows only here; the check reads the whole file
    // off the main thread, at idle priority, so the start does not wait for it.
    m_storeStack->startIntegrityCheck();

    // The windows and the tray show the network scanner's image; a tray entry without an
    // image would not show at all.
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(
            ui::ImageStore::icon(QStringLiteral("modeBarScanNetwork_58x58")));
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
    m_windowControllers.removeIf([](const QPointer<MainWindowController> &c) { return !c; });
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

namespace {

// The desktop's key for a standard command; where its key scheme has none, the key desktop
// programs here use for it.
QKeySequence standardKeyOr(QKeySequence::StandardKey key, const QKeySequence &fallback)
{
    const QKeySequence standard(key);
    return standard.isEmpty() ? fallback : standard;
}

} // namespace

QAction *TarvikX_AppDelegate::applicationAction(QAction *&action, const QString &title,
    const char *name, const QKeySequence &key, const std::function<void()> &run)
{
    if (!action) {
        action = new QAction(title, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        // Not tied to one window: the key works wherever the keyboard is in the program, in a
        // popover that holds it too. One action for every window, so no two windows claim it.
        action->setShortcutContext(Qt::ApplicationShortcut);
        connect(action, &QAction::triggered, this, run);
    }
    return action;
}

QAction *TarvikX_AppDelegate::quitAction()
{
    QAction *quit = applicationAction(m_quitAction, tr("Quit TarvikX"), "quitMenuItem",
        standardKeyOr(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)),
        [this] { requestQuit(); });
    quit->setMenuRole(QAction::QuitRole);
    return quit;
}

QAction *TarvikX_AppDelegate::preferencesAction()
{
    QAction *preferences
        = applicationAction(m_preferencesAction, tr("Preferences..."), "preferencesMenuItem",
            standardKeyOr(QKeySequence::Preferences, QKeySequence(Qt::CTRL | Qt::Key_Comma)),
            [this] { showPreferencesWindow(); });
    preferences->setMenuRole(QAction::PreferencesRole);
    return preferences;
}

QAction *TarvikX_AppDelegate::newWindowAction(int tag)
{
    if (tag < 1 || tag > int(std::size(m_newWindowActions)))
        return nullptr;
    const QString titles[] { tr("Network Scanner"), tr("Bonjour Browser"), tr("Airport Watch"),
        tr("IP Tools") };
    const QByteArray name = "newWindowMode" + QByteArray::number(tag);
    return applicationAction(m_newWindowActions[tag - 1], titles[tag - 1], name.constData(), {},
        [this, tag] { openNewWindowForModeMenuItemSelected(tag); });
}

void TarvikX_AppDelegate::exportToCSVMenuItemPressed()
{
    if (MainWindowController *controller = frontmostMainWindowController())
        controller->exportToCSVMenuItemPressed();
}

void TarvikX_AppDelegate::visitWebsiteButtonPressed()
{
    openOutsideAddress(QUrl(kWebsite));
}

void TarvikX_AppDelegate::bugReportOrFeatureRequestButtonPressed()
{
    openOutsideAddress(feedbackUrl());
}

void TarvikX_AppDelegate::getTarvikForIOS()
{
    openOutsideAddress(QUrl(kPhoneEdition));
}

void TarvikX_AppDelegate::setUrlOpener(std::function<bool(const QUrl &)> opener)
{
    if (!opener)
        opener = [this](const QUrl &url) {
            // Told in the window the command came from, even if another is in front by then.
            const QPointer<QWidget> from = commandWindow();
            return ui::openLink(url, this, [this, url, from](ui::LinkNotOpened why) {
                sayLinkNotOpened(url, why, from ? from.data() : commandWindow());
            });
        };
    m_urlOpener = std::move(opener);
}

void TarvikX_AppDelegate::openOutsideAddress(const QUrl &url)
{
    if (!m_urlOpener(url))
        sayLinkNotOpened(url, ui::LinkNotOpened::NoApplication, commandWindow());
}

QWidget *TarvikX_AppDelegate::commandWindow()
{
    if (QWidget *window = QApplication::activeWindow())
        return window;
    return frontmostMainWindowController();
}

void TarvikX_AppDelegate::sayLinkNotOpened(const QUrl &url, ui::LinkNotOpened why, QWidget *window)
{
    ui::showLinkNotOpenedAlert(window, tr("Open Link"), url, why,
        tr("Set up an application for “%1:” links to open it from here.").arg(url.scheme()));
}

bool TarvikX_AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // Qt gives a key only to a shortcut with a widget outside any modal block, so while a sheet
    // or an alert holds its window, Quit and Preferences held by the window alone would be dead.
    // Every modal window takes them as it appears: the keys then work from it too, and Quit
    // ends the program with the sheet still open (its window deletes it as the program ends).
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow() && widget->windowModality() != Qt::NonModal
            && !widget->actions().contains(quitAction()))
            widget->addActions({ quitAction(), preferencesAction() });
    }
    return QObject::eventFilter(watched, event);
}

void TarvikX_AppDelegate::requestQuit()
{
    if (m_quitting)
        return;
    switch (applicationShouldTerminate()) {
    case TerminateReply::TerminateNow:
        terminate();
        break;
    case TerminateReply::TerminateCancel:
        cancelTermination();
        break;
    case TerminateReply::TerminateLater:
        break;
    }
}

void TarvikX_AppDelegate::terminateOnRequest()
{
    if (m_quitting)
        return;
    saveWithoutAsking("ending on request");
    terminate();
}

void TarvikX_AppDelegate::saveWithoutAsking(const char *when)
{
    if (!m_storeStack->hasManagedObjectContext())
        return;
    platform::store::ManagedObjectContext *context = m_storeStack->managedObjectContext();
    platform::store::StoreError error;
    if (context && context->hasChanges() && !context->save(&error))
        qCWarning(lcUi).noquote() << "saving while" << when << "failed:" << error.description();
}

namespace {
// A window still on screen after every window was asked to close refused it (Qt's own quit
// asks them all again and is refused by the same one).
bool windowRefusedToClose()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWidget *w) {
        return w->isVisible() && w->windowType() != Qt::Desktop
            && !w->testAttribute(Qt::WA_DontShowOnScreen);
    });
}
} // namespace

void TarvikX_AppDelegate::terminate()
{
    m_quitting = true;
    saveRestorableStateNow();
    emit willTerminate();
    QApplication::closeAllWindows();
    if (!windowRefusedToClose() && m_terminator)
        m_terminator();
    // A quit refused on the way goes back entirely: left set, the mark would turn away every
    // later way out, and the program would run on with nothing able to end it.
    if (windowRefusedToClose()) {
        qCWarning(lcUi) << "a window refused to close: the quit is called off";
        m_quitting = false;
        cancelTermination();
    }
}

void TarvikX_AppDelegate::cancelTermination()
{
    // When the last window's closing started the quit, bring that window back: without one
    // the program would run on with nothing on screen.
    const auto list = allWindowControllers();
    const bool anyVisible
        = std::any_of(list.cbegin(), list.cend(), [](auto *c) { return c->isVisible(); });
    MainWindowController *back = m_lastClosed;
    if (!back && !list.isEmpty())
        back = list.last();
    if (!anyVisible && back)
        back->show();
    emit terminateCancelled();
}

void TarvikX_AppDelegate::windowControllerWillClose(MainWindowController *controller)
{
    if (m_quitting) {
        m_lastClosed = controller;
        return;
    }
    // Only a quit called off brings a closed window back, and only the last one on screen,
    // whose closing starts the quit. Any other closed window goes with its modes: kept, every
    // window opened and closed over days of running stayed in memory, and so did the one
    // closed last before it.
    const auto list = allWindowControllers();
    const bool othersShown = std::any_of(list.cbegin(), list.cend(),
        [controller](MainWindowController *c) { return c != controller && c->isVisible(); });
    if (othersShown) {
        controller->deleteLater();
    } else {
        if (m_lastClosed && m_lastClosed != controller && !m_lastClosed->isVisible())
            m_lastClosed->deleteLater();
        m_lastClosed = controller;
    }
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
    for (const QVariant &entry : windows) {
        const QVariantMap state = entry.toMap();
        const QString identifier = state
                                       .value(MainWindowController::WindowIdentifierRestoreKey,
                                           MainWindowController::RestorationIdentifier)
                                       .toString();
        if (MainWindowController::restoreWindowWithIdentifier(identifier, state))
            ++restored;
    }
    return restored;
}

QMenu *TarvikX_AppDelegate::dockMenu()
{
    if (!m_dockMenu) {
        m_dockMenu = std::make_unique<QMenu>(tr("Dock Menu"));
        QMenu *wol = m_dockMenu->addMenu(tr("Wake On LAN"));
        wol->setObjectName(QStringLiteral("wolSubmenu"));
        wol->addAction(tr("Sub item"))->setEnabled(false);
        connect(wol, &QMenu::aboutToShow, this, [this, wol] { menuNeedsUpdate(wol); });
        m_dockMenu->addSeparator();
        QAction *newWindow = m_dockMenu->addAction(tr("New Window"));
        connect(newWindow, &QAction::triggered, this,
            [] { MainWindowController::spawnNewMainWindowWithMode(0); });
        m_dockMenu->addAction(quitAction());
    }
    return m_dockMenu.get();
}

QMenu *TarvikX_AppDelegate::makeWakeOnLanMenu(QWidget *parent)
{
    auto *wol = new QMenu(tr("Wake On LAN"), parent);
    wol->setObjectName(QStringLiteral("wolSubmenu"));
    wol->addAction(tr("Sub item"))->setEnabled(false);
    QPointer<QMenu> guarded(wol);
    connect(wol, &QMenu::aboutToShow, this, [this, guarded] {
        if (guarded)
            menuNeedsUpdate(guarded);
    });
    return wol;
}

void TarvikX_AppDelegate::menuNeedsUpdate(QMenu *menu)
{
    if (!menu || menu->objectName() != QLatin1String("wolSubmenu"))
        return;
    menu->clear();
    menu->setToolTipsVisible(true);
    // Only favourites: a group has no address to wake.
    QList<ZQFavoriteContainer *> favorites;
    for (ZQFavoriteContainer *c : ZQFavoritesInterface::allWOLFavoritesForContext(
             GlobalData::sharedInstance()->managedObjectContext())) {
        if (c->favoritesType() == ZQFavoriteContainer::FavoriteType)
            favorites << c;
    }
    std::stable_sort(
        favorites.begin(), favorites.end(), [](ZQFavoriteContainer *a, ZQFavoriteContainer *b) {
            return a->sortIndex() < b->sortIndex();
        });
    m_dockFavoritesCacheArray.clear();
    for (int tag = 0; tag < favorites.size(); ++tag) {
        m_dockFavoritesCacheArray << favorites[tag];
        // The name as lists show it, cut to a menu's width and whole in the item's tip; an
        // ampersand is no shortcut marker here.
        const QString name = model::escapedForDisplay(favorites[tag]->name());
        QString title = elidedMenuText(name, menu->font());
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *item = menu->addAction(title);
        item->setToolTip(Qt::convertFromPlainText(name));
        item->setData(tag);
        connect(item, &QAction::triggered, this, [this, item] { triggerDockMenuWOL(item); });
    }
    // An empty menu never opens again, so it would never be rebuilt: it keeps one entry.
    if (favorites.isEmpty())
        menu->addAction(tr("No Favorites"))->setEnabled(false);
}

QList<ZQFavoriteContainer *> TarvikX_AppDelegate::dockFavoritesCacheArray() const
{
    QList<ZQFavoriteContainer *> out;
    for (const auto &f : m_dockFavoritesCacheArray)
        out << f.data();
    return out;
}

void TarvikX_AppDelegate::triggerDockMenuWOL(QAction *item)
{
    const int tag = item ? item->data().toInt() : -1;
    if (tag < 0 || tag >= m_dockFavoritesCacheArray.size())
        return;
    ZQFavoriteContainer *favorite = m_dockFavoritesCacheArray.at(tag);
    if (!favorite || !favorite->wolFavorite())
        return;
    // A menu wakes in the background: no pane need show the favourite, so the outcome is told
    // where the command came from. A window's menu has that window as its parent; the tray's
    // has none.
    const auto *menu = qobject_cast<QMenu *>(item->parent());
    QWidget *owner = menu ? menu->parentWidget() : nullptr;
    const QPointer<QWidget> asked(owner ? owner->window() : nullptr);
    wolSSHCoordinator()->wakeFavorite(
        favorite->wolFavorite(), [this, asked](const ZQWakeOutcome &outcome) {
            // The window may have closed while the packets went.
            QWidget *window
                = asked && asked->isVisible() ? asked.data() : frontmostMainWindowController();
            QMessageBox *box = ZQAlert::showSheetModalForWindow(window, outcome.headline(),
                outcome.details(), outcome.sent ? QMessageBox::Information : QMessageBox::Warning,
                QString(), { tr("OK") }, {}, {});
            box->setObjectName(QStringLiteral("wakeOutcomeAlert"));
        });
}

ZQWOLSSHCoordinator *TarvikX_AppDelegate::wolSSHCoordinator()
{
    if (!m_wolSSHCoordinator)
        m_wolSSHCoordinator = std::make_unique<ZQWOLSSHCoordinator>();
    return m_wolSSHCoordinator.get();
}
