/*
 * Answers per-model questions about a base station from one static table keyed by the syAP model
 * code: each query finds the model's row by a linear scan and returns one field, falling back to a
 * shared unknown row. The fixed Wi-Fi interface names ignore the table, and the icon and image
 * helpers match on the common description text instead. The throughput helpers combine a port's
 * name, the model's description and bridge mode to decide which counters are halved.
 */
#include "basestation/APBSDeviceUtilities.h"

#include "basestation/APBSNetworkInterface.h"
#include "basestation/APBSRepresentation.h"

namespace {

// One table row: the model code, a short and a long description, the LAN, WAN and guest port
// names, and four capability flags read by the can… queries and zedadedIzuvuAvailableForSyAp.
struct Model
{
    int code;
    const char *common;
    const char *detail;
    const char *lan; // nullptr: none
    const char *wan;
    const char *guest;
    // Read by zedadedIzuvuAvailableForSyAp; false only for code 119 and for unknown codes.
    bool monitor;
    bool airTunes;
    bool disk;
    bool guestWiFi;
};

// Serves as both the common and the detailed description of the unknown row.
const char kUnknown[] = "Model Unknown";

// clang-format off
const Model kModels[] = {
    { 0, "AirPort Wireless Device", "AirPort Base Station", "mgi0", "mgi1", "mgi0", true, false, false, false },
    { 1, "AirPort Base Station", "AirPort Base Station", "mgi0", "mgi1", "mgi0", true, false, false, false },
    { 3, "AirPort Extreme", "AirPort Extreme with 802.11g", "mgi0", "mgi1", "mgi0", true, false, false, false },
    { 102, "AirPort Express", "AirPort Express 802.11g", "et0", nullptr, "gec0", true, true, false, false },
    { 104, "AirPort Extreme", "AirPort Extreme 802.11n (1st Generation)", "mgi0", "gec0", "wlan2", true, false, true, false },
    { 105, "AirPort Extreme", "AirPort Extreme 802.11n (2nd Generation)", "mgi0", "gec0", "wlan2", true, false, true, false },
    { 106, "Time Capsule", "Time Capsule 802.11n (1st Generation)", "gec0", "vlan1", "mgi0", true, false, true, false },
    { 107, "AirPort Express", "AirPort Express 802.11n (1st Generation)", "gec0", nullptr, "gec0", true, true, false, false },
    { 108, "AirPort Extreme", "AirPort Extreme 802.11n (3rd Generation)", "mgi0", "gec0", "mgi2", true, false, true, false },
    { 109, "Time Capsule", "Time Capsule 802.11n (2nd Generation)", "mgi0", "gec0", "wlan2", true, false, true, false },
    { 113, "Time Capsule", "Time Capsule 802.11n (3rd Generation)", "mgi0", "mgi1", "wlan2", true, false, true, true },
    { 114, "AirPort Extreme", "AirPort Extreme 802.11n (4th Generation)", "mgi0", "mgi1", "wlan2", true, false, true, true },
    { 115, "AirPort Express 2nd Gen.", "AirPort Express 802.11n (2nd Generation)", "gec0", nullptr, "gec0", true, true, false, true },
    { 116, "Time Capsule", "Time Capsule 802.11n (4th Generation)", "mgi0", "mgi1", "wlan2", true, false, true, true },
    { 117, "AirPort Extreme", "AirPort Extreme 802.11n (5th Generation)", "mgi0", "mgi1", "wlan2", true, false, true, true },
    { 119, "Time Capsule AC", "Time Capsule 802.11ac (5th Generation)", "mgi0", "mgi1", "wlan2", false, false, true, true },
};
// clang-format on

// Codes 2, 103, 110-112, 118 and every code not listed.
const Model kUnknownModel
    = { -1, kUnknown, kUnknown, "mgi0", "mgi1", "mgi0", false, false, false, false };

// Linear scan over the 16 rows; a code with no row, such as 2 or -5, gets kUnknownModel, whose
// port names match the first rows and whose flags are all false.
const Model &model(int syAp)
{
    for (const Model &m : kModels) {
        if (m.code == syAp)
            return m;
    }
    return kUnknownModel;
}

QString text(const char *s)
{
    // A null pointer becomes a null QString, which is how a model without a WAN port reports none.
    return s ? QString::fromLatin1(s) : QString();
}

} // namespace

QString APBSDeviceUtilities::commonDescriptionForSyAP(int syAp)
{
    return text(model(syAp).common);
}

QString APBSDeviceUtilities::detailDescriptionForSyAP(int syAp)
{
    return text(model(syAp).detail);
}

