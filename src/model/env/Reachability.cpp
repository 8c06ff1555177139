/*
 * Tracks whether one host is reachable by deriving a flag word. For a numeric IPv4 host the flags
 * come from the kernel route to it; for a name they come only from whether the network store holds
 * a global IPv4 entry. startNotifier records the current flags and subscribes to store changes.
 * Each change recomputes the flags and posts the notification only when they differ from the last
 * ones. networkStatusForFlags folds any flag word into the two-value status.
 */
#include "model/env/Reachability.h"

#include "platform/Logging.h"
#include "platform/NotificationCenter.h"
#include "platform/netlink/DynamicStore.h"
#include "platform/netlink/RouteLookup.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {

// Accepts dotted names of up to 253 characters with an optional final dot. Each label is 1 to 63
// letters, digits, underscores or hyphens, with no hyphen at either end. An empty string fails.
bool isHostName(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(?=.{1,253}$)[A-Za-z0-9_](?:[A-Za-z0-9_-]{0,61}[A-Za-z0-9_])?"
                       "(?:\\.[A-Za-z0-9_](?:[A-Za-z0-9_-]{0,61}[A-Za-z0-9_])?)*\\.?$"));
    return pattern.match(name).hasMatch();
}

} // namespace

// An IPv4 literal is stored as QHostAddress's text and marked numeric. An IPv6 literal falls
// through to the name check, where its colons fail the pattern, so it gives nullptr.
std::unique_ptr<Reachability> Reachability::reachabilityWithHostName(const QString &hostName)
{
    QHostAddress address;
    if (address.setAddress(hostName) && address.protocol() == QAbstractSocket::IPv4Protocol)
        return std::unique_ptr<Reachability>(new Reachability(address.toString(), true));
    if (!isHostName(hostName))
        return nullptr;
    return std::unique_ptr<Reachability>(new Reachability(hostName, false));
}

Reachability::Reachability(const QString &hostName, bool numeric)
    : m_hostName(hostName)
    , m_numeric(numeric)
{ }

Reachability::~Reachability()
{
    stopNotifier();
}

bool Reachability::startNotifier()
{
    // Repeat calls keep the single connection; the result is always true.
    if (m_started)
        return true;
    m_lastFlags = currentFlags();
    connect(&platform::DynamicStore::shared(), &platform::DynamicStore::networkChanged, this,
        &Reachability::networkChanged);
    m_started = true;
    return true;
}

void Reachability::stopNotifier()
{
    if (!m_started)
        return;
    disconnect(&platform::DynamicStore::shared(), &platform::DynamicStore::networkChanged, this,
        &Reachability::networkChanged);
    m_started = false;
}

// Compares with the flags taken at start or at the last posted change, so store changes that leave
// the answer unchanged post nothing.
void Reachability::networkChanged()
{
    const quint32 flags = currentFlags();
    if (flags == m_lastFlags)
        return;
    m_lastFlags = flags;
    platform::NotificationCenter::defaultCenter().post(
        kNetworkReachabilityChangedNotification, this);
}

quint32 Reachability::currentFlags() const
{
    // A name yields either Reachable or 0, decided from the store alone, with no query sent.
    if (!m_numeric) {
        const bool hasDefaultRoute = platform::DynamicStore::shared()
                                         .value(QStringLiteral("State:/Network/Global/IPv4"))
                                         .isValid();
        return hasDefaultRoute ? quint32(Reachable) : 0u;
    }
    const auto route = platform::RouteLookup::lookup(QHostAddress(m_hostName));
    switch (route.path) {
    case platform::RouteLookup::Path::None:
        return 0;
    case platform::RouteLookup::Path::Local:
        return Reachable | IsLocalAddress | IsDirect;
    case platform::RouteLookup::Path::Direct:
        return Reachable | IsDirect;
    case platform::RouteLookup::Path::Gateway:
        return Reachable;
    }
    // Reached only for a path value outside the four cases.
    return 0;
}

Reachability::NetworkStatus Reachability::currentReachabilityStatus() const
{
    return networkStatusForFlags(currentFlags());
}

// Logs one letter per flag with a dash for a clear bit, so Reachable|IsDirect logs "XR ------d".
// Traced through the checks: 2 gives ReachableViaWiFi, 2|4 NotReachable, 2|4|8 ReachableViaWiFi,
// and 2|4|8|16 NotReachable, because intervention cancels on-traffic and the required connection
// then decides.
Reachability::NetworkStatus Reachability::networkStatusForFlags(quint32 flags)
{
    auto bit = [flags](quint32 flag, char set) { return (flags & flag) ? set : '-'; };
    qCDebug(lcModel, "Reachability Flag Status: %c%c %c%c%c%c%c%c%c %s", 'X', bit(Reachable, 'R'),
        bit(TransientConnection, 't'), bit(ConnectionRequired, 'c'), bit(ConnectionOnTraffic, 'C'),
        bit(InterventionRequired, 'i'), bit(ConnectionOnDemand, 'D'), bit(IsLocalAddress, 'l'),
        bit(IsDirect, 'd'), "networkStatusForFlags");

    if (!(flags & Reachable))
        return NotReachable;
    const bool onTrafficOrDemand = flags & (ConnectionOnTraffic | ConnectionOnDemand);
    if (onTrafficOrDemand && !(flags & InterventionRequired))
        return ReachableViaWiFi;
    return (flags & ConnectionRequired) ? NotReachable : ReachableViaWiFi;
}
