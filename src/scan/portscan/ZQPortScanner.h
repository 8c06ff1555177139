#pragma once

#include "model/entities/ZQPortScan.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class ZQPortScannerDelegate;

// Finds the open TCP ports of one host: a worker thread of its own tries a non-blocking connect
// to each port of a list in turn, and every result comes back to the main thread in the order
// the ports were tried, where it is counted, written into the host's ZQPortScan record and told
// to the delegate. One scanner serves one scan; a new scan makes a new scanner.
class ZQPortScanner : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQPortScanner)

public:
    // `timeout`: seconds one connect may take (taken as a 32-bit float).
    explicit ZQPortScanner(double timeout, QObject *parent = nullptr);
    // Stops the worker and waits for the probe in hand (at most one time-out).
    ~ZQPortScanner() override;

    ZQPortScannerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQPortScannerDelegate *delegate) { m_delegate = delegate; }
    float timeout() const { return m_timeout; }
    ZQPortScan *portScan() const { return m_portScan; }
    void setPortScan(ZQPortScan *portScan) { m_portScan = portScan; }

    bool isScanning() const { return m_isScanning; }
    bool isFinished() const { return m_isFinished; }
    bool shouldBeScanning() const { return m_shouldBeScanning.load(); }
    void setShouldBeScanning(bool value) { m_shouldBeScanning.store(value); }
    quint64 numberOfResponses() const { return m_numberOfResponses; }
    quint64 numberOfScannedPorts() const { return m_numberOfScannedPorts; }
    QDateTime scanStartDate() const { return m_scanStartDate; }
    QDateTime scanStopDate() const { return m_scanStopDate; }
    // Seconds from the start to the stop or finish (to now while running).
    double scanDuration() const;

    // Starts the worker over the ports in the given order and returns at once (main thread).
    void asynchronousPortscanIPAtPorts(const QString &ip, const QList<int> &ports);
    void asynchronousPortscanIPAtPort(const QString &ip, int port);
    // True when a TCP connect to ip:port completes within the time-out. A port above 65535 is
    // taken as its low 16 bits. Blocks; the worker's probe.
    bool synchronousPortscanIPAtPort(const QString &ip, int port) const;
    // Asks the worker to stop after the probe in hand; the finish callback still follows.
    void stopScan();
    // Stops as stopScan does, waits for the probe in hand (at most one time-out) and runs the
    // steps the worker queued at once: its last result is counted and the finish callback
    // has come when this returns. For an end with no event loop left to deliver them.
    void stopScanAndWait();

    // Counts and flags into the record, and a new port record for `port` when it is >= 0.
    void updateCoreDataWithFoundPort(int port = -1);

private:
    void workerLoop(QPointer<ZQPortScanner> self, const QString &ip, const QList<int> &ports);
    void deliverResults();
    void portResult(int port, bool open);
    void finishStep();

    ZQPortScannerDelegate *m_delegate = nullptr;
    const float m_timeout;
    QPointer<ZQPortScan> m_portScan;
    bool m_isScanning = false;
    bool m_isFinished = false;
    std::atomic<bool> m_shouldBeScanning { true }; // the one field the worker reads
    quint64 m_numberOfResponses = 0;
    quint64 m_numberOfScannedPorts = 0;
    QDateTime m_scanStartDate;
    QDateTime m_scanStopDate;
    std::mutex m_resultsLock;
    std::vector<std::pair<int, bool>> m_undelivered; // <port, open>, in the order tried
    std::thread m_worker;
};
