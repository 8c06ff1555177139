/*
 * Keeps the wireless state of one base station and merges each poll's clients into a map keyed by
 * MAC address that persists across polls. addNewClients updates known clients with fresh rate and
 * signal samples, names new ones from saved names, own-device checks and the vendor lookup, then
 * fills blanks from the stored DHCP table. setDhcpClientsDict and renameClientsFromSavedNames
 * rerun that naming over the stored clients. Scalar setters emit statusChanged; client changes
 * emit connectedClientsChanged.
 */
#include "basestation/APBSWiFiStatus.h"

#include "basestation/MACAddressFormatterValueTransformer.h"

#include <algorithm>

#include <QCoreApplication>
#include <QSet>

namespace {

// Used when neither this computer's icon nor a saved icon applies, and by the simulated clients.
const QString kDefaultIcon = QStringLiteral("pc_default_type");

QString unknownName()
{
    return QCoreApplication::translate("APBSWiFiStatus", "Unknown");
}

} // namespace

APBSWiFiStatus::APBSWiFiStatus(APBSClientNaming naming, QObject *parent)
    : QObject(parent)
    , m_naming(std::move(naming))
{ }

void APBSWiFiStatus::setWifiNetworkName(const QString &name)
{
    m_wifiNetworkName = name;
    emit statusChanged();
}

void APBSWiFiStatus::setWifiInterfaceStatus(int state)
{
    // Emits even when the value is unchanged, as every setter here does.
    m_wifiInterfaceStatus = state;
    emit statusChanged();
}

void APBSWiFiStatus::setGuestWiFiActive(int state)
{
    m_guestWiFiActive = state;
    emit statusChanged();
}

void APBSWiFiStatus::setNumberOfConnectedClients(int n)
{
    m_numberOfConnectedClients = n;
    emit statusChanged();
}

QList<APBSClientRef> APBSWiFiStatus::sortedConnectedClients() const
{
    QList<APBSClientRef> sorted = m_connected.values();
    // Being stable, the sort keeps the map's MAC order among clients whose IP addresses compare
    // equal.
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const APBSClientRef &a, const APBSClientRef &b) { return a->compareIPAddress(*b) < 0; });
    return sorted;
}

QList<APBSClientRef> APBSWiFiStatus::activeConnectedClients() const
{
    QList<APBSClientRef> active;
    for (const APBSClientRef &c : m_connected) {
        // A client with no signal strength, or one equal to kAbsent, is left out.
        if (c->signalStrength().value_or(APBSClient::kAbsent) != APBSClient::kAbsent)
            active.append(c);
    }
    return active;
}

void APBSWiFiStatus::setDhcpClientsDict(const QMap<QString, APBSClientRef> &table)
{
    m_dhcp = table;
    reevaluateWifiClientsAndDHCPClients();
}

void APBSWiFiStatus::reevaluateWifiClientsAndDHCPClients()
{
    for (const APBSClientRef &c : std::as_const(m_connected))
        ipAndNameInformationForWiFiClient(c.get());
    emit connectedClientsChanged();
}

void APBSWiFiStatus::ipAndNameInformationForWiFiClient(APBSClient *client) const
{
    // A MAC with no lease yields a null ref, and the client is left untouched.
    const APBSClientRef entry = m_dhcp.value(client->macAddress());
    if (!entry)
        return;
    // Only empty fields are filled, so a saved or own-device name is never overwritten by the
    // lease.
    if (client->name().isEmpty())
        client->setName(entry->name());
    if (client->ipAddress().isEmpty())
        client->setIpAddress(entry->ipAddress());
}

std::optional<APBSClientNaming::Saved> APBSWiFiStatus::displayFormatterForMACAddress(
    const QString &mac) const
{
    if (!m_naming.savedNameAndIcon)
        return std::nullopt;
    // Saved names are looked up by the lowercase MAC.
    return m_naming.savedNameAndIcon(mac.toLower());
}

bool APBSWiFiStatus::isOwnDevice(const APBSClient &client) const
{
    if (!m_naming.ownMacAddresses)
        return false;
    // The system writes its addresses its own way; compare both normalised.
    const QStringList own = m_naming.ownMacAddresses();
    return std::any_of(own.cbegin(), own.cend(), [&](const QString &mac) {
        // Each of this computer's addresses is normalised first, then compared with the client's
        // MAC as stored.
        return MACAddressFormatterValueTransformer::transformedValue(mac) == client.macAddress();
    });
}

