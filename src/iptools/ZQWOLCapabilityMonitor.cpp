/*
 * Tracks whether this machine can be woken over the network. The constructor reads the
 * power-settings and adapter keys once; startMonitoring then observes both keys, and each change
 * goes through a setter that emits only when the value differs. The wireless-hardware answer comes
 * from a wiphy dump run on a pool thread, is handed back to the main thread and is kept in the
 * user defaults. A separate service browser counts sleep-proxy services as they appear and vanish.
 */
#include "iptools/ZQWOLCapabilityMonitor.h"

#include "iptools/IpToolsLogging.h"
#include "iptools/WakeOnWirelessCheck.h"
#include "iptools/WiphyReplies.h"
#include "model/env/ZQSCNotificationManager.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/dnssd/ServiceBrowser.h"
#include "platform/netlink/PowerKeys.h"

#include <QPointer>

namespace {

// The dump lives in a function-local static so tests can replace it; each check copies whatever
// function is current when it starts.
ZQWOLCapabilityMonitor::WiphyDump &wiphyDump()
{
    static ZQWOLCapabilityMonitor::WiphyDump dump
        = [] { return iptools::WakeOnWirelessCheck::dumpWiphys(); };
    return dump;
}

const QString kWakeOnLan = QStringLiteral("Wake On LAN");
const QString kWakeOnClamshellOpen = QStringLiteral("Wake On Clamshell Open");

} // namespace

// An empty function restores the real kernel dump, so a test resets the hook by passing nothing.
void ZQWOLCapabilityMonitor::setWiphyDumpForTests(WiphyDump dump)
{
    wiphyDump()
        = dump ? std::move(dump) : [] { return iptools::WakeOnWirelessCheck::dumpWiphys(); };
}

ZQWOLCapabilityMonitor::ZQWOLCapabilityMonitor(QObject *parent)
    : QObject(parent)
{
    ZQSCNotificationManager *store = scNotificationManager();
    // A missing key reads as no value: setting off, not a laptop, so permanent power.
    const QVariantMap settings
        = store->valueForSCStoreKey(platform::PowerKeys::kCurrentSettingsKey).toMap();
    m_wakeForNetworkAccess = settings.value(kWakeOnLan).toBool();
    // Whether this is a laptop depends only on the clamshell key being present, not on its value.
    m_runningOnLaptop = settings.contains(kWakeOnClamshellOpen);
    const QVariant adapter = store->valueForSCStoreKey(platform::PowerKeys::kPowerAdapterKey);
    // For example, a laptop with no adapter entry has an empty map and runningOnLaptop true, so
    // permanent power is false; a machine without the clamshell key always counts as on permanent
    // power.
    m_permanentPowerSource = !adapter.toMap().isEmpty() || !m_runningOnLaptop;
    // The check runs only while no answer is stored, so once a check succeeds, later monitors skip
    // it.
    if (!wakeOnWirelessStatusKnown())
        checkForWakeOnWirelessSupported();
}

ZQWOLCapabilityMonitor::~ZQWOLCapabilityMonitor()
{
    stopMonitoring();
}

ZQSCNotificationManager *ZQWOLCapabilityMonitor::scNotificationManager()
{
    if (!m_scNotificationManager)
        m_scNotificationManager = std::make_unique<ZQSCNotificationManager>();
    return m_scNotificationManager.get();
}

void ZQWOLCapabilityMonitor::setWakeForNetworkAccess(bool on)
{
    // Equal values return early and emit nothing; a real change also emits wolPossibleChanged,
    // since wolPossible depends on this flag.
    if (on == m_wakeForNetworkAccess)
        return;
    m_wakeForNetworkAccess = on;
    emit wakeForNetworkAccessChanged();
    emit wolPossibleChanged();
}

void ZQWOLCapabilityMonitor::setPermanentPowerSource(bool on)
{
    if (on == m_permanentPowerSource)
        return;
    m_permanentPowerSource = on;
    emit permanentPowerSourceChanged();
    emit wolPossibleChanged();
}

bool ZQWOLCapabilityMonitor::wakeOnWirelessSupportedByHardware() const
{
    return platform::UserDefaults::standard().boolValue(kWOWIsSupportedKey);
}

bool ZQWOLCapabilityMonitor::wakeOnWirelessStatusKnown() const
{
    return platform::UserDefaults::standard().contains(kWOWIsSupportedKey);
}

