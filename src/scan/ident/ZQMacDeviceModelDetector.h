#pragma once

#include "model/entities/ZQNetworkScan.h"

#include <map>
#include <memory>

#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

namespace platform::dnssd {
class NetService;
}

// Learns the model identifier of Macs: for a resolved service of a host it watches that
// host's "_device-info._tcp." record and keeps its TXT "model" per IP address. One watch per
// address; a watch ends with its first TXT update. Main thread only.
class ZQMacDeviceModelDetector : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQMacDeviceModelDetector)

public:
    explicit ZQMacDeviceModelDetector(QObject *parent = nullptr);
    ~ZQMacDeviceModelDetector() override;

    // The addresses considered: those from startIP to endIP (the scan's range).
    void setScanRange(const QString &startIP, const QString &endIP);
    // The scan whose startIP and endIP bound the addresses; their texts are read here, on the
    // scan's context thread, so the watches never touch the record afterwards.
    void setNetworkScan(ZQNetworkScan *scan);
    ZQNetworkScan *networkScan() const { return m_networkScan; }

    void searchForModelOfNetService(const platform::dnssd::NetService *service);
    static QString extractAddress(const QHostAddress &address);
    void stopScanning();

    QMap<QString, QString> foundModels() const { return m_foundModels; } // <IP text, model>
    void setFoundModels(const QMap<QString, QString> &models) { m_foundModels = models; }
    QList<QString> scannerDictKeys() const;
    platform::dnssd::NetService *watchForIP(const QString &ip) const;

private:
    void txtRecordUpdated(platform::dnssd::NetService *watch, const QByteArray &data);

    std::map<QString, std::unique_ptr<platform::dnssd::NetService>> m_scannerDict; // <IP, watch>
    QMap<QString, QString> m_foundModels;
    QPointer<ZQNetworkScan> m_networkScan;
    QString m_startIP;
    QString m_endIP;
};
