/*
 * Gives the program one lazily made GlobalData that hands out the store stack's main context and
 * coordinator, the app-wide ZQCoreDataDefaults record, bundled plist tables, the user's favourites
 * lists and a scratch editing context. setStoreStack sets the stack. The instance caches what it
 * fetches from that stack and is deleted whenever the stack is changed or reports stackReleased,
 * so the next sharedInstance() fetches everything afresh. Scan lists live on the defaults record,
 * and each change is saved at once through saveChangesToMOC. Saves of the scratch context are
 * carried to the main thread and merged into the main context, optionally as a given undo step.
 */
#include "model/entities/GlobalData.h"

#include "model/entities/SaveContext.h"
#include "model/entities/ZQCoreDataDefaults.h"
#include "model/entities/ZQNetwork.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/ident/ZQMACVendorLookup.h"
#include "platform/Dispatch.h"
#include "platform/Logging.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreCoordinator.h"
#include "platform/store/StoreStack.h"
#include "platform/store/UndoManager.h"

#include <algorithm>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

using platform::store::ManagedObjectContext;
using platform::store::SortDescriptor;

namespace {

const QString kCoreDataDefaultsKey = QStringLiteral("pCoreDataDefaultsAppInstance");
const QString kLastNetworkScanKey = QStringLiteral("pLastNetworkScanID");

GlobalData *g_instance = nullptr;
QPointer<platform::store::StoreStack> g_stack;
QMetaObject::Connection g_stackConnection;

// Returns an empty URL when the key has no value, which callers read as nothing remembered.
QUrl storedUrl(const QString &key)
{
    const QVariant v = platform::UserDefaults::standard().value(key);
    return v.isValid() ? v.toUrl() : QUrl();
}

} // namespace

GlobalData::GlobalData() = default;

GlobalData::~GlobalData()
{
    if (m_scratchObserver)
        platform::NotificationCenter::defaultCenter().removeObserver(m_scratchObserver);
}

// Made on the first call and kept until releaseSharedInstance; a later call builds a fresh
// instance with empty caches.
GlobalData *GlobalData::sharedInstance()
{
    if (!g_instance)
        g_instance = new GlobalData;
    return g_instance;
}

void GlobalData::releaseSharedInstance()
{
    // Deleting drops the cached context, the coordinator reference, the tables, the vendor lookup
    // and the scratch context, and the destructor unregisters the scratch observer; with no
    // instance this does nothing.
    delete g_instance;
    g_instance = nullptr;
}

void GlobalData::setStoreStack(platform::store::StoreStack *stack)
{
    // The old stack's connection is cut first, so releasing that stack no longer drops an instance
    // built on the new one.
    if (g_stackConnection)
        QObject::disconnect(g_stackConnection);
    g_stack = stack;
    if (stack)
        g_stackConnection = QObject::connect(
            stack, &platform::store::StoreStack::stackReleased, [] { releaseSharedInstance(); });
    // Released unconditionally so that nothing cached from the previous stack survives; after
    // passing null there is no stack, and the getters return null.
    releaseSharedInstance();
}

ManagedObjectContext *GlobalData::managedObjectContext()
{
    // Fetched once and cached; the QPointer goes null if the context is destroyed, and the next
    // call asks the stack again.
    if (!m_managedObjectContext && g_stack)
        m_managedObjectContext = g_stack->managedObjectContext();
    return m_managedObjectContext;
}

std::shared_ptr<platform::store::StoreCoordinator> GlobalData::persistentStoreCoordinator()
{
    // Holding the shared_ptr keeps the coordinator alive as long as this instance, even after the
    // stack lets go of it.
    if (!m_persistentStoreCoordinator && g_stack)
        m_persistentStoreCoordinator = g_stack->persistentStoreCoordinator();
    return m_persistentStoreCoordinator;
}

