/*
 * Builds the system's naming hooks as lambdas that reach global services only when called, so
 * nothing is looked up while the hooks are built.
 */
#include "basestation/APBSWiFiStatus.h"
#include "model/entities/GlobalData.h"
#include "model/entities/ZQHostDisplayFormatter.h"
#include "model/entities/ZQScanDataInterface.h"
#include "model/env/ZQDeviceInfoAggregator.h"
#include "model/env/ZQIconInterface.h"
#include "model/ident/ZQMACVendorLookup.h"

APBSClientNaming APBSClientNaming::system()
{
    APBSClientNaming n;
    n.savedNameAndIcon = [](const QString &mac) -> std::optional<Saved> {
        auto *context = GlobalData::sharedInstance()->managedObjectContext();
        // No store context, or no saved formatter for the lower-cased MAC, gives nullopt instead
        // of a name and icon.
        if (!context)
            return std::nullopt;
        const ZQHostDisplayFormatter *f
            = ZQScanDataInterface::displayFormatterForMACAddress(mac.toLower(), context);
        if (!f)
            return std::nullopt;
        return Saved { f->displayName(), f->iconString() };
    };
    // Each call builds a fresh aggregator, so the answer reflects the moment of the call.
    n.ownMacAddresses = [] { return ZQDeviceInfoAggregator().getMACAddresses().keys(); };
    n.deviceName = [] { return ZQDeviceInfoAggregator().deviceName(); };
    n.ownIconName = [] { return ZQIconInterface::iconNameForOwnDevice(); };
    n.vendorForMAC = [](const QString &mac) {
        return GlobalData::sharedInstance()->modelAndVendorLookup()->vendorForMAC(mac);
    };
    return n;
}
