#pragma once

#include "ui/shell/PlaceholderModeView.h"
#include "ui/widgets/ZQToolbar.h"

class MainWindowController;

// Mode 3, the IP tools. It is the delegate of its own toolbar.
class IPToolsViewController : public PlaceholderModeView, public ZQToolbarDelegate
{
    Q_OBJECT

public:
    explicit IPToolsViewController(QWidget *parent = nullptr)
        : PlaceholderModeView(tr("IP Tools"),
            tr("Wake on LAN and SSH commands are not available in this version."), parent)
    {
        setObjectName(QStringLiteral("IPToolsViewController"));
    }

    void setWindowControllerReference(MainWindowController *controller)
    {
        m_windowController = controller;
    }
    MainWindowController *windowControllerReference() const { return m_windowController; }

    // The window's Settings item in this mode: the favourite editor.
    virtual void settingsToolbarButtonPressed() { }

    QStringList toolbarAllowedItemIdentifiers(ZQToolbar *) override { return {}; }
    QStringList toolbarDefaultItemIdentifiers(ZQToolbar *) override { return {}; }

private:
    MainWindowController *m_windowController = nullptr; // non-owning
};
