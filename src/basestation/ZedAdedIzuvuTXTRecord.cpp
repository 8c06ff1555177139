/*
 * Turns raw TXT record bytes into a ZedAdedIzuvuTXTRecord. Each key=value entry is split on commas
 * into fields, and then the known fields are parsed: the model number and the channels by
 * leadingInteger, the flags by interpreteSyFl. Each radio is filed under 2.4 or 5 GHz by its
 * channel number, not by the key it came from.
 */
#include "basestation/ZedAdedIzuvuTXTRecord.h"

#include "basestation/BaseStationContract.h"
#include "model/net/ZQWiFiHelpers.h"
#include "platform/dnssd/TxtRecord.h"

#include <algorithm>
#include <limits>

namespace c = basestation::contract;

// Skips leading white space and one sign, then reads decimal digits up to the first other
// character. " -42ab" gives -42 and "abc" gives 0. The check before each digit saturates instead
// of overflowing: to max, or to min when the sign is minus.
qint64 ZedAdedIzuvuTXTRecord::leadingInteger(const QString &text)
{
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9');
         ++i) {
        const int digit = text.at(i).unicode() - '0';
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return negative ? std::numeric_limits<qint64>::min()
                            : std::numeric_limits<qint64>::max();
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

bool ZedAdedIzuvuTXTRecord::interpreteSyFl(const QString &flags)
{
    // A hexadecimal number ("0x" allowed); only its low byte matters.
    QString text = flags.trimmed();
    // Parsing stops at the first character that is not a hex digit, so "0x2A zz" reads 0x2A. Empty
    // or unreadable text reads 0 and reports no errors.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    quint32 value = 0;
    for (const QChar ch : text) {
        const qsizetype digit = QStringLiteral("0123456789abcdef").indexOf(ch.toLower());
        if (digit < 0)
            break;
        value = (value << 4) | quint32(digit);
    }
    return (value & c::kFlagErrors) != 0;
}

ZedAdedIzuvuTXTRecord ZedAdedIzuvuTXTRecord::decode(const QByteArray &txtRecordData)
{
    ZedAdedIzuvuTXTRecord record;
    const auto txt = platform::dnssd::TxtRecord::decode(txtRecordData);
    for (const auto &entry : txt.entries()) {
        if (!entry.value)
            continue; // a key without value says nothing
        // The entry is rejoined and split again so that both forms read alike: key "syAP" with
        // value "114,waMA=00-11" gives the fields syAP=114 and waMA=00-11. An item that does not
        // split into exactly two parts, such as a value that holds '=', is dropped. A repeated key
        // keeps its last value.
        const QString text = entry.key + QLatin1Char('=') + QString::fromUtf8(*entry.value);
        for (const QString &item : text.split(QLatin1Char(','))) {
            const QStringList parts = item.split(QLatin1Char('='));
            if (parts.size() == 2)
                record.fields.insert(parts.at(0), parts.at(1));
        }
    }
    const QMap<QString, QString> &f = record.fields;
    if (const auto model = f.constFind(c::kTxtModel); model != f.cend())
        record.syAp = leadingInteger(*model);
    record.networkName = f.value(c::kTxtNetworkName);
    record.uniqueIdentifier = f.value(c::kTxtWanMac);
    record.hasErrors = interpreteSyFl(f.value(c::kTxtFlags));
    const auto radio = [&](const QString &channelKey, const QString &macKey) {
        const QString channel = f.value(channelKey);
        if (channel.isEmpty())
            return;
        // Both radios go through the same band check, so when both channels fall in one band the
        // second radio replaces the first there.
        const int number = int(std::clamp<qint64>(leadingInteger(channel),
            std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        const Radio found { f.value(macKey), channel };
        if (ZQWiFiHelpers::frequencyModeForChannel(number) == ZQWiFiHelpers::Band5GHz)
            record.radio5Ghz = found;
        else
            record.radio2_4Ghz = found;
    };
    radio(c::kTxtRadioChannel, c::kTxtRadioMac);
    radio(c::kTxtRadio2Channel, c::kTxtRadio2Mac);
    return record;
}