ZQCoreDataDefaults *GlobalData::coreDataDefaults()
{
    if (m_coreDataDefaults)
        return m_coreDataDefaults;
    ManagedObjectContext *ctx = managedObjectContext();
    if (!ctx)
        return nullptr;
    // The record is found by the URI kept in user defaults; a URI that no longer resolves to a
    // ZQCoreDataDefaults logs a warning and falls through to making a new record.
    const QUrl uri = storedUrl(kCoreDataDefaultsKey);
    if (!uri.isEmpty()) {
        m_coreDataDefaults = qobject_cast<ZQCoreDataDefaults *>(ctx->objectWithURI(uri));
        if (m_coreDataDefaults)
            return m_coreDataDefaults;
        qCWarning(lcModel) << "CDD entity lost, creating a new one...";
    }
    auto *record = ctx->insertNewObject<ZQCoreDataDefaults>();
    // Cached before the save, so even when saving fails this instance keeps returning the same
    // pending record; the URI is written to defaults only after a successful save, so a failed
    // save leaves the key as it was.
    m_coreDataDefaults = record;
    // A failed save is logged and the program goes on: the record stays pending.
    if (model::saveContextOrLog(ctx, lcModel, "HistoryInterface"))
        platform::UserDefaults::standard().setValue(
            kCoreDataDefaultsKey, ctx->uriForObject(record));
    return record;
}

QString GlobalData::lastNetworkScanKey()
{
    return kLastNetworkScanKey;
}

ZQNetworkScan *GlobalData::lastSavedNetworkScanInContex(ManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    const QUrl uri = storedUrl(kLastNetworkScanKey);
    if (uri.isEmpty())
        return nullptr;
    if (auto *scan = qobject_cast<ZQNetworkScan *>(context->objectWithURI(uri)))
        return scan;
    // A remembered URI that no longer resolves falls back to the newest scan by scanDate, fetched
    // with a limit of one; value(0) gives null when there are no scans.
    return context->fetch<ZQNetworkScan>(
                      {}, { SortDescriptor::desc(QStringLiteral("scanDate")) }, 1)
        .value(0);
}

bool GlobalData::canScanBeDeleted(ZQNetworkScan *scan)
{
    ZQCoreDataDefaults *defaults = coreDataDefaults();
    // With no scan or no store, no list holds the scan, so the answer is true.
    if (!scan || !defaults)
        return true;
    return !defaults->toManyContains(QStringLiteral("savedScans"), scan)
        && !defaults->toManyContains(QStringLiteral("recentScans"), scan);
}

QVariantMap GlobalData::loadTable(const QString &name)
{
    const QString path = QStringLiteral(":/") + name;
    // Tables are read from the Qt resource root; a missing file gives an empty map without a
    // warning.
    if (!QFile::exists(path))
        return {};
    QString error;
    const QVariantMap table = platform::PropertyList::readFile(path, &error).toMap();
    // A warning is logged only when the read produced nothing and reported an error text.
    if (table.isEmpty() && !error.isEmpty())
        qCWarning(lcModel) << "cannot read" << name << error;
    return table;
}

QVariantMap GlobalData::portTypesData()
{
    // An empty map is never cached, so a missing or empty table is read again on each call.
    if (m_portTypesData.isEmpty())
        m_portTypesData = loadTable(QStringLiteral("ports.plist"));
    return m_portTypesData;
}

QVariantMap GlobalData::servicesData()
{
    if (m_servicesData.isEmpty())
        m_servicesData = loadTable(QStringLiteral("servicesData.plist"));
    return m_servicesData;
}

QVariantList GlobalData::iconPickerData()
{
    // Unlike the two tables, the flag is set before reading, so a missing or empty file is tried
    // only once per instance.
    if (!m_iconPickerLoaded) {
        m_iconPickerLoaded = true;
        const QString path = QStringLiteral(":/IconPickerData.plist");
        if (QFile::exists(path))
            m_iconPickerData = platform::PropertyList::readFile(path).toList();
    }
    return m_iconPickerData;
}

ZQMACVendorLookup *GlobalData::modelAndVendorLookup()
{
    // Created on first use; freeUpMemory destroys it, and the next call makes a new one.
    if (!m_modelAndVendorLookup)
        m_modelAndVendorLookup = std::make_unique<ZQMACVendorLookup>();
    return m_modelAndVendorLookup.get();
}

