#pragma once

#include "ui/editor/ZQIconPickerDataItem.h"

#include <memory>

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class ZQIconPickerDataCategory;
using ZQIconPickerDataCategoryPtr = std::shared_ptr<ZQIconPickerDataCategory>;

// One icon set of the chooser. Items are shared, so the chooser can tell "the selected icon"
// apart from another entry with the same name.
class ZQIconPickerDataCategory
{
public:
    explicit ZQIconPickerDataCategory(const QString &name)
        : name(name)
    { }

    // The name of the last set, which holds the user's own icons.
    static QString ownSetName();

    // The sets of the bundled list ({"SetName", "Data": [{"Label", "IconName"}]}) in its
    // order, then "Own" with one item per user icon of the index (identifier ->
    // {"originalFileName", "imageName"}). Entries without an icon name are skipped.
    static QList<ZQIconPickerDataCategoryPtr> buildCategories(
        const QVariantList &iconPickerData, const QVariantMap &userIconIndex);

    // An item for a user-icon index entry.
    static ZQIconPickerDataItemPtr itemForUserIconEntry(const QVariantMap &entry);

    bool contains(const ZQIconPickerDataItemPtr &item) const { return items.contains(item); }
    // The first item of that icon name, or none.
    ZQIconPickerDataItemPtr itemWithIconName(const QString &iconName) const;

    QString name;
    QList<ZQIconPickerDataItemPtr> items;
};
