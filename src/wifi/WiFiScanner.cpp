/*
 * Runs periodic Wi-Fi scan rounds and stores each round as records. start picks an interface and
 * begins a period, which clears the stored networks and then queues a round. queueOperation runs a
 * WiFiScannerOperation on a single-thread pool, and its delegate callbacks return here. storeRound
 * writes a finished round on a serial queue through a private-queue context that is a child of the
 * main-queue scan context. roundStored then saves the parent on the main thread, notifies
 * listeners and arms the timer for the next round. m_roundInFlight allows one round at a time and
 * defers deletions until that round is stored.
 */
#include "wifi/WiFiScanner.h"

#include "model/entities/GlobalData.h"
#include "model/entities/ZQWSAntenna.h"
#include "model/entities/ZQWSNetwork.h"
#include "model/entities/ZQWSScanResult.h"
#include "model/entities/ZQWSScanResultEntry.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"
#include "platform/store/StoreStack.h"
#include "wifi/Nl80211Radio.h"
#include "wifi/WiFiLogging.h"

#include <algorithm>

#include <QCoreApplication>
#include <QEventLoop>

using platform::store::Key;
using platform::store::ManagedObjectContext;
using platform::store::ObjectID;
using platform::store::StoreError;

WiFiScanner *WiFiScanner::sharedInstance()
{
    // Made once and kept to the end of the process: its contexts and threads must not be torn
    // down from inside the application object's destructor, when their threads can no longer
    // be wound down. When the event loop ends, the round in flight is stored first.
    static WiFiScanner *instance = nullptr;
    // The instance is made on the first call and never deleted. Its aboutToQuit handler stops
    // scanning, waits for a round in flight to be stored, and drops both contexts.
    if (!instance) {
        instance = new WiFiScanner;
        QObject::connect(
            QCoreApplication::instance(), &QCoreApplication::aboutToQuit, instance, [] {
                if (instance->shouldBeScanning())
                    instance->stop();
                instance->waitUntilIdle();
                instance->releaseContexts();
            });
    }
    return instance;
}

WiFiScanner::WiFiScanner(QObject *parent)
    : QObject(parent)
    , m_cdBackgroundAccessQueue(std::make_unique<platform::SerialQueue>(
          QStringLiteral("com.quillmoss.mac.Tarvik.WiFiScanner.coredatabackground")))
    , m_radio(std::make_shared<wifi::Nl80211Radio>())
{
    // One pool thread, together with the m_roundInFlight guard, keeps scan operations from
    // overlapping.
    m_operationQueue.setMaxThreadCount(1);
    m_nextRoundTimer.setSingleShot(true);
    // The timer queues a round only if scanning is still wanted and no round is running.
    connect(&m_nextRoundTimer, &QTimer::timeout, this, [this] {
        if (m_shouldBeScanning && !m_roundInFlight)
            queueOperation();
    });
    // The store's folder is about to go: nothing may write into it, and the contexts belong
    // to the old coordinator.
    platform::NotificationCenter::defaultCenter().addObserver(
        platform::store::StoreStack::WillDeleteStoreNotification,
        [this](const platform::Notification &) {
            if (m_shouldBeScanning)
                stop();
            // The round in flight must finish storing before the contexts go, because storeRound
            // works through m_backgroundMOC.
            waitUntilIdle();
            releaseContexts();
        },
        this);
}

WiFiScanner::~WiFiScanner()
{
    // Clearing the flag first keeps roundStored from arming the timer again while waitUntilIdle
    // runs.
    m_shouldBeScanning = false;
    m_nextRoundTimer.stop();
    waitUntilIdle();
    releaseContexts();
    // The pool thread is waited for before the serial queue is destroyed.
    m_operationQueue.waitForDone();
    m_cdBackgroundAccessQueue.reset();
}

void WiFiScanner::setRadio(std::shared_ptr<wifi::WiFiRadio> radio)
{
    // Dropping the cached name makes the next currentInterface call ask the new radio.
    m_radio = std::move(radio);
    m_currentInterface.reset();
}

