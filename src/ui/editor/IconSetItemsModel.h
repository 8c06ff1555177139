#pragma once

#include "ui/editor/ZQIconPickerDataCategory.h"

#include <QAbstractListModel>

// The icons of the shown set, for the chooser's grid: label as text, device image as
// decoration, icon name under IconNameRole.
class IconSetItemsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY(IconSetItemsModel)

public:
    enum Role
    {
        IconNameRole = Qt::UserRole + 1
    };

    explicit IconSetItemsModel(QObject *parent = nullptr);

    void setCategory(const ZQIconPickerDataCategoryPtr &category);
    ZQIconPickerDataCategoryPtr category() const { return m_category; }
    // Takes in a change of the set's items (an icon added or deleted).
    void rearrangeObjects();

    ZQIconPickerDataItemPtr itemAt(int row) const;
    QModelIndex indexOfItem(const ZQIconPickerDataItemPtr &item) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    ZQIconPickerDataCategoryPtr m_category;
};
