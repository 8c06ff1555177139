/*
 * Builds the store's pieces lazily and in a chain: the main context asks for the coordinator, and
 * the coordinator asks for the model. A failed open is retried on each later call. When an open
 * fails, it first tries to open the file read-only, then to move an unreadable file aside and
 * start afresh, and otherwise reports the failure through present(), which shows repeated
 * identical failures only once. Deleting the store or moving a damaged one aside stops any
 * integrity check first. It then drops the context before closing the coordinator, and announces
 * the release by signal and notification. The integrity check runs on its own thread and reports
 * back through a queued call.
 */
#include "platform/store/StoreStack.h"

#include "platform/Logging.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreCoordinator.h"
#include "platform/store/UndoManager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace platform::store {

// An empty folder falls back to the platform store folder. The undo manager is made up front and
// outlives every context it is handed to.
StoreStack::StoreStack(ModelFactory modelFactory, QString folder, QObject *parent)
    : QObject(parent)
    , m_modelFactory(std::move(modelFactory))
    , m_folder(folder.isEmpty() ? platform::Paths::storeFolder() : std::move(folder))
    , m_undoManager(std::make_unique<UndoManager>())
{
    // Registration lets StoreError be carried by queued signal connections, such as those used
    // across threads.
    qRegisterMetaType<platform::store::StoreError>();
}

StoreStack::~StoreStack()
{
    // Waits for the worker thread before the coordinator it reads is closed. The context goes
    // before the coordinator because it was built on top of it.
    stopIntegrityCheck();
    m_context.reset();
    if (m_coordinator)
        m_coordinator->close();
}

QString StoreStack::storePath() const
{
    return m_folder + QLatin1Char('/') + StoreFileName;
}

std::shared_ptr<const ManagedObjectModel> StoreStack::managedObjectModel()
{
    // A model that fails to finish is not kept, so every later call runs the factory again until
    // one finishes.
    if (!m_model && m_modelFactory) {
        std::shared_ptr<ManagedObjectModel> model = m_modelFactory();
        QString why;
        if (model && model->finish(&why))
            m_model = std::move(model);
        else
            qCWarning(lcStore) << "the model is unusable:" << why;
    }
    return m_model;
}

std::shared_ptr<StoreCoordinator> StoreStack::persistentStoreCoordinator()
{
    if (m_coordinator)
        return m_coordinator;
    std::shared_ptr<const ManagedObjectModel> model = managedObjectModel();
    if (!model) {
        qCWarning(lcStore)
            << "StoreStack:persistentStoreCoordinator No model to generate a store from";
        return nullptr;
    }
    // Without its folder the engine cannot create the file, so this fails early with a message
    // that names the folder.
    if (!QFileInfo::exists(m_folder) && !QDir().mkpath(m_folder)) {
        qCWarning(lcStore).noquote()
            << QStringLiteral("Error creating application support directory at %1 : %2")
                   .arg(m_folder, QStringLiteral("cannot create the folder"));
        StoreError error;
        error.code = StoreError::CannotOpen;
        error.message = tr("The scan database cannot be opened.");
        error.failureReason
            = tr("The folder \"%1\" cannot be created. Scans are not saved until it can be.")
                  .arg(QDir::toNativeSeparators(m_folder));
        present(error);
        return nullptr;
    }
    StoreError error;
    m_coordinator = StoreCoordinator::open(model, storePath(), &error, m_busyTimeoutMs);
    if (m_coordinator) {
        // A successful open forgets the last presented failure, so a later different or identical
        // failure is shown again.
        m_presented.clear();
        return m_coordinator;
    }
    // A store that cannot be written (a read-only home) still shows the scans it holds.
    if (error.code == StoreError::CannotOpen && QFileInfo(storePath()).isFile()) {
        StoreError readOnlyError;
        m_coordinator = StoreCoordinator::openReadOnly(model, storePath(), &readOnlyError);
        if (m_coordinator) {
            qCWarning(lcStore).noquote()
                << "the store cannot be written, opened it read-only:" << error.description();
            m_presented.clear();
            StoreError notice;
            notice.code = StoreError::ReadOnly;
            notice.sqliteCode = error.sqliteCode;
            notice.message = tr("Scans cannot be saved.");
            // A folder that cannot be written blocks the engine's journal files even if the file
            // itself is writable, so the wording names the folder in that case.
            const bool folderReadOnly = !QFileInfo(m_folder).isWritable();
            notice.failureReason
                = (folderReadOnly ? tr("The folder \"%1\" of the scan database cannot be written.")
                                        .arg(QDir::toNativeSeparators(m_folder))
                                  : tr("The scan database \"%1\" cannot be written.")
                                        .arg(QDir::toNativeSeparators(storePath())))
                + QLatin1Char(' ')
                + tr("Earlier scans are shown, but new scans and changes cannot be kept.");
            emit errorPresented(notice);
            return m_coordinator;
        }
        qCWarning(lcStore).noquote() << "nor can it be read:" << readOnlyError.description();
    }
    // Only a file that is no database or that the model cannot take is moved aside: a busy or
    // locked file belongs to someone else right now, and other failures would recur anyway.
    bool moved = false;
    // Busy, locked and plain I/O failures stay in place, because moving the file would not help
    // and could take it from another program.
    const bool unreadable = error.code == StoreError::NotADatabase
        || error.code == StoreError::IncompatibleModel || error.code == StoreError::NewerModel;
    if (unreadable && QFileInfo::exists(storePath())) {
        qCWarning(lcStore).noquote()
            << "the store cannot be opened, moving it aside:" << error.description();
        // The original failure is copied because moveAside and the reopen both write into `error`;
        // the notice must still say why the file was moved.
        const StoreError why = error;
        // When the rename fails, `error` now holds CannotOpen from moveAside and no reopen is
        // tried.
        moved = moveAside(why, &error);
        if (moved)
            m_coordinator = StoreCoordinator::open(model, storePath(), &error, m_busyTimeoutMs);
        if (m_coordinator) {
            // The user's scans are not gone: say where they are.
            m_presented.clear();
            StoreError notice = why;
            notice.message = why.code == StoreError::NewerModel
                ? tr("The scan database was written by a newer version of TarvikX.")
                : tr("The scan database could not be read.");
            notice.failureReason
                = tr("It was kept as \"%1\", and a new, empty scan database was started.")
                      .arg(QDir::toNativeSeparators(m_movedAside));
            emit errorPresented(notice);
            return m_coordinator;
        }
    }
    qCWarning(lcStore).noquote() << "the store stays closed:" << error.description();
    StoreError shown = error;
    const QString file = QDir::toNativeSeparators(storePath());
    // The engine's words without the statement that met them.
    const QString detail = error.message.section(QStringLiteral(": "), -1);
    shown.message = tr("The scan database cannot be opened.");
    switch (error.code) {
    case StoreError::BusyOrLocked:
        shown.failureReason = tr("Another program is using \"%1\" right now.").arg(file);
        break;
    case StoreError::CannotOpen:
        shown.failureReason
            = tr("\"%1\" or its folder cannot be read and written (%2).").arg(file, detail);
        break;
    default:
        shown.failureReason = tr("\"%1\" cannot be used (%2).").arg(file, detail);
    }
    // The sentence about the old file depends on whether it was moved: a move that succeeded but
    // whose reopen failed still reports where the file went.
    shown.failureReason += QLatin1Char(' ')
        + (moved
                ? tr("The old file was kept as \"%1\".").arg(QDir::toNativeSeparators(m_movedAside))
                : tr("The file is left as it is."))
        + QLatin1Char(' ') + tr("Scans are not saved until the database can be opened.");
    present(shown);
    return nullptr;
}

