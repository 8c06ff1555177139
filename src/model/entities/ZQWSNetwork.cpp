/*
 * Combines the access points of one SSID into network-wide figures. Signal, noise, age and
 * activity are worked out on demand from each access point's current values, while vendor and band
 * are stored and recomputed when an access point is added. Changes to the antenna set, or to an
 * access point's scan entries (reported through observeValueForKeyPath), lead to the change
 * signals of the derived properties.
 */
#include "model/entities/ZQWSNetwork.h"

#include "model/entities/ZQWSAntenna.h"
#include "model/net/ZQWiFiHelpers.h"

#include <algorithm>
#include <optional>

ZQWSNetwork::ZQWSNetwork()
{
    // The antenna set drives hasMultipleAntennas and every measurement figure, so all of them are
    // signalled when it changes.
    connect(this, &ManagedObject::valueChanged, this, [this](const QString &key) {
        if (key != QLatin1String("antennas"))
            return;
        emit hasMultipleAntennasChanged();
        announceMeasurementChange();
    });
}

QList<ZQWSAntenna *> ZQWSNetwork::antennas() const
{
    return toManyAs<ZQWSAntenna>(QStringLiteral("antennas"));
}

void ZQWSNetwork::addAntennasObject(ZQWSAntenna *v)
{
    addToMany(QStringLiteral("antennas"), v);
}

void ZQWSNetwork::removeAntennasObject(ZQWSAntenna *v)
{
    removeFromMany(QStringLiteral("antennas"), v);
}

void ZQWSNetwork::addNewAntenna(ZQWSAntenna *antenna)
{
    if (!antenna)
        return;
    // Membership is the observation: the access point reports its new measurements to the
    // network it belongs to, so nothing is left observing once either record goes away or
    // they part.
    addAntennasObject(antenna);
    updateVendorString();
    updateFrequencyMode();
}

void ZQWSNetwork::observeValueForKeyPath(const QString &keyPath, ZQWSAntenna *antenna)
{
    // An access point that has left this network no longer counts, even if it still reports to it.
    if (keyPath == QLatin1String("scanEntrys") && antenna && antenna->parentWSNetwork() == this)
        announceMeasurementChange();
}

// strongestSignalChanged is also the NOTIFY signal of strongestSignalAsPercentage and
// strongestAntenna.
void ZQWSNetwork::announceMeasurementChange()
{
    emit strongestSignalChanged();
    emit isActiveChanged();
    emit measurementAgeChanged();
}

namespace {

// One loop serves both signal and noise through the member pointer. Example: current values -70
// and -60 give -60; access points without a value are skipped, and none at all leave kNoSignal.
int strongest(
    const QList<ZQWSAntenna *> &antennas, std::optional<qint64> (ZQWSAntenna::*current)() const)
{
    // Access points without any measurement have no figure to offer.
    qint64 best = ZQWSAntenna::kNoSignal;
    for (const ZQWSAntenna *antenna : antennas)
        if (const std::optional<qint64> value = (antenna->*current)())
            best = std::max(best, *value);
    return int(best);
}

} // namespace

int ZQWSNetwork::strongestSignal() const
{
    return strongest(antennas(), &ZQWSAntenna::currentSignalStrength);
}

int ZQWSNetwork::strongestNoise() const
{
    return strongest(antennas(), &ZQWSAntenna::currentNoiseStrength);
}

float ZQWSNetwork::strongestSignalAsPercentage() const
{
    return ZQWiFiHelpers::signalDBIAsPercentage(strongestSignal());
}

float ZQWSNetwork::strongestNoiseAsPercentage() const
{
    return ZQWiFiHelpers::signalDBIAsPercentage(strongestNoise());
}

ZQWSAntenna *ZQWSNetwork::strongestAntenna() const
{
    // The smallest difference is the rule the views were drawn with; it is kept on purpose.
    ZQWSAntenna *chosen = nullptr;
    // Example: A with signal -60 and noise -90 gives 30, B with -70 and -90 gives 20, so B is
    // chosen; the strict "<" keeps the first of equal differences, and access points without a
    // signal are passed over.
    qint64 bound = 1000;
    for (ZQWSAntenna *antenna : antennas()) {
        const std::optional<qint64> signal = antenna->currentSignalStrength();
        if (!signal)
            continue;
        const qint64 difference = *signal - antenna->currentNoiseStrength().value_or(0);
        if (difference < bound) {
            bound = difference;
            chosen = antenna;
        }
    }
    return chosen;
}

int ZQWSNetwork::measurementAge() const
{
    // Starts at kAgeUnknown, so no antennas gives kAgeUnknown; it stops at 0, since no age can be
    // fresher.
    int freshest = ZQWSAntenna::kAgeUnknown;
    for (const ZQWSAntenna *antenna : antennas()) {
        freshest = std::min(freshest, antenna->measurementAge());
        if (freshest == 0)
            break;
    }
    return freshest;
}

bool ZQWSNetwork::isActive() const
{
    const QList<ZQWSAntenna *> all = antennas();
    // A network without access points is inactive, although a single access point without entries
    // counts as active.
    return std::any_of(all.begin(), all.end(), [](const ZQWSAntenna *a) { return a->isActive(); });
}

void ZQWSNetwork::updateVendorString()
{
    QString common = QStringLiteral("");
    // Leading access points with an empty vendor are passed over; after the first vendor is found,
    // any different vendor, an empty one included, gives "Multiple vendors".
    for (const ZQWSAntenna *antenna : antennas()) {
        if (common.isEmpty())
            common = antenna->vendor();
        else if (common != antenna->vendor())
            common = tr("Multiple vendors");
    }
    // A null string becomes an empty one, so the stored vendor is never null, even with no access
    // points.
    setVendor(common.isNull() ? QStringLiteral("") : common);
}

void ZQWSNetwork::updateFrequencyMode()
{
    std::optional<qint64> band;
    for (const ZQWSAntenna *antenna : antennas()) {
        // The raw value is read so that an unset band, which is invalid, can be told apart from a
        // stored 0 and skipped.
        const QVariant own = antenna->value(QStringLiteral("frequencyMode"));
        if (!own.isValid())
            continue;
        if (!band) {
            band = own.toLongLong();
        } else if (own.toLongLong() != *band) {
            band = kBothBands;
            break;
        }
    }
    // With no access point reporting a band, an invalid QVariant is stored and the band is
    // cleared.
    setValue(QStringLiteral("frequencyMode"), band ? QVariant(*band) : QVariant());
}

QString ZQWSNetwork::iconName() const
{
    return ZQWiFiHelpers::iconNameForSecurityMode(int(securityMode()));
}

QString ZQWSNetwork::phyModeString() const
{
    return ZQWiFiHelpers::stringForPHYMode(int(phyMode()));
}

QString ZQWSNetwork::securityModeString() const
{
    return ZQWiFiHelpers::stringForSecurityMode(int(securityMode()));
}
