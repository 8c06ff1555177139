/*
 * Backs a scanned host: stored links to its scan, network, interfaces, services and scan results.
 * It derives the host's shown name, icon, note and addresses from its first interface and that
 * interface's MAC address. Naming works two ways. Per host, setDisplayName, setIcon and resetTag
 * edit the host's overview row and the address's formatter together. Per address, naming and
 * namingOfAddress capture a ZQHostNaming, and applyNaming writes it back to every affected row and
 * record. applyNaming and applyNote report their changes as SaveChanges and, with tryOnly, report
 * without writing.
 */
#include "model/entities/ZQNetHost.h"

#include "model/entities/ZQHostDisplayFormatter.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHostNote.h"
#include "model/entities/ZQNetService.h"
#include "model/entities/ZQNetbiosScan.h"
#include "model/entities/ZQNetwork.h"
#include "model/entities/ZQNetworkInterface.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkPort.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/entities/ZQPortScan.h"
#include "model/entities/ZQScanDataInterface.h"
#include "model/entities/ZQUniqueHostInstance.h"
#include "model/ident/ZQMACVendorLookup.h"
#include "platform/store/ManagedObjectContext.h"

#include <algorithm>

#include <QRegularExpression>

// Each accessor pair below maps one relationship key to the managed object's to-one or to-many
// helpers; getter and setter must use the same key.
ZQNetworkScan *ZQNetHost::parentScan() const
{
    return toOneAs<ZQNetworkScan>(QStringLiteral("parentScan"));
}

void ZQNetHost::setParentScan(ZQNetworkScan *v)
{
    setToOne(QStringLiteral("parentScan"), v);
}

ZQNetworkScan *ZQNetHost::gatewayForScan() const
{
    return toOneAs<ZQNetworkScan>(QStringLiteral("gatewayForScan"));
}

void ZQNetHost::setGatewayForScan(ZQNetworkScan *v)
{
    setToOne(QStringLiteral("gatewayForScan"), v);
}

ZQNetbiosScan *ZQNetHost::netbiosScan() const
{
    return toOneAs<ZQNetbiosScan>(QStringLiteral("netbiosScan"));
}

void ZQNetHost::setNetbiosScan(ZQNetbiosScan *v)
{
    setToOne(QStringLiteral("netbiosScan"), v);
}

ZQNetworkOverviewHostDisplayContainer *ZQNetHost::networkOverViewDisplayContainer() const
{
    return toOneAs<ZQNetworkOverviewHostDisplayContainer>(
        QStringLiteral("networkOverViewDisplayContainer"));
}

void ZQNetHost::setNetworkOverViewDisplayContainer(ZQNetworkOverviewHostDisplayContainer *v)
{
    setToOne(QStringLiteral("networkOverViewDisplayContainer"), v);
}

QList<ZQNetService *> ZQNetHost::bonjourServices() const
{
    return toManyAs<ZQNetService>(QStringLiteral("bonjourServices"));
}

void ZQNetHost::addBonjourServicesObject(ZQNetService *v)
{
    addToMany(QStringLiteral("bonjourServices"), v);
}

void ZQNetHost::removeBonjourServicesObject(ZQNetService *v)
{
    removeFromMany(QStringLiteral("bonjourServices"), v);
}

QList<ZQNetworkInterface *> ZQNetHost::interfaces() const
{
    return toManyAs<ZQNetworkInterface>(QStringLiteral("interfaces"));
}

void ZQNetHost::addInterfacesObject(ZQNetworkInterface *v)
{
    addToMany(QStringLiteral("interfaces"), v);
}

void ZQNetHost::removeInterfacesObject(ZQNetworkInterface *v)
{
    removeFromMany(QStringLiteral("interfaces"), v);
}

ZQPortScan *ZQNetHost::portScan() const
{
    return toOneAs<ZQPortScan>(QStringLiteral("portScan"));
}

void ZQNetHost::setPortScan(ZQPortScan *v)
{
    setToOne(QStringLiteral("portScan"), v);
}

ZQUniqueHostInstance *ZQNetHost::uniqueHostInstance() const
{
    return toOneAs<ZQUniqueHostInstance>(QStringLiteral("uniqueHostInstance"));
}

void ZQNetHost::setUniqueHostInstance(ZQUniqueHostInstance *v)
{
    setToOne(QStringLiteral("uniqueHostInstance"), v);
}

ZQNetwork *ZQNetHost::parentNetwork() const
{
    return toOneAs<ZQNetwork>(QStringLiteral("parentNetwork"));
}

