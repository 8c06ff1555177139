/*
 * Tests the icon lookups: the file names derived per pixel size, that every name the theme map
 * knows or the model table lists renders a visible image, the aspect-keeping fit of an image into
 * a box, which names get a mask, and which icon name the machine's own DMI product name selects.
 * Rendering is judged by counting non-transparent pixels rather than comparing images, so any
 * picture the installed theme supplies passes. The own-device test moves the sysfs root to a
 * temporary tree it writes itself.
 */
#include "model/env/IconThemeMap.h"
#include "model/env/ZQIconInterface.h"
#include "platform/PropertyList.h"
#include "platform/netlink/Sysfs.h"

#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Visible pixels in a rendering of the icon at 48 pixels.
int paintedPixels(const QIcon &icon)
{
    // A QIcon pixmap may be smaller than the size asked for, never larger, so the loops use the
    // image's own dimensions.
    const QImage image = icon.pixmap(48, 48).toImage();
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) > 0;
    }
    return painted;
}

// The icon names that records carry and views show, beside those of the table itself: the
// model images of the identification table.
QStringList modelImageNames()
{
    QStringList names;
    // Each entry of the table is a map of its own; only its ImageName value is collected, and
    // entries without one give a null string that is removed below.
    const QVariantMap models = platform::PropertyList::readFile(":/macModels.plist").toMap();
    for (const QVariant &entry : models)
        names << entry.toMap().value("ImageName").toString();
    // Many models share one picture, so duplicates are dropped to give one data row per image
    // name.
    names.removeDuplicates();
    names.removeAll(QString());
    return names;
}

} // namespace

class TestZQIconInterface : public QObject
{
    Q_OBJECT

private slots:
    void fileNamesBySize();
    void everyNameShowsARealImage_data();
    void everyNameShowsARealImage();
    void unknownNameGetsTheDrawnStandIn();
    void proportionalScaling_data();
    void proportionalScaling();
    void maskedIcons_data();
    void maskedIcons();
    void ownDeviceModel();
};

void TestZQIconInterface::fileNamesBySize()
{
    QCOMPARE(ZQIconInterface::get45PixelNewIconPathForImage("pc_default_type"),
        "pc_default_type-45.png");
    // The numbers in the method names are not always the file suffixes: the default resolution is
    // the 45-pixel file, and the 226-pixel helper names the 256 file.
    QCOMPARE(ZQIconInterface::getDefaultOSXResolutionIconPathForImage("a"), "a-45.png");
    QCOMPARE(ZQIconInterface::get226PixelIconPathForImage("a"), "a-256.png");
    QCOMPARE(ZQIconInterface::get58PixelIconPathForImage("a"), "a-58.png");
    QCOMPARE(ZQIconInterface::icnsContainerPathForImage("a"), "a.icns");
}

void TestZQIconInterface::everyNameShowsARealImage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fromTheme");
    // Only the selection background is drawn on purpose; every other name must find a
    // picture in the installed theme.
    for (const QString &name : IconThemeMap::shared().mappedNames())
        QTest::newRow(qPrintable(name)) << name << (name != "editNameIconSelectionBack");
    // Model rows get a prefix so a name that also appears in the theme map still has a distinct
    // row name.
    for (const QString &name : modelImageNames())
        QTest::newRow(qPrintable("model " + name)) << name << true;
    // Guards against an unreadable model table, which would otherwise make the model rows vanish
    // without any failure.
    QVERIFY(!modelImageNames().isEmpty());
}

void TestZQIconInterface::everyNameShowsARealImage()
{
    QFETCH(QString, name);
    QFETCH(bool, fromTheme);
    const QString file = IconThemeMap::shared().themeFileForIconName(name);
    // The theme-file lookup must agree with fromTheme: a file for each theme name and none for the
    // drawn selection background.
    QCOMPARE(!file.isEmpty(), fromTheme);
    if (fromTheme)
        QVERIFY2(!QImage(file).isNull(), qPrintable(file));
    // More than 100 painted pixels at 48 by 48 shows the icon displays something, whether it came
    // from a file or was drawn.
    QVERIFY(paintedPixels(ZQIconInterface::icnsImageForImageName(name)) > 100);
}

