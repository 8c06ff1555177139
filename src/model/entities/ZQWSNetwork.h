#pragma once

#include "model/entities/ZQWSAntenna.h"
#include "platform/store/ManagedObject.h"

// The access points that share one SSID, with the figures of the strongest and freshest of
// them. A network announces changes of its figures whenever one of its access points gets a
// new measurement, for as long as the access point belongs to it.
class ZQWSNetwork : public platform::store::ManagedObject
{
    Q_OBJECT
    Q_PROPERTY(bool isIBSS READ isIBSS WRITE setIsIBSS NOTIFY isIBSSChanged)
    Q_PROPERTY(qint64 phyMode READ phyMode WRITE setPhyMode NOTIFY phyModeChanged)
    Q_PROPERTY(QString ssid READ ssid WRITE setSsid NOTIFY ssidChanged)
    Q_PROPERTY(QString vendor READ vendor WRITE setVendor NOTIFY vendorChanged)
    Q_PROPERTY(
        qint64 securityMode READ securityMode WRITE setSecurityMode NOTIFY securityModeChanged)
    Q_PROPERTY(qint64 channel READ channel WRITE setChannel NOTIFY channelChanged)
    Q_PROPERTY(
        qint64 frequencyMode READ frequencyMode WRITE setFrequencyMode NOTIFY frequencyModeChanged)
    Q_PROPERTY(int strongestSignal READ strongestSignal NOTIFY strongestSignalChanged)
    Q_PROPERTY(float strongestSignalAsPercentage READ strongestSignalAsPercentage NOTIFY
            strongestSignalChanged)
    Q_PROPERTY(ZQWSAntenna *strongestAntenna READ strongestAntenna NOTIFY strongestSignalChanged)
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(int measurementAge READ measurementAge NOTIFY measurementAgeChanged)
    Q_PROPERTY(bool hasMultipleAntennas READ hasMultipleAntennas NOTIFY hasMultipleAntennasChanged)

public:
    // frequencyMode of a network whose access points use both bands.
    static constexpr qint64 kBothBands = 2;

    ZQWSNetwork();

    bool isIBSS() const { return boolValue(QStringLiteral("isIBSS")); }
    void setIsIBSS(bool v) { setValue(QStringLiteral("isIBSS"), v); }
    qint64 phyMode() const { return integerValue(QStringLiteral("phyMode")); }
    void setPhyMode(qint64 v) { setValue(QStringLiteral("phyMode"), v); }
    QString ssid() const { return stringValue(QStringLiteral("ssid")); }
    void setSsid(const QString &v) { setValue(QStringLiteral("ssid"), v); }
    QString vendor() const { return stringValue(QStringLiteral("vendor")); }
    void setVendor(const QString &v) { setValue(QStringLiteral("vendor"), v); }
    qint64 securityMode() const { return integerValue(QStringLiteral("securityMode")); }
    void setSecurityMode(qint64 v) { setValue(QStringLiteral("securityMode"), v); }
    qint64 channel() const { return integerValue(QStringLiteral("channel")); }
    void setChannel(qint64 v) { setValue(QStringLiteral("channel"), v); }
    qint64 frequencyMode() const { return integerValue(QStringLiteral("frequencyMode")); }
    void setFrequencyMode(qint64 v) { setValue(QStringLiteral("frequencyMode"), v); }

    QList<ZQWSAntenna *> antennas() const;
    void addAntennasObject(ZQWSAntenna *v);
    void removeAntennasObject(ZQWSAntenna *v);

    // Adds the access point, from then on announces its new measurements, and updates the
    // common vendor and band.
    void addNewAntenna(ZQWSAntenna *antenna);
    // An access point of this network tells it that its "scanEntrys" changed.
    void observeValueForKeyPath(const QString &keyPath, ZQWSAntenna *antenna);

    // The highest current signal (noise) of the access points, ZQWSAntenna::kNoSignal without
    // any measured one.
    int strongestSignal() const;
    int strongestNoise() const;
    float strongestSignalAsPercentage() const;
    float strongestNoiseAsPercentage() const;
    // The access point with the smallest difference of current signal and noise (below 1000;
    // the first of equals); nil without access points.
    ZQWSAntenna *strongestAntenna() const;
    // The freshest age of the access points (ZQWSAntenna::measurementAge), kAgeUnknown when
    // none can tell.
    int measurementAge() const;
    bool isActive() const;
    bool hasMultipleAntennas() const { return toManyCount(QStringLiteral("antennas")) > 1; }
    // vendor: the access points' common vendor, "Multiple vendors" when they differ.
    void updateVendorString();
    // frequencyMode: the access points' common band, kBothBands when they differ.
    void updateFrequencyMode();
    QString iconName() const;
    QString phyModeString() const;
    QString securityModeString() const;

signals:
    void isIBSSChanged();
    void phyModeChanged();
    void ssidChanged();
    void vendorChanged();
    void securityModeChanged();
    void channelChanged();
    void frequencyModeChanged();
    void strongestSignalChanged();
    void isActiveChanged();
    void measurementAgeChanged();
    void hasMultipleAntennasChanged();

private:
    void announceMeasurementChange();
};