bool WiFiScanner::start(QString *errorMessage)
{
    // An empty name means either there is no interface at all or the interface named under
    // DesiredInterfaceKey is absent. The message tells which.
    const QString name = currentInterface();
    if (name.isEmpty()) {
        const QString desired = platform::UserDefaults::standard().stringValue(
            QString::fromLatin1(DesiredInterfaceKey));
        const QString message = desired.isEmpty()
            ? tr("No Wi-Fi interface was found.")
            : tr("The Wi-Fi interface \"%1\" was not found.").arg(desired);
        qCWarning(lcWifi).noquote() << message;
        if (errorMessage)
            *errorMessage = message;
        return false;
    }
    // A second start while scanning answers true and does not notify listeners again.
    if (m_shouldBeScanning)
        return true;
    m_shouldBeScanning = true;
    // Resetting m_failureReported lets the first failure of this period reach listeners.
    m_failureReported = false;
    if (m_roundInFlight) {
        // The last round of the previous period is still on its way; it is stored first, then
        // the networks are cleared and this period's rounds follow.
        m_deletePending = true;
    } else {
        beginPeriod();
    }
    forEachListener([this](WiFiScannerDelegate *d) { d->wifiScannerDidStartScan(this); });
    emit scanningStarted();
    return true;
}

void WiFiScanner::stop()
{
    // A round already in flight is not cancelled. It is still stored and reported, and roundStored
    // then arms no timer.
    m_shouldBeScanning = false;
    m_nextRoundTimer.stop();
    forEachListener([this](WiFiScannerDelegate *d) { d->wifiScannerDidEndScan(this); });
    emit scanningEnded();
}

void WiFiScanner::registerAsListener(QObject *listener)
{
    // Only objects implementing WiFiScannerDelegate are kept, each at most once. They are held by
    // QPointer, so a destroyed listener drops out without unregistering.
    if (!listener || !dynamic_cast<WiFiScannerDelegate *>(listener))
        return;
    for (const QPointer<QObject> &known : std::as_const(m_registeredListeners))
        if (known == listener)
            return;
    m_registeredListeners << QPointer<QObject>(listener);
}

QList<QObject *> WiFiScanner::registeredListeners() const
{
    QList<QObject *> out;
    for (const QPointer<QObject> &p : m_registeredListeners)
        if (p)
            out << p.data();
    return out;
}

template<class F> void WiFiScanner::forEachListener(F &&call)
{
    // A listener that is gone is dropped; a callback may register another one meanwhile.
    m_registeredListeners.removeIf([](const QPointer<QObject> &p) { return p.isNull(); });
    // Iterating a copy lets a callback register listeners without upsetting the loop. A listener
    // added this way is not called this time.
    const QList<QPointer<QObject>> listeners = m_registeredListeners;
    for (const QPointer<QObject> &p : listeners)
        if (p)
            if (auto *delegate = dynamic_cast<WiFiScannerDelegate *>(p.data()))
                call(delegate);
}

QString WiFiScanner::currentInterface()
{
    // The name is cached after the first successful lookup. An empty answer is not cached, so a
    // later call tries again.
    if (m_currentInterface)
        return *m_currentInterface;
    if (!m_radio)
        return {};
    QStringList names = wifi::WiFiInterface::interfaceNames(*m_radio);
    if (names.isEmpty())
        return {};
    const QString desired
        = platform::UserDefaults::standard().stringValue(QString::fromLatin1(DesiredInterfaceKey));
    if (desired.isEmpty()) {
        // Without a preference, the first name in case-folded locale order wins, so "wlan0" comes
        // before "wlp3s0".
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
            return QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded()) < 0;
        });
        m_currentInterface = names.first();
    } else if (names.contains(desired)) {
        m_currentInterface = desired;
    } else {
        // A preferred name the radio does not list gives no interface rather than falling back to
        // another one.
        return {};
    }
    return *m_currentInterface;
}

ManagedObjectContext *WiFiScanner::scanMOC()
{
    // Both contexts are created only on the main thread. Before that, a call from another thread
    // answers null, and so does a missing coordinator, which is tried again on the next call.
    if (!m_scanMOC && platform::isMainThread()) {
        std::shared_ptr<platform::store::StoreCoordinator> coordinator
            = GlobalData::sharedInstance()->persistentStoreCoordinator();
        if (!coordinator)
            return nullptr;
        m_scanMOC = std::make_unique<ManagedObjectContext>(
            ManagedObjectContext::ConcurrencyType::MainQueue, coordinator);
    }
    return m_scanMOC.get();
}

