#pragma once

#include "platform/store/UndoStep.h"

#include <memory>

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

class NetworkScanContainer;
class ZQCoreDataDefaults;
class ZQMACVendorLookup;
class ZQNetwork;
class ZQNetworkScan;

namespace platform::store {
class ManagedObjectContext;
class StoreCoordinator;
class StoreStack;
} // namespace platform::store

// The process-wide access point to shared data: the main context and coordinator of the
// application's store stack, the one ZQCoreDataDefaults record, the last saved scan, the
// tables "ports.plist" and "servicesData.plist", the vendor lookup, the last scan's
// parameters and a scratch context whose saves merge into the main context.
// Main thread only. Released with the store stack (deleteCoreDataStore); the next
// sharedInstance() looks everything up again.
class GlobalData : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(GlobalData)

public:
    static GlobalData *sharedInstance();
    // Drops the instance and everything it keeps (what the store's deletion does).
    static void releaseSharedInstance();
    // The application's stack, which the application object owns (non-owning here). The
    // instance is released when the stack drops its store.
    static void setStoreStack(platform::store::StoreStack *stack);

    platform::store::ManagedObjectContext *managedObjectContext();
    std::shared_ptr<platform::store::StoreCoordinator> persistentStoreCoordinator();

    // The app-wide record, found through "pCoreDataDefaultsAppInstance" or made (and saved).
    ZQCoreDataDefaults *coreDataDefaults();
    // The defaults key under which the last saved scan is remembered, by its URI.
    static QString lastNetworkScanKey();
    // The scan remembered under "pLastNetworkScanID" in that context, else the newest by
    // date; nil when nothing is remembered.
    ZQNetworkScan *lastSavedNetworkScanInContex(platform::store::ManagedObjectContext *context);
    // NO for scans in the saved or recent list of the app-wide record.
    bool canScanBeDeleted(ZQNetworkScan *scan);

    // Port number text -> service name; empty (and read again next time) when missing.
    QVariantMap portTypesData();
    // First label of a Bonjour type ("_http") -> {"Description": text}; empty when missing.
    QVariantMap servicesData();
    // The icon chooser's categories ("IconPickerData.plist"); empty when missing.
    QVariantList iconPickerData();
    ZQMACVendorLookup *modelAndVendorLookup();

    std::shared_ptr<NetworkScanContainer> lastScannedNetworkScanContainer() const
    {
        return m_lastScannedNetworkScanContainer;
    }
    void setLastScannedNetworkScanContainer(std::shared_ptr<NetworkScanContainer> container)
    {
        m_lastScannedNetworkScanContainer = std::move(container);
    }

    // A main-thread context on the coordinator for the name-and-icon editor; its saves are
    // merged into the main context on the main thread. Nil without a store.
    platform::store::ManagedObjectContext *editNameIconTemporaryContext();
    // The undo step of the scratch context's next save, when it is not the rows that save
    // changes (see ManagedObjectContext::mergeUserEditAsStep); set just before
    // the save and cleared just after it.
    void setStepOfNextScratchSave(platform::store::UndoStep step)
    {
        m_stepOfNextScratchSave = std::move(step);
    }

    // Offered, though nothing calls them yet.
    static void freeUpMemory();
    bool saveChangesToMOC();
    QList<ZQNetworkScan *> recentScansFromCoreData();
    void addRecentScanToCoreData(ZQNetworkScan *scan);
    void removeRecentScanFromCoreData(ZQNetworkScan *scan);
    QList<ZQNetworkScan *> savedScansFromCoreData();
    void addSavedScanToCoreData(ZQNetworkScan *scan);
    void removeSavedScanFromCoreData(ZQNetworkScan *scan);
    QList<ZQNetwork *> savedNetworksFromCoreData();
    void removeSavedNetworkFromCoreData(ZQNetwork *network);
    QVariant savedScans() const;
    QVariant recentScans() const;
    QVariantList &wolFavouritsData();
    bool saveWOLFavouritsDataPlist();
    QVariantList &pingFavouritsData();
    bool savePingFavouritsDataPlist();
    QVariantMap selectedScan;

private:
    GlobalData();
    ~GlobalData() override;
    QVariantMap loadTable(const QString &name);
    QVariantList loadUserList(const QString &fileName, QString *path);
    void mergeScratchSave(const QVariant &changes, const platform::store::UndoStep &step);

    QVariantMap m_portTypesData;
    QVariantMap m_servicesData;
    QVariantList m_iconPickerData;
    bool m_iconPickerLoaded = false;
    QPointer<ZQCoreDataDefaults> m_coreDataDefaults;
    QPointer<platform::store::ManagedObjectContext> m_managedObjectContext; // not owned
    std::shared_ptr<platform::store::StoreCoordinator> m_persistentStoreCoordinator;
    QVariantList m_pingFavouritsData;
    QVariantList m_wolFavouritsData;
    bool m_pingLoaded = false;
    bool m_wolLoaded = false;
    QString m_pathToUserCopyOfPingFavoritesPlist;
    QString m_pathToUserCopyOfWOLFavoritesPlist;
    std::unique_ptr<ZQMACVendorLookup> m_modelAndVendorLookup;
    std::shared_ptr<NetworkScanContainer> m_lastScannedNetworkScanContainer;
    std::unique_ptr<platform::store::ManagedObjectContext> m_editNameIconTemporaryContext;
    quint64 m_scratchObserver = 0;
    platform::store::UndoStep m_stepOfNextScratchSave;
};
