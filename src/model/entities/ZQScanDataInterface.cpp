/*
 * Finds and creates the display formatters tied to a MAC address text in a given store context.
 * The lookup matches a formatter through its anchor MAC record, while creation finds or makes the
 * MAC record and attaches a new formatter to it as its user formatter.
 */
#include "model/entities/ZQScanDataInterface.h"

#include "model/entities/GlobalData.h"
#include "model/entities/ZQHostDisplayFormatter.h"
#include "model/entities/ZQMACAddress.h"
#include "model/ident/ZQMACVendorLookup.h"
#include "platform/Logging.h"
#include "platform/store/ManagedObjectContext.h"

using platform::store::Key;

ZQHostDisplayFormatter *ZQScanDataInterface::displayFormatterForMACAddress(
    const QString &mac, platform::store::ManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    // value(0) gives nil when nothing matches; with several matches the first one returned wins.
    return context
        ->fetch<ZQHostDisplayFormatter>(
            Key(QStringLiteral("anchorMACAddress.addressString")) == mac)
        .value(0);
}

ZQHostDisplayFormatter *ZQScanDataInterface::newDisplayFormatterForMACAddress(
    const QString &mac, platform::store::ManagedObjectContext *context)
{
    if (mac.isEmpty()) {
        qCWarning(lcModel) << "[newDisplayFormatterForMACAddress] Attemted to create display "
                              "formatter without macAddress";
        return nullptr;
    }
    if (!context)
        return nullptr;
    // An existing record with this text is reused, so this path makes no second record for the
    // same text; only a new record asks the global lookup for its vendor.
    ZQMACAddress *record
        = context->fetch<ZQMACAddress>(Key(QStringLiteral("addressString")) == mac).value(0);
    if (!record) {
        record = context->insertNewObject<ZQMACAddress>();
        record->setAddressString(mac);
        record->setVendor(GlobalData::sharedInstance()->modelAndVendorLookup()->vendorForMAC(mac));
    }
    // The new formatter replaces any earlier user formatter of the record; the earlier one is not
    // deleted here.
    auto *formatter = context->insertNewObject<ZQHostDisplayFormatter>();
    record->setUserFormatter(formatter);
    return formatter;
}
