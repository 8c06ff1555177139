#pragma once

#include "ui/shell/PlaceholderModeView.h"

// Mode 2, the base-station monitor.
class ZedAdedIzuvuInteractionController : public PlaceholderModeView
{
    Q_OBJECT

public:
    explicit ZedAdedIzuvuInteractionController(QWidget *parent = nullptr)
        : PlaceholderModeView(tr("Airport Watch"),
            tr("Monitoring base stations is not available in this version."), parent)
    {
        setObjectName(QStringLiteral("ZedAdedIzuvuInteractionController"));
    }

    // The window's Settings item in this mode: the selected base station's settings.
    virtual void showDeviceSettingsPanel() { }
};
