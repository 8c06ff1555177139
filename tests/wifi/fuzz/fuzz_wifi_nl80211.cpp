#include "wifi/Nl80211Messages.h"

#include <cstddef>
#include <cstdint>

using namespace wifi;

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

// Kernel replies are outside input: every reader must take any bytes, and what it answers must
// keep the limits the scanner relies on.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    StreamStatus status;
    for (const InterfaceRecord &record : parseInterfaces(input, &status))
        check(record.ifindex > 0 && !record.name.isEmpty() && record.name.size() < 16);
    check(status.error >= 0);
    const QList<BssRecord> bss = parseScanResults(input, &status);
    for (const BssRecord &record : bss)
        check(!record.ssid || record.ssid->size() <= 32);
    const QList<SurveyRecord> survey = parseSurvey(input);
    for (const SurveyRecord &record : survey)
        check(record.frequency > 0);
    for (const ScannedNetwork &network : networksFromScan(bss, survey)) {
        check(network.bssid.size() == 17);
        check(network.channel >= 0 && network.channel <= 233);
    }
    parseScanEvent(input, 3);
    // The same bytes as information elements.
    if (const std::optional<QByteArray> ssid = ssidFromElements(input)) {
        check(ssid->size() <= 32);
        decodeSsid(*ssid);
    }
    return 0;
}
