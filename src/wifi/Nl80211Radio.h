#pragma once

#include "wifi/WiFiRadio.h"

namespace wifi {

// The kernel's nl80211 family over libnl-genl. Each request opens its own generic-netlink
// socket, so calls from different threads never share one. Without the nl80211 family (no
// wireless driver loaded) every request answers ENODEV.
class Nl80211Radio : public WiFiRadio
{
public:
    // How long a triggered scan may take before the wait gives up.
    static constexpr int kScanWaitMs = 15000;
    // How long a request may wait for one reply message.
    static constexpr int kReplyWaitMs = 5000;

    RadioReply dumpInterfaces() override;
    RadioReply triggerScan(int ifindex) override;
    RadioReply dumpScan(int ifindex) override;
    RadioReply dumpSurvey(int ifindex) override;
};

} // namespace wifi
