#pragma once

class ZQPortScanner;

// What a port scanner reports, always on the main thread and in the order the ports were tried.
class ZQPortScannerDelegate
{
public:
    virtual ~ZQPortScannerDelegate() = default;
    // After each open port.
    virtual void portScannerDidFindPort(ZQPortScanner *, int /*port*/) { }
    // After each port that is not open.
    virtual void portScannerDidUpdateScanning(ZQPortScanner *) { }
    // Once, when the worker has ended; also after a stop.
    virtual void portScannerDidFinishScanning(ZQPortScanner *) { }
};