void ZQWOLCapabilityMonitor::startMonitoring()
{
    // Repeated starts are ignored, so each observer is added only once; both observers are
    // registered with this as owner, so stopMonitoring removes them together.
    if (m_monitoring)
        return;
    m_monitoring = true;
    ZQSCNotificationManager *store = scNotificationManager();
    store->setObservedKeys(
        { platform::PowerKeys::kCurrentSettingsKey, platform::PowerKeys::kPowerAdapterKey }, {});
    auto &center = platform::NotificationCenter::defaultCenter();
    center.addObserver(
        platform::PowerKeys::kCurrentSettingsKey, store,
        [this](const platform::Notification &n) { powerManagerSettingsChanged(n); }, this);
    center.addObserver(
        platform::PowerKeys::kPowerAdapterKey, store,
        [this](const platform::Notification &n) { powerAdapterStateDidChange(n); }, this);
}

void ZQWOLCapabilityMonitor::stopMonitoring()
{
    // The pending check's token is dropped even when not monitoring, so that check's answer is
    // discarded when it arrives.
    m_check.reset();
    if (!m_monitoring)
        return;
    m_monitoring = false;
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void ZQWOLCapabilityMonitor::powerManagerSettingsChanged(const platform::Notification &notification)
{
    setWakeForNetworkAccess(notification.userInfo.value(kWakeOnLan).toBool());
}

void ZQWOLCapabilityMonitor::powerAdapterStateDidChange(const platform::Notification &notification)
{
    // Power counts as permanent unless a laptop gets an empty userInfo; on a desktop, an empty
    // userInfo still gives true.
    setPermanentPowerSource(!(notification.userInfo.isEmpty() && m_runningOnLaptop));
}

void ZQWOLCapabilityMonitor::checkForWakeOnWirelessSupported()
{
    if (m_check)
        return;
    // A fresh shared token identifies this check; the answer is delivered only if the monitor
    // still exists and still holds this same token.
    auto check = std::make_shared<bool>(true);
    m_check = check;
    setCheckFailed(false);
    QPointer<ZQWOLCapabilityMonitor> self(this);
    platform::runOnPool([self, check, dump = wiphyDump()] {
        const std::optional<QList<QByteArray>> replies = dump();
        // When there are no replies, the answer stays empty, which wirelessCheckFinished treats as
        // a failure.
        std::optional<bool> answer;
        if (replies)
            answer = iptools::magicPacketWakeSupported(*replies);
        platform::runOnMain([self, check, answer] {
            if (self && self->m_check == check)
                self->wirelessCheckFinished(answer);
        });
    });
}

// A check that failed stores nothing, so that the next monitor asks again; this one says
// it failed, so that nobody waits for its answer.
void ZQWOLCapabilityMonitor::wirelessCheckFinished(std::optional<bool> answer)
{
    m_check.reset();
    if (!answer) {
        qCWarning(lcIpTools, "The wake-on-wireless check failed; it runs again next time");
        setCheckFailed(true);
        return;
    }
    // Storing the answer makes wakeOnWirelessStatusKnown true.
    platform::UserDefaults::standard().setValue(kWOWIsSupportedKey, *answer);
    emit wakeOnWirelessSupportedByHardwareChanged();
}

void ZQWOLCapabilityMonitor::setCheckFailed(bool failed)
{
    if (failed == m_checkFailed)
        return;
    m_checkFailed = failed;
    emit wakeOnWirelessCheckFailedChanged();
}

void ZQWOLCapabilityMonitor::searchForSleepProxy()
{
    // Any earlier browser is stopped first, but the count is not reset here.
    stopSearchingForSleepProxy();
    m_netServiceBrowser = std::make_unique<platform::dnssd::ServiceBrowser>();
    connect(m_netServiceBrowser.get(), &platform::dnssd::ServiceBrowser::didFindService, this,
        [this] { setSleepProxyCount(m_sleepProxyCount + 1); });
    connect(m_netServiceBrowser.get(), &platform::dnssd::ServiceBrowser::didRemoveService, this,
        [this] { setSleepProxyCount(m_sleepProxyCount > 0 ? m_sleepProxyCount - 1 : 0); });
    if (!m_netServiceBrowser->searchForServicesOfType(kSleepProxyType, QStringLiteral("local."))) {
        qCWarning(lcIpTools, "The NSNetServiceBrowser couldn't be allocated and initialized.");
        m_netServiceBrowser.reset();
    }
}

void ZQWOLCapabilityMonitor::stopSearchingForSleepProxy()
{
    if (!m_netServiceBrowser)
        return;
    m_netServiceBrowser->stop();
    m_netServiceBrowser.reset();
}

void ZQWOLCapabilityMonitor::setSleepProxyCount(quint64 count)
{
    // The count is always stored, but the signal fires only when the count moves between zero and
    // nonzero.
    m_sleepProxyCount = count;
    const bool available = count > 0;
    if (available == m_sleepProxyAvailable)
        return;
    m_sleepProxyAvailable = available;
    emit sleepProxyAvailableChanged();
}
