#pragma once

#include "ui/editor/EditedObject.h"

#include <QString>

class ZQNetHost;

// Told by the name-and-icon editor of a change the user confirmed and that was saved.
class EditNameAndIconWindowControllerDelegate
{
public:
    virtual ~EditNameAndIconWindowControllerDelegate() = default;
    // Declared for hosts; the editor tells every kind of object through the call below.
    virtual void confirmedChangeForNetHost(
        ZQNetHost *host, const QString &newName, const QString &newIconName)
    {
        Q_UNUSED(host)
        Q_UNUSED(newName)
        Q_UNUSED(newIconName)
    }
    virtual void confirmedNameIconChangeForObject(
        const editor::EditedObject &object, const QString &newName, const QString &newIconName)
    {
        Q_UNUSED(object)
        Q_UNUSED(newName)
        Q_UNUSED(newIconName)
    }
};