void ZQNetHost::setParentNetwork(ZQNetwork *v)
{
    setToOne(QStringLiteral("parentNetwork"), v);
}
namespace {

// The ports numberOfOpenPortsWeMightWantToConnectTo checks; each one the host's port scan lists
// adds one to the count.
constexpr int kConnectablePorts[] = { 548, 445, 21, 5500, 3389, 22, 23, 80, 443 };

} // namespace

// Names longer than kMaxNameLength UTF-16 units are cut to that length, or one shorter if the cut
// would split a surrogate pair. E.g. with a limit of 4, the units a, b, c, high, low, x would end
// on the high surrogate, so the result is "abc".
QString ZQNetHost::cutName(const QString &name)
{
    if (name.size() <= kMaxNameLength)
        return name;
    int length = kMaxNameLength;
    if (name.at(length - 1).isHighSurrogate())
        --length;
    return name.left(length);
}

void ZQNetHost::setPlainName(const QString &v)
{
    // A null string is stored as an empty QVariant instead of being cut, so a null name stays
    // distinct from an empty one.
    setValue(QStringLiteral("plainName"), v.isNull() ? QVariant() : QVariant(cutName(v)));
}

// The first interface counts as primary, and every primary accessor, the formatter lookup and
// note() go through it. A host with no interface therefore gets null or empty results from all of
// them.
ZQNetworkInterface *ZQNetHost::primaryNetworkInterface() const
{
    return firstOfToManyAs<ZQNetworkInterface>(QStringLiteral("interfaces"));
}

ZQMACAddress *ZQNetHost::primaryMACAddress() const
{
    ZQNetworkInterface *i = primaryNetworkInterface();
    return i ? i->macAddress() : nullptr;
}

QString ZQNetHost::primaryIPAddressString() const
{
    ZQNetworkInterface *i = primaryNetworkInterface();
    ZQIPAddress *ip = i ? i->ipAddress() : nullptr;
    return ip ? ip->ip() : QString();
}

QString ZQNetHost::primaryMACAddressString() const
{
    ZQMACAddress *mac = primaryMACAddress();
    return mac ? mac->addressString() : QString();
}

// True only when the primary MAC record exists and its address string is non-empty.
bool ZQNetHost::macAddressIsKnown() const
{
    return !primaryMACAddressString().isEmpty();
}

// The formatter hangs off the MAC address, so hosts of other scans that share the address reach
// the same record.
ZQHostDisplayFormatter *ZQNetHost::displayFormatter() const
{
    ZQMACAddress *mac = primaryMACAddress();
    return mac ? mac->userFormatter() : nullptr;
}

bool ZQNetHost::hasDisplayFormatter() const
{
    return displayFormatter() != nullptr;
}

void ZQNetHost::setNote(ZQNetHostNote *note)
{
    m_noteReference = note;
}

ZQNetHostNote *ZQNetHost::note() const
{
    ZQMACAddress *mac = primaryMACAddress();
    return mac ? mac->note() : nullptr;
}

// The shown name comes from the overview row, not the formatter; a host without a row gives a null
// string.
QString ZQNetHost::getDisplayName() const
{
    ZQNetworkOverviewHostDisplayContainer *row = networkOverViewDisplayContainer();
    return row ? row->name() : QString();
}

QString ZQNetHost::macModelYearIdentifier() const
{
    return ZQMACVendorLookup::sharedModelDetailForIdentifier(macModelIdentifier());
}

// Writes the cut name to both the overview row and the formatter so they agree. A null name
// changes nothing, while an empty name is written.
void ZQNetHost::setDisplayName(const QString &name)
{
    if (name.isNull())
        return;
    const QString cut = cutName(name);
    if (ZQNetworkOverviewHostDisplayContainer *row = networkOverViewDisplayContainer())
        row->setName(cut);
    if (ZQHostDisplayFormatter *formatter = displayFormatter()) {
        formatter->setDisplayName(cut);
    } else if (macAddressIsKnown()) {
        auto *formatter = managedObjectContext()->insertNewObject<ZQHostDisplayFormatter>();
        formatter->setDisplayName(cut);
        primaryMACAddress()->setUserFormatter(formatter);
    }
}

// Works like setDisplayName but for the icon, which is not cut.
void ZQNetHost::setIcon(const QString &iconName)
{
    if (iconName.isNull())
        return;
    if (ZQNetworkOverviewHostDisplayContainer *row = networkOverViewDisplayContainer())
        row->setIcon(iconName);
    if (ZQHostDisplayFormatter *formatter = displayFormatter()) {
        formatter->setIconString(iconName);
    } else if (macAddressIsKnown()) {
        auto *formatter = managedObjectContext()->insertNewObject<ZQHostDisplayFormatter>();
        formatter->setIconString(iconName);
        primaryMACAddress()->setUserFormatter(formatter);
    }
}

