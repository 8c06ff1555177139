#pragma once

#include "ui/shell/PlaceholderModeView.h"

// Mode 4, the Wi-Fi scanner (no mode-bar button leads here).
class WiFiScannerInteractionController : public PlaceholderModeView
{
    Q_OBJECT

public:
    explicit WiFiScannerInteractionController(QWidget *parent = nullptr)
        : PlaceholderModeView(tr("Wi-Fi Scanner"),
            tr("Scanning Wi-Fi networks is not available in this version."), parent)
    {
        setObjectName(QStringLiteral("WiFiScannerInteractionController"));
    }

    // The window's Scan item in this mode.
    virtual void scanButtonPressed() { }
};
