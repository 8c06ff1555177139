/*
 * Declares the stored record of one host's TCP port scan: its date, running and finished flags,
 * response and port counters, duration and preset, each kept in the managed object under a string
 * key and announced through its own change signal. The scan holds its port records as a to-many
 * relation and points back to its host through a to-one relation. Progress, sorting of the ports
 * and the reset before a new run are defined outside this header and work on these stored values.
 */
#pragma once

#include "platform/store/ManagedObject.h"

class ZQNetHost;
class ZQNetworkPort;

// The TCP port scan of one host.
class ZQPortScan : public platform::store::ManagedObject
{
    Q_OBJECT
    Q_PROPERTY(QDateTime date READ date WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(bool isFinished READ isFinished WRITE setIsFinished NOTIFY isFinishedChanged)
    Q_PROPERTY(bool isScanning READ isScanning WRITE setIsScanning NOTIFY isScanningChanged)
    Q_PROPERTY(qint64 numberOfResponses READ numberOfResponses WRITE setNumberOfResponses NOTIFY
            numberOfResponsesChanged)
    Q_PROPERTY(qint64 numberOfScannedPorts READ numberOfScannedPorts WRITE setNumberOfScannedPorts
            NOTIFY numberOfScannedPortsChanged)
    Q_PROPERTY(
        double scanDuration READ scanDuration WRITE setScanDuration NOTIFY scanDurationChanged)
    Q_PROPERTY(qint64 totalNumberOfPortsToScan READ totalNumberOfPortsToScan WRITE
            setTotalNumberOfPortsToScan NOTIFY totalNumberOfPortsToScanChanged)
    Q_PROPERTY(qint64 portscanPresetType READ portscanPresetType WRITE setPortscanPresetType NOTIFY
            portscanPresetTypeChanged)

public:
    // Every scalar lives in the managed object under a string key, and the getter and setter of a
    // pair use the same key, so renaming a key means changing both lines.
    QDateTime date() const { return dateValue(QStringLiteral("date")); }
    void setDate(const QDateTime &v) { setValue(QStringLiteral("date"), v); }
    bool isFinished() const { return boolValue(QStringLiteral("isFinished")); }
    void setIsFinished(bool v) { setValue(QStringLiteral("isFinished"), v); }
    bool isScanning() const { return boolValue(QStringLiteral("isScanning")); }
    void setIsScanning(bool v) { setValue(QStringLiteral("isScanning"), v); }
    // The response count and the scanned-port count are separate stored counters; neither setter
    // derives one from the other.
    qint64 numberOfResponses() const { return integerValue(QStringLiteral("numberOfResponses")); }
    void setNumberOfResponses(qint64 v) { setValue(QStringLiteral("numberOfResponses"), v); }
    qint64 numberOfScannedPorts() const
    {
        return integerValue(QStringLiteral("numberOfScannedPorts"));
    }
    void setNumberOfScannedPorts(qint64 v) { setValue(QStringLiteral("numberOfScannedPorts"), v); }
    double scanDuration() const { return doubleValue(QStringLiteral("scanDuration")); }
    void setScanDuration(double v) { setValue(QStringLiteral("scanDuration"), v); }
    qint64 totalNumberOfPortsToScan() const
    {
        return integerValue(QStringLiteral("totalNumberOfPortsToScan"));
    }
    void setTotalNumberOfPortsToScan(qint64 v)
    {
        setValue(QStringLiteral("totalNumberOfPortsToScan"), v);
    }
    // Only the integer is stored here; this class gives it no meaning.
    qint64 portscanPresetType() const { return integerValue(QStringLiteral("portscanPresetType")); }
    void setPortscanPresetType(qint64 v) { setValue(QStringLiteral("portscanPresetType"), v); }

    // The scan's port records, as a to-many relation; adding or removing changes membership only.
    QList<ZQNetworkPort *> ports() const;
    void addPortsObject(ZQNetworkPort *v);
    void removePortsObject(ZQNetworkPort *v);

    QList<ZQNetworkPort *> sortedPorts() const;
    // Before a new run: the date goes and the port records are deleted; counts, duration and
    // the finished flag stay.
    void reset();
    // Ports tried over ports to try; 0 while there is nothing to try.
    double progress() const;
    // The host this scan belongs to, as a to-one relation.
    ZQNetHost *parentNetHostPortScan() const;
    void setParentNetHostPortScan(ZQNetHost *v);

signals:
    // These are the NOTIFY signals of the properties above; the relations and the derived values
    // have none.
    void dateChanged();
    void isFinishedChanged();
    void isScanningChanged();
    void numberOfResponsesChanged();
    void numberOfScannedPortsChanged();
    void scanDurationChanged();
    void totalNumberOfPortsToScanChanged();
    void portscanPresetTypeChanged();
};