void StoreStack::present(const StoreError &error)
{
    // Every view asks for the store while it comes up: one closed store is one alert, not one
    // per view.
    const QString key = error.domain + QString::number(error.code) + error.failureReason;
    // The key joins domain, code and failure reason. Three views asking for a closed store in turn
    // produce one alert, while a different reason, such as a new detail from the engine, produces
    // another.
    if (m_presented == key)
        return;
    m_presented = key;
    emit errorPresented(error);
}

bool StoreStack::hasStoreSetAside() const
{
    // A move in this run is known without touching the disk; otherwise the folder is searched for
    // names left by earlier runs.
    if (!m_movedAside.isEmpty())
        return true;
    // The names moveAside gives.
    const QStringList setAside
        = QDir(m_folder).entryList({ StoreFileName + QStringLiteral(".damaged-*"),
                                       StoreFileName + QStringLiteral(".unreadable-*"),
                                       StoreFileName + QStringLiteral(".newer-version-*") },
            QDir::Files | QDir::Hidden | QDir::System);
    return !setAside.isEmpty();
}

bool StoreStack::moveAside(const StoreError &why, StoreError *error)
{
    // Stamps are to the second, so a second move in the same second gets a counter: if "<stamp>"
    // is taken, the next tried is "<stamp>-2", then "<stamp>-3".
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString kind = why.code == StoreError::NewerModel ? QStringLiteral(".newer-version-")
        : why.code == StoreError::Damaged                   ? QStringLiteral(".damaged-")
                                                            : QStringLiteral(".unreadable-");
    QString target = storePath() + kind + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = storePath() + kind + QStringLiteral("%1-%2").arg(stamp).arg(n);
    // On failure the file stays where it was and the caller leaves the store closed.
    if (!QFile::rename(storePath(), target)) {
        error->code = StoreError::CannotOpen;
        error->message = QStringLiteral("cannot move the unreadable store aside");
        return false;
    }
    // The journal files belong to the old file; a new store must not pick them up.
    for (const QString &suffix :
        { QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal") })
        if (QFileInfo::exists(storePath() + suffix))
            QFile::rename(storePath() + suffix, target + suffix);
    // Kept for the notice text and for lastMovedAsidePath and hasStoreSetAside.
    m_movedAside = target;
    qCWarning(lcStore).noquote() << "moved the store aside to" << target;
    return true;
}

ManagedObjectContext *StoreStack::managedObjectContext()
{
    if (m_context)
        return m_context.get();
    std::shared_ptr<StoreCoordinator> coordinator = persistentStoreCoordinator();
    if (!coordinator) {
        // The coordinator's own failure, when it showed one, says more than this.
        if (!m_presented.isEmpty())
            return nullptr;
        StoreError error;
        error.domain = QStringLiteral("YOUR_ERROR_DOMAIN");
        error.code = 9999;
        error.message = tr("Failed to initialize the store");
        error.failureReason = tr("There was an error building up the data file.");
        present(error);
        return nullptr;
    }
    // The context shares ownership of the coordinator, so the coordinator outlives the context
    // until releaseStore resets both.
    m_context = std::make_unique<ManagedObjectContext>(
        ManagedObjectContext::ConcurrencyType::MainQueue, coordinator);
    // The stack's single undo manager is handed to each new context, which is why its history can
    // span contexts.
    m_context->setUndoManager(m_undoManager.get());
    return m_context.get();
}

bool StoreStack::deleteCoreDataStore()
{
    auto &center = platform::NotificationCenter::defaultCenter();
    // Posted before anything is removed so that observers can stop their contexts while the store
    // is still there.
    center.post(WillDeleteStoreNotification);
    stopIntegrityCheck();
    // When there is no store file, nothing is removed, but the stack is still released and both
    // notifications go out.
    if (QFileInfo::exists(storePath())) {
        const bool removed = m_remover ? m_remover(m_folder) : QDir(m_folder).removeRecursively();
        // Success needs the folder to be really gone; a remover that answers true while leaving
        // the folder still counts as failure.
        if (!removed || QFileInfo::exists(m_folder)) {
            qCWarning(lcStore) << "cannot remove the store folder" << m_folder;
            return false;
        }
    }
    releaseStore();
    return true;
}

void StoreStack::releaseStore()
{
    // The context goes first, since it holds the coordinator that is closed next.
    m_context.reset();
    if (m_coordinator) {
        m_coordinator->close();
        m_coordinator.reset();
    }
    // Holders react to the signal before the notification tells everyone else that the store is
    // gone.
    emit stackReleased();
    platform::NotificationCenter::defaultCenter().post(DidDeleteStoreNotification);
}

bool StoreStack::moveDamagedStoreAside()
{
    platform::NotificationCenter::defaultCenter().post(WillDeleteStoreNotification);
    stopIntegrityCheck();
    // Every connection closes first: the file and its log move together, as they are.
    m_context.reset();
    if (m_coordinator)
        m_coordinator->close();
    StoreError why;
    why.code = StoreError::Damaged;
    StoreError error;
    // With no file to move, moveAside is skipped and the warning logs an empty message.
    const bool moved = QFileInfo::exists(storePath()) && moveAside(why, &error);
    if (!moved)
        qCWarning(lcStore) << "cannot move the damaged store aside:" << error.message;
    // The stack is released whether or not the move worked; if it failed, the next use opens the
    // same file again.
    releaseStore();
    return moved;
}

void StoreStack::startIntegrityCheck()
{
    // Only one check runs at a time, and only against a coordinator that is already open.
    if (m_check || !m_coordinator)
        return;
    // The flag is shared with the worker so that stopIntegrityCheck can raise it while
    // checkIntegrity is still reading.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancelCheck = cancel;
    // The worker holds its own copy, so the coordinator stays alive for the read even if the stack
    // lets go of it.
    std::shared_ptr<StoreCoordinator> coordinator = m_coordinator;
    m_check.reset(QThread::create([this, coordinator, cancel] {
        StoreError error;
        const auto result = coordinator->checkIntegrity(*cancel, &error);
        // Delivered on the stack's thread, unless the stack stopped the check meanwhile.
        QMetaObject::invokeMethod(
            this,
            [this, coordinator, cancel, result, error] {
                // A result from a cancelled check, or from a coordinator that has since been
                // replaced, describes a store no longer in use and is dropped.
                if (*cancel || coordinator != m_coordinator)
                    return;
                if (result == StoreCoordinator::Integrity::Damaged) {
                    qCWarning(lcStore).noquote() << "the store is damaged:" << error.message;
                    emit damageFound(error);
                } else if (result == StoreCoordinator::Integrity::NotChecked) {
                    qCWarning(lcStore).noquote()
                        << "the store could not be checked:" << error.description();
                } else {
                    emit storeFoundSound();
                }
                emit integrityCheckFinished();
            },
            Qt::QueuedConnection);
    }));
    // Idle priority keeps a read of the whole file from competing with the interface.
    m_check->start(QThread::IdlePriority);
}

void StoreStack::stopIntegrityCheck()
{
    if (!m_check)
        return;
    *m_cancelCheck = true;
    // Blocks until checkIntegrity sees the flag and the thread ends; only then are the thread and
    // the flag released.
    m_check->wait();
    m_check.reset();
    m_cancelCheck.reset();
}

} // namespace platform::store
