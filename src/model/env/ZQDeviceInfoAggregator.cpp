/*
 * Collects machine facts from system files and the network store. The name comes from machine-info
 * or the host name, and the model from sysfs. Card addresses and interface records come from the
 * sysfs link list. The primary interface comes from the store's global IPv4 entry. This file keeps
 * no state between calls.
 */
#include "model/env/ZQDeviceInfoAggregator.h"

#include "model/env/ZQSystemOSXNetworkInterface.h"
#include "platform/netlink/DynamicStore.h"
#include "platform/netlink/Sysfs.h"

#include <QFile>
#include <QSysInfo>

namespace {

// The value of PRETTY_HOSTNAME in machine-info, a file of shell-style KEY=value lines.
QString prettyHostName()
{
    // A missing or unreadable file gives an empty name, so deviceName falls back to the host name.
    QFile file(platform::Sysfs::machineInfoPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 64 KiB, and the first PRETTY_HOSTNAME line wins. mid(16) skips the key and its
    // equals sign. Quotes are removed only when the value starts and ends with the same one:
    // "\"Lab Mac\"" gives Lab Mac, while "\"Lab" stays as it is.
    for (const QByteArray &raw : file.read(64 * 1024).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.startsWith("PRETTY_HOSTNAME="))
            continue;
        QByteArray value = line.mid(16);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
            && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return QString::fromUtf8(value).trimmed();
    }
    return {};
}

} // namespace

QString ZQDeviceInfoAggregator::deviceName() const
{
    QString name = prettyHostName();
    if (name.isEmpty())
        name = QSysInfo::machineHostName();
    // A null name becomes an empty string.
    return name.isNull() ? QStringLiteral("") : name;
}

QString ZQDeviceInfoAggregator::getOSXModelString()
{
    const QString model = platform::Sysfs::modelName();
    // An empty but non-null model comes back as a null string.
    return model.isEmpty() ? QString() : model;
}

QVariantMap ZQDeviceInfoAggregator::getMACAddresses() const
{
    QVariantMap addresses;
    // Keyed by the address itself, so an address shared by two links appears once.
    for (const platform::SysfsLink &link : platform::Sysfs::links()) {
        const bool card = link.kind == platform::LinkKind::Ethernet
            || link.kind == platform::LinkKind::IEEE80211;
        if (card && link.physical && !link.hardwareAddress.isEmpty())
            addresses.insert(link.hardwareAddress, link.hardwareAddress);
    }
    return addresses;
}

std::vector<std::unique_ptr<ZQSystemOSXNetworkInterface>>
ZQDeviceInfoAggregator::allOSXNetworkInterfaces()
{
    std::vector<std::unique_ptr<ZQSystemOSXNetworkInterface>> records;
    // Links for which the factory returns null are left out.
    for (const platform::SysfsLink &link : platform::Sysfs::links()) {
        if (auto record = ZQSystemOSXNetworkInterface::networkInterfaceWithSCInterface(link))
            records.push_back(std::move(record));
    }
    return records;
}

QString ZQDeviceInfoAggregator::primaryNetworkInterfaceBSDName()
{
    // Without the global IPv4 key, or without its PrimaryInterface field, the name is empty.
    const QVariantMap global = platform::DynamicStore::shared()
                                   .value(QStringLiteral("State:/Network/Global/IPv4"))
                                   .toMap();
    return global.value(QStringLiteral("PrimaryInterface")).toString();
}

std::unique_ptr<ZQSystemOSXNetworkInterface> ZQDeviceInfoAggregator::primaryNetworkInterface()
{
    const QString primary = primaryNetworkInterfaceBSDName();
    if (primary.isEmpty())
        return nullptr;
    // A primary name that matches no link gives nullptr.
    for (const platform::SysfsLink &link : platform::Sysfs::links()) {
        if (link.name == primary)
            return ZQSystemOSXNetworkInterface::networkInterfaceWithSCInterface(link);
    }
    return nullptr;
}

// The container is not consulted.
std::unique_ptr<ZQSystemOSXNetworkInterface>
ZQDeviceInfoAggregator::bestFittingInterfaceForScanContainer(const NetworkScanContainer *)
{
    return primaryNetworkInterface();
}
