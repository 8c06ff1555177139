#pragma once

#include <memory>
#include <optional>

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One signal sample of a Wi-Fi client in dBm; -200 for both marks a poll it was absent from.
struct APBSClientWifiStrengthSnapshot
{
    QDateTime timestamp; // not set by the monitor
    int strength = -200;
    int noise = -200;
};

// A client of a base station: from its Wi-Fi table (address, mode, rate, signal history) and
// its DHCP table (IP address), named from the user's saved names. Main thread only.
class APBSClient : public QObject
{
    Q_OBJECT

public:
    static constexpr int kAbsent = -200;
    static constexpr int kHistoryLength = 51;

    explicit APBSClient(QObject *parent = nullptr);

    QString macAddress() const { return m_macAddress; }
    // Stored as ":" separated lower case, whatever the station wrote.
    void setMacAddress(const QString &mac);
    QString ipAddress() const { return m_ipAddress; }
    void setIpAddress(const QString &ip);
    QString name() const { return m_name; }
    void setName(const QString &name);
    QString iconName() const { return m_iconName; }
    void setIconName(const QString &icon);
    QString vendor() const { return m_vendor; }
    void setVendor(const QString &vendor);
    QString supportedOpMode() const { return m_supportedOpMode; }
    void setSupportedOpMode(const QString &mode) { m_supportedOpMode = mode; }
    qint64 timeAssociated() const { return m_timeAssociated; }
    void setTimeAssociated(qint64 t) { m_timeAssociated = t; }
    qint64 wifiRate() const { return m_wifiRate; }
    void setWifiRate(qint64 rate);
    QColor chartColor() const { return m_chartColor; }
    void setChartColor(const QColor &color);

    // Newest first, at most 51; a new client starts with 50 absent samples.
    const QList<APBSClientWifiStrengthSnapshot> &wifiStateArray() const { return m_states; }
    void addWifiStrengthSnapshot(const APBSClientWifiStrengthSnapshot &sample);
    // The newest sample's values; nullopt without samples.
    std::optional<int> signalStrength() const;
    std::optional<int> signalNoise() const;
    // Noise minus strength of the newest sample.
    std::optional<int> signalToNoiseDifference() const;
    std::optional<APBSClientWifiStrengthSnapshot> strengthSnapshotForIndex(int index) const;

    // -1, 0 or 1 by the numeric order of the IPv4 addresses.
    int compareIPAddress(const APBSClient &other) const;

    static int signalQuality(int strength);
    static int noiseQuality(int noise);
    static QString signalQualityImageNameForSignalStrength(int quality);
    static QString noiseQualityImageNameForSignalStrength(int quality);
    // Image names for the newest sample (empty without one).
    QString signalQualityImage() const;
    QString noiseQualityImage() const;
    QString snRatioQualityImage() const;

    static const QStringList &apbsWiFiClientKeys();
    QVariantMap apbsWiFiClientDictionary() const;

signals:
    // Any of the dictionary's values changed.
    void apbsWiFiClientDictionaryChanged();

private:
    QString m_macAddress;
    QString m_ipAddress;
    QString m_name;
    QString m_iconName;
    QString m_vendor;
    QString m_supportedOpMode;
    qint64 m_timeAssociated = 0;
    qint64 m_wifiRate = 0;
    QColor m_chartColor;
    QList<APBSClientWifiStrengthSnapshot> m_states;
};

using APBSClientRef = std::shared_ptr<APBSClient>;
