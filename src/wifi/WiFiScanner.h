#pragma once

#include "model/entities/ZQWSAntenna.h"
#include "platform/Dispatch.h"
#include "platform/store/ObjectID.h"
#include "wifi/WiFiScannerDelegate.h"
#include "wifi/WiFiScannerOperation.h"

#include <memory>
#include <optional>

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

class ZQWSNetwork;

namespace platform::store {
class ManagedObjectContext;
}

// Back-to-back Wi-Fi scans of one interface, each round stored as a ZQWSScanResult with one
// ZQWSScanResultEntry per access point (ZQWSAntenna, found again by BSSID), the access points
// grouped into ZQWSNetwork records by name. One process-wide instance (sharedInstance); tests
// make their own.
//
// Threads: start, stop, listeners and scanMOC on the main thread; each scan on a worker of the
// scanner's operation queue; each round's storing on cdBackgroundAccessQueue, in backgroundMOC
// (a private child of scanMOC). A round is saved child first, then scanMOC (which writes it to
// the store), and only then are the listeners told and the next round queued. Rounds start at
// least minimumRoundInterval apart, so that cached results, which come back at once, do not
// spin the loop.
class WiFiScanner : public QObject, public WiFiScannerOperationDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(WiFiScanner)

public:
    static constexpr const char *DesiredInterfaceKey = "pWiFiScannerDesiredScanInterfaceName";
    static constexpr int kMinimumRoundIntervalMs = 2000;

    static WiFiScanner *sharedInstance();

    // The radio defaults to the kernel's nl80211.
    explicit WiFiScanner(QObject *parent = nullptr);
    // Stops and waits for the round in flight to be stored.
    ~WiFiScanner() override;

    void setRadio(std::shared_ptr<wifi::WiFiRadio> radio);
    std::shared_ptr<wifi::WiFiRadio> radio() const { return m_radio; }
    void setMinimumRoundInterval(int ms) { m_minimumRoundIntervalMs = ms; }
    int minimumRoundInterval() const { return m_minimumRoundIntervalMs; }

    // Clears the stored networks and starts scanning; listeners hear wifiScannerDidStartScan.
    // Without an interface to scan nothing happens, nothing is deleted, and *errorMessage says
    // why. While the previous period's last round is still being stored, the clearing and the
    // first round wait for it.
    bool start(QString *errorMessage = nullptr);
    // No round follows the one in flight (which is still stored and reported); listeners hear
    // wifiScannerDidEndScan at once.
    void stop();
    bool shouldBeScanning() const { return m_shouldBeScanning; }
    void setShouldBeScanning(bool value) { m_shouldBeScanning = value; }

    // `listener` must be a WiFiScannerDelegate; it is held until it is destroyed, then
    // dropped. Registering twice registers once.
    void registerAsListener(QObject *listener);
    QList<QObject *> registeredListeners() const;

    // The name of the interface to scan: chosen on first use (the setting's interface, else
    // the first name in case-insensitive order) and then kept; empty while there is none,
    // so the choice is made again next time.
    QString currentInterface();

    // Deletes every stored ZQWSNetwork (with its access points and their measurements) and
    // saves. While a round is being stored the deletion waits for it.
    void deleteAllSavedNetworks();
    // On cdBackgroundAccessQueue only (they use backgroundMOC).
    QSet<ZQWSAntenna *> allKnownWSAntennas();
    ZQWSNetwork *networkForAntenna(ZQWSAntenna *antenna);
    ZQWSAntenna *antennaForCWNetwork(const wifi::ScannedNetwork &network);

    void wifiScannerOperationDidFinishScanRound(
        WiFiScannerOperation *operation, const QList<wifi::ScannedNetwork> &networks) override;
    void wifiScannerOperationDidFail(
        WiFiScannerOperation *operation, const platform::Error &error) override;

    // The access points of the latest stored round (IDs, usable in any context).
    QList<platform::store::ObjectID> roundAntennas() const;
    std::shared_ptr<WiFiScannerOperation> scannerOperation() const { return m_scannerOperation; }
    // A round is queued, scanning or being stored.
    bool isRoundInFlight() const { return m_roundInFlight; }
    // Made on first use; nil without a store.
    platform::store::ManagedObjectContext *scanMOC();
    platform::store::ManagedObjectContext *backgroundMOC();
    platform::SerialQueue *cdBackgroundAccessQueue() const
    {
        return m_cdBackgroundAccessQueue.get();
    }

signals:
    // After the listeners heard of a stored round.
    void scanRoundFinished(const QList<ZQWSAntenna *> &antennas);
    void scanningStarted();
    void scanningEnded();
    // No round is in flight any more.
    void becameIdle();

private:
    void beginPeriod();
    void queueOperation();
    void storeRound(const QList<wifi::ScannedNetwork> &networks);
    void roundStored(const QList<platform::store::ObjectID> &seen);
    void deleteNetworksNow();
    void waitUntilIdle();
    void releaseContexts();
    template<class F> void forEachListener(F &&call);

    QList<QPointer<QObject>> m_registeredListeners;
    mutable std::mutex m_roundMutex;
    QList<platform::store::ObjectID> m_roundAntennas;
    std::optional<QString> m_currentInterface;
    std::shared_ptr<WiFiScannerOperation> m_scannerOperation;
    bool m_shouldBeScanning = false;
    std::unique_ptr<platform::store::ManagedObjectContext> m_scanMOC;
    std::unique_ptr<platform::store::ManagedObjectContext> m_backgroundMOC;
    std::unique_ptr<platform::SerialQueue> m_cdBackgroundAccessQueue;

    std::shared_ptr<wifi::WiFiRadio> m_radio;
    QThreadPool m_operationQueue;
    QTimer m_nextRoundTimer;
    QElapsedTimer m_sinceRoundStart;
    QDateTime m_lastRoundDate; // cdBackgroundAccessQueue only
    int m_minimumRoundIntervalMs = kMinimumRoundIntervalMs;
    bool m_roundInFlight = false;
    bool m_periodPending = false; // start() came while a round was in flight
    bool m_deletePending = false;
    bool m_failureReported = false; // in this scanning period
};
