#include "basestation/APBSStateEngine.h"

#include "basestation/APBSRepresentation.h"
#include "basestation/BaseStationContract.h"
#include "basestation/BaseStationLog.h"
#include "platform/NotificationCenter.h"

#include <QPointer>
#include <QTimer>

namespace c = basestation::contract;

const QString APBSStateEngine::kDidUpdateStateNotification
    = QStringLiteral("APBSStateEngineDidUpdateStateNotification");

namespace {

class QtOneShot : public APBSOneShot
{
public:
    QtOneShot(double seconds, std::function<void()> action)
        : m_timer(new QTimer)
    {
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(action));
        m_timer->start(int(seconds * 1000.0));
    }
    ~QtOneShot() override
    {
        // The handle is often dropped from inside the timer's own action.
        m_timer->stop();
        m_timer->deleteLater();
    }

private:
    QTimer *m_timer;
};

class QtClock : public APBSEngineClock
{
public:
    std::unique_ptr<APBSOneShot> schedule(double seconds, std::function<void()> action) override
    {
        return std::make_unique<QtOneShot>(seconds, std::move(action));
    }
};

} // namespace

APBSEngineClock *APBSEngineClock::system()
{
    static QtClock clock;
    return &clock;
}

APBSStateEngine::APBSStateEngine(APBSRepresentation *representation, QObject *parent)
    : QObject(parent)
    , m_apbsRepresentaion(representation)
    , m_clock(APBSEngineClock::system())
    , m_checkerFactory([](const QString &name, const QString &type, const QString &domain) {
        return name.isEmpty() ? std::make_unique<BonjourServiceChecker>(type, domain)
                              : std::make_unique<BonjourServiceChecker>(name, type, domain);
    })
{ }

APBSStateEngine::~APBSStateEngine()
{
    QObject::disconnect(m_statusObservation);
    m_runtimeTimer.reset();
    m_validationTimer.reset();
}

void APBSStateEngine::start()
{
    if (m_shouldBeRunning)
        return;
    m_cycleCounter = 0;
    m_clearRequestCacheCounter = 0;
    m_statusObservation
        = connect(m_apbsRepresentaion, &APBSRepresentation::snmpConnectionStatusChanged, this,
            &APBSStateEngine::snmpConnectionStatusChanged);
    m_shouldBeRunning = true;
    m_stateEngineMode = Starting;
    m_stateEngineMode = Verifying;
    validateSNMPConnection();
    startAllCapabilityChecks();
}

void APBSStateEngine::stop()
{
    if (m_shouldBeRunning)
        QObject::disconnect(m_statusObservation);
    m_shouldBeRunning = false;
    m_stateEngineMode = Stopped;
    m_runtimeTimer.reset();
    m_validationTimer.reset();
    stopAllCapabilityChecks();
}

void APBSStateEngine::toggleStartStop()
{
    if (m_shouldBeRunning)
        stop();
    else
        start();
}

// Verification

void APBSStateEngine::validateSNMPConnection()
{
    scheduleValidationTimeout(1);
    m_apbsRepresentaion->validateSNMPConnection();
}

void APBSStateEngine::scheduleValidationTimeout(int numberOfTry)
{
    m_validationTimer = m_clock->schedule(
        kValidationTimeout, [this, numberOfTry] { snmpConnectionValidationTimedOut(numberOfTry); });
}

void APBSStateEngine::snmpConnectionStatusChanged(int status)
{
    if (status == 1)
        validationOfSNMPConnectionPositive();
    else
        validationOfSNMPConnectionNegative();
}

void APBSStateEngine::snmpConnectionValidationTimedOut(int numberOfTry)
{
    QPointer<APBSStateEngine> self(this);
    validationOfSNMPConnectionNegative();
    if (!self || !m_shouldBeRunning)
        return;
    if (numberOfTry < kValidationTries) {
        scheduleValidationTimeout(numberOfTry + 1);
        m_apbsRepresentaion->validateSNMPConnection();
        return;
    }
    m_validationTimer.reset();
    qCInfo(lcBaseStation, "no SNMP answer from %s after %d tries; giving up",
        qPrintable(m_apbsRepresentaion->primaryIP()), numberOfTry);
    if (m_delegate)
        m_delegate->apbsStateEngineGaveUpVeryfyingSNMPConnection(this);
}

