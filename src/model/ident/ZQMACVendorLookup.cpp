/*
 * Looks up a card's maker by hardware address, and a Mac model's image, description and detail by
 * identifier, from two property lists read once per object. Each table has its own once-flag.
 * startLoading runs both loads on one background thread, and a look-up arriving meanwhile blocks
 * in call_once until that load is done. An object over ":" forwards every table access to the
 * shared instance, which loads the tables itself because it is built with OwnTables. The
 * destructor joins the loader thread, so the thread never outlives its object.
 */
#include "model/ident/ZQMACVendorLookup.h"

#include "model/net/ZQNetTools.h"
#include "platform/Logging.h"
#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QVariantMap>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ZQMACVendorLookup", text);
}

// Hardware addresses that hide the real one (randomised on some systems) read as this.
const QString kHiddenAddress = QStringLiteral("02:00:00:00:00:00");

// Prefix lengths tried after the whole address, longest first. 13 and 10 characters are the
// registry's 36-bit and 28-bit blocks: a block assigned inside another maker's 24-bit range
// must be named after its own owner, not after the range's.
constexpr int kPrefixLengths[] = { 13, 10, 8, 7, 6 };

// Anything but a dictionary, an unreadable file included, is logged and gives nullopt.
std::optional<QVariantMap> readTable(const QString &path)
{
    QString error;
    const QVariant table = platform::PropertyList::readFile(path, &error);
    if (table.typeId() != QMetaType::QVariantMap) {
        qCWarning(lcModel) << "cannot read" << path << error;
        return std::nullopt;
    }
    return table.toMap();
}

} // namespace

ZQMACVendorLookup::ZQMACVendorLookup(QString resourceFolder)
    : m_resourceFolder(std::move(resourceFolder))
    , m_usesShared(m_resourceFolder == QLatin1String(":"))
{ }

// m_usesShared must be false here, or each table access would forward to this same instance
// without end.
ZQMACVendorLookup::ZQMACVendorLookup(OwnTables)
    : m_resourceFolder(QStringLiteral(":"))
    , m_usesShared(false)
{ }

ZQMACVendorLookup::~ZQMACVendorLookup()
{
    if (m_loader.joinable())
        m_loader.join();
}

ZQMACVendorLookup *ZQMACVendorLookup::sharedInstance()
{
    static ZQMACVendorLookup instance { OwnTables {} };
    return &instance;
}

void ZQMACVendorLookup::startLoading()
{
    if (m_usesShared) {
        sharedInstance()->startLoading();
        return;
    }
    // A second call finds the flag set and starts no second thread.
    std::call_once(m_loaderStarted, [this] {
        // Look-ups meanwhile wait on the same once-flags the loader holds.
        m_loader = std::thread([this] {
            vendors();
            models();
        });
    });
}

const ZQMACVendorLookup::VendorTable *ZQMACVendorLookup::vendors() const
{
    if (m_usesShared)
        return sharedInstance()->vendors();
    // call_once sets the flag even when the lambda returns early, so an unreadable table stays
    // nullopt for the object's lifetime and is never tried again.
    std::call_once(m_vendorsLoaded, [this] {
        const auto table = readTable(m_resourceFolder + QStringLiteral("/macVendors.plist"));
        if (!table)
            return;
        VendorTable vendors;
        vendors.reserve(table->size());
        for (auto it = table->cbegin(); it != table->cend(); ++it)
            vendors.insert(it.key(), it.value().toString());
        m_vendors = std::move(vendors);
    });
    // The pointer stays valid because the table never changes once loaded.
    return m_vendors ? &*m_vendors : nullptr;
}

const ZQMACVendorLookup::ModelTable *ZQMACVendorLookup::models() const
{
    if (m_usesShared)
        return sharedInstance()->models();
    std::call_once(m_modelsLoaded, [this] {
        const auto table = readTable(m_resourceFolder + QStringLiteral("/macModels.plist"));
        if (!table)
            return;
        ModelTable models;
        for (auto it = table->cbegin(); it != table->cend(); ++it) {
            const QVariantMap entry = it.value().toMap();
            // Missing fields become empty strings.
            models.insert(it.key(),
                Model { entry.value(QStringLiteral("ImageName")).toString(),
                    entry.value(QStringLiteral("Description")).toString(),
                    entry.value(QStringLiteral("Detail")).toString() });
        }
        m_models = std::move(models);
    });
    return m_models ? &*m_models : nullptr;
}

QString ZQMACVendorLookup::vendorForMAC(const QString &mac) const
{
    const VendorTable *table = vendors();
    if (!table)
        return tr("error");
    // Both the length test and the validity check must pass before any look-up.
    if (mac.size() <= 4 || !ZQNetTools::checkMACAddressValidity(mac))
        return tr("Invalid MAC address...");
    // Keys are compared with the upper-cased text, so only upper-case keys can match.
    const QString upper = mac.toUpper();
    if (const auto hit = table->constFind(upper); hit != table->cend())
        return *hit;
    // Example for "aa:bb:cc:dd:ee:ff": after the whole text come "AA:BB:CC:DD:E", "AA:BB:CC:D",
    // "AA:BB:CC", "AA:BB:C" and "AA:BB:", and the first hit wins.
    for (int length : kPrefixLengths) {
        if (const auto hit = table->constFind(upper.left(length)); hit != table->cend())
            return *hit;
    }
    // The five-character prefix only decides whether the hidden address is left as it is.
    if (!table->contains(upper.left(5)) && upper == kHiddenAddress)
        return QStringLiteral("Apple Inc.");
    return tr("Vendor unknown");
}

QString ZQMACVendorLookup::imageForIdentifier(const QString &identifier) const
{
    const ModelTable *table = models();
    // An unknown identifier gives a default Model, whose imageName is empty.
    return table ? table->value(identifier).imageName : QString();
}

QString ZQMACVendorLookup::modelDescriptionForIdentifier(const QString &identifier) const
{
    const ModelTable *table = models();
    if (!table)
        return tr("error");
    const auto hit = table->constFind(identifier);
    return hit != table->cend() ? hit->description : identifier;
}

QString ZQMACVendorLookup::modelDetailForIdentifier(const QString &identifier) const
{
    const ModelTable *table = models();
    if (!table)
        return tr("error");
    const auto hit = table->constFind(identifier);
    // Example: an unknown "X1" gives tr("Identifier: ") + "X1".
    return hit != table->cend() ? hit->detail : tr("Identifier: ") + identifier;
}

// The shared forms give empty text where the member forms give "error" or a fallback.
QString ZQMACVendorLookup::sharedImageForIdentifier(const QString &identifier)
{
    return sharedInstance()->imageForIdentifier(identifier);
}

QString ZQMACVendorLookup::sharedModelDescriptionForIdentifier(const QString &identifier)
{
    const ModelTable *table = sharedInstance()->models();
    return table ? table->value(identifier).description : QString();
}

QString ZQMACVendorLookup::sharedModelDetailForIdentifier(const QString &identifier)
{
    const ModelTable *table = sharedInstance()->models();
    return table ? table->value(identifier).detail : QString();
}