QString APBSDeviceUtilities::wanInterfaceNameForSyAP(int syAp)
{
    return text(model(syAp).wan);
}

QString APBSDeviceUtilities::lanInterfaceNameForSyAP(int syAp)
{
    return text(model(syAp).lan);
}

QString APBSDeviceUtilities::guestWiFiInterfaceNameForSyAP(int syAp)
{
    return text(model(syAp).guest);
}

// The code is ignored: every model answers wlan0 here, and likewise wlan1 to wlan4 in the four
// methods below.
QString APBSDeviceUtilities::wifi_2_4GhzInterfaceNameForSyAP(int)
{
    return QStringLiteral("wlan0");
}

QString APBSDeviceUtilities::wifi_5GhzInterfaceNameForSyAP(int)
{
    return QStringLiteral("wlan1");
}

QString APBSDeviceUtilities::guestWifi_2_4GhzInterfaceNameForSyAP(int)
{
    return QStringLiteral("wlan2");
}

QString APBSDeviceUtilities::guestWifi_5GhzInterfaceNameForSyAP(int)
{
    return QStringLiteral("wlan3");
}

QString APBSDeviceUtilities::wifiBridge_5GhzInterfaceNameForSyAP(int)
{
    return QStringLiteral("wlan4");
}

bool APBSDeviceUtilities::canAirTunesForSyAP(int syAp)
{
    return model(syAp).airTunes;
}

bool APBSDeviceUtilities::canDiskSharingForSyAP(int syAp)
{
    return model(syAp).disk;
}

bool APBSDeviceUtilities::canGuestWiFiForSyAP(int syAp)
{
    return model(syAp).guestWiFi;
}

bool APBSDeviceUtilities::zedadedIzuvuAvailableForSyAp(int syAp)
{
    return model(syAp).monitor;
}

QString APBSDeviceUtilities::iconNameForCommonDescription(const QString &description)
{
    // Exact, case-sensitive matches on the common description; anything else, the unknown text
    // included, gets the default icon.
    if (description == QLatin1String("AirPort Express"))
        return QStringLiteral("com.apple.airport-express");
    if (description == QLatin1String("AirPort Express 2nd Gen."))
        return QStringLiteral("com.apple.airport-express2nd");
    if (description == QLatin1String("Time Capsule"))
        return QStringLiteral("com.apple.time-capsule");
    if (description == QLatin1String("Time Capsule AC"))
        return QStringLiteral("com.apple.airport-extreme-tower");
    return QStringLiteral("com.apple.airport-extreme");
}

QString APBSDeviceUtilities::backsideImageNameForCommonDescription(const QString &description)
{
    // Only two descriptions have an image of their own; every other one, unknown included, gets
    // the default.
    if (description == QLatin1String("AirPort Express"))
        return QStringLiteral("apwAirportExpressBacksideSmall");
    if (description == QLatin1String("AirPort Express 2nd Gen."))
        return QStringLiteral("apwAirportExpress2ndBacksideSmall");
    return QStringLiteral("apwAirportExtremeBacksideSmall");
}

std::optional<double> APBSDeviceUtilities::apbsRequiresTroughputModifierForInterface(
    const QString &bsdName, const QString &commonDescription, bool bridgeMode)
{
    // A substring test, so any description that contains one of the three family names counts; the
    // unknown text contains none and yields nullopt.
    const bool affectedModel = commonDescription.contains(QLatin1String("Time Capsule"))
        || commonDescription.contains(QLatin1String("AirPort Extreme"))
        || commonDescription.contains(QLatin1String("AirPort Express"));
    if (!affectedModel)
        return std::nullopt;
    // Example: "mgi1" in router mode, or "mgi0" in bridge mode, gives 0.5; "mgi1" in bridge mode,
    // or "gec0" in either mode, gives nullopt.
    if ((bsdName == QLatin1String("mgi0") && bridgeMode)
        || (bsdName == QLatin1String("mgi1") && !bridgeMode))
        return 0.5;
    return std::nullopt;
}

std::optional<double> APBSDeviceUtilities::apbsRequiresTroughputModifierForInterface(
    const APBSNetworkInterface *interface, const APBSRepresentation *apbs)
{
    // Either pointer null gives nullopt; otherwise the station's code is turned into its common
    // description before the string overload decides.
    if (!interface || !apbs)
        return std::nullopt;
    return apbsRequiresTroughputModifierForInterface(interface->bsdName(),
        commonDescriptionForSyAP(int(apbs->syAp())), apbs->bridgeModeActive());
}
