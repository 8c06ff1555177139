#pragma once

#include "platform/Error.h"
#include "wifi/Nl80211Messages.h"

#include <QList>

class WiFiScanner;
class WiFiScannerOperation;
class ZQWSAntenna;

// What a scan operation tells its owner, on the main thread.
class WiFiScannerOperationDelegate
{
public:
    virtual ~WiFiScannerOperationDelegate() = default;
    // The round's access points (none after a failure).
    virtual void wifiScannerOperationDidFinishScanRound(
        WiFiScannerOperation *operation, const QList<wifi::ScannedNetwork> &networks)
    {
        Q_UNUSED(operation)
        Q_UNUSED(networks)
    }
    // The scan failed; the round's results follow (empty).
    virtual void wifiScannerOperationDidFail(
        WiFiScannerOperation *operation, const platform::Error &error)
    {
        Q_UNUSED(operation)
        Q_UNUSED(error)
    }
};

// What the Wi-Fi scanner tells its listeners, on the main thread.
class WiFiScannerDelegate
{
public:
    virtual ~WiFiScannerDelegate() = default;
    virtual void wifiScannerDidStartScan(WiFiScanner *scanner) { Q_UNUSED(scanner) }
    virtual void wifiScannerDidEndScan(WiFiScanner *scanner) { Q_UNUSED(scanner) }
    // A round is stored; `antennas` are the access points it saw, as objects of the scanner's
    // main-thread context (scanMOC).
    virtual void wifiScannerDidFinishScanRound(
        WiFiScanner *scanner, const QList<ZQWSAntenna *> &antennas)
    {
        Q_UNUSED(scanner)
        Q_UNUSED(antennas)
    }
    // The first failed round of a scanning period (later failures of the period are only
    // logged); the round is still stored and scanning goes on.
    virtual void wifiScannerDidFailScanRound(WiFiScanner *scanner, const platform::Error &error)
    {
        Q_UNUSED(scanner)
        Q_UNUSED(error)
    }
};
