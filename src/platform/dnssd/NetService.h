#pragma once

#include "platform/dnssd/DnsName.h"
#include "platform/dnssd/ServiceInstance.h"
#include "platform/dnssd/TxtRecord.h"

#include <memory>
#include <optional>

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>

namespace platform::dnssd {

class RecordWatch;
struct DnsRecord;

// One service instance: resolves it to host name, port, TXT record and addresses, and
// watches its TXT record. Signals carry the service; deleting it from inside any of them is
// safe.
class NetService : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(NetService)

public:
    enum class Error
    {
        Unknown,
        BadArgument,
        ActivityInProgress,
        Timeout,
        NoSocket,
    };
    Q_ENUM(Error)

    NetService(
        const QString &domain, const QString &type, const QString &name, QObject *parent = nullptr);
    explicit NetService(const ServiceInstance &instance, QObject *parent = nullptr);
    ~NetService() override;

    // Finds SRV, TXT and the host's addresses; reports didResolveAddress once, or
    // didNotResolve when `seconds` pass first. The resolution ends either way. Once it has an
    // address it waits a moment for the TXT record and for addresses of the other family,
    // unless the host's responder has said (by an NSEC record) that it has none of that family.
    void resolveWithTimeout(double seconds);
    void stop();
    bool isResolving() const { return m_resolving; }
    // Reports every new TXT record of the instance, starting with the one known now.
    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const { return m_monitor != nullptr; }

    QString name() const { return m_name; }
    QString type() const { return m_type; }
    QString domain() const { return m_domain; }
    QString hostName() const { return m_hostName; } // "Office-Mac.local."; empty until resolved
    int port() const { return m_port; } // -1 until resolved
    QList<QHostAddress> addresses() const { return m_addresses; }
    QByteArray txtRecordData() const { return m_txtRecordData; }
    ServiceInstance instance() const;
    DnsName instanceName() const { return m_instanceName; }

    static TxtRecord dictionaryFromTXTRecordData(const QByteArray &data);

signals:
    void didResolveAddress(platform::dnssd::NetService *service);
    void didNotResolve(
        platform::dnssd::NetService *service, platform::dnssd::NetService::Error error);
    void didUpdateTXTRecordData(platform::dnssd::NetService *service, const QByteArray &data);

private:
    std::unique_ptr<RecordWatch> makeWatch(const DnsName &name, quint16 type);
    void serviceRecordAdded(const DnsRecord &record);
    void addressAdded(const DnsRecord &record);
    void finishIfComplete(bool graceOver);
    bool knowsEveryFamily() const;
    void stopResolveWatches();
    void resolveTimedOut();

    QString m_name;
    QString m_type;
    QString m_domain;
    int m_interfaceIndex = 0;
    DnsName m_instanceName;
    bool m_validName = false;

    QString m_hostName;
    DnsName m_target;
    int m_port = -1;
    bool m_haveTxt = false;
    QByteArray m_txtRecordData;
    QList<QHostAddress> m_addresses;

    bool m_resolving = false;
    std::unique_ptr<RecordWatch> m_srvWatch;
    std::unique_ptr<RecordWatch> m_txtWatch;
    std::unique_ptr<RecordWatch> m_v4Watch;
    std::unique_ptr<RecordWatch> m_v6Watch;
    std::unique_ptr<RecordWatch> m_hostNsecWatch;
    std::optional<QList<quint16>> m_hostTypes; // the types the host's NSEC record lists
    std::unique_ptr<RecordWatch> m_monitor;
    QTimer m_timeout;
    QTimer m_grace; // how long a resolution with an address waits for the TXT and more addresses
};

} // namespace platform::dnssd