ManagedObjectContext *WiFiScanner::backgroundMOC()
{
    if (!m_backgroundMOC && platform::isMainThread()) {
        ManagedObjectContext *parent = scanMOC();
        if (!parent)
            return nullptr;
        // As a child of the scan context, this context's saves reach the store only when
        // roundStored saves the parent.
        m_backgroundMOC = std::make_unique<ManagedObjectContext>(
            ManagedObjectContext::ConcurrencyType::PrivateQueue, parent);
    }
    return m_backgroundMOC.get();
}

void WiFiScanner::releaseContexts()
{
    m_backgroundMOC.reset();
    m_scanMOC.reset();
}

void WiFiScanner::waitUntilIdle()
{
    if (!m_roundInFlight)
        return;
    // The round's storing needs the main thread (the parent context lives here), so wait in
    // an event loop rather than blocking it.
    QEventLoop loop;
    connect(this, &WiFiScanner::becameIdle, &loop, &QEventLoop::quit);
    if (m_roundInFlight)
        loop.exec();
}

void WiFiScanner::beginPeriod()
{
    // Deleting before the first round starts each period with an empty list.
    deleteNetworksNow();
    queueOperation();
}

void WiFiScanner::queueOperation()
{
    // Calls while stopped or while a round runs are ignored, so the timer and start cannot stack
    // rounds.
    if (!m_shouldBeScanning || m_roundInFlight)
        return;
    m_roundInFlight = true;
    // The operation gets the interface name and radio at queue time, so a radio set later applies
    // from the next round. It is shared by m_scannerOperation and the pool task.
    auto operation = std::make_shared<WiFiScannerOperation>(currentInterface(), m_radio);
    operation->setDelegate(this);
    m_scannerOperation = operation;
    // The round's duration is measured from queueing, and roundStored uses it to space rounds.
    m_sinceRoundStart.start();
    m_operationQueue.start([operation] { operation->main(); });
}

void WiFiScanner::deleteAllSavedNetworks()
{
    // During a round the deletion waits for roundStored, so the networks that round stores are
    // deleted as well.
    if (m_roundInFlight)
        m_deletePending = true;
    else
        deleteNetworksNow();
}

void WiFiScanner::deleteNetworksNow()
{
    m_deletePending = false;
    ManagedObjectContext *context = scanMOC();
    if (!context)
        return;
    for (ZQWSNetwork *network : context->fetch<ZQWSNetwork>())
        context->deleteObject(network);
    StoreError error;
    if (!context->save(&error))
        qCWarning(lcWifi).noquote()
            << "Core Data Unresolved error" << error.message << "in deleteAllSavedNetworks";
    // The background context still holds the deleted records; the next round starts afresh.
    if (m_backgroundMOC)
        m_backgroundMOC->performAndWait([this] { m_backgroundMOC->reset(); });
}

QSet<ZQWSAntenna *> WiFiScanner::allKnownWSAntennas()
{
    QSet<ZQWSAntenna *> out;
    // Answers an empty set until the background context exists.
    if (ManagedObjectContext *context = m_backgroundMOC.get())
        context->performAndWait([&] {
            const QList<ZQWSAntenna *> all = context->fetch<ZQWSAntenna>();
            out = QSet<ZQWSAntenna *>(all.begin(), all.end());
        });
    return out;
}

ZQWSNetwork *WiFiScanner::networkForAntenna(ZQWSAntenna *antenna)
{
    ZQWSNetwork *found = nullptr;
    ManagedObjectContext *context = m_backgroundMOC.get();
    if (!context || !antenna)
        return nullptr;
    context->performAndWait([&] {
        // A missing securityMode counts as 0, which matches how storeRound fills in a new network.
        const QVariant security = antenna->value(QStringLiteral("securityMode"));
        const QList<ZQWSNetwork *> matches
            = context->fetch<ZQWSNetwork>((Key(QStringLiteral("ssid")) == antenna->ssid())
                    && (Key(QStringLiteral("isIBSS")) == antenna->isIBSS())
                    && (Key(QStringLiteral("securityMode"))
                        == qint64(security.isValid() ? security.toLongLong() : 0)),
                {}, 1);
        found = matches.value(0);
    });
    return found;
}

