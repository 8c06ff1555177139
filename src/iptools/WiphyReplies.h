#pragma once

#include <QByteArray>
#include <QList>

namespace iptools {

// Whether the first wireless device that the kernel's nl80211 GET_WIPHY replies describe
// (whole netlink messages; a split dump sends several per device) lists the magic packet among
// its wake-on-wireless triggers. False without any device; malformed messages are skipped.
bool magicPacketWakeSupported(const QList<QByteArray> &replies);

} // namespace iptools
