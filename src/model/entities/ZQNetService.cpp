/*
 * Gives a Bonjour service record its links and the readable texts built from its stored fields.
 * Three derived texts (readable type, readable name, type with transport) are computed on first
 * read, written back into the record and reused. setType and setName clear them so the next read
 * rebuilds them. The TXT data is decoded once into a map that the object keeps in memory. The
 * address helpers filter or order the addresses relationship.
 */
#include "model/entities/ZQNetService.h"

#include "model/entities/GlobalData.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQNetHost.h"
#include "platform/dnssd/TxtRecord.h"

#include <algorithm>

ZQNetHost *ZQNetService::parentHost() const
{
    return toOneAs<ZQNetHost>(QStringLiteral("parentHost"));
}

void ZQNetService::setParentHost(ZQNetHost *v)
{
    setToOne(QStringLiteral("parentHost"), v);
}

QList<ZQIPAddress *> ZQNetService::addresses() const
{
    return toManyAs<ZQIPAddress>(QStringLiteral("addresses"));
}

void ZQNetService::addAddressesObject(ZQIPAddress *v)
{
    addToMany(QStringLiteral("addresses"), v);
}

void ZQNetService::removeAddressesObject(ZQIPAddress *v)
{
    removeFromMany(QStringLiteral("addresses"), v);
}

QString ZQNetService::describedType(const QString &text)
{
    // Only the first dot-separated label is looked up: "_http._tcp" gives "_http".
    const QString label = text.section(QLatin1Char('.'), 0, 0);
    const QString description = GlobalData::sharedInstance()
                                    ->servicesData()
                                    .value(label)
                                    .toMap()
                                    .value(QStringLiteral("Description"))
                                    .toString();
    // A type missing from the table, or listed without a Description, is shown as given.
    return description.isEmpty() ? text : description;
}

void ZQNetService::setType(const QString &v)
{
    // Cleared before the new type is stored, so the next read of each cached text rebuilds it from
    // the new value instead of returning the old one.
    setPrimitiveValue(QStringLiteral("userfriendlyType"), QVariant());
    setPrimitiveValue(QStringLiteral("dnssdName"), QVariant());
    setValue(QStringLiteral("type"), v);
}

void ZQNetService::setName(const QString &v)
{
    setPrimitiveValue(QStringLiteral("userfriendlyServiceName"), QVariant());
    setPrimitiveValue(QStringLiteral("dnssdName"), QVariant());
    setValue(QStringLiteral("name"), v);
}

QString ZQNetService::userfriendlyType() const
{
    const QVariant stored = primitiveValue(QStringLiteral("userfriendlyType"));
    // An empty stored text counts as not computed, so a type with an empty result is looked up
    // again on every read.
    if (!stored.toString().isEmpty())
        return stored.toString();
    const QString computed = describedType(type());
    // The getter is const but caches into the record, hence the cast.
    const_cast<ZQNetService *>(this)->setPrimitiveValue(
        QStringLiteral("userfriendlyType"), computed);
    return computed;
}

QString ZQNetService::userfriendlyServiceName() const
{
    const QVariant stored = primitiveValue(QStringLiteral("userfriendlyServiceName"));
    // Unlike the type, only a missing or null value triggers the lookup, so an empty stored name
    // is kept as it is.
    if (stored.isValid() && !stored.isNull())
        return stored.toString();
    const QString computed = describedType(name());
    const_cast<ZQNetService *>(this)->setPrimitiveValue(
        QStringLiteral("userfriendlyServiceName"), computed);
    return computed;
}

QString ZQNetService::dnssdName() const
{
    const QVariant stored = primitiveValue(QStringLiteral("dnssdName"));
    if (!stored.toString().isEmpty())
        return stored.toString();
    const QVariant transport = value(QStringLiteral("transportType"));
    // Type "_http" with transport "_tcp" gives "_http._tcp"; without a transport value the type
    // alone is used.
    const QString computed = transport.isValid() && !transport.isNull()
        ? QStringLiteral("%1.%2").arg(type(), transport.toString())
        : type();
    const_cast<ZQNetService *>(this)->setPrimitiveValue(QStringLiteral("dnssdName"), computed);
    return computed;
}

QVariantMap ZQNetService::TXTRecordDataDictionary() const
{
    if (!hasTXTRecordData())
        return {};
    // Decoded on the first call only; later calls return the kept map.
    if (!m_txtDictionary) {
        QVariantMap map;
        const platform::dnssd::TxtRecord record
            = platform::dnssd::TxtRecord::decode(TXTRecordData());
        for (const platform::dnssd::TxtRecord::Entry &entry : record.entries())
            map.insert(entry.key, entry.value ? QVariant(*entry.value) : QVariant());
        m_txtDictionary = map;
    }
    return *m_txtDictionary;
}

QList<ZQIPAddress *> ZQNetService::sortedAddresses() const
{
    QList<ZQIPAddress *> all = addresses();
    // The stable sort keeps the relationship's order inside each group; only IPv4 before IPv6 is
    // enforced.
    std::stable_sort(all.begin(), all.end(),
        [](ZQIPAddress *a, ZQIPAddress *b) { return !a->isV6() && b->isV6(); });
    return all;
}

QList<ZQIPAddress *> ZQNetService::ipV6Addresses() const
{
    QList<ZQIPAddress *> v6;
    for (ZQIPAddress *a : addresses())
        if (a->isV6())
            v6 << a;
    return v6;
}
