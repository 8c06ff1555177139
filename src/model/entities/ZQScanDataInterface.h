#pragma once

#include <QString>

class ZQHostDisplayFormatter;

namespace platform::store {
class ManagedObjectContext;
}

// Display formatters (the user's name and icon) by MAC address text.
class ZQScanDataInterface
{
public:
    ZQScanDataInterface() = delete;

    // The first formatter anchored at that MAC text, or nil.
    static ZQHostDisplayFormatter *displayFormatterForMACAddress(
        const QString &mac, platform::store::ManagedObjectContext *context);
    // A new formatter made the MAC record's formatter (the record is made, with its vendor,
    // when there is none). Nil for an empty MAC text. The caller saves.
    static ZQHostDisplayFormatter *newDisplayFormatterForMACAddress(
        const QString &mac, platform::store::ManagedObjectContext *context);
};
