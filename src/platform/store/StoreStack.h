#pragma once

#include "platform/store/ManagedObjectModel.h"
#include "platform/store/StoreError.h"

#include <atomic>
#include <functional>
#include <memory>

#include <QObject>

class QThread;

namespace platform::store {

class ManagedObjectContext;
class StoreCoordinator;
class UndoManager;

// The program's store: the model, the coordinator over "storedata" in the store folder
// (<XDG data home>/Tarvik) and the main context, each made on first use. The application
// object owns one for the life of the process.
//
// A file that is not a database, or whose schema cannot be migrated to the model, is moved
// aside under a time-stamped name (never deleted; a busy or locked file is never moved), a new
// store is made and a notice saying where the old file went is emitted through errorPresented.
// A store that stays closed is presented once for each distinct failure, however often it is
// asked for, until it opens. A store that can be read but not written (a read-only home) is
// opened read-only, with a notice (ReadOnly) that nothing can be saved.
class StoreStack : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(StoreStack)

public:
    static inline const QString WillDeleteStoreNotification
        = QStringLiteral("TarvikNotificationWillDeleteCoreDataStore");
    static inline const QString DidDeleteStoreNotification
        = QStringLiteral("TarvikNotificationDidDeleteCoreDataStore");
    static inline const QString StoreFileName = QStringLiteral("storedata");

    using ModelFactory = std::function<std::shared_ptr<ManagedObjectModel>()>;

    // `folder` defaults to platform::Paths::storeFolder().
    explicit StoreStack(
        ModelFactory modelFactory, QString folder = QString(), QObject *parent = nullptr);
    ~StoreStack() override;

    QString applicationSupportDirectory() const { return m_folder; }
    QString storePath() const;

    // Made once and kept for the life of the stack; null (logged) when the factory fails.
    std::shared_ptr<const ManagedObjectModel> managedObjectModel();
    // Null when the store cannot be opened (the error was presented); the next call tries again.
    std::shared_ptr<StoreCoordinator> persistentStoreCoordinator();
    // The main-thread context; null (with the error presented) when there is no store.
    ManagedObjectContext *managedObjectContext();
    bool hasManagedObjectContext() const { return m_context != nullptr; }
    // Records the changes made in the main context, whichever main context is in use; its
    // history ends when the store is deleted or moved aside.
    UndoManager *undoManager() const { return m_undoManager.get(); }

    // Posts WillDeleteStoreNotification (observers stop their contexts), removes the store
    // folder when the store file exists, drops the main context and the coordinator, emits
    // stackReleased and posts DidDeleteStoreNotification. When the folder exists but cannot be
    // removed it stops after the first notice, keeps the stack and answers false.
    bool deleteCoreDataStore();

    // Reads the whole open store on a worker thread (at idle priority) and emits damageFound
    // when part of it cannot be read. Nothing is done when no store is open or a check runs.
    void startIntegrityCheck();
    // Stops a running check and waits for it.
    void stopIntegrityCheck();
    // Posts WillDeleteStoreNotification, lets go of the store and moves its file aside under a
    // time-stamped ".damaged-" name (never deleted), then emits stackReleased and posts
    // DidDeleteStoreNotification: the next use starts a new, empty store. Answers false (the
    // file stays in place and is opened again on the next use) when it cannot be moved.
    bool moveDamagedStoreAside();

    // Where the last unreadable store was moved, empty when none was.
    QString lastMovedAsidePath() const { return m_movedAside; }
    // A store moved aside (damaged, unreadable, of a newer version), in this run or an earlier
    // one, still lies in the store folder: what lives outside the store on behalf of its
    // records (keychain entries) may still be that store's.
    bool hasStoreSetAside() const;
    void setBusyTimeoutForTests(int ms) { m_busyTimeoutMs = ms; }
    // Replaces the removal of the store folder (tests show a folder that will not go).
    void setFolderRemoverForTests(std::function<bool(const QString &)> remover)
    {
        m_remover = std::move(remover);
    }

signals:
    // A failure to show the user (the application presents it).
    void errorPresented(const platform::store::StoreError &error);
    // The context and coordinator were dropped; holders of either let go now.
    void stackReleased();
    // The integrity check found damage (code Damaged; message: the engine's findings).
    void damageFound(const platform::store::StoreError &error);
    // The integrity check read the whole store and found it sound (just before
    // integrityCheckFinished).
    void storeFoundSound();
    // The integrity check ended (sound, damaged or not run to its end).
    void integrityCheckFinished();

private:
    bool moveAside(const StoreError &why, StoreError *error);
    void present(const StoreError &error);
    void releaseStore();

    ModelFactory m_modelFactory;
    QString m_folder;
    std::shared_ptr<const ManagedObjectModel> m_model;
    std::shared_ptr<StoreCoordinator> m_coordinator;
    std::unique_ptr<UndoManager> m_undoManager;
    std::unique_ptr<ManagedObjectContext> m_context;
    QString m_movedAside;
    QString m_presented; // the failure last presented while the store stays closed
    int m_busyTimeoutMs = 10000;
    std::function<bool(const QString &)> m_remover;
    std::unique_ptr<QThread> m_check;
    std::shared_ptr<std::atomic<bool>> m_cancelCheck;
};

} // namespace platform::store
