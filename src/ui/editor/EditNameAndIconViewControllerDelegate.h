#pragma once

#include <QString>

class EditNameAndIconViewController;

// What the editor's content tells the object that owns it.
class EditNameAndIconViewControllerDelegate
{
public:
    virtual ~EditNameAndIconViewControllerDelegate() = default;
    // A null icon name: no icon chosen.
    virtual void editNameIconVCDidSelectNewIconDeviceName(
        EditNameAndIconViewController *vc, const QString &iconName, const QString &deviceName)
    {
        Q_UNUSED(vc)
        Q_UNUSED(iconName)
        Q_UNUSED(deviceName)
    }
    virtual void userDidCancelEditing(EditNameAndIconViewController *vc) { Q_UNUSED(vc) }
    virtual void resetIconAndNameToDefaultValues(EditNameAndIconViewController *vc) { Q_UNUSED(vc) }
    virtual bool shouldShowResetIconAndNameButton(EditNameAndIconViewController *vc)
    {
        Q_UNUSED(vc)
        return false;
    }
};
