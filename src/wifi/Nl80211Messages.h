#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

namespace wifi {

// Readers of nl80211 replies as they arrive from the kernel: a stream of netlink messages
// (netlink header, generic-netlink header, attributes), possibly ending in NLMSG_DONE or
// carrying an NLMSG_ERROR. They work on bytes alone, so the socket side stays apart and the
// same code reads replayed fixtures. Every length is checked against what is left; a message
// that does not fit ends the stream (`truncated`), an attribute that does not fit ends its
// message's attributes. Unknown commands and attributes are skipped.

// One reply stream's outcome besides its records.
struct StreamStatus
{
    // The errno of an NLMSG_ERROR with a non-zero code (positive), 0 without one.
    int error = 0;
    // A message or its generic-netlink header did not fit in the bytes.
    bool truncated = false;
    // NLMSG_DONE was seen.
    bool done = false;
};

// An entry of a GET_INTERFACE dump (NEW_INTERFACE messages).
struct InterfaceRecord
{
    int ifindex = 0;
    QString name;
    int iftype = 0;
};

// An entry of a GET_SCAN dump (NEW_SCAN_RESULTS messages with a nested NL80211_ATTR_BSS).
struct BssRecord
{
    QByteArray bssid; // 6 bytes
    int frequency = 0; // MHz
    std::optional<int> signalMbm; // mBm (1/100 dBm)
    quint16 capability = 0;
    // The SSID element's bytes; nullopt when the elements carry none (or a malformed one).
    std::optional<QByteArray> ssid;
};

// An entry of a GET_SURVEY dump (NEW_SURVEY_RESULTS messages).
struct SurveyRecord
{
    int frequency = 0;
    std::optional<int> noise; // dBm
    bool inUse = false;
};

// What the scanner stores of one access point seen in a round.
struct ScannedNetwork
{
    QString ssid;
    QString bssid; // "xx:xx:xx:xx:xx:xx", lower case
    bool isIBSS = false;
    int channel = 0;
    int frequency = 0;
    int rssi = 0; // dBm
    std::optional<int> noise; // dBm; none when the driver gives no survey for the channel
};

QList<InterfaceRecord> parseInterfaces(const QByteArray &stream, StreamStatus *status = nullptr);
QList<BssRecord> parseScanResults(const QByteArray &stream, StreamStatus *status = nullptr);
QList<SurveyRecord> parseSurvey(const QByteArray &stream, StreamStatus *status = nullptr);

// What a message of the "scan" multicast group says about one interface.
enum class ScanEvent
{
    None,
    ResultsReady,
    Aborted,
};
ScanEvent parseScanEvent(const QByteArray &stream, int ifindex);

// The SSID (element 0) of a run of information elements; nullopt when there is none, when an
// element runs past the end before it, or when it is longer than 32 bytes.
std::optional<QByteArray> ssidFromElements(const QByteArray &elements);
// SSIDs are bytes from the air: UTF-8 with replacement characters for what is not; a hidden
// SSID (empty, or NUL bytes only) reads as "".
QString decodeSsid(const QByteArray &bytes);
QString formatBssid(const QByteArray &bytes);

// The round's networks: BSS entries with a usable BSSID and signal, each with the noise of the
// survey entry of its frequency when the driver reports one.
QList<ScannedNetwork> networksFromScan(
    const QList<BssRecord> &bss, const QList<SurveyRecord> &survey);

} // namespace wifi