ZQWSAntenna *WiFiScanner::antennaForCWNetwork(const wifi::ScannedNetwork &network)
{
    // The BSSID names the access point; its name, channel or mode may change between rounds.
    ZQWSAntenna *found = nullptr;
    ManagedObjectContext *context = m_backgroundMOC.get();
    // A scanned network without a BSSID never matches, so storeRound inserts a new antenna for it.
    if (!context || network.bssid.isEmpty())
        return nullptr;
    context->performAndWait([&] {
        found = context->fetch<ZQWSAntenna>(Key(QStringLiteral("bssid")) == network.bssid, {}, 1)
                    .value(0);
    });
    return found;
}

QList<ObjectID> WiFiScanner::roundAntennas() const
{
    // The copy is taken under m_roundMutex because storeRound replaces the list from the serial
    // queue.
    std::lock_guard lock(m_roundMutex);
    return m_roundAntennas;
}

void WiFiScanner::wifiScannerOperationDidFail(
    WiFiScannerOperation *operation, const platform::Error &error)
{
    qCWarning(lcWifi).noquote() << "Wi-Fi scan of" << operation->interfaceName()
                                << "failed:" << error.description();
    // Every failure is logged, but only the first one after start reaches listeners.
    if (m_failureReported)
        return;
    m_failureReported = true;
    forEachListener(
        [this, &error](WiFiScannerDelegate *d) { d->wifiScannerDidFailScanRound(this, error); });
}

void WiFiScanner::wifiScannerOperationDidFinishScanRound(
    WiFiScannerOperation *operation, const QList<wifi::ScannedNetwork> &networks)
{
    Q_UNUSED(operation)
    if (!backgroundMOC()) {
        qCWarning(lcWifi) << "no store for the Wi-Fi scan round";
        roundStored({});
        return;
    }
    // networks is captured by value because storeRound runs later on the queue's own thread.
    m_cdBackgroundAccessQueue->async([this, networks] { storeRound(networks); });
}

