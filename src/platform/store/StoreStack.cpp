#include "platform/store/StoreStack.h"

#include "platform/Logging.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreCoordinator.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform::store {

StoreStack::StoreStack(ModelFactory modelFactory, QString folder, QObject *parent)
    : QObject(parent)
    , m_modelFactory(std::move(modelFactory))
    , m_folder(folder.isEmpty() ? platform::Paths::storeFolder() : std::move(folder))
{
    qRegisterMetaType<platform::store::StoreError>();
}

StoreStack::~StoreStack()
{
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
    if (!QFileInfo::exists(m_folder) && !QDir().mkpath(m_folder)) {
        qCWarning(lcStore).noquote()
            << QStringLiteral("Error creating application support directory at %1 : %2")
                   .arg(m_folder, QStringLiteral("cannot create the folder"));
        return nullptr;
    }
    StoreError error;
    m_coordinator = StoreCoordinator::open(model, storePath(), &error, m_busyTimeoutMs);
    if (m_coordinator)
        return m_coordinator;
    // Only a file that is no database or that the model cannot take is moved aside: a busy or
    // locked file belongs to someone else right now, and other failures would recur anyway.
    const bool unreadable
        = error.code == StoreError::NotADatabase || error.code == StoreError::IncompatibleModel;
    if (unreadable && QFileInfo::exists(storePath())) {
        qCWarning(lcStore).noquote()
            << "the store cannot be opened, moving it aside:" << error.description();
        if (moveAside(&error))
            m_coordinator = StoreCoordinator::open(model, storePath(), &error, m_busyTimeoutMs);
    }
    if (!m_coordinator) {
        qCWarning(lcStore).noquote() << "the store stays closed:" << error.description();
        emit errorPresented(error);
    }
    return m_coordinator;
}

bool StoreStack::moveAside(StoreError *error)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = storePath() + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = storePath() + QStringLiteral(".unreadable-%1-%2").arg(stamp).arg(n);
    if (!QFile::rename(storePath(), target)) {
        error->code = StoreError::CannotOpen;
        error->message = QStringLiteral("cannot move the unreadable store aside");
        return false;
    }
    // The journal files belong to the old file; a new store must not pick them up.
    for (const QString &suffix : { QStringLiteral("-wal"), QStringLiteral("-shm") })
        if (QFileInfo::exists(storePath() + suffix))
            QFile::rename(storePath() + suffix, target + suffix);
    m_movedAside = target;
    qCWarning(lcStore).noquote() << "moved the unreadable store to" << target;
    return true;
}

ManagedObjectContext *StoreStack::managedObjectContext()
{
    if (m_context)
        return m_context.get();
    std::shared_ptr<StoreCoordinator> coordinator = persistentStoreCoordinator();
    if (!coordinator) {
        StoreError error;
        error.domain = QStringLiteral("YOUR_ERROR_DOMAIN");
        error.code = 9999;
        error.message = tr("Failed to initialize the store");
        error.failureReason = tr("There was an error building up the data file.");
        emit errorPresented(error);
        return nullptr;
    }
    m_context = std::make_unique<ManagedObjectContext>(
        ManagedObjectContext::ConcurrencyType::MainQueue, coordinator);
    return m_context.get();
}

bool StoreStack::deleteCoreDataStore()
{
    auto &center = platform::NotificationCenter::defaultCenter();
    center.post(WillDeleteStoreNotification);
    if (QFileInfo::exists(storePath())) {
        const bool removed = m_remover ? m_remover(m_folder) : QDir(m_folder).removeRecursively();
        if (!removed || QFileInfo::exists(m_folder)) {
            qCWarning(lcStore) << "cannot remove the store folder" << m_folder;
            return false;
        }
    }
    m_context.reset();
    if (m_coordinator) {
        m_coordinator->close();
        m_coordinator.reset();
    }
    emit stackReleased();
    center.post(DidDeleteStoreNotification);
    return true;
}

} // namespace platform::store
