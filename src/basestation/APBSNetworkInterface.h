#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

// One counter sample of an interface: the station's sysUpTime (hundredths of a second) and
// its ifInOctets / ifOutOctets, stamped with the local time it arrived.
struct APBSNetworkInterfaceThroughputSnapshot
{
    qint64 timestamp = 0;
    quint64 inOctets = 0;
    quint64 outOctets = 0;
    QDateTime timeOfArrival;
};

// One interval's speeds in kByte/s.
struct APBSNetworkInterfaceCalculatedSpeed
{
    qint64 inSpeed = 0;
    qint64 outSpeed = 0;
    qint64 largestValue() const { return outSpeed > inSpeed ? outSpeed : inSpeed; }
};

using APBSCalculatedSpeedRef = std::shared_ptr<const APBSNetworkInterfaceCalculatedSpeed>;

// What the monitor knows of one interface of a base station: its last counters, the last ten
// samples and the speeds of up to 43 intervals, with running totals, the largest interval and
// texts for display. Main thread only.
class APBSNetworkInterface : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString bsdName READ bsdName NOTIFY bsdNameChanged)
    Q_PROPERTY(QString inSpeed READ inSpeed NOTIFY calculatedSpeedArrayChanged)
    Q_PROPERTY(QString outSpeed READ outSpeed NOTIFY calculatedSpeedArrayChanged)
    Q_PROPERTY(bool isActive READ isActive NOTIFY largestSpeedSnapshotChanged)
    Q_PROPERTY(QString totalDataInString READ totalDataInString NOTIFY inOctetsChanged)

public:
    static constexpr int kMaxSamples = 10;
    static constexpr int kMaxIntervals = 43;
    // A sample older than this (seconds, local time) no longer makes a speed.
    static constexpr double kStaleAfterSeconds = 2.1;

    explicit APBSNetworkInterface(
        const QString &description = QString(), QObject *parent = nullptr);

    QString bsdName() const { return m_bsdName; }
    void setBsdName(const QString &name);
    QString description() const { return m_description; }
    void setDescription(const QString &d) { m_description = d; }
    int interfaceNumber() const { return m_interfaceNumber; }
    void setInterfaceNumber(int n) { m_interfaceNumber = n; }
    quint64 inOctets() const { return m_inOctets; }
    void setInOctets(quint64 v);
    quint64 outOctets() const { return m_outOctets; }
    void setOutOctets(quint64 v) { m_outOctets = v; }
    bool adminStatus() const { return m_adminStatus; }
    void setAdminStatus(bool up) { m_adminStatus = up; }
    bool operationalStatus() const { return m_operationalStatus; }
    void setOperationalStatus(bool up) { m_operationalStatus = up; }
    double speedModifier() const { return m_speedModifier; }
    void setSpeedModifier(double m) { m_speedModifier = m; }

    const QList<APBSNetworkInterfaceThroughputSnapshot> &speedSnaphotsArray() const
    {
        return m_samples;
    }
    const QList<APBSCalculatedSpeedRef> &calculatedSpeedArray() const { return m_intervals; }
    APBSCalculatedSpeedRef largestSpeedSnapshot() const { return m_largest; }
    qint64 totalInSpeedOfAllSnapshots() const { return m_totalIn; }
    qint64 totalOutSpeedOfAllSnapshots() const { return m_totalOut; }
    qint64 sumInOctets() const { return m_sumIn; }
    qint64 sumOutOctets() const { return m_sumOut; }

    // Newest first; the oldest goes when an eleventh arrives. now stamps timeOfArrival.
    void addThroughputSnapshot(
        APBSNetworkInterfaceThroughputSnapshot sample, const QDateTime &now = currentTime());
    // One interval from the two newest samples (nothing with fewer than two).
    virtual void calculateSpeedSnapshot(const QDateTime &now = currentTime());
    void determineLargestCalculatedSpeedItem();
    // Forgets the samples and the speeds: what comes next starts a new history.
    void clearSpeedHistory();

    // The newest interval's speed text; sets the unit as a side effect. Null without history.
    QString inSpeed();
    QString outSpeed();
    QString inSpeedUnit() const { return m_inSpeedUnit; }
    QString outSpeedUnit() const { return m_outSpeedUnit; }
    std::optional<qint64> inSpeedAsNumber() const;
    std::optional<qint64> outSpeedAsNumber() const;
    bool isActive() const;
    // The in counter as an unsigned 64-bit decimal.
    QString totalDataInString() const;

    // Bytes per second to kByte/s, the integer part.
    static qint64 byteThroughputAsMiBi(qint64 bytesPerSecond);
    static QString userFormattedThroughputString(double kiloBytesPerSecond, QString *unit);
    static QString miBiThroughputAsMiBiString(double kiloBytesPerSecond, QString *unit);

    static QDateTime currentTime() { return QDateTime::currentDateTimeUtc(); }

signals:
    void bsdNameChanged();
    void inOctetsChanged();
    void calculatedSpeedArrayChanged();
    void largestSpeedSnapshotChanged();

protected:
    // Steps shared with the combined interface: insert, largest, totals, bound the history.
    void recordInterval(const APBSCalculatedSpeedRef &interval);
    void resetSums()
    {
        m_sumIn = 0;
        m_sumOut = 0;
    }
    void addToSums(qint64 in, qint64 out)
    {
        m_sumIn += in;
        m_sumOut += out;
    }

private:
    void setLargest(const APBSCalculatedSpeedRef &interval);

    QString m_bsdName;
    QString m_description;
    int m_interfaceNumber = 0;
    quint64 m_inOctets = 0;
    quint64 m_outOctets = 0;
    bool m_adminStatus = true;
    bool m_operationalStatus = false;
    double m_speedModifier = 1.0;
    QList<APBSNetworkInterfaceThroughputSnapshot> m_samples;
    QList<APBSCalculatedSpeedRef> m_intervals;
    APBSCalculatedSpeedRef m_largest;
    qint64 m_totalIn = 0;
    qint64 m_totalOut = 0;
    qint64 m_sumIn = 0;
    qint64 m_sumOut = 0;
    QString m_inSpeedUnit;
    QString m_outSpeedUnit;
};

// The sum of several interfaces (the Wi-Fi ones): each interval adds up its members' newest.
class APBSNetworkCombinedInterface : public APBSNetworkInterface
{
    Q_OBJECT

public:
    using APBSNetworkInterface::APBSNetworkInterface;

    // Adds a member once.
    void addInterface(APBSNetworkInterface *member);
    const QList<APBSNetworkInterface *> &memberInterfaces() const { return m_members; }

    void calculateSpeedSnapshot(const QDateTime &now = currentTime()) override;

private:
    QList<APBSNetworkInterface *> m_members; // not owned
};

// One row of the debug table: an interface with its type, address and last change.
class APBSNetworkInterfaceDebug : public APBSNetworkInterface
{
    Q_OBJECT

public:
    using APBSNetworkInterface::APBSNetworkInterface;

    int type = 0;
    QString macAddress;
    qint64 lastChange = 0;
};

// The WAN or LAN side as the port-mapping tool reports it; values as the tool gives them.
struct APBSNetworkInterfaceStatus
{
    QVariant dnsServer;
    QVariant connectionType;
    QVariant domain;
    QVariant downSpeed;
    QVariant upSpeed;
    QVariant ipAddress;
    QVariant ipConnection;
    QVariant ipLink;
    QVariant link;
    QVariant netmask;
    bool dhcpConfigurable = false;
    bool dhcpForwarding = false;
};
