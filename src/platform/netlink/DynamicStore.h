#pragma once

#include <memory>

#include <QObject>
#include <QStringList>
#include <QVariantMap>

class QSocketNotifier;
class QTimer;
struct nl_cache;
struct nl_cache_mngr;
struct nl_object;
struct nl_sock;

namespace platform {

// The network-configuration store: the kernel's links, IPv4 addresses and default route kept
// as keyed values, plus the power keys, and told when any of them change.
//
//   "State:/Network/Interface"                {"Interfaces": [names]}
//   "State:/Network/Interface/<if>/Link"      {"Active": bool}  (up and carrier present)
//   "State:/Network/Interface/<if>/IPv4"      {"Addresses": [..], "SubnetMasks": [..],
//                                              "BroadcastAddresses": [..]}  (absent without IPv4)
//   "State:/Network/Global/IPv4"              {"PrimaryInterface": <if>, "Router": <gateway>}
//                                             (absent without a default route)
//   "State:/IOKit/PowerManagement/CurrentSettings", "State:/IOKit/PowerAdapter" (PowerKeys.h)
//
// One rtnetlink listener (libnl-route caches on a socket notifier) serves the whole process;
// it lives on the main thread. After each kernel message the keys are rebuilt and compared
// with the previous ones, so a key is reported once per real change of its value.
class DynamicStore : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(DynamicStore)

public:
    // The process-wide store, started on first use. Main thread only.
    static DynamicStore &shared();

    explicit DynamicStore(QObject *parent = nullptr);
    ~DynamicStore() override;

    // False when the kernel's routing socket could not be opened; the store then holds
    // only the power keys.
    bool isListening() const { return m_mngr != nullptr; }

    QVariant value(const QString &key) const { return m_values.value(key); }
    QStringList keys() const { return m_values.keys(); }
    QVariantMap values() const { return m_values; }

    // Reads the power supplies and Wake-on-LAN settings now (they change without an
    // rtnetlink event; a slow timer also re-reads them).
    void refreshPowerKeys();

signals:
    // The keys whose value changed, appeared or went, in key order.
    void keysChanged(const QStringList &keys);
    // After every batch of kernel events, also those that change no key (a route other than
    // the default route, say); emitted after keysChanged.
    void networkChanged();

private:
    void openListener();
    void closeListener();
    static void cacheChanged(nl_cache *, nl_object *, int, void *context);
    void readEvents();
    void dropStaleLinks();
    void rebuild();
    QVariantMap networkKeys() const;
    void publish(const QVariantMap &next, bool network);

    nl_cache_mngr *m_mngr = nullptr;
    nl_cache *m_links = nullptr;
    nl_cache *m_addresses = nullptr;
    nl_cache *m_routeEvents = nullptr; // managed: only its change events are used
    nl_cache *m_routes = nullptr; // IPv4 routes, dumped anew after every batch of events
    nl_sock *m_sync = nullptr; // requests: the route dumps
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QTimer> m_powerTimer;
    QVariantMap m_values;
    bool m_sawChange = false;
    bool m_routesStale = false;
};

} // namespace platform
