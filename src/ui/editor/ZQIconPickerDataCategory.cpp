#include "ui/editor/ZQIconPickerDataCategory.h"

#include <QCoreApplication>

QString ZQIconPickerDataCategory::ownSetName()
{
    return QCoreApplication::translate("ZQIconPickerDataCategory", "Own");
}

ZQIconPickerDataItemPtr ZQIconPickerDataCategory::itemForUserIconEntry(const QVariantMap &entry)
{
    return std::make_shared<ZQIconPickerDataItem>(
        entry.value(QStringLiteral("originalFileName")).toString(),
        entry.value(QStringLiteral("imageName")).toString());
}

ZQIconPickerDataItemPtr ZQIconPickerDataCategory::itemWithIconName(const QString &iconName) const
{
    for (const ZQIconPickerDataItemPtr &item : items)
        if (item->iconName == iconName)
            return item;
    return {};
}

QList<ZQIconPickerDataCategoryPtr> ZQIconPickerDataCategory::buildCategories(
    const QVariantList &iconPickerData, const QVariantMap &userIconIndex)
{
    QList<ZQIconPickerDataCategoryPtr> sets;
    for (const QVariant &raw : iconPickerData) {
        const QVariantMap set = raw.toMap();
        auto category = std::make_shared<ZQIconPickerDataCategory>(
            set.value(QStringLiteral("SetName")).toString());
        for (const QVariant &rawItem : set.value(QStringLiteral("Data")).toList()) {
            const QVariantMap item = rawItem.toMap();
            const QString iconName = item.value(QStringLiteral("IconName")).toString();
            if (iconName.isEmpty())
                continue;
            category->items << std::make_shared<ZQIconPickerDataItem>(
                item.value(QStringLiteral("Label")).toString(), iconName);
        }
        sets << category;
    }
    auto own = std::make_shared<ZQIconPickerDataCategory>(ownSetName());
    for (const QVariant &entry : userIconIndex) {
        ZQIconPickerDataItemPtr item = itemForUserIconEntry(entry.toMap());
        if (!item->iconName.isEmpty() && !own->itemWithIconName(item->iconName))
            own->items << item;
    }
    sets << own;
    return sets;
}
