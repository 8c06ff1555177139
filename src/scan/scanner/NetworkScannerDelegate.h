#pragma once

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
    // This process may not send ICMP echoes: the scan goes on with what can be found without
    // them. howToAllow tells the user what to change.
    virtual void networkScannerCannotPing(NetworkScanner *scanner, const QString &howToAllow)
    {
        Q_UNUSED(scanner);
        Q_UNUSED(howToAllow);
    }
    virtual void networkScannerDidCancelScan(NetworkScanner *scanner) { Q_UNUSED(scanner); }
    // The finished scan, in the scanner's own context and not yet saved.
    virtual void networkScannerDidFinishScan(NetworkScanner *scanner, ZQNetworkScan *scan)
    {
        Q_UNUSED(scanner);
        Q_UNUSED(scan);
    }
};
