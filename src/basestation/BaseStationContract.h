#pragma once

#include <QString>

// What the monitor sends to a base station and relies on in return, in one place. The station
// is a device outside the program; nothing here may change without the device agreeing.
namespace basestation::contract {

// Discovery by DNS-SD.
inline const QString kServiceType = QStringLiteral("_airport._tcp.");
inline const QString kServiceDomain = QStringLiteral("local.");
inline const QString kTxtModel = QStringLiteral("syAP"); // decimal model code
inline const QString kTxtWanMac = QStringLiteral("waMA"); // "-" separated; the identifier
inline const QString kTxtNetworkName = QStringLiteral("raNm");
inline const QString kTxtRadioChannel = QStringLiteral("raCh");
inline const QString kTxtRadioMac = QStringLiteral("raMA");
inline const QString kTxtRadio2Channel = QStringLiteral("rCh2");
inline const QString kTxtRadio2Mac = QStringLiteral("raM2");
inline const QString kTxtFlags = QStringLiteral("syFl"); // hexadecimal
inline constexpr unsigned kFlagErrors = 0x20;

// Capability checks by DNS-SD.
inline const QString kDiskSharingServiceType = QStringLiteral("_afpovertcp._tcp.");
inline const QString kAirTunesServiceType = QStringLiteral("_raop._tcp.");

// SNMP v2c on UDP 161 with the stored community, else this one.
inline constexpr int kSnmpVersion = 2;
inline constexpr int kSnmpPort = 161;
inline const QString kDefaultCommunity = QStringLiteral("vorbel");
// The community used where none was stored for a station; the setting holds kDefaultCommunity
// unless the user changed it.
inline const QString kDefaultCommunitySetting = QStringLiteral("pSNMPDefaultCommunity");
// Older versions kept each station's community in the clear under this setting (identifier ->
// community); such an entry is moved to the keychain when it is first read.
inline const QString kCommunitiesSetting = QStringLiteral("pSNMPCommunityStrings");
// A station's own community: keychain service, with the normalised identifier as account.
inline const QString kCommunityKeychainService = QStringLiteral("Tarvik Base Station Community");
// The station's password (read, never sent).
inline const QString kPasswordKeychainService = QStringLiteral("AirPort Base Station");

// MIB-II.
inline const QString kSysObjectID = QStringLiteral("1.3.6.1.2.1.1.2.0");
inline const QString kSysUpTime = QStringLiteral("1.3.6.1.2.1.1.3.0");
inline const QString kIfNumber = QStringLiteral("1.3.6.1.2.1.2.1.0");
// ifTable columns; the interface index follows.
inline const QString kIfIndex = QStringLiteral("1.3.6.1.2.1.2.2.1.1.%1");
inline const QString kIfDescr = QStringLiteral("1.3.6.1.2.1.2.2.1.2.%1");
inline const QString kIfType = QStringLiteral("1.3.6.1.2.1.2.2.1.3.%1");
inline const QString kIfPhysAddress = QStringLiteral("1.3.6.1.2.1.2.2.1.6.%1");
inline const QString kIfAdminStatus = QStringLiteral("1.3.6.1.2.1.2.2.1.7.%1");
inline const QString kIfOperStatus = QStringLiteral("1.3.6.1.2.1.2.2.1.8.%1");
inline const QString kIfLastChange = QStringLiteral("1.3.6.1.2.1.2.2.1.9.%1");
inline const QString kIfInOctets = QStringLiteral("1.3.6.1.2.1.2.2.1.10.%1");
inline const QString kIfOutOctets = QStringLiteral("1.3.6.1.2.1.2.2.1.16.%1");

// The station's own subtree.
inline const QString kStationSubtree = QStringLiteral("1.3.6.1.4.1.63.501.3");
inline const QString kStationUptime = QStringLiteral("1.3.6.1.4.1.63.501.3.1.4.0");
inline const QString kStationFirmware = QStringLiteral("1.3.6.1.4.1.63.501.3.1.5.0");
inline const QString kWiFiClientCount = QStringLiteral("1.3.6.1.4.1.63.501.3.2.1.0");
inline const QString kWiFiClientTable = QStringLiteral("1.3.6.1.4.1.63.501.3.2.2");
inline constexpr int kWiFiClientColumns = 12;
inline const QString kDhcpClientCount = QStringLiteral("1.3.6.1.4.1.63.501.3.3.1.0");
inline const QString kDhcpGroup = QStringLiteral("1.3.6.1.4.1.63.501.3.3");
inline const QString kDhcpTable = QStringLiteral("1.3.6.1.4.1.63.501.3.3.2");
inline const QString kDhcpAddressColumn = QStringLiteral("1.3.6.1.4.1.63.501.3.3.2.1.2");

// The port-mapping tool, found on PATH.
inline const QString kNatTool = QStringLiteral("natutil");

} // namespace basestation::contract
