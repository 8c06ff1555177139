#pragma once

#include <optional>

#include <QByteArray>
#include <QList>

namespace iptools {

// Whether this computer's wireless hardware wakes on a magic packet, as the kernel's nl80211
// describes its wireless devices ("wiphys"): the first device decides, by the magic-packet
// trigger among its wake-on-wireless triggers.
class WakeOnWirelessCheck
{
public:
    WakeOnWirelessCheck() = delete;

    // Dumps the wireless devices (blocking; never on the main thread) for
    // magicPacketWakeSupported(). No nl80211 in the kernel means no wireless device: an
    // empty list. Nothing when the dump fails.
    static std::optional<QList<QByteArray>> dumpWiphys();
};

} // namespace iptools
