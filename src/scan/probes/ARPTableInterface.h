#pragma once

#include "scan/probes/NeighbourTable.h"

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariantMap>

class NetworkScanContainer;

// One device of the neighbour table as the scanner files it.
struct ARPEntry
{
    QString hostIP;
    QString hostMAC; // lower-case hex pairs joined by ':'

    // {"hostIP", "hostMAC"}: the keys the scanner stores and matches.
    QVariantMap toVariantMap() const;
    bool operator==(const ARPEntry &) const = default;
};

// Reads the MAC address of each device from the kernel's neighbour table: whole, or only
// the entries not yet known and up to the address just swept. A MAC is taken by the first
// in-range address met, in ascending address order.
class ARPTableInterface
{
    Q_DISABLE_COPY(ARPTableInterface)

public:
    using Table = QMap<QString, ARPEntry>; // <IP text, entry>
    using TableSource = std::function<std::optional<QList<probes::NeighbourEntry>>()>;
    using MacLookup = std::function<QString(const QString &ip)>;

    explicit ARPTableInterface(std::shared_ptr<NetworkScanContainer> container = nullptr);

    Table getARPTable();
    Table getARPTableWithFilter(const QSet<QString> &knownIPs, const QString &lowPassIP);
    // Entries up to lowPassIP (all without it), leaving out the filter's addresses.
    Table queryARPTable(const QString &lowPassIP);
    // Asks once more for every entry that carries the placeholder "02:00:00:00:00:00".
    void verifyValidityOfDictionary(Table &table);

    // Each byte "%2x" with blanks turned into zeros, joined by ":"; at most 10 bytes.
    static QString printMACAddress(const QByteArray &linkAddress);

    const QHash<QString, ARPEntry> &macDictionary() const { return m_macDictionary; }
    const QSet<QString> &knownIPFilterList() const { return m_knownIPFilterList; }
    std::shared_ptr<NetworkScanContainer> networkScanContainer() const { return m_container; }

    // Tests read a table of their own and answer single-address asks themselves.
    void setTableSourceForTesting(TableSource source) { m_tableSource = std::move(source); }
    void setMacLookupForTesting(MacLookup lookup) { m_macLookup = std::move(lookup); }

private:
    std::optional<ARPEntry> getARPTableEntry(const probes::NeighbourEntry &neighbour) const;

    std::shared_ptr<NetworkScanContainer> m_container;
    QHash<QString, ARPEntry> m_macDictionary; // <MAC, entry> taken in this read (in range only)
    QSet<QString> m_knownIPFilterList;
    TableSource m_tableSource;
    MacLookup m_macLookup;
};
