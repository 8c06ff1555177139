/*
 * Builds the parameters of one scan from an interface or a subnet map: both routes go through
 * withAddresses, which stores the addresses, fills the defaults from user settings and refuses a
 * range larger than kMaxScanAddresses. The host count is derived from the range and recomputed
 * when the end address changes.
 */
#include "scan/params/NetworkScanContainer.h"

#include "model/env/ZQSystemNetworkInterface.h"
#include "model/net/ZQNetTools.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>

std::unique_ptr<NetworkScanContainer> NetworkScanContainer::initScanContainerWithOSXInterfaces(
    const ZQSystemNetworkInterface *interface, QString *error)
{
    // A null interface answers null without setting the error.
    if (!interface)
        return nullptr;
    // The sweep, the host filter and the broadcast-only mode rely on it: never the interface's
    // word alone, which is missing or the own address on many machines.
    const QString broadcast = ZQSystemNetworkInterface::subnetBroadcastAddress(
        interface->ipAddress, interface->netmask, interface->broadcastAddress);
    return withAddresses(interface->startIP, interface->endIP, interface->ipAddress, broadcast,
        interface->networkAddress, error);
}

std::unique_ptr<NetworkScanContainer> NetworkScanContainer::initScanContainer(
    const QVariantMap &subnet, const QString &ownIP, QString *error)
{
    // Missing keys read as empty strings.
    return withAddresses(subnet.value(QStringLiteral("StartIP")).toString(),
        subnet.value(QStringLiteral("EndIP")).toString(), ownIP,
        subnet.value(QStringLiteral("BroadcastAddress")).toString(),
        subnet.value(QStringLiteral("NetworkAddress")).toString(), error);
}

std::unique_ptr<NetworkScanContainer> NetworkScanContainer::withAddresses(const QString &startIP,
    const QString &endIP, const QString &ownIP, const QString &broadcastAddress,
    const QString &networkAddress, QString *error)
{
    auto record = std::make_unique<NetworkScanContainer>();
    record->m_startIP = startIP;
    record->m_endIP = endIP;
    record->m_ownIP = ownIP;
    // A link-local network has no broadcast address to sweep up to or to ping.
    record->m_broadcastAddress = isAdHocNetwork(startIP) ? QStringLiteral("") : broadcastAddress;
    record->m_networkAddress = networkAddress;
    record->setupDefaultScanParameters();
    const QString reason = record->rangeError();
    if (!reason.isEmpty()) {
        // The reason is written only when the caller gave a place for it; null is answered either
        // way.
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
    // QString counts a null and an empty string equal, so the null check makes a change between
    // them still store the new value and recount.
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
    const auto start = ZQNetTools::parseIPv4(startIP);
    const auto end = ZQNetTools::parseIPv4(endIP);
    if (!start || !end)
        return 0;
    return static_cast<int>(*end - *start + 1u);
}

bool NetworkScanContainer::isAdHocNetwork(const QString &ip)
{
    // Only the text prefix is tested, so any 169.254.x.x address counts.
    return ip.startsWith(QLatin1String("169.254."));
}

bool NetworkScanContainer::ipIsInScanRange(const QString &ip) const
{
    return ZQNetTools::ipIsInScanRange(ip, m_startIP, m_endIP);
}

QString NetworkScanContainer::rangeError() const
{
    // Counted in 64 bits: the 32-bit count wraps to 0 for the whole address space.
    const auto start = ZQNetTools::parseIPv4(m_startIP);
    const auto end = ZQNetTools::parseIPv4(m_endIP);
    if (start && end && qint64(*end) - qint64(*start) + 1 > kMaxScanAddresses)
        return QCoreApplication::translate("NetworkScanContainer", "range too large");
    return {};
}
