#pragma once

#include <QString>

// The Wi-Fi identity (network name and BSSID) a scan may name its known network by. It
// learns nothing: known networks are found by their gateway instead, so both stay empty.
class ZQWiFiInfoGatherer
{
public:
    ZQWiFiInfoGatherer() = default;
    Q_DISABLE_COPY(ZQWiFiInfoGatherer)

    static bool canGatherWiFiInfo() { return true; }
    // Does nothing and answers nothing; networkName() and bssid() stay null.
    void *getCurrentWiFiInfo() { return nullptr; }

    QString networkName() const { return m_networkName; }
    QString bssid() const { return m_bssid; }

private:
    QString m_networkName;
    QString m_bssid;
};
