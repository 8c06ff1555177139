#pragma once

#include <memory>

#include <QObject>
#include <QString>

// Whether a host can be reached, from the kernel's route to it, re-evaluated whenever links,
// addresses or routes change. A change of the answer is posted as
// "kNetworkReachabilityChangedNotification" with the watcher as sender, on the main thread.
class Reachability : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(Reachability)

public:
    enum NetworkStatus
    {
        NotReachable = 0,
        ReachableViaWiFi = 1
    };

    // Flag values of the reachability answer.
    enum Flag : quint32
    {
        TransientConnection = 1,
        Reachable = 2,
        ConnectionRequired = 4,
        ConnectionOnTraffic = 8,
        InterventionRequired = 16,
        ConnectionOnDemand = 32,
        IsLocalAddress = 0x10000,
        IsDirect = 0x20000,
    };

    // A watcher for a numeric IPv4 address or a host name; nil for an empty or malformed name.
    // A name is never looked up (that would send a query): it counts as reachable while the
    // machine has a default route.
    static std::unique_ptr<Reachability> reachabilityWithHostName(const QString &hostName);

    ~Reachability() override;

    bool startNotifier();
    void stopNotifier();

    NetworkStatus currentReachabilityStatus() const;
    static NetworkStatus networkStatusForFlags(quint32 flags);
    quint32 currentFlags() const;

    QString hostName() const { return m_hostName; }

private:
    explicit Reachability(const QString &hostName, bool numeric);
    void networkChanged();

    QString m_hostName;
    bool m_numeric = false;
    bool m_started = false;
    quint32 m_lastFlags = 0;
};

inline const QString kNetworkReachabilityChangedNotification
    = QStringLiteral("kNetworkReachabilityChangedNotification");