void APBSStateEngine::validationOfSNMPConnectionPositive()
{
    m_validationTimer.reset();
    QPointer<APBSStateEngine> self(this);
    if (m_delegate)
        m_delegate->apbsStateEngineVeryfiedSNMPConnection(this);
    // The delegate may have stopped (or dropped) the monitoring.
    if (!self || !m_shouldBeRunning)
        return;
    m_stateEngineMode = Analysing;
    m_cycleCounter = 0;
    // A late reply to an earlier try verifies again: one cycle chain only.
    m_runtimeTimer.reset();
    processRuntimeCycle();
}

void APBSStateEngine::validationOfSNMPConnectionNegative()
{
    if (m_delegate)
        m_delegate->apbsStateEngineCouldNotVeryfySNMPConnection(this);
}

// The cycle

void APBSStateEngine::processRuntimeCycle()
{
    if (!m_shouldBeRunning)
        return;
    const bool debug = m_apbsRepresentaion->debugMode();
    const bool startingUp
        = m_stateEngineMode == Analysing || m_stateEngineMode == FinishingCapabilities;
    // A debug cycle stands in for a monitoring cycle without being one: counted, it carried
    // the round past its last cycle, after which the clients and the interface table were
    // never asked for again. Debug mode off, the round goes on where it stopped.
    if (!debug || startingUp)
        ++m_cycleCounter;
    ++m_clearRequestCacheCounter;
    if (m_clearRequestCacheCounter >= kClearRequestCacheCycles) {
        m_apbsRepresentaion->snmpInterface()->clearOldRequestIDs();
        m_clearRequestCacheCounter = 0;
    }

    if (debug) {
        // The start-up cycles still run: the port check decides which port's counters are
        // halved (in the debug table too) and the capabilities settle. Skipped, both stayed
        // undone for good, as the monitoring cycles that follow do not check the ports.
        if (m_stateEngineMode == Analysing) {
            analyseInterfaces();
        } else if (m_stateEngineMode == FinishingCapabilities) {
            finalizeCapabilityState();
            m_stateEngineMode = Monitoring;
            m_cycleCounter = 0;
        }
        // The debug records' replies carry each interface's name, uptime and counters, the
        // same values a throughput request asks, and the representation hands them on to the
        // role interfaces: asking throughput as well would give every interface two samples a
        // few milliseconds apart per cycle. The speeds of the role interfaces are computed all
        // the same, or the charts stand still while the debug window polls.
        m_apbsRepresentaion->debug_RequestFullInterfaceInformation();
        recalculateThroughputValuesForDebug();
        recalculateThroughputValues();
    } else {
        switch (m_stateEngineMode) {
        case Analysing:
            analyseInterfaces();
            break;
        case FinishingCapabilities:
            finalizeCapabilityState();
            m_stateEngineMode = Monitoring;
            m_cycleCounter = 0;
            processRuntimeCycle();
            return;
        case Monitoring:
            m_apbsRepresentaion->updateAllInterfacesThroughput();
            if (m_cycleCounter == 4 || m_cycleCounter == 8)
                m_apbsRepresentaion->requestAllWiFiClients();
            if (m_cycleCounter == 10)
                m_stateEngineMode = RefreshingInterfaces;
            if (m_cycleCounter == 12) {
                m_cycleCounter = 0;
                m_apbsRepresentaion->requestAllWiFiClients();
            }
            break;
        case RefreshingInterfaces:
            m_apbsRepresentaion->updateAvailableInterfaces();
            m_stateEngineMode = Monitoring;
            break;
        default:
            break;
        }
        recalculateThroughputValues();
    }

    QPointer<APBSStateEngine> self(this);
    m_apbsRepresentaion->pollingCycleEnded();
    if (!self || !m_shouldBeRunning)
        return;
    emit didUpdateState();
    platform::NotificationCenter::defaultCenter().post(kDidUpdateStateNotification, this);
    if (!self || !m_shouldBeRunning)
        return;
    scheduleNextCycle();
}

void APBSStateEngine::analyseInterfaces()
{
    m_apbsRepresentaion->updateAvailableInterfaces();
    m_apbsRepresentaion->determinAPBSCapabilitysBasedOnAvailableInterfaces();
    if (m_cycleCounter == 1 || m_cycleCounter == 5)
        m_apbsRepresentaion->requestAllWiFiClients();
    // A station silent since it was verified would have its capabilities settled as inactive
    // and its ports never checked (the later cycles do neither): the start-up waits for its
    // interface table.
    if (m_cycleCounter >= 4 && m_apbsRepresentaion->interfaceTableRead())
        m_stateEngineMode = FinishingCapabilities;
}

