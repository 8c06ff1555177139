/*
 * Parses nl80211 reply streams into plain records, without touching a socket. forEachMessage walks
 * the netlink messages and passes each generic-netlink command and its attribute bytes to a
 * callback. forEachAttribute then walks attributes at any nesting depth. The three parse functions
 * pick their command and collect records. networksFromScan then joins BSS records with survey
 * noise by frequency into what the scanner stores.
 */
#include "wifi/Nl80211Messages.h"

#include "model/net/ZQWiFiHelpers.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/nl80211.h>

namespace wifi {

namespace {

constexpr int kHeaderLength = int(sizeof(nlmsghdr));
constexpr int kGenlHeaderLength = int(sizeof(genlmsghdr));
constexpr int kAttrHeaderLength = int(sizeof(nlattr));
constexpr int kMaxSsidLength = 32;
constexpr int kSsidElement = 0;
constexpr quint16 kCapabilityIbss = 0x0002;

// Netlink pads messages and attributes to 4 bytes: align4(5) is 8, align4(8) stays 8.
constexpr int align4(int n)
{
    return (n + 3) & ~3;
}

// A view of attribute bytes; copies nothing.
struct Span
{
    const char *data = nullptr;
    int size = 0;
};

// memcpy instead of a pointer cast, because attribute payloads need not be aligned for T.
template<class T> T readPlain(const char *p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

// Calls fn(type, payload) for each attribute that fits; stops at the first that does not.
void forEachAttribute(Span span, const std::function<void(int, Span)> &fn)
{
    int offset = 0;
    while (span.size - offset >= kAttrHeaderLength) {
        const nlattr header = readPlain<nlattr>(span.data + offset);
        const int length = header.nla_len;
        // A length below the header size would never advance the offset. One past the end would
        // read beyond the span. Both end the walk.
        if (length < kAttrHeaderLength || length > span.size - offset)
            return;
        // NLA_TYPE_MASK strips the nested and byte-order flag bits, so nested attributes match
        // their plain type numbers.
        fn(header.nla_type & NLA_TYPE_MASK,
            Span { span.data + offset + kAttrHeaderLength, length - kAttrHeaderLength });
        // If the padding of the last attribute overshoots the end, the loop condition ends the
        // walk.
        offset += align4(length);
    }
}

// Payloads shorter than the type yield nullopt, and callers fall back through value_or or leave
// the field empty.
std::optional<quint32> u32(Span s)
{
    if (s.size < 4)
        return std::nullopt;
    return readPlain<quint32>(s.data);
}

std::optional<qint32> s32(Span s)
{
    if (s.size < 4)
        return std::nullopt;
    return readPlain<qint32>(s.data);
}

std::optional<quint16> u16(Span s)
{
    if (s.size < 2)
        return std::nullopt;
    return readPlain<quint16>(s.data);
}

std::optional<qint8> s8(Span s)
{
    if (s.size < 1)
        return std::nullopt;
    return qint8(s.data[0]);
}

// Calls fn(genlCommand, attributes) for each generic-netlink message of the stream.
void forEachMessage(
    const QByteArray &stream, StreamStatus *status, const std::function<void(int, Span)> &fn)
{
    StreamStatus local;
    StreamStatus &st = status ? *status : local;
    // The status is reset, so a reused StreamStatus never keeps flags from an earlier stream.
    st = StreamStatus();
    const char *data = stream.constData();
    // Clamping to INT_MAX keeps every later offset and length in int range.
    const int size = int(qMin<qsizetype>(stream.size(), INT_MAX));
    int offset = 0;
    while (offset < size) {
        if (size - offset < kHeaderLength) {
            st.truncated = true;
            return;
        }
        const nlmsghdr header = readPlain<nlmsghdr>(data + offset);
        const qint64 length = header.nlmsg_len;
        if (length < kHeaderLength || length > size - offset) {
            st.truncated = true;
            return;
        }
        const Span payload { data + offset + kHeaderLength, int(length) - kHeaderLength };
        if (header.nlmsg_type == NLMSG_DONE) {
            st.done = true;
            return;
        }
        if (header.nlmsg_type == NLMSG_ERROR) {
            // A code of 0 is an ACK, so the loop goes on to the next message.
            if (const std::optional<qint32> code = s32(payload); code && *code != 0) {
                // A negative errno; a positive code is no errno at all.
                st.error = *code > 0 ? EPROTO : *code == INT_MIN ? INT_MAX : -*code;
                return;
            }
        } else if (header.nlmsg_type >= NLMSG_MIN_TYPE) {
            if (payload.size < kGenlHeaderLength) {
                st.truncated = true;
                return;
            }
            const genlmsghdr genl = readPlain<genlmsghdr>(payload.data);
            fn(genl.cmd,
                Span { payload.data + kGenlHeaderLength, payload.size - kGenlHeaderLength });
        }
        // length is at most what is left, so the int cast holds. Aligning keeps the next header on
        // the 4-byte boundary where it starts.
        offset += align4(int(length));
    }
}

QByteArray bytesOf(Span s)
{
    return QByteArray(s.data, s.size);
}

} // namespace

QList<InterfaceRecord> parseInterfaces(const QByteArray &stream, StreamStatus *status)
{
    QList<InterfaceRecord> out;
    // A message of another command is ignored, and so is an entry without both a positive index
    // and a name. Neither ends the stream.
    forEachMessage(stream, status, [&](int cmd, Span attrs) {
        if (cmd != NL80211_CMD_NEW_INTERFACE)
            return;
        InterfaceRecord record;
        forEachAttribute(attrs, [&](int type, Span value) {
            switch (type) {
            case NL80211_ATTR_IFINDEX:
                // A missing or short index reads as 0, which drops the record below.
                record.ifindex = int(u32(value).value_or(0));
                break;
            case NL80211_ATTR_IFNAME: {
                // A NUL-terminated name of at most IFNAMSIZ - 1 characters.
                const int length = int(qstrnlen(value.data, uint(value.size)));
                if (length > 0 && length < 16)
                    record.name = QString::fromUtf8(value.data, length);
                break;
            }
            case NL80211_ATTR_IFTYPE:
                record.iftype = int(u32(value).value_or(0));
                break;
            default:
                break;
            }
        });
        // Devices without a network interface (P2P devices) have no name to scan by.
        if (record.ifindex > 0 && !record.name.isEmpty())
            out << record;
    });
    return out;
}

QList<BssRecord> parseScanResults(const QByteArray &stream, StreamStatus *status)
{
    QList<BssRecord> out;
    forEachMessage(stream, status, [&](int cmd, Span attrs) {
        if (cmd != NL80211_CMD_NEW_SCAN_RESULTS)
            return;
        // One message can carry several BSS attributes, and each one gives a record. Records are
        // kept even without a BSSID or signal; networksFromScan filters them.
        forEachAttribute(attrs, [&](int type, Span bssAttrs) {
            if (type != NL80211_ATTR_BSS)
                return;
            BssRecord record;
            std::optional<QByteArray> probeSsid, beaconSsid;
            forEachAttribute(bssAttrs, [&](int bssType, Span value) {
                switch (bssType) {
                case NL80211_BSS_BSSID:
                    if (value.size == 6)
                        record.bssid = bytesOf(value);
                    break;
                case NL80211_BSS_FREQUENCY:
                    // Frequencies above INT_MAX are clamped rather than wrapping negative.
                    record.frequency = int(qMin<quint32>(u32(value).value_or(0), INT_MAX));
                    break;
                case NL80211_BSS_SIGNAL_MBM:
                    record.signalMbm = s32(value);
                    break;
                case NL80211_BSS_CAPABILITY:
                    record.capability = u16(value).value_or(0);
                    break;
                case NL80211_BSS_INFORMATION_ELEMENTS:
                    probeSsid = ssidFromElements(bytesOf(value));
                    break;
                case NL80211_BSS_BEACON_IES:
                    beaconSsid = ssidFromElements(bytesOf(value));
                    break;
                default:
                    break;
                }
            });
            // The information-elements SSID is preferred. The beacon one is used only when the
            // former is missing or malformed, or when that attribute is absent.
            record.ssid = probeSsid ? probeSsid : beaconSsid;
            out << record;
        });
    });
    return out;
}

QList<SurveyRecord> parseSurvey(const QByteArray &stream, StreamStatus *status)
{
    QList<SurveyRecord> out;
    forEachMessage(stream, status, [&](int cmd, Span attrs) {
        if (cmd != NL80211_CMD_NEW_SURVEY_RESULTS)
            return;
        forEachAttribute(attrs, [&](int type, Span info) {
            if (type != NL80211_ATTR_SURVEY_INFO)
                return;
            SurveyRecord record;
            forEachAttribute(info, [&](int infoType, Span value) {
                switch (infoType) {
                case NL80211_SURVEY_INFO_FREQUENCY:
                    record.frequency = int(qMin<quint32>(u32(value).value_or(0), INT_MAX));
                    break;
                case NL80211_SURVEY_INFO_NOISE:
                    record.noise = s8(value);
                    break;
                case NL80211_SURVEY_INFO_IN_USE:
                    // IN_USE is a flag attribute: its presence alone means true.
                    record.inUse = true;
                    break;
                default:
                    break;
                }
            });
            // Entries without a frequency cannot be matched to a BSS, so they are dropped.
            if (record.frequency > 0)
                out << record;
        });
    });
    return out;
}

ScanEvent parseScanEvent(const QByteArray &stream, int ifindex)
{
    ScanEvent event = ScanEvent::None;
    forEachMessage(stream, nullptr, [&](int cmd, Span attrs) {
        if (cmd != NL80211_CMD_NEW_SCAN_RESULTS && cmd != NL80211_CMD_SCAN_ABORTED)
            return;
        bool ours = false;
        forEachAttribute(attrs, [&](int type, Span value) {
            // Comparing the optional to the index makes a missing or short attribute count as not
            // ours.
            if (type == NL80211_ATTR_IFINDEX && u32(value) == quint32(ifindex))
                ours = true;
        });
        // Only the first matching message decides, so a later abort in the same batch does not
        // override results already reported.
        if (ours && event == ScanEvent::None)
            event = cmd == NL80211_CMD_SCAN_ABORTED ? ScanEvent::Aborted : ScanEvent::ResultsReady;
    });
    return event;
}

std::optional<QByteArray> ssidFromElements(const QByteArray &elements)
{
    const auto *data = reinterpret_cast<const unsigned char *>(elements.constData());
    const qsizetype size = elements.size();
    qsizetype offset = 0;
    // Each element is an id byte, a length byte and that many payload bytes. For example, 00 04
    // 'a' 'b' 'c' 'd' yields "abcd".
    while (size - offset >= 2) {
        const int id = data[offset];
        const int length = data[offset + 1];
        if (length > size - offset - 2)
            return std::nullopt;
        // Only the first SSID element counts. A zero-length one returns an empty array, not
        // nullopt.
        if (id == kSsidElement) {
            if (length > kMaxSsidLength)
                return std::nullopt;
            return QByteArray(elements.constData() + offset + 2, length);
        }
        offset += 2 + length;
    }
    return std::nullopt;
}

QString decodeSsid(const QByteArray &bytes)
{
    // An empty array also passes, since 0 NULs equals size 0.
    if (bytes.count('\0') == bytes.size())
        return QStringLiteral("");
    return QString::fromUtf8(bytes);
}

QString formatBssid(const QByteArray &bytes)
{
    // toHex gives lower-case pairs: 0A 1B… becomes "0a:1b:…".
    return QString::fromLatin1(bytes.toHex(':'));
}

QList<ScannedNetwork> networksFromScan(
    const QList<BssRecord> &bss, const QList<SurveyRecord> &survey)
{
    QList<ScannedNetwork> out;
    for (const BssRecord &record : bss) {
        // Without an address the access point cannot be followed; without a signal there is
        // nothing to record (drivers that report only an unspecified quality).
        if (record.bssid.size() != 6 || !record.signalMbm)
            continue;
        ScannedNetwork network;
        network.bssid = formatBssid(record.bssid);
        network.ssid = record.ssid ? decodeSsid(*record.ssid) : QStringLiteral("");
        network.isIBSS = (record.capability & kCapabilityIbss) != 0;
        network.frequency = record.frequency;
        network.channel = ZQWiFiHelpers::channelForFrequency(record.frequency);
        // Integer division truncates toward zero: −6550 mBm gives −65 dBm.
        network.rssi = *record.signalMbm / 100;
        // The first survey entry on the same frequency that carries noise wins. Entries without
        // noise are passed over.
        for (const SurveyRecord &channel : survey) {
            if (channel.frequency == record.frequency && channel.noise) {
                network.noise = channel.noise;
                break;
            }
        }
        out << network;
    }
    return out;
}

} // namespace wifi
