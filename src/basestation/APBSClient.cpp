/*
 * Keeps one base-station client's details and a rolling, newest-first signal history, and turns
 * the newest sample into quality ranks, indicator image names and a key/value dictionary for
 * display. Setters of values in that dictionary emit apbsWiFiClientDictionaryChanged; the MAC
 * address, op mode and association time are not in it and emit nothing. The quality images are
 * worked out on each call from the history's first entry.
 */
#include "basestation/APBSClient.h"

#include "basestation/MACAddressFormatterValueTransformer.h"
#include "model/net/ZQIPStringTools.h"

APBSClient::APBSClient(QObject *parent)
    : QObject(parent)
{
    // Pre-fills 50 absent samples (-200/-200), one short of kHistoryLength, so the first real
    // sample fills it to 51; until then signalStrength returns -200, not nullopt.
    for (int i = 0; i < kHistoryLength - 1; ++i)
        m_states.append(APBSClientWifiStrengthSnapshot {});
}

void APBSClient::setMacAddress(const QString &mac)
{
    m_macAddress = MACAddressFormatterValueTransformer::transformedValue(mac);
}

void APBSClient::setIpAddress(const QString &ip)
{
    m_ipAddress = ip;
    emit apbsWiFiClientDictionaryChanged();
}

void APBSClient::setName(const QString &name)
{
    m_name = name;
    emit apbsWiFiClientDictionaryChanged();
}

void APBSClient::setIconName(const QString &icon)
{
    m_iconName = icon;
    emit apbsWiFiClientDictionaryChanged();
}

void APBSClient::setVendor(const QString &vendor)
{
    m_vendor = vendor;
    emit apbsWiFiClientDictionaryChanged();
}

void APBSClient::setWifiRate(qint64 rate)
{
    m_wifiRate = rate;
    emit apbsWiFiClientDictionaryChanged();
}

void APBSClient::setChartColor(const QColor &color)
{
    m_chartColor = color;
    emit apbsWiFiClientDictionaryChanged();
}

void APBSClient::addWifiStrengthSnapshot(const APBSClientWifiStrengthSnapshot &sample)
{
    // The newest sample goes to the front; trimming from the back drops the oldest, keeping at
    // most 51 entries.
    m_states.prepend(sample);
    while (m_states.size() > kHistoryLength)
        m_states.removeLast();
    emit apbsWiFiClientDictionaryChanged();
}

std::optional<int> APBSClient::signalStrength() const
{
    if (m_states.isEmpty())
        return std::nullopt;
    return m_states.first().strength;
}

std::optional<int> APBSClient::signalNoise() const
{
    if (m_states.isEmpty())
        return std::nullopt;
    return m_states.first().noise;
}

std::optional<int> APBSClient::signalToNoiseDifference() const
{
    if (m_states.isEmpty())
        return std::nullopt;
    // Example: strength -60 and noise -92 give -32; a more negative result means a wider margin.
    return m_states.first().noise - m_states.first().strength;
}

std::optional<APBSClientWifiStrengthSnapshot> APBSClient::strengthSnapshotForIndex(int index) const
{
    if (index < 0 || index >= m_states.size())
        return std::nullopt;
    return m_states.at(index);
}

int APBSClient::compareIPAddress(const APBSClient &other) const
{
    return ZQIPStringTools::compareIPAddress(m_ipAddress, other.m_ipAddress);
}

int APBSClient::signalQuality(int strength)
{
    // Ranks -69 dBm and above as 0, -70 to -79 as 1, anything lower (the absent -200 included) as
    // 2; e.g. -75 gives 1.
    if (strength >= -69)
        return 0;
    if (strength >= -79)
        return 1;
    return 2;
}

int APBSClient::noiseQuality(int noise)
{
    // Lower noise ranks better: below -90 is 0, -90 to -86 is 1, above -86 is 2; e.g. -88 gives 1.
    if (noise < -90)
        return 0;
    if (noise <= -86)
        return 1;
    return 2;
}

namespace {

QString indicatorImage(int quality)
{
    // Rank 0, rank 1 and any other value map to the active, inactive and offline indicators.
    switch (quality) {
    case 0:
        return QStringLiteral("apwCapabilityIndicatorActive");
    case 1:
        return QStringLiteral("apwCapabilityIndicatorInactive");
    default:
        return QStringLiteral("apwCapabilityIndicatorOffline");
    }
}

} // namespace

QString APBSClient::signalQualityImageNameForSignalStrength(int quality)
{
    return indicatorImage(quality);
}

QString APBSClient::noiseQualityImageNameForSignalStrength(int quality)
{
    return indicatorImage(quality);
}

QString APBSClient::signalQualityImage() const
{
    const auto s = signalStrength();
    return s ? signalQualityImageNameForSignalStrength(signalQuality(*s)) : QString();
}

QString APBSClient::noiseQualityImage() const
{
    const auto n = signalNoise();
    return n ? noiseQualityImageNameForSignalStrength(noiseQuality(*n)) : QString();
}

QString APBSClient::snRatioQualityImage() const
{
    const auto d = signalToNoiseDifference();
    if (!d)
        return QString();
    // With the difference above: -32 is at most -26, so active; -23 lies in -25 to -21, so
    // inactive; -15 is offline.
    if (*d <= -26)
        return indicatorImage(0);
    if (*d <= -21)
        return indicatorImage(1);
    return indicatorImage(2);
}

const QStringList &APBSClient::apbsWiFiClientKeys()
{
    // The same eight keys that apbsWiFiClientDictionary fills.
    static const QStringList keys { QStringLiteral("chartColor"), QStringLiteral("name"),
        QStringLiteral("vendor"), QStringLiteral("iconName"), QStringLiteral("ipAddress"),
        QStringLiteral("signalNoise"), QStringLiteral("signalStrength"),
        QStringLiteral("wifiRate") };
    return keys;
}

QVariantMap APBSClient::apbsWiFiClientDictionary() const
{
    QVariantMap d;
    d.insert(QStringLiteral("chartColor"), m_chartColor);
    d.insert(QStringLiteral("name"), m_name);
    d.insert(QStringLiteral("vendor"), m_vendor);
    d.insert(QStringLiteral("iconName"), m_iconName);
    d.insert(QStringLiteral("ipAddress"), m_ipAddress);
    const auto noise = signalNoise();
    const auto strength = signalStrength();
    // Without any sample these two keys hold a null QVariant rather than a number.
    d.insert(QStringLiteral("signalNoise"), noise ? QVariant(*noise) : QVariant());
    d.insert(QStringLiteral("signalStrength"), strength ? QVariant(*strength) : QVariant());
    d.insert(QStringLiteral("wifiRate"), m_wifiRate);
    return d;
}
