#pragma once

#include "ui/scanner/ScanInteractionController.h"
#include "ui/scanner/ScanInteractionControllerDelegate.h"

// Counts what the network-scanner mode tells its window about scans, and passes it on; the
// window is its delegate again when the spy goes.
class ScanReportSpy : public ScanInteractionControllerDelegate
{
public:
    explicit ScanReportSpy(ScanInteractionController *mode)
        : m_mode(mode)
        , m_window(mode->delegate())
    {
        mode->setDelegate(this);
    }
    ~ScanReportSpy() override { m_mode->setDelegate(m_window); }
    void scanInteractionControllerDidStartScan(ScanInteractionController *c) override
    {
        ++started;
        m_window->scanInteractionControllerDidStartScan(c);
    }
    void scanInteractionControllerDidEndScan(ScanInteractionController *c) override
    {
        ++ended;
        m_window->scanInteractionControllerDidEndScan(c);
    }
    int started = 0;
    int ended = 0;

private:
    ScanInteractionController *m_mode;
    ScanInteractionControllerDelegate *m_window;
};
