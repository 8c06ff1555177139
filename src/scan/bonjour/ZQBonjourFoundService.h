#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One address of a found service, as the service records store it.
struct ZQBonjourAddress
{
    QString ip; // numeric text, IPv6 without a zone
    bool isV6 = false;

    bool operator==(const ZQBonjourAddress &) const = default;
};

// What a Bonjour sweep learnt of one resolved service, field for field what a `ZQNetService`
// record keeps (name, port, host name, type split into service and transport, domain,
// addresses, raw TXT bytes).
struct ZQBonjourFoundService
{
    QString name;
    qint32 port = 0;
    QString hostName;
    QString type; // "_ipp"
    QString transportType; // "_tcp"
    QString domain;
    QList<ZQBonjourAddress> addresses;
    QByteArray txtRecordData;
};
