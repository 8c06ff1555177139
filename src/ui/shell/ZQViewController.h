#pragma once

#include <QVariantList>
#include <QWidget>

// The base of every mode's view controller. The main window tells a mode that its view is
// about to be shown, has been shown or is about to go, and asks it where keyboard focus goes.
// The hooks do nothing unless a mode overrides them.
class ZQViewController : public QWidget
{
    Q_OBJECT

public:
    explicit ZQViewController(QWidget *parent = nullptr)
        : QWidget(parent)
    { }

    virtual void zqViewWillAppear(bool animated) { Q_UNUSED(animated) }
    virtual void zqViewDidAppear(bool animated) { Q_UNUSED(animated) }
    virtual void zqViewWillDisappear(bool animated) { Q_UNUSED(animated) }
    virtual QWidget *zqInitialFirstResponder() { return nullptr; }
    virtual void zqSwitchFirstResponderToTheLeft() { }
    virtual void zqSwitchFirstResponderToTheRight() { }
    // Each entry is a map with "wrKey" (the state key) and "valueToStore".
    virtual QVariantList zqStateDataToSaveForWindowRestore() { return {}; }
    virtual void zqApplyStateDataForWindowRestore(const QVariant &data) { Q_UNUSED(data) }
};
