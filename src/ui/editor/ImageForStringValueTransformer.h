#pragma once

#include <QIcon>
#include <QString>

// Icon name -> the program's own image of exactly that name (for views that show a named
// control image).
class ImageForStringValueTransformer
{
public:
    ImageForStringValueTransformer() = delete;
    static QIcon transformedValue(const QString &name);
};

// Icon name -> the device image that records name, user-added ("ua_") icons included.
class DeviceIconImageForStringValueTransformer
{
public:
    DeviceIconImageForStringValueTransformer() = delete;
    static QIcon transformedValue(const QString &name);
};
