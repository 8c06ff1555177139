#pragma once

#include <QIcon>
#include <QRectF>
#include <QSizeF>
#include <QString>

// Icon names to file names and images. Records keep icon names, never images: a name "ua_…"
// is a user-added icon, "cibw_…" one drawn through a mask, anything else an image of the
// program's icon set (the installed icon theme, through IconThemeMap).
class ZQIconInterface
{
public:
    ZQIconInterface() = delete;

    static QString get45PixelNewIconPathForImage(const QString &name); // "-45.png"
    static QString getDefaultOSXResolutionIconPathForImage(const QString &name); // "-45.png"
    static QString get226PixelIconPathForImage(const QString &name); // "-256.png"
    static QString get58PixelIconPathForImage(const QString &name); // "-58.png"
    static QString icnsContainerPathForImage(const QString &name); // ".icns"

    // A user icon is read from its file when first drawn (an icon whose file is gone draws
    // nothing); any other name comes from the icon set.
    static QIcon icnsImageForImageName(const QString &name);

    // The largest rectangle of the image's proportions inside the box, centred on the axis
    // that has room to spare.
    static QRectF proportionallyScale(const QSizeF &imageSize, const QSizeF &boxSize);

    static bool iconNeedsMask(const QString &name);

    // The model image of this machine, else "pc_default_type".
    static QString iconNameForOwnDevice();
};
