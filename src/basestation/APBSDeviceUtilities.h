#pragma once

#include <optional>

#include <QString>

class APBSNetworkInterface;
class APBSRepresentation;

// Everything the monitor knows per base-station model, by the model code of its "syAP" TXT
// key: names, interface roles, optional services, whether it can be monitored, its images
// and which ports count their traffic twice. Stateless; safe from any thread.
class APBSDeviceUtilities
{
public:
    APBSDeviceUtilities() = delete;

    static QString commonDescriptionForSyAP(int syAp);
    static QString detailDescriptionForSyAP(int syAp);

    // Null when the model has no such port.
    static QString wanInterfaceNameForSyAP(int syAp);
    static QString lanInterfaceNameForSyAP(int syAp);
    static QString guestWiFiInterfaceNameForSyAP(int syAp);
    // The same for every model.
    static QString wifi_2_4GhzInterfaceNameForSyAP(int syAp);
    static QString wifi_5GhzInterfaceNameForSyAP(int syAp);
    static QString guestWifi_2_4GhzInterfaceNameForSyAP(int syAp);
    static QString guestWifi_5GhzInterfaceNameForSyAP(int syAp);
    static QString wifiBridge_5GhzInterfaceNameForSyAP(int syAp);

    static bool canAirTunesForSyAP(int syAp);
    static bool canDiskSharingForSyAP(int syAp);
    static bool canGuestWiFiForSyAP(int syAp);
    static bool zedadedIzuvuAvailableForSyAp(int syAp);

    static QString iconNameForCommonDescription(const QString &description);
    static QString backsideImageNameForCommonDescription(const QString &description);

    // 0.5 where these models count a port's octets twice: the WAN port ("mgi1") in router
    // mode, the LAN port ("mgi0") in bridge mode; nothing elsewhere.
    static std::optional<double> apbsRequiresTroughputModifierForInterface(
        const QString &bsdName, const QString &commonDescription, bool bridgeMode);
    static std::optional<double> apbsRequiresTroughputModifierForInterface(
        const APBSNetworkInterface *interface, const APBSRepresentation *apbs);
};
