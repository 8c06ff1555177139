#pragma once

#include <optional>

#include <QIcon>
#include <QString>
#include <QWidget>

// One pane of a preferences window: its toolbar entry (identifier, image, label) and the
// hooks the window calls around showing it. A pane without its own answer on resizing
// follows its size policy (expanding = resizable).
class ZQPreferencesViewController : public QWidget
{
    Q_OBJECT

public:
    explicit ZQPreferencesViewController(QWidget *parent = nullptr)
        : QWidget(parent)
    { }

    virtual QString identifier() const = 0;
    virtual QIcon toolbarItemImage() const = 0;
    virtual QString toolbarItemLabel() const = 0;

    virtual void viewWillAppear() { }
    virtual void viewWillDisappear() { }
    virtual void viewDidDisappear() { }
    virtual QWidget *initialKeyView() const { return nullptr; }
    virtual std::optional<bool> hasResizableWidth() const { return std::nullopt; }
    virtual std::optional<bool> hasResizableHeight() const { return std::nullopt; }
    // Whether pending edits were taken; a pane that answers false stays shown.
    virtual bool commitEditing() { return true; }
};
