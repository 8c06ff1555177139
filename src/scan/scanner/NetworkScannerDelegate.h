#pragma once

#include "platform/Error.h"

#include <QString>
#include <QVariantMap>

class NetworkScanner;
class ZQNetworkScan;

// What a network scan reports to its owner. Every call comes on the main thread; the owner
// may delete the scanner only after networkScannerDidFinishScan or networkScannerDidCancelScan
// returned (it holds the scan's context).
class NetworkScannerDelegate
{
public:
    virtual ~NetworkScannerDelegate() = default;
    // {"mainStatus": text} when the scan moves to a new phase.
    virtual void networkScannerScanStatusChanged(NetworkScanner *scanner, const QVariantMap &status)
    {
        Q_UNUSED(scanner);
        Q_UNUSED(status);
    }
    // Before each address of the sweep; index counts from 1.
    virtual void networkScannerWillScanIPWithIndex(
        NetworkScanner *scanner, qint32 index, qint32 totalAddressesToScan, const QString &ip)
    {
        Q_UNUSED(scanner);
        Q_UNUSED(index);
        Q_UNUSED(totalAddressesToScan);
        Q_UNUSED(ip);
    }
    // No ICMP socket can be opened: the scan goes on with what can be found without echoes.
    // failure says why: refused to this user (ZQPingInterface::isPermissionRefusal), or
    // another failure; its NSLocalizedDescription is what to tell the user.
    virtual void networkScannerCannotPing(NetworkScanner *scanner, const platform::Error &failure)
    {
        Q_UNUSED(scanner);
        Q_UNUSED(failure);
    }
    virtual void networkScannerDidCancelScan(NetworkScanner *scanner) { Q_UNUSED(scanner); }
    // The finished scan, in the scanner's own context and not yet saved.
    virtual void networkScannerDidFinishScan(NetworkScanner *scanner, ZQNetworkScan *scan)
    {
        Q_UNUSED(scanner);
        Q_UNUSED(scan);
    }
};
