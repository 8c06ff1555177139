#include "platform/netlink/DynamicStore.h"

#include "platform/Dispatch.h"
#include "platform/Logging.h"
#include "platform/netlink/PowerKeys.h"

#include <arpa/inet.h>
#include <cstring>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netlink/cache.h>
#include <netlink/netlink.h>
#include <netlink/route/addr.h>
#include <netlink/route/link.h>
#include <netlink/route/route.h>
#include <netlink/socket.h>
#include <set>

#include <QHostAddress>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

namespace platform {

namespace {

// Power supplies and Wake-on-LAN settings send no rtnetlink events; a slow look keeps the
// power keys within this many milliseconds of the truth.
constexpr int kPowerPollMs = 10000;

const QString kInterfaceListKey = QStringLiteral("State:/Network/Interface");
const QString kGlobalIPv4Key = QStringLiteral("State:/Network/Global/IPv4");

QString linkKey(const QString &name)
{
    return QStringLiteral("State:/Network/Interface/%1/Link").arg(name);
}

QString ipv4Key(const QString &name)
{
    return QStringLiteral("State:/Network/Interface/%1/IPv4").arg(name);
}

QString ipv4Text(nl_addr *address)
{
    if (!address || nl_addr_get_family(address) != AF_INET || nl_addr_get_len(address) != 4)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, nl_addr_get_binary_addr(address), text, sizeof text))
        return {};
    return QString::fromLatin1(text);
}

QString maskText(int prefixLength)
{
    const quint32 mask
        = prefixLength <= 0 ? 0 : quint32(0xffffffffu) << (32 - qMin(prefixLength, 32));
    return QHostAddress(mask).toString();
}

// The broadcast address of an IPv4 address's subnet. An address added without one has none
// in the kernel (and one given by hand may lie outside the subnet); then it is computed from the
// address and the prefix. A /31 or /32 has none of its own: what the kernel says stands.
QString broadcastText(rtnl_addr *address)
{
    const QString reported = ipv4Text(rtnl_addr_get_broadcast(address));
    nl_addr *local = rtnl_addr_get_local(address);
    const int prefix = rtnl_addr_get_prefixlen(address);
    if (!local || nl_addr_get_family(local) != AF_INET || nl_addr_get_len(local) != 4 || prefix < 1
        || prefix > 30)
        return reported;
    quint32 own = 0;
    std::memcpy(&own, nl_addr_get_binary_addr(local), 4);
    own = ntohl(own);
    const quint32 mask = quint32(0xffffffffu) << (32 - prefix);
    const quint32 broadcast = own | ~mask;
    QHostAddress given;
    if (given.setAddress(reported) && given.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 value = given.toIPv4Address();
        if (value != own && (value & mask) == (own & mask))
            return reported;
    }
    return QHostAddress(broadcast).toString();
}

template<typename Fn> void forEachObject(nl_cache *cache, Fn fn)
{
    for (nl_object *object = nl_cache_get_first(cache); object; object = nl_cache_get_next(object))
        fn(object);
}

// Keys whose value differs between two snapshots, in key order.
QStringList changedKeys(const QVariantMap &before, const QVariantMap &after)
{
    std::set<QString> keys;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()) || after.value(it.key()) != it.value())
            keys.insert(it.key());
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()))
            keys.insert(it.key());
    }
    return QStringList(keys.begin(), keys.end());
}

bool isPowerKey(const QString &key)
{
    return key == PowerKeys::kCurrentSettingsKey || key == PowerKeys::kPowerAdapterKey;
}

} // namespace

DynamicStore &DynamicStore::shared()
{
    Q_ASSERT(isMainThread());
    static DynamicStore *store = new DynamicStore; // lives as long as the process
    return *store;
}

DynamicStore::DynamicStore(QObject *parent)
    : QObject(parent)
{
    openListener();
    if (m_mngr)
        rebuild();
    refreshPowerKeys();
    m_powerTimer = std::make_unique<QTimer>();
    m_powerTimer->setInterval(kPowerPollMs);
    connect(m_powerTimer.get(), &QTimer::timeout, this, &DynamicStore::refreshPowerKeys);
    m_powerTimer->start();
}

DynamicStore::~DynamicStore()
{
    closeListener();
}

