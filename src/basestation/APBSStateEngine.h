#pragma once

#include "basestation/BonjourServiceChecker.h"

#include <functional>
#include <memory>

#include <QMetaObject>
#include <QObject>
#include <QString>

class APBSRepresentation;
class APBSStateEngine;

// A pending one-shot timer; dropping it cancels the timer.
class APBSOneShot
{
public:
    virtual ~APBSOneShot() = default;
};

// Where the engine's one-shot timers come from. The default runs Qt timers on the calling
// thread's event loop; tests hand in a clock they advance by hand.
class APBSEngineClock
{
public:
    virtual ~APBSEngineClock() = default;
    virtual std::unique_ptr<APBSOneShot> schedule(double seconds, std::function<void()> action) = 0;
    static APBSEngineClock *system();
};

class APBSStateEngineDelegate
{
public:
    virtual ~APBSStateEngineDelegate() = default;
    virtual void apbsStateEngineVeryfiedSNMPConnection(APBSStateEngine *) { }
    virtual void apbsStateEngineCouldNotVeryfySNMPConnection(APBSStateEngine *) { }
    virtual void apbsStateEngineGaveUpVeryfyingSNMPConnection(APBSStateEngine *) { }
};

// Drives the monitoring of one base station: verifies that it answers SNMP (three tries of
// five seconds), then runs a one-second cycle that analyses the interfaces, settles the
// capabilities and from then on asks for throughput every cycle, Wi-Fi clients every fourth
// and the interface table every twelfth. Disk sharing and AirTunes are checked by DNS-SD
// alongside. Main thread only.
class APBSStateEngine : public QObject, public BonjourServiceCheckerDelegate
{
    Q_OBJECT

public:
    // Posted (object: the engine) after every cycle.
    static const QString kDidUpdateStateNotification;

    enum Mode
    {
        Stopped = 0,
        Starting = 1,
        Verifying = 2,
        Analysing = 3,
        FinishingCapabilities = 4,
        Monitoring = 5,
        RefreshingInterfaces = 6,
    };

    static constexpr double kValidationTimeout = 5.0;
    static constexpr int kValidationTries = 3;
    static constexpr int kClearRequestCacheCycles = 61;

    explicit APBSStateEngine(APBSRepresentation *representation, QObject *parent = nullptr);
    ~APBSStateEngine() override;

    // Makes a checker: resolve mode for a non-empty name, else browse mode; null for no check.
    // Tests replace it.
    using CheckerFactory = std::function<std::unique_ptr<BonjourServiceChecker>(
        const QString &name, const QString &type, const QString &domain)>;

    void setDelegate(APBSStateEngineDelegate *delegate) { m_delegate = delegate; }
    void setCheckerFactory(CheckerFactory factory) { m_checkerFactory = std::move(factory); }
    // For tests; the clock must outlive the engine.
    void setClock(APBSEngineClock *clock) { m_clock = clock; }

    bool shouldBeRunning() const { return m_shouldBeRunning; }
    int stateEngineMode() const { return m_stateEngineMode; }
    int cycleCounter() const { return m_cycleCounter; }
    double runtimeInterval() const { return m_runtimeInterval; }
    bool hasRuntimeTimer() const { return m_runtimeTimer != nullptr; }
    bool hasValidationTimer() const { return m_validationTimer != nullptr; }
    BonjourServiceChecker *diskSharingBonjourChecker() const { return m_diskSharingChecker.get(); }
    BonjourServiceChecker *airTunesBonjourChecker() const { return m_airTunesChecker.get(); }

    void start();
    void stop();
    void toggleStartStop();

    void processRuntimeCycle();
    void validateSNMPConnection();
    void validationOfSNMPConnectionPositive();
    void validationOfSNMPConnectionNegative();

    void startAllCapabilityChecks();
    void stopAllCapabilityChecks();
    void finalizeCapabilityState();
    void startDiskSharingCheck();
    void stopDiskSharingCheck();
    void startAirTunesCheck();
    void stopAirTunesCheck();
    // "00-11-32-AA-bb-01" -> "001132AABB01".
    static QString airTunesStyleMacAddressForMAC(const QString &mac);

    void recalculateThroughputValues();
    void recalculateThroughputValuesForDebug();

    // BonjourServiceCheckerDelegate
    void bonjourServiceCheckerDidFindService(BonjourServiceChecker *checker) override;
    void bonjourServiceCheckerDidFindService(
        BonjourServiceChecker *checker, const QString &type, const QString &name) override;

signals:
    void didUpdateState();

private:
    void snmpConnectionStatusChanged(int status);
    void scheduleValidationTimeout(int numberOfTry);
    void snmpConnectionValidationTimedOut(int numberOfTry);
    // One cycle of the start-up: the interface table, the port check, the first clients.
    void analyseInterfaces();
    void scheduleNextCycle();

    APBSRepresentation *m_apbsRepresentaion; // not owned
    APBSStateEngineDelegate *m_delegate = nullptr; // not owned
    APBSEngineClock *m_clock;
    bool m_shouldBeRunning = false;
    int m_stateEngineMode = Stopped;
    int m_cycleCounter = 0;
    int m_clearRequestCacheCounter = 0;
    double m_runtimeInterval = 1.0;
    std::unique_ptr<APBSOneShot> m_runtimeTimer;
    std::unique_ptr<APBSOneShot> m_validationTimer;
    std::unique_ptr<BonjourServiceChecker> m_diskSharingChecker;
    std::unique_ptr<BonjourServiceChecker> m_airTunesChecker;
    QMetaObject::Connection m_statusObservation;
    CheckerFactory m_checkerFactory;
};
