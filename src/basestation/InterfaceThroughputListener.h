#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtGlobal>

// One reading of an interface's counters and the speeds derived from them.
struct InterfaceThroughputListenerSnapshot
{
    QVariant inSpeed;
    QVariant totalIn;
    QVariant outSpeed;
    QVariant totalOut;
    QDateTime timestamp;
};

// The readings of one of this computer's interfaces.
struct InterfaceThroughputListenerInterface
{
    QString bsdName;
    QList<InterfaceThroughputListenerSnapshot> speedSnapshots;
};

// A watcher of this computer's own interface throughput. It was never wired up: starting,
// stopping and gathering do nothing, and nothing in the program asks it for data.
class InterfaceThroughputListener
{
    Q_DISABLE_COPY(InterfaceThroughputListener)

public:
    static InterfaceThroughputListener *sharedInstance();

    QVariantMap &interfaceData() { return m_interfaceData; }
    QVariant scanIntervall() const { return m_scanIntervall; }
    void setScanIntervall(const QVariant &seconds) { m_scanIntervall = seconds; }

    void start() { }
    void stop() { }
    void gatherTroughputData() { }

private:
    InterfaceThroughputListener();

    QVariantMap m_interfaceData;
    QVariant m_scanIntervall;
};