void DynamicStore::openListener()
{
    int err = nl_cache_mngr_alloc(nullptr, NETLINK_ROUTE, NL_AUTO_PROVIDE, &m_mngr);
    if (err < 0) {
        qCWarning(lcNetlink) << "rtnetlink listener could not be opened:" << nl_geterror(err);
        m_mngr = nullptr;
        return;
    }
    const struct
    {
        const char *name;
        nl_cache **cache;
    } caches[] = { { "route/link", &m_links }, { "route/addr", &m_addresses },
        { "route/route", &m_routeEvents } };
    for (const auto &c : caches) {
        err = nl_cache_mngr_add(m_mngr, c.name, &DynamicStore::cacheChanged, this, c.cache);
        if (err < 0) {
            qCWarning(lcNetlink) << "rtnetlink cache" << c.name
                                 << "unavailable:" << nl_geterror(err);
            closeListener();
            return;
        }
    }
    m_sync = nl_socket_alloc();
    if (!m_sync || nl_connect(m_sync, NETLINK_ROUTE) < 0) {
        qCWarning(lcNetlink) << "rtnetlink request socket could not be opened";
        closeListener();
        return;
    }
    // The route table comes from dumps of our own (see readEvents); the managed route cache
    // only brings the events.
    err = rtnl_route_alloc_cache(m_sync, AF_INET, 0, &m_routes);
    if (err < 0) {
        qCWarning(lcNetlink) << "routes unavailable:" << nl_geterror(err);
        m_routes = nullptr;
        closeListener();
        return;
    }
    m_notifier
        = std::make_unique<QSocketNotifier>(nl_cache_mngr_get_fd(m_mngr), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &DynamicStore::readEvents);
}

void DynamicStore::closeListener()
{
    m_notifier.reset();
    if (m_routes)
        nl_cache_free(m_routes);
    if (m_sync)
        nl_socket_free(m_sync);
    m_sync = nullptr;
    if (m_mngr)
        nl_cache_mngr_free(m_mngr); // frees the caches it manages
    m_mngr = nullptr;
    m_links = m_addresses = m_routeEvents = m_routes = nullptr;
}

void DynamicStore::cacheChanged(nl_cache *, nl_object *, int, void *context)
{
    // Every kernel message is a state of its own: a link deleted and made again, or taken
    // down and up, within one read is still reported as each change happened.
    auto *store = static_cast<DynamicStore *>(context);
    store->publish(store->networkKeys(), true);
    store->m_sawChange = true;
    // Routes are reloaded after the batch: besides the route messages, the kernel drops the
    // IPv4 routes of a link that goes down or away, and those of a removed address, without
    // a message about them.
    store->m_routesStale = true;
}

void DynamicStore::readEvents()
{
    m_sawChange = false;
    m_routesStale = false;
    const int err = nl_cache_mngr_data_ready(m_mngr);
    if (err < 0) {
        // Most likely the socket overflowed and events were lost: start over from fresh dumps
        // so that the caches cannot drift from the kernel.
        qCInfo(lcNetlink) << "rtnetlink events lost (" << nl_geterror(err) << "), reloading";
        closeListener();
        openListener();
        if (!m_mngr)
            return;
        rebuild();
        return;
    }
    dropStaleLinks();
    if (m_routesStale) {
        const int refill = nl_cache_refill(m_sync, m_routes);
        if (refill < 0)
            qCWarning(lcNetlink) << "routes not reloaded:" << nl_geterror(refill);
        publish(networkKeys(), true);
    }
    if (m_sawChange)
        emit networkChanged();
}

void DynamicStore::dropStaleLinks()
{
    // The IPv6 layer's link objects (family AF_INET6) get no delete message of their own; once
    // the link itself is gone they would stay in the cache for good.
    QSet<int> live;
    std::vector<nl_object *> stale;
    forEachObject(m_links, [&](nl_object *object) {
        auto *link = reinterpret_cast<rtnl_link *>(object);
        if (rtnl_link_get_family(link) == AF_UNSPEC)
            live.insert(rtnl_link_get_ifindex(link));
    });
    forEachObject(m_links, [&](nl_object *object) {
        auto *link = reinterpret_cast<rtnl_link *>(object);
        if (rtnl_link_get_family(link) != AF_UNSPEC && !live.contains(rtnl_link_get_ifindex(link)))
            stale.push_back(object);
    });
    for (nl_object *object : stale)
        nl_cache_remove(object);
}

