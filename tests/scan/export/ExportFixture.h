#pragma once

#include "model/entities/EntityFixture.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"

#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>

// A scan in a fresh store, with hosts as a finished scan leaves them: a row per host whose
// sort key is the address as a number.
struct ExportFixture : EntityFixture
{
    struct Host
    {
        QString ip;
        QString name; // a null text leaves the row's value unset
        QString mac;
        QString vendor;
        QString model;
    };

    ExportFixture()
    {
        scan = ctx->insertNewObject<ZQNetworkScan>();
        scan->setName(QStringLiteral("Home scan"));
        scan->setScanDate(QDateTime(QDate(2026, 12, 13), QTime(14, 5)));
        auto *own = ctx->insertNewObject<ZQIPAddress>();
        own->setIp(QStringLiteral("192.168.7.2"));
        scan->setOwnIP(own);
    }

    ZQNetHost *add(const Host &h)
    {
        auto *host = ctx->insertNewObject<ZQNetHost>();
        host->setParentScan(scan);
        auto *row = ctx->insertNewObject<ZQNetworkOverviewHostDisplayContainer>();
        if (!h.ip.isNull())
            row->setHostIP(h.ip);
        if (!h.name.isNull())
            row->setName(h.name);
        if (!h.mac.isNull())
            row->setMacAddress(h.mac);
        if (!h.vendor.isNull())
            row->setVendor(h.vendor);
        row->setSortKey(QHostAddress(h.ip).toIPv4Address());
        host->setNetworkOverViewDisplayContainer(row);
        if (!h.model.isNull())
            host->setMacModelIdentifier(h.model);
        return host;
    }

    ZQNetworkScan *scan = nullptr;
};

// Runs Debian's own Python (its csv and html modules) over a file; answers its output.
inline QByteArray runPython(const QString &script, const QStringList &args, QString *error)
{
    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"), QStringList { QStringLiteral("-c"), script } + args);
    if (!python.waitForFinished(20000) || python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError());
        return {};
    }
    return python.readAllStandardOutput();
}
