#pragma once

#include "lab/Lab.h"
#include "platform/dnssd/UnicastDnsQuery.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryFile>

// The multicast-DNS services that the lab's mdns peers publish (scripts/lab/fixtures/mdns/
// services.txt): what the tests expect to find.
struct MdnsLabService
{
    QString hostKey; // "h2" (avahi-daemon) or "h3" (python3-zeroconf)
    QString type; // "_http._tcp."
    QString name;
    int port = 0;
    QList<QPair<QString, QByteArray>> txt;

    lab::LabHost host() const { return lab::Lab::host(hostKey); }
};

inline QList<MdnsLabService> mdnsLabServices()
{
    QList<MdnsLabService> services;
    QFile file(lab::Lab::scriptsDir() + QStringLiteral("/fixtures/mdns/services.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return services;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.split(QLatin1Char('|'));
        if (parts.size() != 5)
            continue;
        MdnsLabService service;
        service.hostKey = parts[0];
        service.type = parts[1] + QLatin1Char('.');
        service.name = parts[2];
        service.port = parts[3].toInt();
        for (const QString &entry : parts[4].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const qsizetype equals = entry.indexOf(QLatin1Char('='));
            service.txt.append({ entry.left(equals), entry.mid(equals + 1).toUtf8() });
        }
        services.append(service);
    }
    return services;
}

// Points unicast DNS at the lab router's dnsmasq (which knows every lab machine) while it
// lives; the harness's own resolver configuration names no reachable server.
class LabResolverScope
{
public:
    LabResolverScope()
    {
        if (m_file.open()) {
            m_file.write("nameserver " + lab::Lab::gatewayIp().toLatin1() + "\n");
            m_file.close();
        }
        platform::dnssd::UnicastDnsQuery::setResolverConfigurationFile(m_file.fileName());
    }
    ~LabResolverScope()
    {
        platform::dnssd::UnicastDnsQuery::setResolverConfigurationFile(
            QStringLiteral("/etc/resolv.conf"));
    }
    Q_DISABLE_COPY(LabResolverScope)

private:
    QTemporaryFile m_file;
};