// Puts this host's row back to its plain name and fallback icon, then removes the address's
// formatter. Rows of other hosts are not touched here.
void ZQNetHost::resetTag()
{
    if (ZQNetworkOverviewHostDisplayContainer *row = networkOverViewDisplayContainer()) {
        row->setName(plainName());
        row->setIcon(fallbackIcon());
    }
    if (ZQHostDisplayFormatter *formatter = displayFormatter()) {
        // The link is cleared before the delete so the MAC record keeps no pointer to the removed
        // formatter.
        primaryMACAddress()->setUserFormatter(nullptr);
        managedObjectContext()->deleteObject(formatter);
    }
}

// Captures what applyNaming needs for this host: its address, its URI, its scan date as the
// cut-off, the formatter's values if any, and its row's current values.
ZQHostNaming ZQNetHost::naming() const
{
    ZQHostNaming n;
    n.mac = primaryMACAddressString();
    // The host is kept by URI so applyNaming can find it again through objectWithURI.
    n.host = managedObjectContext()->uriForObject(this);
    if (ZQNetworkScan *scan = parentScan())
        n.since = scan->scanDate();
    if (ZQHostDisplayFormatter *formatter = displayFormatter()) {
        n.hasRecord = true;
        n.recordName = formatter->displayName();
        n.recordIcon = formatter->iconString();
    }
    if (ZQNetworkOverviewHostDisplayContainer *row = networkOverViewDisplayContainer()) {
        n.rowName = row->name();
        n.rowIcon = row->icon();
    }
    return n;
}

// Like naming() but for an address alone: there is no host URI and no row values, so applyNaming
// only reaches hosts through the address records.
ZQHostNaming ZQNetHost::namingOfAddress(
    platform::store::ManagedObjectContext *context, const QString &mac)
{
    ZQHostNaming n;
    n.mac = mac;
    // The rows the rename leaves alone are those of the scans there are: by their dates, not
    // the clock's, which a scan's date need not follow.
    for (const ZQNetworkScan *scan : context->fetch<ZQNetworkScan>())
        if (scan->scanDate().isValid() && (!n.since.isValid() || scan->scanDate() > n.since))
            n.since = scan->scanDate();
    // hasRecord stays false without a formatter, which makes applyNaming delete any formatter it
    // finds for the address.
    if (const ZQHostDisplayFormatter *formatter
        = ZQScanDataInterface::displayFormatterForMACAddress(mac, context)) {
        n.hasRecord = true;
        n.recordName = formatter->displayName();
        n.recordIcon = formatter->iconString();
    }
    return n;
}

