#include "ui/editor/IconSetItemsModel.h"

#include "ui/editor/ImageForStringValueTransformer.h"

IconSetItemsModel::IconSetItemsModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void IconSetItemsModel::setCategory(const ZQIconPickerDataCategoryPtr &category)
{
    beginResetModel();
    m_category = category;
    endResetModel();
}

void IconSetItemsModel::rearrangeObjects()
{
    beginResetModel();
    endResetModel();
}

ZQIconPickerDataItemPtr IconSetItemsModel::itemAt(int row) const
{
    if (!m_category || row < 0 || row >= m_category->items.size())
        return {};
    return m_category->items.at(row);
}

QModelIndex IconSetItemsModel::indexOfItem(const ZQIconPickerDataItemPtr &item) const
{
    if (!m_category || !item)
        return {};
    const qsizetype row = m_category->items.indexOf(item);
    return row < 0 ? QModelIndex() : index(int(row));
}

int IconSetItemsModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_category)
        return 0;
    return int(m_category->items.size());
}

QVariant IconSetItemsModel::data(const QModelIndex &index, int role) const
{
    const ZQIconPickerDataItemPtr item = itemAt(index.row());
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return item->name;
    case Qt::DecorationRole:
        return DeviceIconImageForStringValueTransformer::transformedValue(item->iconName);
    case IconNameRole:
        return item->iconName;
    default:
        return {};
    }
}
