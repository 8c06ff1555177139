#include "wifi/WiFiSignal.h"

#include "model/entities/ZQWSAntenna.h"
#include "model/entities/ZQWSNetwork.h"
#include "model/entities/ZQWSScanResultEntry.h"
#include "model/net/ZQWiFiHelpers.h"

namespace wifi {

int noiseOrAssumedFloor(const ZQWSAntenna *antenna)
{
    const ZQWSScanResultEntry *newest = antenna ? antenna->newestScanEntry() : nullptr;
    if (!newest)
        return kAssumedNoiseFloorDbm;
    const QVariant noise = newest->value(QStringLiteral("noiseStrength"));
    return noise.isValid() ? noise.toInt() : kAssumedNoiseFloorDbm;
}

int barsForNetwork(const ZQWSNetwork *network)
{
    const ZQWSAntenna *antenna = network ? network->strongestAntenna() : nullptr;
    if (!antenna)
        return 0;
    return ZQWiFiHelpers::barsForSignalStrength(
        int(antenna->currentSignalStrength().value_or(ZQWSAntenna::kNoSignal)),
        noiseOrAssumedFloor(antenna));
}

} // namespace wifi
