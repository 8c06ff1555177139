#pragma once

#include <memory>

#include <QString>

// One icon of the chooser: its label and the icon name that records store.
class ZQIconPickerDataItem
{
public:
    ZQIconPickerDataItem(const QString &name, const QString &iconName)
        : name(name)
        , iconName(iconName)
    { }

    QString name;
    QString iconName;
};

using ZQIconPickerDataItemPtr = std::shared_ptr<ZQIconPickerDataItem>;
