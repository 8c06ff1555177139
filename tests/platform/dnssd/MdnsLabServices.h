#pragma once

#include "lab/Lab.h"

#include <QFile>
#include <QList>
#include <QString>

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
