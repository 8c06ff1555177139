#pragma once

#include <memory>

class NetworkScanContainer;
class NetworkScannerSettingsViewController;

// The network-scanner mode hears from the scan settings sheet when the user starts a scan.
class NetworkScannerSettingsViewControllerDelegate
{
public:
    virtual ~NetworkScannerSettingsViewControllerDelegate() = default;
    virtual void networkScannerSettingsViewControllerStartScanWithScanContainer(
        NetworkScannerSettingsViewController *, std::shared_ptr<NetworkScanContainer>)
    { }
};
