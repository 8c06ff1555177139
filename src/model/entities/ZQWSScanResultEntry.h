/*
 * Declares one access point's measurement in one pass: result type, date, noise and signal, stored
 * by key with change signals, plus links to its pass and its access point. ZQWSAntenna reads these
 * entries to work out its current state.
 */
#pragma once

#include "platform/store/ManagedObject.h"

class ZQWSAntenna;
class ZQWSScanResult;

// One access point in one Wi-Fi pass.
class ZQWSScanResultEntry : public platform::store::ManagedObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 resultType READ resultType WRITE setResultType NOTIFY resultTypeChanged)
    Q_PROPERTY(QDateTime date READ date WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(
        qint64 noiseStrength READ noiseStrength WRITE setNoiseStrength NOTIFY noiseStrengthChanged)
    Q_PROPERTY(qint64 signalStrength READ signalStrength WRITE setSignalStrength NOTIFY
            signalStrengthChanged)

public:
    // ZQWSAntenna compares this with its kNotSeen and kMeasured.
    qint64 resultType() const { return integerValue(QStringLiteral("resultType")); }
    void setResultType(qint64 v) { setValue(QStringLiteral("resultType"), v); }
    // The date orders an access point's entries for newest-first sorting and for picking the
    // newest entry.
    QDateTime date() const { return dateValue(QStringLiteral("date")); }
    void setDate(const QDateTime &v) { setValue(QStringLiteral("date"), v); }
    qint64 noiseStrength() const { return integerValue(QStringLiteral("noiseStrength")); }
    void setNoiseStrength(qint64 v) { setValue(QStringLiteral("noiseStrength"), v); }
    // For a pass that did not see the access point, the value recorded is ZQWSAntenna::kNoSignal.
    qint64 signalStrength() const { return integerValue(QStringLiteral("signalStrength")); }
    void setSignalStrength(qint64 v) { setValue(QStringLiteral("signalStrength"), v); }

    ZQWSScanResult *parentScan() const;
    void setParentScan(ZQWSScanResult *v);
    ZQWSAntenna *parentAntenna() const;
    void setParentAntenna(ZQWSAntenna *v);

signals:
    void resultTypeChanged();
    void dateChanged();
    void noiseStrengthChanged();
    void signalStrengthChanged();
};
