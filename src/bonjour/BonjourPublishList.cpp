/*
 * Keeps the services the user means to publish. loadServicesToPublish and saveServicesToPublish
 * move them between the settings and a list of entries, and BonjourPublishListModel shows and
 * edits those entries in a four-column table. Every entry field is optional from end to end: an
 * unset field is stored as a missing map key, read back as unset, shown as an empty cell and set
 * only by an edit. Loading is all or nothing.
 */
#include "bonjour/BonjourPublishList.h"

#include "model/entities/NameText.h"
#include "platform/UserDefaults.h"

namespace bonjour {

namespace {

const QString kName = QStringLiteral("name");
const QString kServiceType = QStringLiteral("serviceType");
const QString kProtocolMode = QStringLiteral("protocolMode");
const QString kIsActive = QStringLiteral("isActive");

// Accepts the stored forms of protocolMode and isActive: any numeric or boolean variant, or text
// that is a whole number or exactly "true" or "false". So "1" and "true" pass, while "1.5" and
// "yes" fail.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
    case QMetaType::Double:
        return true;
    case QMetaType::QString: { // the settings file gives numbers back as text
        bool ok = false;
        value.toString().toLongLong(&ok);
        return ok || value.toString() == QLatin1String("true")
            || value.toString() == QLatin1String("false");
    }
    default:
        return false;
    }
}

} // namespace

QList<ZQBBPublishedServiceEntry> loadServicesToPublish(
    platform::UserDefaults &defaults, QString *error)
{
    // No stored key, or a null value, means nothing was ever saved. The result is an empty list
    // without an error.
    const QVariant stored = defaults.value(kServicesToPublishKey);
    if (!stored.isValid() || stored.isNull())
        return {};
    // Every read failure goes through here, so `error` is written only on failure, and a null
    // `error` is allowed.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return QList<ZQBBPublishedServiceEntry> {};
    };
    if (stored.typeId() != QMetaType::QVariantList)
        return fail(QObject::tr("The stored services to publish cannot be read."));
    QList<ZQBBPublishedServiceEntry> entries;
    for (const QVariant &item : stored.toList()) {
        // A single item that is not a map rejects the whole list, even after earlier items were
        // read.
        if (item.typeId() != QMetaType::QVariantMap)
            return fail(QObject::tr("The stored services to publish cannot be read."));
        const QVariantMap map = item.toMap();
        ZQBBPublishedServiceEntry entry;
        // Every present key is type-checked before any is copied, so an entry is built only from
        // values that passed. An absent key is no failure and leaves its field unset.
        for (const QString &key : { kName, kServiceType }) {
            if (map.contains(key) && map.value(key).typeId() != QMetaType::QString)
                return fail(QObject::tr("The stored services to publish cannot be read."));
        }
        for (const QString &key : { kProtocolMode, kIsActive }) {
            if (map.contains(key) && !isNumber(map.value(key)))
                return fail(QObject::tr("The stored services to publish cannot be read."));
        }
        if (map.contains(kName))
            entry.name = map.value(kName).toString();
        if (map.contains(kServiceType))
            entry.serviceType = map.value(kServiceType).toString();
        if (map.contains(kProtocolMode))
            entry.protocolMode = map.value(kProtocolMode).toInt();
        if (map.contains(kIsActive))
            entry.isActive = map.value(kIsActive).toBool();
        entries.append(entry);
    }
    return entries;
}

void saveServicesToPublish(
    platform::UserDefaults &defaults, const QList<ZQBBPublishedServiceEntry> &entries)
{
    QVariantList list;
    for (const ZQBBPublishedServiceEntry &entry : entries) {
        QVariantMap map;
        // Only set fields become keys. An entry never edited is saved as an empty map and loads
        // back with every field unset.
        if (entry.name)
            map.insert(kName, *entry.name);
        if (entry.serviceType)
            map.insert(kServiceType, *entry.serviceType);
        if (entry.protocolMode)
            map.insert(kProtocolMode, *entry.protocolMode);
        if (entry.isActive)
            map.insert(kIsActive, *entry.isActive);
        list.append(map);
    }
    // The whole stored value is replaced, including one that loading could not read.
    defaults.setValue(kServicesToPublishKey, list);
}