void WiFiScanner::storeRound(const QList<wifi::ScannedNetwork> &networks)
{
    ManagedObjectContext *context = m_backgroundMOC.get();
    QList<ObjectID> seenIds;
    context->performAndWait([&] {
        {
            std::lock_guard lock(m_roundMutex);
            // Cleared at the start, the list reads empty while the round is being built.
            m_roundAntennas.clear();
        }
        // Measurements are ordered by date: a round never shares its date with the one before.
        QDateTime date = QDateTime::currentDateTimeUtc();
        // If the clock gives the same time as the last round, or an earlier one, the new date is
        // the last round's date plus 1 ms.
        if (m_lastRoundDate.isValid() && date <= m_lastRoundDate)
            date = m_lastRoundDate.addMSecs(1);
        m_lastRoundDate = date;

        auto *result = context->insertNewObject<ZQWSScanResult>();
        result->setDate(date);
        QSet<ZQWSAntenna *> seen;
        for (const wifi::ScannedNetwork &network : networks) {
            // Existing antennas are found by BSSID. An unknown BSSID gets a new antenna, which the
            // following setters fill from the scan.
            ZQWSAntenna *antenna = antennaForCWNetwork(network);
            // One measurement per access point and round, should the kernel list it twice.
            if (antenna && seen.contains(antenna))
                continue;
            if (!antenna)
                antenna = context->insertNewObject<ZQWSAntenna>();
            antenna->setSsid(network.ssid);
            antenna->setBssid(network.bssid);
            antenna->setIsIBSS(network.isIBSS);
            antenna->setChannel(network.channel);

            auto *entry = context->insertNewObject<ZQWSScanResultEntry>();
            entry->setSignalStrength(network.rssi);
            // Noise is set only when the survey gave a figure for this network.
            if (network.noise)
                entry->setNoiseStrength(*network.noise);
            entry->setResultType(ZQWSAntenna::kMeasured);
            entry->setDate(date);
            result->addScanEntrysObject(entry);
            antenna->addScanEntrysObject(entry);
            seen.insert(antenna);
            // Object IDs are kept rather than pointers because roundStored resolves them in the
            // main-thread context.
            seenIds << antenna->objectID();

            // The lookup runs after the antenna's fields are updated, so it matches on this
            // round's SSID and mode.
            ZQWSNetwork *wsNetwork = networkForAntenna(antenna);
            if (!wsNetwork) {
                // A new network takes the fields it is matched by, so the next round finds it.
                wsNetwork = context->insertNewObject<ZQWSNetwork>();
                wsNetwork->setIsIBSS(antenna->isIBSS());
                const QVariant security = antenna->value(QStringLiteral("securityMode"));
                wsNetwork->setSecurityMode(security.isValid() ? security.toLongLong() : 0);
            }
            // The SSID is a match key, so for a new network this completes the fields
            // networkForAntenna compares next round.
            wsNetwork->setSsid(network.ssid);
            // An antenna already under this network is not added again. One whose SSID or mode
            // changed moves to the network now matched.
            if (antenna->parentWSNetwork() != wsNetwork)
                wsNetwork->addNewAntenna(antenna);
        }
        // Known antennas missing from this round get a kNotSeen entry with kNoSignal at the same
        // date, so out-of-range access points still have an entry for the round.
        for (ZQWSAntenna *antenna : allKnownWSAntennas()) {
            if (seen.contains(antenna))
                continue;
            auto *entry = context->insertNewObject<ZQWSScanResultEntry>();
            entry->setResultType(ZQWSAntenna::kNotSeen);
            entry->setDate(date);
            entry->setSignalStrength(ZQWSAntenna::kNoSignal);
            result->addScanEntrysObject(entry);
            antenna->addScanEntrysObject(entry);
        }
        StoreError error;
        // The child context's save reaches the scan context. roundStored writes it to the store.
        if (!context->save(&error))
            qCWarning(lcWifi).noquote()
                << "Core Data Unresolved error" << error.message << error.code;
    });
    {
        std::lock_guard lock(m_roundMutex);
        m_roundAntennas = seenIds;
    }
    // runOnMainAndWait holds the serial queue until roundStored returns. That keeps seenIds alive
    // for the reference and stops the next storeRound from starting first.
    platform::runOnMainAndWait([this, &seenIds] { roundStored(seenIds); });
}

void WiFiScanner::roundStored(const QList<ObjectID> &seen)
{
    QList<ZQWSAntenna *> antennas;
    // Without a scan context, listeners get an empty list.
    if (m_scanMOC) {
        // Writes the round to the store; a failure here is not reported.
        StoreError error;
        if (!m_scanMOC->save(&error))
            qCDebug(lcWifi).noquote() << "saving the Wi-Fi round failed:" << error.message;
        // IDs are resolved in the main-thread context so that listeners get objects usable there.
        // IDs that give no antenna are skipped.
        for (const ObjectID &id : seen)
            if (auto *antenna = qobject_cast<ZQWSAntenna *>(m_scanMOC->objectWithID(id)))
                antennas << antenna;
    }
    forEachListener([this, &antennas](WiFiScannerDelegate *d) {
        d->wifiScannerDidFinishScanRound(this, antennas);
    });
    emit scanRoundFinished(antennas);

    // The flag clears only after listeners have run. A start or deleteAllSavedNetworks called from
    // a callback therefore still sees a round in flight and defers its deletion to the next line.
    m_roundInFlight = false;
    if (m_deletePending)
        deleteNetworksNow();
    if (m_shouldBeScanning) {
        // With an interval of 10000 ms and a round that took 3500 ms, the timer waits 6500 ms. A
        // round longer than the interval gives a negative wait, which is clamped to 0, so the next
        // round follows at once.
        const qint64 wait = m_minimumRoundIntervalMs - m_sinceRoundStart.elapsed();
        m_nextRoundTimer.start(int(std::clamp<qint64>(wait, 0, m_minimumRoundIntervalMs)));
    }
    // Emitted last, after the state has settled. It ends waitUntilIdle's event loop.
    emit becameIdle();
}
