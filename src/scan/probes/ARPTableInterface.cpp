#include "scan/probes/ARPTableInterface.h"

#include "model/net/ZQNetTools.h"
#include "scan/params/NetworkScanContainer.h"
#include "scan/probes/ARPTableInterfaceFallback.h"

namespace {
const QString kPlaceholderMAC = QStringLiteral("02:00:00:00:00:00");
constexpr int kMaxPrintedBytes = 10; // the text holds 29 characters
} // namespace

QVariantMap ARPEntry::toVariantMap() const
{
    return { { QStringLiteral("hostIP"), hostIP }, { QStringLiteral("hostMAC"), hostMAC } };
}

ARPTableInterface::ARPTableInterface(std::shared_ptr<NetworkScanContainer> container)
    : m_container(std::move(container))
{ }

QString ARPTableInterface::printMACAddress(const QByteArray &linkAddress)
{
    QStringList parts;
    for (qsizetype i = 0; i < qMin<qsizetype>(linkAddress.size(), kMaxPrintedBytes); ++i)
        parts.append(QString::asprintf("%2x", unsigned(quint8(linkAddress[i]))));
    return parts.join(QLatin1Char(':')).replace(QLatin1Char(' '), QLatin1Char('0'));
}

ARPTableInterface::Table ARPTableInterface::getARPTable()
{
    m_macDictionary.clear();
    m_knownIPFilterList.clear();
    Table table = queryARPTable(QString());
    verifyValidityOfDictionary(table);
    return table;
}

ARPTableInterface::Table ARPTableInterface::getARPTableWithFilter(
    const QSet<QString> &knownIPs, const QString &lowPassIP)
{
    m_macDictionary.clear();
    m_knownIPFilterList = knownIPs;
    Table table = queryARPTable(lowPassIP);
    verifyValidityOfDictionary(table);
    return table;
}

std::optional<ARPEntry> ARPTableInterface::getARPTableEntry(
    const probes::NeighbourEntry &neighbour) const
{
    if (neighbour.linkAddress.isEmpty())
        return std::nullopt;
    const QString ip = ZQNetTools::ipv4ToString(neighbour.address);
    if (m_knownIPFilterList.contains(ip))
        return std::nullopt;
    return ARPEntry { ip, printMACAddress(neighbour.linkAddress) };
}

ARPTableInterface::Table ARPTableInterface::queryARPTable(const QString &lowPassIP)
{
    Table result;
    const auto neighbours = m_tableSource ? m_tableSource() : probes::NeighbourTable::dump(0);
    if (!neighbours)
        return result;
    const quint32 limit = lowPassIP.isNull() ? 0 : ZQNetTools::getIPAsNumber(lowPassIP);
    for (const probes::NeighbourEntry &neighbour : *neighbours) {
        if (!lowPassIP.isNull() && neighbour.address > limit)
            break;
        const auto entry = getARPTableEntry(neighbour);
        if (!entry || result.contains(entry->hostIP) || m_macDictionary.contains(entry->hostMAC))
            continue;
        if (!m_container || m_container->ipIsInScanRange(entry->hostIP))
            m_macDictionary.insert(entry->hostMAC, *entry);
        result.insert(entry->hostIP, *entry);
    }
    return result;
}

void ARPTableInterface::verifyValidityOfDictionary(Table &table)
{
    const QStringList keys = table.keys();
    for (const QString &key : keys) {
        const ARPEntry entry = table.value(key);
        if (entry.hostMAC != kPlaceholderMAC)
            continue;
        const QString answer = m_macLookup
            ? m_macLookup(entry.hostIP)
            : ARPTableInterfaceFallback::macAddressForIP(entry.hostIP);
        if (!answer.isNull() && answer != kPlaceholderMAC)
            table.insert(key, ARPEntry { entry.hostIP, answer });
    }
}
