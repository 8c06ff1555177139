#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QVariantMap>

class NetworkScanContainer;
class ZQSystemOSXNetworkInterface;

// Facts about the machine the program runs on: its name, its model, the hardware addresses of
// its network cards, its network interfaces and the one a scan should use. Main thread only.
class ZQDeviceInfoAggregator
{
public:
    ZQDeviceInfoAggregator() = default;

    // The pretty host name (/etc/machine-info), else the host name; "" when there is none.
    QString deviceName() const;
    // The firmware's product name or the device-tree model; null when neither can be read.
    static QString getOSXModelString();
    // Hardware address -> the same address, for every network card (physical Ethernet or
    // Wi-Fi link) that has one.
    QVariantMap getMACAddresses() const;

    // One record per link of a supported kind, in interface-index order.
    static std::vector<std::unique_ptr<ZQSystemOSXNetworkInterface>> allOSXNetworkInterfaces();
    // The link of the default route; null without one.
    static QString primaryNetworkInterfaceBSDName();
    static std::unique_ptr<ZQSystemOSXNetworkInterface> primaryNetworkInterface();
    // No listed interface reports itself ready for a scan, so this is always the primary
    // interface, whatever the parameters hold; nil means no interface is fit for a scan.
    static std::unique_ptr<ZQSystemOSXNetworkInterface> bestFittingInterfaceForScanContainer(
        const NetworkScanContainer *container);
};
