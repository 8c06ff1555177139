#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QObject>

class ZQSCNotificationManager;

namespace platform {
struct Notification;
namespace dnssd {
class ServiceBrowser;
}
} // namespace platform

// Whether this computer itself can be woken over the network: wake on LAN switched on, on
// permanent power (a laptop needs its adapter), and whether its wireless hardware wakes on a
// magic packet. The first three follow the power keys of the network-configuration store; the
// last is learnt once per user from the kernel's wireless devices, off the main thread, and
// kept under "pWOWIsSupported". Main thread only.
class ZQWOLCapabilityMonitor : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQWOLCapabilityMonitor)
    Q_PROPERTY(bool wakeForNetworkAccess READ wakeForNetworkAccess WRITE setWakeForNetworkAccess
            NOTIFY wakeForNetworkAccessChanged)
    Q_PROPERTY(bool runningOnLaptop READ runningOnLaptop NOTIFY runningOnLaptopChanged)
    Q_PROPERTY(bool permanentPowerSource READ permanentPowerSource WRITE setPermanentPowerSource
            NOTIFY permanentPowerSourceChanged)
    Q_PROPERTY(bool wolPossible READ wolPossible NOTIFY wolPossibleChanged)
    Q_PROPERTY(bool wakeOnWirelessSupportedByHardware READ wakeOnWirelessSupportedByHardware NOTIFY
            wakeOnWirelessSupportedByHardwareChanged)
    Q_PROPERTY(bool wakeOnWirelessStatusKnown READ wakeOnWirelessStatusKnown NOTIFY
            wakeOnWirelessSupportedByHardwareChanged)
    Q_PROPERTY(bool wakeOnWirelessCheckFailed READ wakeOnWirelessCheckFailed NOTIFY
            wakeOnWirelessCheckFailedChanged)
    Q_PROPERTY(bool sleepProxyAvailable READ sleepProxyAvailable NOTIFY sleepProxyAvailableChanged)
    Q_PROPERTY(bool portMappingIsRunning MEMBER m_portMappingIsRunning)
    Q_PROPERTY(bool iCloudAvailable MEMBER m_iCloudAvailable)

public:
    static inline const QString kWOWIsSupportedKey = QStringLiteral("pWOWIsSupported");
    static inline const QString kSleepProxyType = QStringLiteral("_sleep-proxy._udp");

    // The wireless devices as the kernel describes them (WakeOnWirelessCheck::dumpWiphys
    // unless a test replaces it); runs on a pool thread. Nothing: the check failed.
    using WiphyDump = std::function<std::optional<QList<QByteArray>>()>;
    static void setWiphyDumpForTests(WiphyDump dump);

    // Reads the power keys now and, when no answer is stored yet, starts the wireless check.
    explicit ZQWOLCapabilityMonitor(QObject *parent = nullptr);
    ~ZQWOLCapabilityMonitor() override;

    bool wakeForNetworkAccess() const { return m_wakeForNetworkAccess; }
    void setWakeForNetworkAccess(bool on);
    bool runningOnLaptop() const { return m_runningOnLaptop; }
    bool permanentPowerSource() const { return m_permanentPowerSource; }
    void setPermanentPowerSource(bool on);
    bool wolPossible() const { return m_wakeForNetworkAccess && m_permanentPowerSource; }
    bool wakeOnWirelessSupportedByHardware() const;
    bool wakeOnWirelessStatusKnown() const;
    bool sleepProxyAvailable() const { return m_sleepProxyAvailable; }
    quint64 sleepProxyServiceCount() const { return m_sleepProxyCount; }

    ZQSCNotificationManager *scNotificationManager();
    // True while the wireless check runs.
    bool isCheckingWakeOnWireless() const { return m_check != nullptr; }
    // The last wireless check of this monitor failed: the answer stays unknown.
    bool wakeOnWirelessCheckFailed() const { return m_checkFailed; }

    void startMonitoring();
    // Also drops the answer of a running wireless check.
    void stopMonitoring();
    void checkForWakeOnWirelessSupported();
    void powerManagerSettingsChanged(const platform::Notification &notification);
    void powerAdapterStateDidChange(const platform::Notification &notification);

    // Browses for sleep-proxy services in "local."; nothing in the program starts it.
    void searchForSleepProxy();
    void stopSearchingForSleepProxy();

signals:
    void wakeForNetworkAccessChanged();
    void runningOnLaptopChanged();
    void permanentPowerSourceChanged();
    void wolPossibleChanged();
    void wakeOnWirelessSupportedByHardwareChanged();
    void wakeOnWirelessCheckFailedChanged();
    void sleepProxyAvailableChanged();

private:
    void wirelessCheckFinished(std::optional<bool> answer);
    void setCheckFailed(bool failed);
    void setSleepProxyCount(quint64 count);

    bool m_wakeForNetworkAccess = false;
    bool m_runningOnLaptop = false;
    bool m_permanentPowerSource = false;
    bool m_sleepProxyAvailable = false;
    bool m_portMappingIsRunning = false; // kept, never used
    bool m_iCloudAvailable = false; // kept, never used
    quint64 m_sleepProxyCount = 0;
    std::unique_ptr<ZQSCNotificationManager> m_scNotificationManager;
    std::shared_ptr<bool> m_check; // the running wireless check; reset drops its answer
    bool m_checkFailed = false;
    std::unique_ptr<platform::dnssd::ServiceBrowser> m_netServiceBrowser;
    bool m_monitoring = false;
};