BonjourPublishListModel::BonjourPublishListModel(QObject *parent)
    : BonjourEntryTableModel(ColumnCount, parent)
{ }

int BonjourPublishListModel::add()
{
    // The new entry has all four fields unset; the Active column still shows it unchecked.
    return append(ZQBBPublishedServiceEntry {});
}

QVariant BonjourPublishListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const ZQBBPublishedServiceEntry &entry = m_entries.at(index.row());
    switch (index.column()) {
    case NameColumn:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return entry.name ? QVariant(*entry.name) : QVariant();
        break;
    case TypeColumn:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return entry.serviceType ? QVariant(*entry.serviceType) : QVariant();
        break;
    case ProtocolColumn:
        // The edit role gives the stored number, and the display role gives a protocol name. An
        // unset mode leaves the cell empty in both roles.
        if (role == Qt::EditRole)
            return entry.protocolMode ? QVariant(*entry.protocolMode) : QVariant();
        // Any set value other than 1 reads as TCP: 1 shows "UDP", while 0 and any other number
        // show "TCP".
        if (role == Qt::DisplayRole && entry.protocolMode)
            return *entry.protocolMode == 1 ? QStringLiteral("UDP") : QStringLiteral("TCP");
        break;
    case ActiveColumn:
        // An unset isActive shows as unchecked but stays unset until the box is toggled.
        if (role == Qt::CheckStateRole)
            return entry.isActive && *entry.isActive ? Qt::Checked : Qt::Unchecked;
        break;
    default:
        break;
    }
    return {};
}

bool BonjourPublishListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return false;
    ZQBBPublishedServiceEntry &entry = m_entries[index.row()];
    switch (index.column()) {
    case NameColumn:
        if (role != Qt::EditRole)
            return false;
        // A service's name is one line of text; DNS-SD allows no control characters in it.
        entry.name = model::cleanedName(value.toString());
        break;
    case TypeColumn:
        if (role != Qt::EditRole)
            return false;
        entry.serviceType = value.toString();
        break;
    case ProtocolColumn: {
        if (role != Qt::EditRole)
            return false;
        const QString text = value.toString();
        // Takes either the shown name in any case or the stored number as text: "udp" or "1" gives
        // 1, and "Tcp" or "0" gives 0. Anything else is refused and leaves the entry unchanged.
        if (text.compare(QLatin1String("UDP"), Qt::CaseInsensitive) == 0
            || text == QLatin1String("1"))
            entry.protocolMode = 1;
        else if (text.compare(QLatin1String("TCP"), Qt::CaseInsensitive) == 0
            || text == QLatin1String("0"))
            entry.protocolMode = 0;
        else
            return false;
        break;
    }
    case ActiveColumn:
        if (role != Qt::CheckStateRole)
            return false;
        // Only Qt::Checked stores true; Qt::Unchecked and Qt::PartiallyChecked both store false.
        // The field becomes set either way.
        entry.isActive = value.toInt() == Qt::Checked;
        break;
    default:
        return false;
    }
    // Reached only after a value was stored, and names just the edited cell and role. Every
    // refusal above returns before it.
    emit dataChanged(index, index, { role });
    return true;
}

Qt::ItemFlags BonjourPublishListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // The Active column changes through its check box, not by typing, so it is checkable but not
    // editable.
    if (index.column() == ActiveColumn)
        return flags | Qt::ItemIsUserCheckable;
    return flags | Qt::ItemIsEditable;
}

QVariant BonjourPublishListModel::headerData(
    int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return tr("Name");
    case TypeColumn:
        return tr("Service Type");
    case ProtocolColumn:
        return tr("Protocol");
    case ActiveColumn:
        return tr("Active");
    default:
        return {};
    }
}

} // namespace bonjour
