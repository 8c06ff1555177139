/*
 * Works out an access point's current state from its scan entries: the newest entry gives the
 * signal, noise and activity, the three or four newest give the measurement age, and signal with
 * noise give the connection quality per band. When its entries change, the access point signals
 * its derived properties and tells its parent network. Setting the BSSID also sets the vendor.
 */
#include "model/entities/ZQWSAntenna.h"

#include "model/entities/ZQWSNetwork.h"
#include "model/entities/ZQWSScanResultEntry.h"
#include "model/ident/ZQMACVendorLookup.h"
#include "model/net/ZQWiFiHelpers.h"

#include <algorithm>

ZQWSAntenna::ZQWSAntenna()
{
    // isActive and measurementAge have no stored value, so their signals are sent here whenever
    // the entries change; the parent network, if there is one, is told so it can refresh its own
    // figures.
    connect(this, &ManagedObject::valueChanged, this, [this](const QString &key) {
        if (key != QLatin1String("scanEntrys"))
            return;
        emit isActiveChanged();
        emit measurementAgeChanged();
        if (ZQWSNetwork *network = parentWSNetwork())
            network->observeValueForKeyPath(key, this);
    });
}

QList<ZQWSScanResultEntry *> ZQWSAntenna::scanEntrys() const
{
    return toManyAs<ZQWSScanResultEntry>(QStringLiteral("scanEntrys"));
}

void ZQWSAntenna::addScanEntrysObject(ZQWSScanResultEntry *v)
{
    addToMany(QStringLiteral("scanEntrys"), v);
}

void ZQWSAntenna::removeScanEntrysObject(ZQWSScanResultEntry *v)
{
    removeFromMany(QStringLiteral("scanEntrys"), v);
}

ZQWSNetwork *ZQWSAntenna::parentWSNetwork() const
{
    return toOneAs<ZQWSNetwork>(QStringLiteral("parentWSNetwork"));
}

void ZQWSAntenna::setParentWSNetwork(ZQWSNetwork *v)
{
    setToOne(QStringLiteral("parentWSNetwork"), v);
}

void ZQWSAntenna::setBssid(const QString &v)
{
    // The shared lookup, not GlobalData's: this runs on the Wi-Fi scanner's thread, and the
    // shared lookup only reads tables that never change once loaded.
    setVendor(ZQMACVendorLookup::sharedInstance()->vendorForMAC(v));
    // Stored after the vendor, so anything reacting to the BSSID change finds the matching vendor
    // already set.
    setValue(QStringLiteral("bssid"), v);
}

QList<ZQWSScanResultEntry *> ZQWSAntenna::sortedScanEntrysByDate() const
{
    QList<ZQWSScanResultEntry *> entries = scanEntrys();
    // stable_sort with ">" puts newer dates first and keeps the recorded order for equal dates.
    std::stable_sort(entries.begin(), entries.end(),
        [](const ZQWSScanResultEntry *a, const ZQWSScanResultEntry *b) {
            return a->date() > b->date();
        });
    return entries;
}

ZQWSScanResultEntry *ZQWSAntenna::newestScanEntry() const
{
    const QList<ZQWSScanResultEntry *> entries = scanEntrys();
    // A single linear pass with no sorting; on equal newest dates max_element returns the first
    // one, and an empty list gives nil.
    const auto newest = std::max_element(entries.begin(), entries.end(),
        [](const ZQWSScanResultEntry *a, const ZQWSScanResultEntry *b) {
            return a->date() < b->date();
        });
    return newest == entries.end() ? nullptr : *newest;
}

std::optional<qint64> ZQWSAntenna::currentSignalStrength() const
{
    const ZQWSScanResultEntry *newest = newestScanEntry();
    return newest ? std::optional(newest->signalStrength()) : std::nullopt;
}

std::optional<qint64> ZQWSAntenna::currentNoiseStrength() const
{
    const ZQWSScanResultEntry *newest = newestScanEntry();
    return newest ? std::optional(newest->noiseStrength()) : std::nullopt;
}

bool ZQWSAntenna::isActive() const
{
    const ZQWSScanResultEntry *newest = newestScanEntry();
    // An access point with no entries at all counts as active.
    return !newest || newest->resultType() != kNotSeen;
}

int ZQWSAntenna::updateMeasurementAge() const
{
    const QList<ZQWSScanResultEntry *> entries = sortedScanEntrysByDate();
    // Worked example, newest first: [not seen, not seen, measured] gives 2; [not seen, not seen]
    // runs out at age 2 and gives kAgeUnknown; four or more entries with none of the first three
    // measured give 3, whatever the fourth is.
    for (int age = 0; age < 3; ++age) {
        if (entries.size() <= age)
            return kAgeUnknown;
        if (entries[age]->resultType() == kMeasured)
            return age;
    }
    return entries.size() < 4 ? kAgeUnknown : 3;
}

int ZQWSAntenna::connectionQualtiy2_4Ghz() const
{
    // An access point never measured reads like one not seen in the newest pass.
    return ZQWiFiHelpers::connectionQualityForSignal(
        int(currentSignalStrength().value_or(kNoSignal)), int(currentNoiseStrength().value_or(0)),
        ZQWiFiHelpers::Band2_4GHz);
}

int ZQWSAntenna::connectionQualtiy5Ghz() const
{
    // Same figure as the 2.4 GHz one, with the same defaults, for the 5 GHz band.
    return ZQWiFiHelpers::connectionQualityForSignal(
        int(currentSignalStrength().value_or(kNoSignal)), int(currentNoiseStrength().value_or(0)),
        ZQWiFiHelpers::Band5GHz);
}