void TestZQIconInterface::unknownNameGetsTheDrawnStandIn()
{
    QVERIFY(IconThemeMap::shared().themeFileForIconName("no-such-icon").isEmpty());
    QVERIFY(paintedPixels(ZQIconInterface::icnsImageForImageName("no-such-icon")) > 100);
}

void TestZQIconInterface::proportionalScaling_data()
{
    QTest::addColumn<QSizeF>("image");
    QTest::addColumn<QSizeF>("box");
    QTest::addColumn<QRectF>("rect");
    // Wide case: the factor is the smaller of 64/100 and 64/50, that is 0.64, giving 64 by 32,
    // centred with (64 − 32) / 2 = 16 above and below.
    QTest::newRow("wide") << QSizeF(100, 50) << QSizeF(64, 64) << QRectF(0, 16, 64, 32);
    QTest::newRow("tall") << QSizeF(50, 100) << QSizeF(64, 64) << QRectF(16, 0, 32, 64);
    // A smaller image is scaled up to fill the box: 32 by 32 becomes 64 by 64 at the origin.
    QTest::newRow("same shape") << QSizeF(32, 32) << QSizeF(64, 64) << QRectF(0, 0, 64, 64);
}

void TestZQIconInterface::proportionalScaling()
{
    QFETCH(QSizeF, image);
    QFETCH(QSizeF, box);
    QFETCH(QRectF, rect);
    // The ratios are single precision, so the edges are only as exact as a float.
    const QRectF scaled = ZQIconInterface::proportionallyScale(image, box);
    QVERIFY2(qAbs(scaled.x() - rect.x()) < 1e-4 && qAbs(scaled.y() - rect.y()) < 1e-4
            && qAbs(scaled.width() - rect.width()) < 1e-4
            && qAbs(scaled.height() - rect.height()) < 1e-4,
        qPrintable(QString("%1,%2 %3x%4")
                       .arg(scaled.x())
                       .arg(scaled.y())
                       .arg(scaled.width())
                       .arg(scaled.height())));
}

void TestZQIconInterface::maskedIcons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("mask");
    // Only the exact name gets a mask; the same name behind a prefix does not.
    QTest::newRow("network") << "cibw_Network" << true;
    QTest::newRow("computer") << "pc_default_type" << false;
    QTest::newRow("inside") << "x_cibw_Network" << false;
}

void TestZQIconInterface::maskedIcons()
{
    QFETCH(QString, name);
    QFETCH(bool, mask);
    QCOMPARE(ZQIconInterface::iconNeedsMask(name), mask);
}

void TestZQIconInterface::ownDeviceModel()
{
    // The tree has the DMI folder but no product_name file, so no model is known and the generic
    // PC icon name is chosen.
    QTemporaryDir sysfs;
    QVERIFY(QDir().mkpath(sysfs.filePath("class/dmi/id")));
    platform::Sysfs::setRoot(sysfs.path());
    QCOMPARE(ZQIconInterface::iconNameForOwnDevice(), "pc_default_type");

    const QVariantMap models = platform::PropertyList::readFile(":/macModels.plist").toMap();
    QVERIFY(!models.isEmpty());
    QFile product(sysfs.filePath("class/dmi/id/product_name"));
    QVERIFY(product.open(QIODevice::WriteOnly));
    // sysfs values end in a newline, which the lookup has to drop for this product name to match
    // the table key.
    product.write(models.firstKey().toUtf8() + "\n");
    product.close();
    QCOMPARE(ZQIconInterface::iconNameForOwnDevice(),
        models.first().toMap().value("ImageName").toString());

    QVERIFY(product.open(QIODevice::WriteOnly));
    // A product name absent from the table falls back to the generic icon name.
    product.write("Standard PC (Q35 + ICH9, 2009)\n");
    product.close();
    QCOMPARE(ZQIconInterface::iconNameForOwnDevice(), "pc_default_type");
    // Puts the root back to the live sysfs for the rest of the run.
    platform::Sysfs::setRoot("/sys");
}

QTEST_MAIN(TestZQIconInterface)
#include "TestZQIconInterface.moc"
