#pragma once

#include <memory>
#include <optional>
#include <variant>

#include <QPointer>
#include <QString>

class APBSClient;
class ZQFavoriteContainer;
class ZQNetHost;

namespace platform::store {
class ManagedObjectContext;
}

namespace editor {

// What the name-and-icon editor works on: a scanned host (in the editor's scratch context),
// a favourite, or a base station's wireless client. Empty before the first opening.
using EditedObject = std::variant<std::monostate, QPointer<ZQNetHost>,
    QPointer<ZQFavoriteContainer>, std::shared_ptr<APBSClient>>;

// The computer icon a host or client gets when it is confirmed without one.
QString defaultIconName();

// Name and icon as the editor shows them when it opens.
struct ShownNameAndIcon
{
    QString name;
    QString iconName;
    bool alternativeNamesVisible = false;
    QString bonjourName;
    QString netbiosName;
};

ShownNameAndIcon shownNameAndIcon(
    const EditedObject &object, platform::store::ManagedObjectContext *scratch);

// What a confirmation has written into the context, and what it will copy into a client once
// that context is saved.
struct StagedChange
{
    QString iconAfterDefault; // the icon the delegate is told of
    std::optional<QString> clientName;
    std::optional<QString> clientIconName;
};

// Writes the name and icon where that kind of object keeps them: a host's display formatter
// and row, a client's display formatter (made when missing), a favourite's own fields. A null
// icon means "none chosen": hosts and clients then get the computer icon, a favourite none.
StagedChange stageNameAndIcon(const EditedObject &object, const QString &name,
    const QString &iconName, platform::store::ManagedObjectContext *scratch);
// After the save: the client takes its new name and icon.
void finishNameAndIcon(const EditedObject &object, const StagedChange &change);

// Only a host the user has named or drawn can go back to what the scan found.
bool canResetToScannedValues(const EditedObject &object);
// Drops the host's own name and icon; answers the scanned ones.
ShownNameAndIcon resetToScannedValues(const EditedObject &object);

} // namespace editor
