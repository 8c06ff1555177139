#pragma once

#include "platform/store/ManagedObject.h"

#include <optional>

class ZQIPAddress;
class ZQNetHost;

// One Bonjour service of a host.
class ZQNetService : public platform::store::ManagedObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 port READ port WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(QByteArray TXTRecordData READ TXTRecordData WRITE setTXTRecordData NOTIFY
            TXTRecordDataChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString hostName READ hostName WRITE setHostName NOTIFY hostNameChanged)
    Q_PROPERTY(QString domain READ domain WRITE setDomain NOTIFY domainChanged)
    Q_PROPERTY(QString dnssdName READ dnssdName WRITE setDnssdName NOTIFY dnssdNameChanged)
    Q_PROPERTY(
        QString transportType READ transportType WRITE setTransportType NOTIFY transportTypeChanged)
    Q_PROPERTY(QString userfriendlyServiceName READ userfriendlyServiceName WRITE
            setUserfriendlyServiceName NOTIFY userfriendlyServiceNameChanged)
    Q_PROPERTY(QString userfriendlyType READ userfriendlyType WRITE setUserfriendlyType NOTIFY
            userfriendlyTypeChanged)

public:
    qint64 port() const { return integerValue(QStringLiteral("port")); }
    void setPort(qint64 v) { setValue(QStringLiteral("port"), v); }
    QString type() const { return stringValue(QStringLiteral("type")); }
    // Clears the cached readable type and type-and-transport text.
    void setType(const QString &v);
    QByteArray TXTRecordData() const { return dataValue(QStringLiteral("TXTRecordData")); }
    void setTXTRecordData(const QByteArray &v) { setValue(QStringLiteral("TXTRecordData"), v); }
    QString name() const { return stringValue(QStringLiteral("name")); }
    // Clears the cached readable name and type-and-transport text.
    void setName(const QString &v);
    QString hostName() const { return stringValue(QStringLiteral("hostName")); }
    void setHostName(const QString &v) { setValue(QStringLiteral("hostName"), v); }
    QString domain() const { return stringValue(QStringLiteral("domain")); }
    void setDomain(const QString &v) { setValue(QStringLiteral("domain"), v); }
    // "_http._tcp": computed on first read and kept in the record.
    QString dnssdName() const;
    void setDnssdName(const QString &v) { setValue(QStringLiteral("dnssdName"), v); }
    QString transportType() const { return stringValue(QStringLiteral("transportType")); }
    void setTransportType(const QString &v) { setValue(QStringLiteral("transportType"), v); }
    // Computed on first read from the services table (an empty stored text counts as known).
    QString userfriendlyServiceName() const;
    void setUserfriendlyServiceName(const QString &v)
    {
        setValue(QStringLiteral("userfriendlyServiceName"), v);
    }
    // The services table's description of the type, else the type itself; computed on first
    // read and kept in the record.
    QString userfriendlyType() const;
    void setUserfriendlyType(const QString &v) { setValue(QStringLiteral("userfriendlyType"), v); }

    ZQNetHost *parentHost() const;
    void setParentHost(ZQNetHost *v);
    QList<ZQIPAddress *> addresses() const;
    void addAddressesObject(ZQIPAddress *v);
    void removeAddressesObject(ZQIPAddress *v);

    // The TXT record's keys with their values (an invalid value for a key without "="),
    // decoded once; empty without TXT data. Malformed parts of the record are skipped.
    QVariantMap TXTRecordDataDictionary() const;
    bool hasTXTRecordData() const { return value(QStringLiteral("TXTRecordData")).isValid(); }
    // IPv4 addresses first, then IPv6.
    QList<ZQIPAddress *> sortedAddresses() const;
    QList<ZQIPAddress *> ipV6Addresses() const;

signals:
    void portChanged();
    void typeChanged();
    void TXTRecordDataChanged();
    void nameChanged();
    void hostNameChanged();
    void domainChanged();
    void dnssdNameChanged();
    void transportTypeChanged();
    void userfriendlyServiceNameChanged();
    void userfriendlyTypeChanged();

private:
    // Looks a service type's first label up in the services table.
    static QString describedType(const QString &text);

    mutable std::optional<QVariantMap> m_txtDictionary;
};
