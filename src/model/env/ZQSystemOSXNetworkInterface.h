#pragma once

#include "model/env/ZQSystemNetworkInterface.h"
#include "platform/NotificationCenter.h"

#include <memory>

class ZQSCNotificationManager;

namespace platform {
struct SysfsLink;
}

// One network link of a supported kind (Ethernet, Wi-Fi, bond, VLAN) with its display name,
// its icon, its live link state and its IPv4 address, kept current from the configuration
// store. Main thread only.
class ZQSystemOSXNetworkInterface : public ZQSystemNetworkInterface
{
public:
    ZQSystemOSXNetworkInterface() = default;
    ~ZQSystemOSXNetworkInterface() override;

    // A record that watches its link, or nil for an unsupported kind.
    static std::unique_ptr<ZQSystemOSXNetworkInterface> networkInterfaceWithSCInterface(
        const platform::SysfsLink &link);
    // Fills the kind, names and icon; with a name also the link and IPv4 state, and narrows
    // the manager to this link's two keys. False for an unsupported kind.
    bool analyzeSCInterface(const platform::SysfsLink &link);

    void evaluateLinkStatus();
    void evaluateIPv4Status();
    void analyzeBSDInterfaceForSCInterface();
    void linkStatusDidChange();
    void ipV4StatusDidChange();

    // "Off" for Wi-Fi, "Not Connected" for every other kind.
    static QString interfaceInactiveDescriptionStringForType(const QString &scNetworkInterfaceType);
    bool isInterfaceReadyForNetworkScan() const { return false; }

    // Created on first use.
    ZQSCNotificationManager *scNotificationManager();

    std::unique_ptr<ZQSystemNetworkInterface> copy() const override;

    QString linkKey() const;
    QString ipv4Key() const;

    QString interfaceDescription;
    QString scPropNetworkInterfaceType;
    QString scNetworkInterfaceType;
    QString scNetworkInterfaceHardwareType;
    QString iconName;
    bool linkStatus = false;

private:
    ZQSystemOSXNetworkInterface(const ZQSystemOSXNetworkInterface &other);

    std::unique_ptr<ZQSCNotificationManager> m_scNotificationManager;
    platform::NotificationCenter::Token m_linkObserver = 0;
    platform::NotificationCenter::Token m_ipv4Observer = 0;
};

inline const QString kTarvikNotificationInterfaceLinkStatusChange
    = QStringLiteral("TarvikNotificationInterfaceLinkStatusChange");
