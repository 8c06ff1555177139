#pragma once

#include "ui/shell/PlaceholderModeView.h"

// Mode 1, the Bonjour browser.
class BonjourBrowserInteractionController : public PlaceholderModeView
{
    Q_OBJECT

public:
    explicit BonjourBrowserInteractionController(QWidget *parent = nullptr)
        : PlaceholderModeView(tr("Bonjour Browser"),
            tr("Browsing Bonjour services is not available in this version."), parent)
    {
        setObjectName(QStringLiteral("BonjourBrowserInteractionController"));
    }

    // The window's Settings item in this mode: the domain editor.
    virtual void manageUserBrowseDomains() { }
};