// Makes the overview rows and the address's formatter match a ZQHostNaming, and returns the IDs it
// changed as updated, inserted or deleted. A null context gives an empty result.
platform::store::SaveChanges ZQNetHost::applyNaming(
    platform::store::ManagedObjectContext *context, const ZQHostNaming &naming, bool tryOnly)
{
    platform::store::SaveChanges changed;
    if (!context)
        return changed;
    struct Shown
    {
        ZQNetHost *host;
        QString name;
        QString icon;
    };
    QList<Shown> rows;
    // If the URI still resolves, the named host gets exactly the row name and icon stored in the
    // naming.
    auto *named = qobject_cast<ZQNetHost *>(context->objectWithURI(naming.host));
    // The named host's scan is kept so that the scan's other hosts of the same address can be
    // skipped below.
    const ZQNetworkScan *namedScan = named ? named->parentScan() : nullptr;
    if (named)
        rows.append({ named, naming.rowName, naming.rowIcon });
    ZQHostDisplayFormatter *formatter = nullptr;
    ZQMACAddress *anchor = nullptr;
    if (!naming.mac.isEmpty()) {
        // Every record of the address (older stores may hold more than one), and the hosts
        // of newer scans that carry it. The named scan's other hosts of the address (one
        // card with two addresses) were never renamed.
        for (ZQMACAddress *mac : context->fetch<ZQMACAddress>(
                 platform::store::Key(QStringLiteral("addressString")) == naming.mac)) {
            // The first record is the anchor until a record with a formatter turns up, which then
            // becomes both. E.g. with records A (no formatter), B and C (both with one), A is
            // picked first, then B replaces it and C is ignored.
            if (!anchor)
                anchor = mac;
            if (!formatter && mac->userFormatter()) {
                formatter = mac->userFormatter();
                anchor = mac;
            }
            for (ZQNetworkInterface *interface : mac->parentInterface()) {
                ZQNetHost *host = interface->parentHost();
                const ZQNetworkScan *scan = host ? host->parentScan() : nullptr;
                // Several MAC records and interfaces can lead to the same host, so hosts already
                // queued are skipped along with the named host and its scan.
                if (!host || host == named || (namedScan && scan == namedScan)
                    || std::any_of(rows.cbegin(), rows.cend(),
                        [host](const Shown &row) { return row.host == host; }))
                    continue;
                // With a valid since, only hosts of strictly newer scans are changed. E.g. for a
                // since of 10:00, a scan dated 10:00 or a host without a scan is left alone. An
                // invalid since lets every other host through.
                if (naming.since.isValid() && (!scan || scan->scanDate() <= naming.since))
                    continue;
                // A newer scan names its rows from the record, as the scanner does.
                const bool byRecord = naming.hasRecord && !naming.recordName.isEmpty();
                // Name and icon fall back separately, so a record with a name but an empty icon
                // still gives the host's fallback icon.
                const bool iconByRecord = naming.hasRecord && !naming.recordIcon.isEmpty();
                rows.append({ host, byRecord ? naming.recordName : host->plainName(),
                    iconByRecord ? naming.recordIcon : host->fallbackIcon() });
            }
        }
    }
    for (const Shown &shown : std::as_const(rows)) {
        ZQNetworkOverviewHostDisplayContainer *row = shown.host->networkOverViewDisplayContainer();
        // Rows already showing the wanted name and icon are not reported, so reapplying the same
        // naming returns no updates.
        if (!row || (row->name() == shown.name && row->icon() == shown.icon))
            continue;
        changed.updated << row->objectID();
        // In a trial the row is reported but left as it is.
        if (tryOnly)
            continue;
        row->setName(shown.name);
        row->setIcon(shown.icon);
    }
    // Without any MAC record for the address there is no anchor, so no formatter is created or
    // changed.
    if (naming.hasRecord && anchor) {
        if (!formatter) {
            if (tryOnly) {
                // A trial cannot report the ID of an object it has not inserted, so it reports the
                // anchor record as updated and stops there.
                changed.updated << anchor->objectID();
                return changed;
            }
            formatter = context->insertNewObject<ZQHostDisplayFormatter>();
            anchor->setUserFormatter(formatter);
            changed.inserted << formatter->objectID();
        } else if (formatter->displayName() != naming.recordName
            || formatter->iconString() != naming.recordIcon) {
            // An existing formatter is reported only when its values differ, but outside a trial
            // both values are written either way.
            changed.updated << formatter->objectID();
        }
        if (tryOnly)
            return changed;
        formatter->setDisplayName(naming.recordName);
        formatter->setIconString(naming.recordIcon);
    } else if (!naming.hasRecord && formatter) {
        changed.deleted << formatter->objectID();
        if (tryOnly)
            return changed;
        anchor->setUserFormatter(nullptr);
        context->deleteObject(formatter);
    }
    return changed;
}

platform::store::SaveChanges ZQNetHost::applyNote(platform::store::ManagedObjectContext *context,
    const QString &mac, const std::optional<QString> &text, bool tryOnly)
{
    platform::store::SaveChanges changed;
    if (!context || mac.isEmpty())
        return changed;
    ZQMACAddress *anchor = nullptr;
    ZQNetHostNote *note = nullptr;
    for (ZQMACAddress *record : context->fetch<ZQMACAddress>(
             platform::store::Key(QStringLiteral("addressString")) == mac)) {
        // The anchor is chosen as in applyNaming: the first record, unless a record with a note
        // turns up, whose note and record are then used.
        if (!anchor)
            anchor = record;
        if (!note && record->note()) {
            note = record->note();
            anchor = record;
        }
    }
    if (!anchor)
        return changed;
    if (!text) {
        if (!note)
            return changed;
        changed.deleted << note->objectID();
        if (!tryOnly) {
            anchor->setNote(nullptr);
            context->deleteObject(note);
        }
        return changed;
    }
    if (!note) {
        // A trial cannot report the new note's ID, so it reports the anchor record instead.
        changed.updated << anchor->objectID();
        if (tryOnly)
            return changed;
        note = context->insertNewObject<ZQNetHostNote>();
        anchor->setNote(note);
        changed.inserted << note->objectID();
    } else if (note->text() != *text) {
        changed.updated << note->objectID();
    }
    if (!tryOnly)
        note->setText(*text);
    return changed;
}

