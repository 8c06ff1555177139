#include "ui/editor/ImageForStringValueTransformer.h"

#include "model/env/ZQIconInterface.h"
#include "ui/widgets/ImageStore.h"

QIcon ImageForStringValueTransformer::transformedValue(const QString &name)
{
    if (name.isEmpty())
        return {};
    return ui::ImageStore::icon(name);
}

QIcon DeviceIconImageForStringValueTransformer::transformedValue(const QString &name)
{
    if (name.isEmpty())
        return {};
    return ZQIconInterface::icnsImageForImageName(name);
}