ManagedObjectContext *GlobalData::editNameIconTemporaryContext()
{
    if (m_editNameIconTemporaryContext)
        return m_editNameIconTemporaryContext.get();
    std::shared_ptr<platform::store::StoreCoordinator> coordinator = persistentStoreCoordinator();
    if (!coordinator)
        return nullptr;
    // Made once per instance on the shared coordinator and destroyed with the instance.
    m_editNameIconTemporaryContext = std::make_unique<ManagedObjectContext>(
        ManagedObjectContext::ConcurrencyType::MainQueue, coordinator);
    // Its saves are the user's renames, merged as undo steps (below).
    m_editNameIconTemporaryContext->setSavesUserEdits(true);
    // The QPointer lets queued callbacks see that the instance was deleted and then do nothing.
    QPointer<GlobalData> self(this);
    // The observer hears only this context's saves; the destructor removes it by the returned id.
    m_scratchObserver = platform::NotificationCenter::defaultCenter().addObserver(
        ManagedObjectContext::DidSaveNotification, m_editNameIconTemporaryContext.get(),
        [self](const platform::Notification &n) {
            const QVariant changes = n.userInfo.value(QStringLiteral("changes"));
            // The step belongs to this save, whenever its merge runs.
            platform::store::UndoStep step
                = self ? std::exchange(self->m_stepOfNextScratchSave, {}) : nullptr;
            // The merge belongs on the main thread, where the main context lives.
            platform::runOnMain([self, changes, step = std::move(step)] {
                // Checked again when the queued call runs, since the instance may be released in
                // between; the change set is then not merged.
                if (self)
                    self->mergeScratchSave(changes, step);
            });
        });
    return m_editNameIconTemporaryContext.get();
}

void GlobalData::mergeScratchSave(const QVariant &changes, const platform::store::UndoStep &step)
{
    // Without a main context the scratch save is merged nowhere.
    if (ManagedObjectContext *ctx = managedObjectContext()) {
        // The named step spans the merge below and gives it the title "Edit Name and Icon".
        const platform::store::NamedUndoStep named(ctx, tr("Edit Name and Icon"));
        // A step set through setStepOfNextScratchSave is the one the merge is recorded as; without
        // one, the saved changes merge as an ordinary user edit.
        if (step)
            ctx->mergeUserEditAsStep(changes.value<platform::store::SaveChanges>(), step);
        else
            ctx->mergeUserEditFromContextDidSave(changes.value<platform::store::SaveChanges>());
    }
}

void GlobalData::freeUpMemory()
{
    // Works on the shared instance if there is one and never creates it.
    if (!g_instance)
        return;
    g_instance->m_portTypesData.clear();
    g_instance->m_servicesData.clear();
    g_instance->m_pingFavouritsData.clear();
    g_instance->m_wolFavouritsData.clear();
    // Clearing the flags makes the next favourites access read the documents folder again, so
    // in-memory edits not yet written by the save methods are lost; the icon picker data and the
    // file paths are kept.
    g_instance->m_pingLoaded = false;
    g_instance->m_wolLoaded = false;
    g_instance->m_modelAndVendorLookup.reset();
}

bool GlobalData::saveChangesToMOC()
{
    ManagedObjectContext *ctx = managedObjectContext();
    // No context or no pending changes counts as success without saving.
    if (!ctx || !ctx->hasChanges())
        return true;
    return model::saveContextOrLog(ctx, lcModel, nullptr);
}

QList<ZQNetworkScan *> GlobalData::recentScansFromCoreData()
{
    ZQCoreDataDefaults *defaults = coreDataDefaults();
    if (!defaults)
        return {};
    QList<ZQNetworkScan *> scans = defaults->recentScans();
    // Ascending by sortKey; stable_sort keeps the record's order among equal keys.
    std::stable_sort(scans.begin(), scans.end(),
        [](ZQNetworkScan *a, ZQNetworkScan *b) { return a->sortKey() < b->sortKey(); });
    return scans;
}

void GlobalData::addRecentScanToCoreData(ZQNetworkScan *scan)
{
    // A null scan or no store makes this a no-op; the save's result is ignored.
    if (ZQCoreDataDefaults *defaults = coreDataDefaults(); defaults && scan) {
        defaults->addRecentScansObject(scan);
        saveChangesToMOC();
    }
}

void GlobalData::removeRecentScanFromCoreData(ZQNetworkScan *scan)
{
    if (ZQCoreDataDefaults *defaults = coreDataDefaults(); defaults && scan) {
        defaults->removeRecentScansObject(scan);
        saveChangesToMOC();
    }
}

