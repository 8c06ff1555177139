#pragma once

#include "lab/Lab.h"

#include <algorithm>

#include <QList>
#include <QRegularExpression>
#include <QStringList>

// The port-scan host's port sets (scripts/lab/plan.env) and nmap's connect scan of them.
namespace portscanlab {

inline QList<int> portsOf(const QString &key)
{
    QList<int> ports;
    for (const QString &port : lab::Lab::value(key).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        ports << port.toInt();
    return ports;
}

inline QList<int> openPorts()
{
    return portsOf(QStringLiteral("H4_OPEN_PORTS"));
}
inline QList<int> closedPorts()
{
    return portsOf(QStringLiteral("H4_CLOSED_PORTS"));
}
inline QList<int> droppedPorts()
{
    return portsOf(QStringLiteral("H4_DROPPED_PORTS"));
}

// The ports `nmap -sT` reports open on ip; empty with *ok false when nmap failed.
inline QList<int> nmapOpenPorts(const QString &ip, const QList<int> &ports, bool *ok)
{
    QStringList list;
    for (int port : ports)
        list << QString::number(port);
    const lab::LabRun run = lab::Lab::runIn(QString(),
        { QStringLiteral("nmap"), QStringLiteral("-sT"), QStringLiteral("-n"),
            QStringLiteral("-Pn"), QStringLiteral("-T4"), QStringLiteral("--max-retries"),
            QStringLiteral("1"), QStringLiteral("-p"), list.join(QLatin1Char(',')), ip,
            QStringLiteral("-oG"), QStringLiteral("-") },
        60000);
    *ok = run.finished && run.exitCode == 0 && run.out.contains("Ports:");
    QList<int> open;
    static const QRegularExpression entry(QStringLiteral("(\\d+)/open/tcp"));
    auto it = entry.globalMatch(QString::fromLatin1(run.out));
    while (it.hasNext())
        open << it.next().captured(1).toInt();
    std::sort(open.begin(), open.end());
    return open;
}

} // namespace portscanlab