// Gathers the IPv6 addresses of every service, sorts them by text and drops repeats. E.g. fe80::2,
// fe80::1, fe80::2 sorts stably to fe80::1, fe80::2, fe80::2 and keeps fe80::1 and the later
// fe80::2. The order is textual, so ::10 comes before ::9.
QList<ZQIPAddress *> ZQNetHost::sortedIPv6AddressesGrabbedFromBonjour() const
{
    QList<ZQIPAddress *> all;
    for (ZQNetService *service : bonjourServices())
        all += service->ipV6Addresses();
    std::stable_sort(
        all.begin(), all.end(), [](ZQIPAddress *a, ZQIPAddress *b) { return a->ip() < b->ip(); });
    // Equal neighbours collapse to the last of them.
    QList<ZQIPAddress *> kept;
    for (qsizetype i = 0; i < all.size(); ++i)
        if (i == all.size() - 1 || all[i]->ip() != all[i + 1]->ip())
            kept << all[i];
    return kept;
}

bool ZQNetHost::hasIPv6Addresses() const
{
    return !sortedIPv6AddressesGrabbedFromBonjour().isEmpty();
}

// Any port number listed in the port scan counts as open; no port scan gives false.
bool ZQNetHost::hasOpenPort(qint64 port) const
{
    ZQPortScan *scan = portScan();
    if (!scan)
        return false;
    const QList<ZQNetworkPort *> ports = scan->ports();
    return std::any_of(
        ports.begin(), ports.end(), [port](ZQNetworkPort *p) { return p->number() == port; });
}

// Services are sorted by friendly type ignoring case; those with the same type keep their stored
// order.
QList<ZQNetService *> ZQNetHost::sortedBonjourServices() const
{
    QList<ZQNetService *> services = bonjourServices();
    std::stable_sort(services.begin(), services.end(), [](ZQNetService *a, ZQNetService *b) {
        return a->userfriendlyType().compare(b->userfriendlyType(), Qt::CaseInsensitive) < 0;
    });
    return services;
}

// Each hasOpenPort call fetches the port list again, so the list is searched once for each of the
// nine ports.
int ZQNetHost::numberOfOpenPortsWeMightWantToConnectTo() const
{
    int n = 0;
    for (int port : kConnectablePorts)
        if (hasOpenPort(port))
            ++n;
    return n;
}

QString ZQNetHost::getHostTypeString() const
{
    // Codes 1 to 4 have their own labels; any other value, including 0 or a negative one, reads as
    // PC.
    switch (hostType()) {
    case 1:
        return tr("Mac");
    case 2:
        return tr("Router");
    case 3:
        return tr("Printer");
    case 4:
        return tr("Own Device");
    default:
        return tr("PC");
    }
}

// Reads the leading unsigned decimal of the stored text after optional whitespace. E.g. "12.5 ms"
// gives 12.5 and "3" gives 3, while "<1", "-2", ".5" or an empty string give no value. The pattern
// is static, so it is built once for all calls.
std::optional<double> ZQNetHost::rttMilliseconds() const
{
    // The reply time is kept as text; its leading number is what counts.
    static const QRegularExpression leadingNumber(QStringLiteral("^\\s*([0-9]+(?:\\.[0-9]+)?)"));
    const QRegularExpressionMatch m = leadingNumber.match(rtt());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toDouble();
}

QString ZQNetHost::userfriendlyRTTString() const
{
    const std::optional<double> ms = rttMilliseconds();
    if (!ms)
        return {};
    // One decimal place is always shown, e.g. 12 becomes "12.0 ms"; with no reply time the result
    // is an empty string.
    return tr("%1 ms").arg(QString::number(*ms, 'f', 1));
}

// The whole type must match, ignoring case. So "_AirPlay" matches "_airplay", but a type with
// anything appended does not.
bool ZQNetHost::hasServiceOfType(const QString &type) const
{
    const QList<ZQNetService *> services = bonjourServices();
    return std::any_of(services.begin(), services.end(),
        [&type](ZQNetService *s) { return s->type().compare(type, Qt::CaseInsensitive) == 0; });
}

// These three checks each test one service type through hasServiceOfType.
bool ZQNetHost::supportsAirPlay() const
{
    return hasServiceOfType(QStringLiteral("_airplay"));
}

bool ZQNetHost::supportsAirTunes() const
{
    return hasServiceOfType(QStringLiteral("_raop"));
}

bool ZQNetHost::transmitsWiFiNetwork() const
{
    return hasServiceOfType(QStringLiteral("_airport"));
}
