#include "scan/params/NetworkScanContainer.h"

#include "platform/UserDefaults.h"

#include <arpa/inet.h>
#include <optional>

#include <QCoreApplication>

namespace {

std::optional<quint32> hostOrderIPv4(const QString &text)
{
    if (text.isNull())
        return std::nullopt;
    in_addr address {};
    if (inet_pton(AF_INET, text.toLatin1().constData(), &address) != 1)
        return std::nullopt;
    return ntohl(address.s_addr);
}

} // namespace

std::unique_ptr<NetworkScanContainer> NetworkScanContainer::initScanContainer(
    const QVariantMap &subnet, const QString &ownIP, QString *error)
{
    auto record = std::make_unique<NetworkScanContainer>();
    record->m_startIP = subnet.value(QStringLiteral("StartIP")).toString();
    record->m_endIP = subnet.value(QStringLiteral("EndIP")).toString();
    record->m_ownIP = ownIP;
    // A link-local network has no broadcast address to sweep up to or to ping.
    record->m_broadcastAddress = isAdHocNetwork(record->m_startIP)
        ? QStringLiteral("")
        : subnet.value(QStringLiteral("BroadcastAddress")).toString();
    record->m_networkAddress = subnet.value(QStringLiteral("NetworkAddress")).toString();
    record->setupDefaultScanParameters();
    const QString reason = record->rangeError();
    if (!reason.isEmpty()) {
        if (error)
            *error = reason;
        return nullptr;
    }
    return record;
}

std::unique_ptr<NetworkScanContainer> NetworkScanContainer::copy() const
{
    return std::unique_ptr<NetworkScanContainer>(new NetworkScanContainer(*this));
}

void NetworkScanContainer::setupDefaultScanParameters()
{
    const auto &defaults = platform::UserDefaults::standard();
    m_maxHostCount = maxNumbersOfHostsInRange(m_startIP, m_endIP);
    m_timeout = 0.01;
    m_timeout = defaults.value(QStringLiteral("kCurrentScannerTimeoutOSX"));
    m_isAdHocNetwork = isAdHocNetwork(m_ownIP);
    m_broadcastPingOnly = false;
    m_resolveHostsViaDNS = true;
    m_includeSelfToScan = defaults.boolValue(QStringLiteral("pNSshouldShowItself"));
    m_desiredInterface = 0;
    m_checkForInternet = true;
    m_checkIfNetworkKnown = true;
    m_isPersonalHotspot = false;
    m_scanGeoPosition = false;
}

void NetworkScanContainer::setEndIP(const QString &ip)
{
    if (ip == m_endIP && ip.isNull() == m_endIP.isNull())
        return;
    m_endIP = ip;
    updateHostCount();
}

void NetworkScanContainer::updateHostCount()
{
    m_maxHostCount = maxNumbersOfHostsInRange(m_startIP, m_endIP);
}

int NetworkScanContainer::maxNumbersOfHostsInRange(const QString &startIP, const QString &endIP)
{
    const auto start = hostOrderIPv4(startIP);
    const auto end = hostOrderIPv4(endIP);
    if (!start || !end)
        return 0;
    return static_cast<int>(*end - *start + 1u);
}

bool NetworkScanContainer::isAdHocNetwork(const QString &ip)
{
    return ip.startsWith(QLatin1String("169.254."));
}

bool NetworkScanContainer::ipIsInScanRange(const QString &ip) const
{
    const auto address = hostOrderIPv4(ip);
    const auto start = hostOrderIPv4(m_startIP);
    const auto end = hostOrderIPv4(m_endIP);
    return address && start && end && *start <= *address && *address <= *end;
}

QString NetworkScanContainer::rangeError() const
{
    // Counted in 64 bits: the 32-bit count wraps to 0 for the whole address space.
    const auto start = hostOrderIPv4(m_startIP);
    const auto end = hostOrderIPv4(m_endIP);
    if (start && end && qint64(*end) - qint64(*start) + 1 > kMaxScanAddresses)
        return QCoreApplication::translate("NetworkScanContainer", "range too large");
    return {};
}
