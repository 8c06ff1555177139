/*
 * Declares a managed store object with two scan relations, recent and saved, each read whole as a
 * list and changed one scan at a time.
 */
#pragma once

#include "platform/store/ManagedObject.h"

class ZQNetworkScan;

// The one application-wide record of saved and recent scans.
class ZQCoreDataDefaults : public platform::store::ManagedObject
{
    Q_OBJECT

public:
    QList<ZQNetworkScan *> recentScans() const;
    void addRecentScansObject(ZQNetworkScan *v);
    void removeRecentScansObject(ZQNetworkScan *v);
    QList<ZQNetworkScan *> savedScans() const;
    void addSavedScansObject(ZQNetworkScan *v);
    void removeSavedScansObject(ZQNetworkScan *v);
};
