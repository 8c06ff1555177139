/*
 * Finds Mac model identifiers during a scan: each resolved service yields its first address inside
 * the scan range, and a device-info watch is started for that address and owned in m_scannerDict.
 * The first TXT update stops the watch, and a non-empty "model" value is stored in m_foundModels
 * under the address. Stopped watches stay in the map, so an address is never watched twice; the
 * destructor stops them all.
 */
#include "scan/ident/ZQMacDeviceModelDetector.h"

#include "model/entities/ZQIPAddress.h"
#include "model/net/ZQNetTools.h"
#include "platform/Logging.h"
#include "platform/dnssd/NetService.h"
#include "scan/bonjour/ZQBonjourScanner.h"

using platform::dnssd::NetService;

namespace {
const QString kDeviceInfoType = QStringLiteral("_device-info._tcp.");
const QString kModelKey = QStringLiteral("model");
} // namespace

ZQMacDeviceModelDetector::ZQMacDeviceModelDetector(QObject *parent)
    : QObject(parent)
{ }

ZQMacDeviceModelDetector::~ZQMacDeviceModelDetector()
{
    stopScanning();
}

void ZQMacDeviceModelDetector::setScanRange(const QString &startIP, const QString &endIP)
{
    m_startIP = startIP;
    m_endIP = endIP;
}

void ZQMacDeviceModelDetector::setNetworkScan(ZQNetworkScan *scan)
{
    m_networkScan = scan;
    const ZQIPAddress *start = scan ? scan->startIP() : nullptr;
    const ZQIPAddress *end = scan ? scan->endIP() : nullptr;
    // A null scan or a missing bound leaves that end of the range an empty string.
    setScanRange(start ? start->ip() : QString(), end ? end->ip() : QString());
}

QString ZQMacDeviceModelDetector::extractAddress(const QHostAddress &address)
{
    const std::optional<ZQBonjourAddress> extracted = ZQBonjourScanner::extractAddress(address);
    if (!extracted) {
        qCDebug(lcScan) << "Unknown IP family...";
        return {};
    }
    return extracted->ip;
}

void ZQMacDeviceModelDetector::searchForModelOfNetService(const NetService *service)
{
    QString key;
    for (const QHostAddress &address : service->addresses()) {
        const QString ip = extractAddress(address);
        // Only the first in-range address counts, so a service listing several is keyed by
        // whichever comes first.
        if (!ip.isEmpty() && ZQNetTools::ipIsInScanRange(ip, m_startIP, m_endIP)) {
            key = ip;
            break;
        }
    }
    // Returning here also covers an address whose watch already ended, even without finding a
    // model.
    if (key.isEmpty() || m_scannerDict.count(key))
        return;
    // The device-info record carries the host's name, which is the service's name up to its
    // first dot.
    const QString hostName = service->name().section(QLatin1Char('.'), 0, 0);
    auto watch = std::make_unique<NetService>(QStringLiteral("local."), kDeviceInfoType, hostName);
    connect(watch.get(), &NetService::didUpdateTXTRecordData, this,
        &ZQMacDeviceModelDetector::txtRecordUpdated);
    watch->startMonitoring();
    // The map owns the watch from here on; watchForIP hands out borrowed pointers to it.
    m_scannerDict[key] = std::move(watch);
}

void ZQMacDeviceModelDetector::txtRecordUpdated(NetService *watch, const QByteArray &data)
{
    // Stopped before any check, so an empty or model-less record still ends the watch for good.
    watch->stopMonitoring();
    if (data.isEmpty())
        return;
    const std::optional<QByteArray> model
        = NetService::dictionaryFromTXTRecordData(data).value(kModelKey);
    if (!model || model->isEmpty())
        return;
    // The address is found by a linear search for the watch that sent the update.
    for (const auto &[ip, owned] : m_scannerDict) {
        if (owned.get() == watch) {
            m_foundModels.insert(ip, QString::fromUtf8(*model));
            return;
        }
    }
}

void ZQMacDeviceModelDetector::stopScanning()
{
    for (const auto &[ip, watch] : m_scannerDict) {
        disconnect(watch.get(), nullptr, this, nullptr);
        watch->stopMonitoring();
    }
}

QList<QString> ZQMacDeviceModelDetector::scannerDictKeys() const
{
    QList<QString> keys;
    for (const auto &entry : m_scannerDict)
        keys.append(entry.first);
    return keys;
}

NetService *ZQMacDeviceModelDetector::watchForIP(const QString &ip) const
{
    auto it = m_scannerDict.find(ip);
    return it == m_scannerDict.end() ? nullptr : it->second.get();
}
