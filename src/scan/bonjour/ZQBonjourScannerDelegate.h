#pragma once

#include <QtGlobal>

class ZQBonjourScanner;

namespace platform::dnssd {
class NetService;
}

// Receiver of a Bonjour sweep's resolved services. The scanner may be deleted from inside
// either call.
class ZQBonjourScannerDelegate
{
public:
    virtual ~ZQBonjourScannerDelegate() = default;
    // A resolved service of a type that Macs announce ("_afpovertcp._tcp.", "_rfb._tcp.",
    // "_airport._tcp."): a hint that the host may tell its model.
    virtual void zqBonjourScannerPossibleDeviceInfoVia(
        ZQBonjourScanner *scanner, platform::dnssd::NetService *service)
    {
        Q_UNUSED(scanner);
        Q_UNUSED(service);
    }
    // Every resolved service, after the call above where that one applies.
    virtual void zqBonjourScannerResolvedNewService(
        ZQBonjourScanner *scanner, platform::dnssd::NetService *service)
    {
        Q_UNUSED(scanner);
        Q_UNUSED(service);
    }
};