void APBSStateEngine::scheduleNextCycle()
{
    m_runtimeTimer = m_clock->schedule(m_runtimeInterval, [this] { processRuntimeCycle(); });
}

void APBSStateEngine::recalculateThroughputValues()
{
    const auto table = m_apbsRepresentaion->interfaceMappingTable();
    for (const APBSInterfaceMappingTableEntry &entry : table) {
        if (!entry.isActive())
            continue;
        if (APBSNetworkInterface *interface = m_apbsRepresentaion->interfaceForRole(
                entry.nativeInterfaceKey))
            interface->calculateSpeedSnapshot();
    }
    if (m_apbsRepresentaion->wifiStatus()->wifiInterfaceStatus() == 1)
        m_apbsRepresentaion->artificialCombinedWiFiInterface()->calculateSpeedSnapshot();
}

void APBSStateEngine::recalculateThroughputValuesForDebug()
{
    for (APBSNetworkInterfaceDebug *interface : m_apbsRepresentaion->interfaceDebugInfo())
        interface->calculateSpeedSnapshot();
}

// Capability checks

void APBSStateEngine::startAllCapabilityChecks()
{
    if (m_apbsRepresentaion->diskSharingActive() != 2) {
        m_apbsRepresentaion->setDiskSharingActive(4);
        startDiskSharingCheck();
    }
    if (m_apbsRepresentaion->airTunesActive() != 2) {
        m_apbsRepresentaion->setAirTunesActive(4);
        startAirTunesCheck();
    }
    APBSWiFiStatus *wifi = m_apbsRepresentaion->wifiStatus();
    wifi->setWifiInterfaceStatus(4);
    if (wifi->guestWiFiActive() != 2)
        wifi->setGuestWiFiActive(4);
}

void APBSStateEngine::stopAllCapabilityChecks()
{
    stopDiskSharingCheck();
    stopAirTunesCheck();
}

void APBSStateEngine::finalizeCapabilityState()
{
    if (m_apbsRepresentaion->diskSharingActive() == 4)
        m_apbsRepresentaion->setDiskSharingActive(0);
    if (m_apbsRepresentaion->airTunesActive() == 4)
        m_apbsRepresentaion->setAirTunesActive(0);
    APBSWiFiStatus *wifi = m_apbsRepresentaion->wifiStatus();
    if (wifi->wifiInterfaceStatus() == 4)
        wifi->setWifiInterfaceStatus(0);
    if (wifi->guestWiFiActive() == 4)
        wifi->setGuestWiFiActive(0);
}

void APBSStateEngine::startDiskSharingCheck()
{
    m_diskSharingChecker = m_checkerFactory(m_apbsRepresentaion->name(), c::kDiskSharingServiceType,
        m_apbsRepresentaion->bonjourDomain());
    if (m_diskSharingChecker) {
        m_diskSharingChecker->setDelegate(this);
        m_diskSharingChecker->start();
    }
}

void APBSStateEngine::stopDiskSharingCheck()
{
    m_diskSharingChecker.reset();
}

void APBSStateEngine::startAirTunesCheck()
{
    m_airTunesChecker = m_checkerFactory(
        QString(), c::kAirTunesServiceType, m_apbsRepresentaion->bonjourDomain());
    if (m_airTunesChecker) {
        m_airTunesChecker->setDelegate(this);
        m_airTunesChecker->start();
    }
}

void APBSStateEngine::stopAirTunesCheck()
{
    m_airTunesChecker.reset();
}

QString APBSStateEngine::airTunesStyleMacAddressForMAC(const QString &mac)
{
    QString text = mac;
    return text.remove(QLatin1Char('-')).toUpper();
}

void APBSStateEngine::bonjourServiceCheckerDidFindService(BonjourServiceChecker *checker)
{
    if (checker == m_diskSharingChecker.get())
        m_apbsRepresentaion->setDiskSharingActive(1);
}

void APBSStateEngine::bonjourServiceCheckerDidFindService(
    BonjourServiceChecker *checker, const QString &, const QString &name)
{
    if (checker != m_airTunesChecker.get())
        return;
    const QStringList parts = name.split(QLatin1Char('@'));
    const QString own
        = airTunesStyleMacAddressForMAC(m_apbsRepresentaion->txtData().value(c::kTxtWanMac));
    // A station that gave no identifier cannot claim any speaker ("@Speaker" would match).
    if (parts.size() == 2 && !own.isEmpty() && parts.first() == own)
        m_apbsRepresentaion->setAirTunesActive(1);
}
