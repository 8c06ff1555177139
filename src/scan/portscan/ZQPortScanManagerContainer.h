#pragma once

#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQPortScan.h"

#include <QPointer>
#include <QString>

// One requested port scan while it waits in the queue.
struct ZQPortScanManagerContainer
{
    QString ipAddress;
    QPointer<ZQNetHost> netHost;
    QPointer<ZQPortScan> portScan;
    double timeOut = 0.02; // seconds per connect
};