QVariantMap DynamicStore::networkKeys() const
{
    QVariantMap keys;
    QHash<int, QString> names; // <ifindex, name>
    QStringList interfaces;
    forEachObject(m_links, [&](nl_object *object) {
        auto *link = reinterpret_cast<rtnl_link *>(object);
        // The IPv6 layer sends link messages of its own (family AF_INET6) that the cache keeps
        // as separate objects and never removes; only the generic ones describe the link.
        if (rtnl_link_get_family(link) != AF_UNSPEC || names.contains(rtnl_link_get_ifindex(link)))
            return;
        const QString name = QString::fromLocal8Bit(rtnl_link_get_name(link));
        if (name.isEmpty())
            return;
        names.insert(rtnl_link_get_ifindex(link), name);
        interfaces.append(name);
        const unsigned flags = rtnl_link_get_flags(link);
        keys.insert(linkKey(name),
            QVariantMap {
                { QStringLiteral("Active"), (flags & IFF_UP) && (flags & IFF_RUNNING) } });
    });
    keys.insert(kInterfaceListKey, QVariantMap { { QStringLiteral("Interfaces"), interfaces } });

    QHash<QString, QVariantMap> ipv4; // <interface, value>
    forEachObject(m_addresses, [&](nl_object *object) {
        auto *address = reinterpret_cast<rtnl_addr *>(object);
        if (rtnl_addr_get_family(address) != AF_INET)
            return;
        const QString name = names.value(rtnl_addr_get_ifindex(address));
        const QString local = ipv4Text(rtnl_addr_get_local(address));
        if (name.isEmpty() || local.isEmpty())
            return;
        QVariantMap &value = ipv4[name];
        auto append = [&value](const char *field, const QString &text) {
            QStringList list = value.value(QLatin1String(field)).toStringList();
            list.append(text);
            value.insert(QLatin1String(field), list);
        };
        append("Addresses", local);
        append("SubnetMasks", maskText(rtnl_addr_get_prefixlen(address)));
        append("BroadcastAddresses", broadcastText(address));
    });
    for (auto it = ipv4.cbegin(); it != ipv4.cend(); ++it)
        keys.insert(ipv4Key(it.key()), it.value());

    // The primary interface is the one the kernel would send to the internet through: the
    // default route of the main table with the lowest metric.
    rtnl_route *best = nullptr;
    forEachObject(m_routes, [&](nl_object *object) {
        auto *route = reinterpret_cast<rtnl_route *>(object);
        nl_addr *dst = rtnl_route_get_dst(route);
        if (rtnl_route_get_family(route) != AF_INET || rtnl_route_get_table(route) != RT_TABLE_MAIN
            || rtnl_route_get_type(route) != RTN_UNICAST || (dst && nl_addr_get_prefixlen(dst) != 0)
            || rtnl_route_get_nnexthops(route) < 1)
            return;
        if (!best || rtnl_route_get_priority(route) < rtnl_route_get_priority(best))
            best = route;
    });
    if (best) {
        rtnl_nexthop *hop = rtnl_route_nexthop_n(best, 0);
        const QString name = names.value(rtnl_route_nh_get_ifindex(hop));
        if (!name.isEmpty()) {
            QVariantMap global { { QStringLiteral("PrimaryInterface"), name } };
            const QString router = ipv4Text(rtnl_route_nh_get_gateway(hop));
            if (!router.isEmpty())
                global.insert(QStringLiteral("Router"), router);
            keys.insert(kGlobalIPv4Key, global);
        }
    }
    return keys;
}

void DynamicStore::rebuild()
{
    publish(networkKeys(), true);
    emit networkChanged();
}

void DynamicStore::refreshPowerKeys()
{
    QVariantMap power { { PowerKeys::kCurrentSettingsKey, PowerKeys::currentSettings() } };
    const QVariantMap adapter = PowerKeys::powerAdapter();
    if (!adapter.isEmpty())
        power.insert(PowerKeys::kPowerAdapterKey, adapter);
    publish(power, false);
}

void DynamicStore::publish(const QVariantMap &next, bool network)
{
    // Each source replaces only its own keys.
    QVariantMap before;
    QVariantMap after = next;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        if (isPowerKey(it.key()) == network)
            after.insert(it.key(), it.value());
        before.insert(it.key(), it.value());
    }
    const QStringList changed = changedKeys(before, after);
    m_values = after;
    if (!changed.isEmpty())
        emit keysChanged(changed);
}

} // namespace platform
