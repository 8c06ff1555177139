/*
 * Reads and writes the name and icon of whichever object the editor holds: a network host, a
 * favorite or a base-station client. Each function uses std::visit over the EditedObject variant,
 * and an empty variant or a vanished object yields nothing. shownNameAndIcon gives what the editor
 * shows. stageNameAndIcon writes hosts, favorites and a client's display formatter at once, but
 * only records the client's own changes; finishNameAndIcon then applies them, so staging must come
 * first. Resetting to scanned values applies to hosts with a display formatter only.
 */
#include "ui/editor/EditedObject.h"

#include "basestation/APBSClient.h"
#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQHostDisplayFormatter.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQScanDataInterface.h"

namespace editor {

namespace {

// Merges the lambdas below into one overloaded call operator for std::visit; the deduction guide
// lets brace initialization name the lambda types.
template<class... Ts> struct Visitor : Ts...
{
    using Ts::operator()...;
};
template<class... Ts> Visitor(Ts...) -> Visitor<Ts...>;

QString orDefault(const QString &iconName)
{
    // Only a null name becomes the default: QString() gives "pc_default_type", while an empty but
    // non-null string is kept.
    return iconName.isNull() ? defaultIconName() : iconName;
}

} // namespace

QString defaultIconName()
{
    return QStringLiteral("pc_default_type");
}

ShownNameAndIcon shownNameAndIcon(
    const EditedObject &object, platform::store::ManagedObjectContext *scratch)
{
    ShownNameAndIcon shown;
    std::visit(Visitor {
                   [](std::monostate) {},
                   [&](const QPointer<ZQNetHost> &host) {
                       if (!host)
                           return;
                       // A host with no overview row still shows its network names; name and icon
                       // stay empty.
                       shown.alternativeNamesVisible = true;
                       shown.bonjourName = host->bonjourName();
                       shown.netbiosName = host->netbiosName();
                       if (ZQNetworkOverviewHostDisplayContainer *row
                           = host->networkOverViewDisplayContainer()) {
                           shown.name = row->name();
                           shown.iconName = row->icon();
                       }
                   },
                   [&](const QPointer<ZQFavoriteContainer> &favorite) {
                       if (!favorite)
                           return;
                       shown.alternativeNamesVisible = true;
                       // Favorites have no network names, so the labels show "-".
                       shown.bonjourName = QStringLiteral("-");
                       shown.netbiosName = QStringLiteral("-");
                       shown.name = favorite->name();
                       shown.iconName = favorite->iconName();
                   },
                   [&](const std::shared_ptr<APBSClient> &client) {
                       if (!client)
                           return;
                       // Without a scratch context no formatter is looked up, and the client's own
                       // name and icon show.
                       ZQHostDisplayFormatter *formatter = scratch
                           ? ZQScanDataInterface::displayFormatterForMACAddress(
                               client->macAddress(), scratch)
                           : nullptr;
                       // A formatter a network scan made names the address but keeps no
                       // icon: the client's own shows, and is what is kept on confirming.
                       shown.name = formatter && !formatter->displayName().isEmpty()
                           ? formatter->displayName()
                           : client->name();
                       shown.iconName = formatter && !formatter->iconString().isEmpty()
                           ? formatter->iconString()
                           : client->iconName();
                   },
               },
        object);
    return shown;
}

StagedChange stageNameAndIcon(const EditedObject &object, const QString &name,
    const QString &iconName, platform::store::ManagedObjectContext *scratch)
{
    StagedChange change;
    // Favorites keep a null icon as given; hosts and clients replace it with the default below.
    change.iconAfterDefault = iconName;
    std::visit(Visitor {
                   [](std::monostate) {},
                   [&](const QPointer<ZQNetHost> &host) {
                       change.iconAfterDefault = orDefault(iconName);
                       if (!host)
                           return;
                       ZQNetworkOverviewHostDisplayContainer *row
                           = host->networkOverViewDisplayContainer();
                       // The name is written only when it differs from the row's, or when there is
                       // no row.
                       if (!row || row->name() != name)
                           host->setDisplayName(name);
                       // No icon at all differs from every icon, the computer's too.
                       if (!row || iconName.isNull() || row->icon() != iconName)
                           host->setIcon(change.iconAfterDefault);
                   },
                   [&](const QPointer<ZQFavoriteContainer> &favorite) {
                       if (!favorite)
                           return;
                       // A favorite takes the icon as given, null included.
                       favorite->setIconName(iconName);
                       favorite->setName(name);
                   },
                   [&](const std::shared_ptr<APBSClient> &client) {
                       change.iconAfterDefault = orDefault(iconName);
                       if (!client)
                           return;
                       const QString mac = client->macAddress();
                       ZQHostDisplayFormatter *formatter = nullptr;
                       if (scratch) {
                           formatter
                               = ZQScanDataInterface::displayFormatterForMACAddress(mac, scratch);
                           // A formatter is created only when none exists, the MAC address is
                           // non-empty and a scratch context was given.
                           if (!formatter && !mac.isEmpty())
                               formatter = ZQScanDataInterface::newDisplayFormatterForMACAddress(
                                   mac, scratch);
                       }
                       // Without a formatter the name is always recorded for the client. With one,
                       // it is recorded only when it differs, and then written to the formatter as
                       // well.
                       if (!formatter || formatter->displayName() != name) {
                           if (formatter)
                               formatter->setDisplayName(name);
                           change.clientName = name;
                       }
                       // A null icon always counts as a change: the formatter and the client both
                       // receive "pc_default_type".
                       if (!formatter || iconName.isNull() || formatter->iconString() != iconName) {
                           if (formatter)
                               formatter->setIconString(change.iconAfterDefault);
                           change.clientIconName = change.iconAfterDefault;
                       }
                   },
               },
        object);
    return change;
}

void finishNameAndIcon(const EditedObject &object, const StagedChange &change)
{
    // Only clients have this second step; hosts and favorites were already written during staging.
    if (const auto *client = std::get_if<std::shared_ptr<APBSClient>>(&object)) {
        if (!*client)
            return;
        if (change.clientName)
            (*client)->setName(*change.clientName);
        if (change.clientIconName)
            (*client)->setIconName(*change.clientIconName);
    }
}

bool canResetToScannedValues(const EditedObject &object)
{
    const auto *host = std::get_if<QPointer<ZQNetHost>>(&object);
    // True only for a live host that has a display formatter.
    return host && *host && (*host)->hasDisplayFormatter();
}

ShownNameAndIcon resetToScannedValues(const EditedObject &object)
{
    // Other kinds of object, or a host that is gone, give an empty result.
    const auto *host = std::get_if<QPointer<ZQNetHost>>(&object);
    if (!host || !*host)
        return {};
    (*host)->resetTag();
    // Re-reads the host after the reset; the scratch context serves only clients, so null is
    // enough here.
    return shownNameAndIcon(object, nullptr);
}

} // namespace editor
