#pragma once

#include <QString>
#include <QtGlobal>

// Asks the kernel's neighbour table about one address. Main thread only (the request
// counter is not locked).
class ARPTableInterfaceFallback
{
public:
    ARPTableInterfaceFallback() = delete;

    // The MAC text ("%02x" pairs) of the address, or a null string when the kernel has none.
    static QString macAddressForIP(const QString &ip);

    // The sequence number of the next request: 0, 1, … 1000, then 0 again.
    static quint32 nextSequenceNumber();
};