void APBSWiFiStatus::addNewClients(const QList<APBSClientRef> &clients)
{
    bool metNewClient = false;
    QSet<QString> seen;
    for (const APBSClientRef &fresh : clients) {
        const QString mac = fresh->macAddress();
        // Known MACs are recorded too, so the final loop marks only clients missing from this
        // poll.
        seen.insert(mac);
        if (const APBSClientRef known = m_connected.value(mac)) {
            known->setSupportedOpMode(fresh->supportedOpMode());
            known->setTimeAssociated(fresh->timeAssociated());
            known->setWifiRate(fresh->wifiRate());
            // Only the fresh client's first sample is carried over to the known client.
            if (!fresh->wifiStateArray().isEmpty())
                known->addWifiStrengthSnapshot(fresh->wifiStateArray().first());
            continue;
        }
        metNewClient = true;
        const NameAndIcon named = savedOrDefaultNameAndIcon(*fresh);
        fresh->setName(named.name);
        fresh->setIconName(named.iconName);
        if (m_naming.vendorForMAC)
            fresh->setVendor(m_naming.vendorForMAC(mac));
        // Runs after naming, so it fills the IP address and only a name that naming left empty.
        ipAndNameInformationForWiFiClient(fresh.get());
        m_connected.insert(mac, fresh);
        if (m_delegate)
            m_delegate->apbsWiFiStatusRequestNameResolveForClient(this, fresh.get());
    }
    // One DHCP refresh is requested per poll, however many new clients arrived.
    if (metNewClient && m_delegate)
        m_delegate->apbsWiFiStatusNeedsDHCPRefresh(this);
    // New clients inserted above are in seen, so only earlier clients absent from this poll get
    // the empty sample.
    for (auto it = m_connected.cbegin(); it != m_connected.cend(); ++it) {
        if (!seen.contains(it.key()))
            it.value()->addWifiStrengthSnapshot(APBSClientWifiStrengthSnapshot {});
    }
    emit connectedClientsChanged();
}

APBSWiFiStatus::NameAndIcon APBSWiFiStatus::savedOrDefaultNameAndIcon(
    const APBSClient &client) const
{
    const bool own = isOwnDevice(client);
    // The own icon is asked for only when the client is this computer.
    const QString ownIcon = m_naming.ownIconName && own ? m_naming.ownIconName() : QString();
    NameAndIcon named { own ? (m_naming.deviceName ? m_naming.deviceName() : QString())
                            : unknownName(),
        ownIcon.isEmpty() ? kDefaultIcon : ownIcon };
    // Saved values override each field on its own: a saved name "Laptop" with an empty icon gives
    // "Laptop" with pc_default_type.
    if (const auto saved = displayFormatterForMACAddress(client.macAddress())) {
        if (!saved->displayName.isEmpty())
            named.name = saved->displayName;
        if (!saved->iconString.isEmpty())
            named.iconName = saved->iconString;
    }
    return named;
}

void APBSWiFiStatus::renameClientsFromSavedNames()
{
    bool renamed = false;
    for (const APBSClientRef &client : std::as_const(m_connected)) {
        NameAndIcon named = savedOrDefaultNameAndIcon(*client);
        // A client named by nothing else keeps the name its DHCP lease gave it.
        if (const APBSClientRef lease = m_dhcp.value(client->macAddress());
            lease && named.name.isEmpty())
            named.name = lease->name();
        // Comparing first means the signal fires only when some name or icon actually changed.
        if (client->name() != named.name) {
            client->setName(named.name);
            renamed = true;
        }
        if (client->iconName() != named.iconName) {
            client->setIconName(named.iconName);
            renamed = true;
        }
    }
    if (renamed)
        emit connectedClientsChanged();
}

QList<APBSClientRef> APBSWiFiStatus::simulatedCLients() const
{
    QList<APBSClientRef> clients;
    for (int i = 0; i < 10; ++i) {
        auto c = std::make_shared<APBSClient>();
        c->setMacAddress(QStringLiteral("00:1b:63:00:00:%1").arg(i, 2, 16, QLatin1Char('0')));
        c->setIpAddress(QStringLiteral("10.0.1.%1").arg(10 + i));
        c->setName(QStringLiteral("Client %1").arg(i + 1));
        c->setIconName(kDefaultIcon);
        c->setWifiRate(54 + 10 * i);
        c->addWifiStrengthSnapshot({ QDateTime(), -45 - 4 * i, -92 });
        clients.append(c);
    }
    return clients;
}
