#pragma once

#include "platform/store/ManagedObject.h"

#include <optional>

class ZQWSNetwork;
class ZQWSScanResultEntry;

// One access point, by BSSID, with its measurements of every Wi-Fi pass (newest first when
// sorted). Lives in the Wi-Fi scanner's background context; nothing here reaches state of
// the main thread.
class ZQWSAntenna : public platform::store::ManagedObject
{
    Q_OBJECT
    Q_PROPERTY(bool isIBSS READ isIBSS WRITE setIsIBSS NOTIFY isIBSSChanged)
    Q_PROPERTY(qint64 channel READ channel WRITE setChannel NOTIFY channelChanged)
    Q_PROPERTY(QString bssid READ bssid WRITE setBssid NOTIFY bssidChanged)
    Q_PROPERTY(QString ssid READ ssid WRITE setSsid NOTIFY ssidChanged)
    Q_PROPERTY(qint64 phyMode READ phyMode WRITE setPhyMode NOTIFY phyModeChanged)
    Q_PROPERTY(
        qint64 securityMode READ securityMode WRITE setSecurityMode NOTIFY securityModeChanged)
    Q_PROPERTY(QString vendor READ vendor WRITE setVendor NOTIFY vendorChanged)
    Q_PROPERTY(
        qint64 frequencyMode READ frequencyMode WRITE setFrequencyMode NOTIFY frequencyModeChanged)
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(int measurementAge READ measurementAge NOTIFY measurementAgeChanged)

public:
    // A measurement's result types.
    static constexpr qint64 kNotSeen = 1;
    static constexpr qint64 kMeasured = 2;
    // The signal recorded for a pass that did not see the access point.
    static constexpr qint64 kNoSignal = -1000;
    // The age that says the recorded passes are too few to tell.
    static constexpr int kAgeUnknown = 4;

    ZQWSAntenna();

    bool isIBSS() const { return boolValue(QStringLiteral("isIBSS")); }
    void setIsIBSS(bool v) { setValue(QStringLiteral("isIBSS"), v); }
    qint64 channel() const { return integerValue(QStringLiteral("channel")); }
    void setChannel(qint64 v) { setValue(QStringLiteral("channel"), v); }
    QString bssid() const { return stringValue(QStringLiteral("bssid")); }
    // Also sets the vendor of the BSSID.
    void setBssid(const QString &v);
    QString ssid() const { return stringValue(QStringLiteral("ssid")); }
    void setSsid(const QString &v) { setValue(QStringLiteral("ssid"), v); }
    qint64 phyMode() const { return integerValue(QStringLiteral("phyMode")); }
    void setPhyMode(qint64 v) { setValue(QStringLiteral("phyMode"), v); }
    qint64 securityMode() const { return integerValue(QStringLiteral("securityMode")); }
    void setSecurityMode(qint64 v) { setValue(QStringLiteral("securityMode"), v); }
    QString vendor() const { return stringValue(QStringLiteral("vendor")); }
    void setVendor(const QString &v) { setValue(QStringLiteral("vendor"), v); }
    qint64 frequencyMode() const { return integerValue(QStringLiteral("frequencyMode")); }
    void setFrequencyMode(qint64 v) { setValue(QStringLiteral("frequencyMode"), v); }

    QList<ZQWSScanResultEntry *> scanEntrys() const;
    void addScanEntrysObject(ZQWSScanResultEntry *v);
    void removeScanEntrysObject(ZQWSScanResultEntry *v);
    ZQWSNetwork *parentWSNetwork() const;
    void setParentWSNetwork(ZQWSNetwork *v);

    // Newest first; equal dates keep the order in which they were recorded.
    QList<ZQWSScanResultEntry *> sortedScanEntrysByDate() const;
    QList<ZQWSScanResultEntry *> sortedScanEntrys() const { return sortedScanEntrysByDate(); }
    ZQWSScanResultEntry *newestScanEntry() const;
    // Of the newest measurement; none without measurements.
    std::optional<qint64> currentSignalStrength() const;
    std::optional<qint64> currentNoiseStrength() const;
    // Unless the newest pass did not see the access point (no measurement counts as active).
    bool isActive() const;
    // How many passes ago the access point was last measured among the three newest: 0 to 2;
    // 3 when longer ago with at least four passes recorded; kAgeUnknown when too few passes
    // are recorded to tell.
    int measurementAge() const { return updateMeasurementAge(); }
    int updateMeasurementAge() const;
    int connectionQualtiy2_4Ghz() const;
    int connectionQualtiy5Ghz() const;

signals:
    void isIBSSChanged();
    void channelChanged();
    void bssidChanged();
    void ssidChanged();
    void phyModeChanged();
    void securityModeChanged();
    void vendorChanged();
    void frequencyModeChanged();
    void isActiveChanged();
    void measurementAgeChanged();
};
