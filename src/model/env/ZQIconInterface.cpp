/*
 * Turns icon names into file names and QIcons. A "ua_" name goes to the user-added icon manager
 * for a file path, which a private icon engine decodes on first use, refusing images larger than
 * the manager's maximum side. Every other name goes to the shared IconThemeMap. The file also fits
 * an image into a box and picks this machine's icon name from its model string through the vendor
 * lookup.
 */
#include "model/env/ZQIconInterface.h"

#include "model/env/IconThemeMap.h"
#include "model/env/ZQDeviceInfoAggregator.h"
#include "model/env/ZQUserAddedIconManager.h"
#include "model/ident/ZQMACVendorLookup.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

namespace {

// Reads its file on the first paint, by content (user icons keep the ".icns" name whatever
// format was dropped). A file that is gone or unreadable draws nothing.
class LazyFileIconEngine : public QIconEngine
{
public:
    explicit LazyFileIconEngine(const QString &path)
        : m_path(path)
    { }

    // Fits the image inside rect, keeping its aspect ratio, and centres it: a 200x100 image in a
    // 64x64 rect draws at 64x32, offset 16 down.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        const QImage &source = image();
        if (source.isNull())
            return;
        const QSizeF fitted = QSizeF(source.size()).scaled(rect.size(), Qt::KeepAspectRatio);
        const QRectF target(rect.x() + (rect.width() - fitted.width()) / 2,
            rect.y() + (rect.height() - fitted.height()) / 2, fitted.width(), fitted.height());
        painter->drawImage(target, source);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // Cleared to transparent first, so an unreadable file gives a fully transparent pixmap of
        // the size asked.
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const QImage &source = image();
        if (source.isNull())
            return {};
        // The fitted size never exceeds the one asked; an unreadable file reports an empty size.
        return source.size().scaled(size, Qt::KeepAspectRatio).boundedTo(size);
    }

    // A clone starts unread and decodes the file again on its own first use.
    QIconEngine *clone() const override { return new LazyFileIconEngine(m_path); }
    QString key() const override { return QStringLiteral("LazyFileIconEngine"); }
    bool isNull() override { return image().isNull(); }

private:
    // Reads once whether or not the read succeeds, so a failed or refused file is not tried again.
    // The size is taken from the header before decoding, so an image wider or taller than
    // kMaxIconSide is never decoded and stays null.
    const QImage &image()
    {
        if (!m_read) {
            m_read = true;
            QImageReader reader(m_path);
            reader.setDecideFormatFromContent(true);
            const QSize size = reader.size();
            if (size.width() <= ZQUserAddedIconManager::kMaxIconSide
                && size.height() <= ZQUserAddedIconManager::kMaxIconSide)
                m_image = reader.read();
        }
        return m_image;
    }

    QString m_path;
    QImage m_image;
    bool m_read = false;
};

} // namespace

// These path helpers only append a suffix to the name; this one and the default-resolution one
// give the same "-45.png" name.
QString ZQIconInterface::get45PixelNewIconPathForImage(const QString &name)
{
    return name + QStringLiteral("-45.png");
}

QString ZQIconInterface::getDefaultOSXResolutionIconPathForImage(const QString &name)
{
    return name + QStringLiteral("-45.png");
}

QString ZQIconInterface::get226PixelIconPathForImage(const QString &name)
{
    return name + QStringLiteral("-256.png");
}

QString ZQIconInterface::get58PixelIconPathForImage(const QString &name)
{
    return name + QStringLiteral("-58.png");
}

QString ZQIconInterface::icnsContainerPathForImage(const QString &name)
{
    return name + QStringLiteral(".icns");
}

QIcon ZQIconInterface::icnsImageForImageName(const QString &name)
{
    if (name.startsWith(QLatin1String("ua_"))) {
        // Only "ua_" + UUID names a file; any other text under that prefix opens nothing.
        const QString path = ZQUserAddedIconManager::sharedInstance().filePathForIconName(name);
        return path.isEmpty() ? QIcon() : QIcon(new LazyFileIconEngine(path));
    }
    return IconThemeMap::shared().iconForName(name);
}

// Scales by the smaller ratio and centres along the other axis. A 200x100 image in a 100x100 box
// has ratios 0.5 and 1.0, so it scales by 0.5 to 100x50 and sits at (0, 25). An empty image size
// gives an empty rectangle.
QRectF ZQIconInterface::proportionallyScale(const QSizeF &imageSize, const QSizeF &boxSize)
{
    if (imageSize.isEmpty())
        return {};
    const float widthRatio = float(boxSize.width() / imageSize.width());
    const float heightRatio = float(boxSize.height() / imageSize.height());
    const float scale = qMin(widthRatio, heightRatio);
    const QSizeF size(imageSize.width() * scale, imageSize.height() * scale);
    if (heightRatio > widthRatio)
        return QRectF(QPointF(0, (boxSize.height() - size.height()) / 2), size);
    if (widthRatio > heightRatio)
        return QRectF(QPointF((boxSize.width() - size.width()) / 2, 0), size);
    return QRectF(QPointF(0, 0), size);
}

bool ZQIconInterface::iconNeedsMask(const QString &name)
{
    return name.startsWith(QLatin1String("cibw_"));
}

// No model, or no image for it in the vendor lookup, gives "pc_default_type".
QString ZQIconInterface::iconNameForOwnDevice()
{
    const QString model = ZQDeviceInfoAggregator::getOSXModelString();
    const QString image
        = model.isEmpty() ? QString() : ZQMACVendorLookup::sharedImageForIdentifier(model);
    return image.isEmpty() ? QStringLiteral("pc_default_type") : image;
}