QList<ZQNetworkScan *> GlobalData::savedScansFromCoreData()
{
    ZQCoreDataDefaults *defaults = coreDataDefaults();
    if (!defaults)
        return {};
    QList<ZQNetworkScan *> scans = defaults->savedScans();
    std::stable_sort(scans.begin(), scans.end(),
        [](ZQNetworkScan *a, ZQNetworkScan *b) { return a->scanDate() > b->scanDate(); });
    return scans;
}

void GlobalData::addSavedScanToCoreData(ZQNetworkScan *scan)
{
    if (ZQCoreDataDefaults *defaults = coreDataDefaults(); defaults && scan) {
        defaults->addSavedScansObject(scan);
        saveChangesToMOC();
    }
}

void GlobalData::removeSavedScanFromCoreData(ZQNetworkScan *scan)
{
    if (ZQCoreDataDefaults *defaults = coreDataDefaults(); defaults && scan) {
        defaults->removeSavedScansObject(scan);
        saveChangesToMOC();
    }
}

QList<ZQNetwork *> GlobalData::savedNetworksFromCoreData()
{
    ManagedObjectContext *ctx = managedObjectContext();
    // Every ZQNetwork in the main context, or an empty list without a store.
    return ctx ? ctx->fetch<ZQNetwork>() : QList<ZQNetwork *>();
}

void GlobalData::removeSavedNetworkFromCoreData(ZQNetwork *network)
{
    ManagedObjectContext *ctx = managedObjectContext();
    if (!ctx || !network)
        return;
    // Deleted and saved at once; with no context or a null network nothing happens.
    ctx->deleteObject(network);
    saveChangesToMOC();
}

QVariant GlobalData::savedScans() const
{
    // The raw value under this user-defaults key, an invalid QVariant when it is absent.
    return platform::UserDefaults::standard().value(QStringLiteral("pSavedScans"));
}

QVariant GlobalData::recentScans() const
{
    return platform::UserDefaults::standard().value(QStringLiteral("pRecentScans"));
}

// The older favourites lists live in the user's documents folder, first copied there from the
// bundled table of the same name (when there is one).
QVariantList GlobalData::loadUserList(const QString &fileName, QString *path)
{
    *path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/')
        + fileName;
    // Copied only when the user has no copy yet, so the bundled file never overwrites later edits;
    // the path is filled in either way so the save methods can write there.
    if (!QFile::exists(*path) && QFile::exists(QStringLiteral(":/") + fileName)) {
        QDir().mkpath(QFileInfo(*path).absolutePath());
        QFile::copy(QStringLiteral(":/") + fileName, *path);
        // The owner gets read and write permission so the save methods can overwrite the copy.
        QFile::setPermissions(*path, QFile::ReadOwner | QFile::WriteOwner);
    }
    return platform::PropertyList::readFile(*path).toList();
}

QVariantList &GlobalData::wolFavouritsData()
{
    if (!m_wolLoaded) {
        // The flag is set first, so the file is read once per instance even when the read yields
        // nothing; the returned reference lets callers edit the list in place before saving.
        m_wolLoaded = true;
        m_wolFavouritsData = loadUserList(
            QStringLiteral("macFavouritsData.plist"), &m_pathToUserCopyOfWOLFavoritesPlist);
    }
    return m_wolFavouritsData;
}

bool GlobalData::saveWOLFavouritsDataPlist()
{
    // Loading first fills in the path and the list; without it the write would go to an empty path
    // or replace the user's file with an empty list.
    wolFavouritsData();
    return platform::PropertyList::writeFile(
        m_pathToUserCopyOfWOLFavoritesPlist, m_wolFavouritsData);
}

QVariantList &GlobalData::pingFavouritsData()
{
    if (!m_pingLoaded) {
        m_pingLoaded = true;
        m_pingFavouritsData = loadUserList(
            QStringLiteral("favouritsData.plist"), &m_pathToUserCopyOfPingFavoritesPlist);
    }
    return m_pingFavouritsData;
}

bool GlobalData::savePingFavouritsDataPlist()
{
    // As with the WOL list, loading first sets the path and the list before the write.
    pingFavouritsData();
    return platform::PropertyList::writeFile(
        m_pathToUserCopyOfPingFavoritesPlist, m_pingFavouritsData);
}
