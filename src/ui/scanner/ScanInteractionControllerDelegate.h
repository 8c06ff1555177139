#pragma once

class ScanInteractionController;

// The main window hears from the network-scanner mode when a scan starts and ends.
class ScanInteractionControllerDelegate
{
public:
    virtual ~ScanInteractionControllerDelegate() = default;
    virtual void scanInteractionControllerDidStartScan(ScanInteractionController *) { }
    virtual void scanInteractionControllerDidEndScan(ScanInteractionController *) { }
};
