/*
 * Tests the store of user-added icons: a dropped image file is checked, copied into a folder as an
 * .icns named ua_ plus a UUID, listed in a property-list index, announced once by notification,
 * and removed by name. init gives each test a fresh temporary folder, and most tests build a
 * manager on a User Icons folder inside it; the others use the real folder or the shared instance.
 * Refused inputs, a folder blocked by a file, and names not of the user-icon form must leave disk,
 * index and notifications untouched.
 */
#include "model/env/ZQIconInterface.h"
#include "model/env/ZQUserAddedIconManager.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtTest>

class TestZQUserAddedIconManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void folderIsOutsideTheStoreFolder();
    void addListAndDelete();
    void sameFileTwiceGivesTwoIcons();
    void refusedFilesAddNothing_data();
    void refusedFilesAddNothing();
    void failedCopyAddsNothing();
    void onlyUserIconNamesAreTouched_data();
    void onlyUserIconNamesAreTouched();
    void iconWhoseFileIsGoneDrawsNothing();

private:
    // Writes a solid red PNG of the given size into the test folder and returns its path.
    QString writeImage(const QString &name, QSize size = QSize(32, 32));

    std::unique_ptr<QTemporaryDir> m_dir;
    int m_posted = 0;
    QVariantMap m_lastEntry;
};

void TestZQUserAddedIconManager::init()
{
    // A new folder per test; the previous one is removed when the unique_ptr replaces it.
    m_dir = std::make_unique<QTemporaryDir>();
    m_posted = 0;
}

QString TestZQUserAddedIconManager::writeImage(const QString &name, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString path = m_dir->filePath(name);
    image.save(path, "PNG");
    return path;
}

void TestZQUserAddedIconManager::folderIsOutsideTheStoreFolder()
{
    const QString folder
        = QDir::cleanPath(ZQUserAddedIconManager::ensureUserAssignedIconsDirectoryExists());
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(folder.endsWith("/User Icons"));
    QVERIFY(folder.startsWith(platform::Paths::dataHome() + "/"));
    // The trailing slash keeps a sibling folder whose name merely begins like the store folder
    // from counting as inside it.
    QVERIFY(!(folder + "/").startsWith(QDir::cleanPath(platform::Paths::storeFolder()) + "/"));
}

void TestZQUserAddedIconManager::addListAndDelete()
{
    const QString folder = m_dir->filePath("User Icons");
    ZQUserAddedIconManager manager(folder);
    platform::NotificationCenter::defaultCenter().addObserver(
        kZQUserAddedNewIconToSet, &manager,
        [this](const platform::Notification &n) {
            ++m_posted;
            m_lastEntry = n.userInfo;
        },
        this);
    QVERIFY(manager.addDraggedIconWithURL(writeImage("Printer.png")));
    QCOMPARE(m_posted, 1);
    // The notification's userInfo is the new index entry, carrying imageName, uuid and the dropped
    // file's name.
    const QString imageName = m_lastEntry.value("imageName").toString();
    QVERIFY(ZQUserAddedIconManager::isUserIconName(imageName));
    QCOMPARE(m_lastEntry.value("originalFileName").toString(), "Printer.png");
    // imageName here is ua_ followed by the uuid that keys the entry in the index.
    QCOMPARE("ua_" + m_lastEntry.value("uuid").toString(), imageName);
    QVERIFY(QFile::exists(folder + "/" + imageName + ".icns"));

    // The index on disk is a complete property list after every change.
    const QVariantMap stored
        = platform::PropertyList::readFile(folder + "/userAssignedIconsDescription.plist").toMap();
    QCOMPARE(stored, manager.allUserSavedIconDescriptions());
    QCOMPARE(stored.value(m_lastEntry.value("uuid").toString()).toMap(), m_lastEntry);
    // A second manager on the same folder reads the same index back from disk.
    QCOMPARE(ZQUserAddedIconManager(folder).allUserSavedIconDescriptions(), stored);
    // Two files: the copied icon and the index.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2); // no temporary file left behind

    QVERIFY(manager.deleteIconWithName(imageName));
    QVERIFY(!QFile::exists(folder + "/" + imageName + ".icns"));
    QVERIFY(manager.allUserSavedIconDescriptions().isEmpty());
    QVERIFY(platform::PropertyList::readFile(folder + "/userAssignedIconsDescription.plist")
                .toMap()
                .isEmpty());
    // Deleting posts no notification; the count is still the one from the add.
    QCOMPARE(m_posted, 1);
}

void TestZQUserAddedIconManager::sameFileTwiceGivesTwoIcons()
{
    ZQUserAddedIconManager manager(m_dir->filePath("User Icons"));
    const QString file = writeImage("icon.png");
    QVERIFY(manager.addDraggedIconWithURL(file));
    // Each add gets its own uuid, so the same file dropped twice gives two entries.
    QVERIFY(manager.addDraggedIconWithURL(file));
    QCOMPARE(manager.allUserSavedIconDescriptions().size(), 2);
}

void TestZQUserAddedIconManager::refusedFilesAddNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("not an image") << "text";
    QTest::newRow("too many pixels") << "huge";
    QTest::newRow("too many bytes") << "big";
}

void TestZQUserAddedIconManager::refusedFilesAddNothing()
{
    QFETCH(QString, kind);
    // For the missing row nothing is written, so the path names no file.
    QString path = m_dir->filePath("dropped.png");
    if (kind == "text") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not an image at all");
    } else if (kind == "huge") {
        // One pixel wider than kMaxIconSide, with a height of only 2.
        path = writeImage("huge.png", QSize(ZQUserAddedIconManager::kMaxIconSide + 1, 2));
    } else if (kind == "big") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A file one byte over kMaxIconFileBytes.
        QVERIFY(file.resize(ZQUserAddedIconManager::kMaxIconFileBytes + 1));
    }
    const QString folder = m_dir->filePath("User Icons");
    ZQUserAddedIconManager manager(folder);
    platform::NotificationCenter::defaultCenter().addObserver(
        kZQUserAddedNewIconToSet, &manager, [this](const platform::Notification &) { ++m_posted; },
        this);
    QString error;
    QVERIFY(!manager.addDraggedIconWithURL(path, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(m_posted, 0);
    QVERIFY(manager.allUserSavedIconDescriptions().isEmpty());
    // The folder holds no files afterwards, not even an empty index; a folder that was never
    // created lists nothing too.
    QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
}

void TestZQUserAddedIconManager::failedCopyAddsNothing()
{
    // The folder's place is taken by a file: nothing can be copied into it.
    const QString folder = m_dir->filePath("User Icons");
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The manager is built on the blocked path without complaint; only the add fails.
    ZQUserAddedIconManager manager(folder);
    platform::NotificationCenter::defaultCenter().addObserver(
        kZQUserAddedNewIconToSet, &manager, [this](const platform::Notification &) { ++m_posted; },
        this);
    QString error;
    QVERIFY(!manager.addDraggedIconWithURL(writeImage("icon.png"), &error));
    QCOMPARE(error, "The icon cannot be copied.");
    QCOMPARE(m_posted, 0);
    QVERIFY(manager.allUserSavedIconDescriptions().isEmpty());
}

void TestZQUserAddedIconManager::onlyUserIconNamesAreTouched_data()
{
    QTest::addColumn<QString>("name");
    // Each row must be refused: a relative path, text that is not a UUID, a UUID in braces, a
    // doubled prefix, and a built-in name.
    QTest::newRow("path") << "ua_../../victim";
    QTest::newRow("no uuid") << "ua_printer";
    QTest::newRow("braces") << "ua_{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
    QTest::newRow("twice") << "ua_ua_6F9619FF-8B86-D011-B42D-00C04FC964FF";
    QTest::newRow("built-in") << "pc_default_type";
}

void TestZQUserAddedIconManager::onlyUserIconNamesAreTouched()
{
    QFETCH(QString, name);
    const QString folder = m_dir->filePath("User Icons");
    QVERIFY(QDir().mkpath(folder));
    // Files the names would reach if they were taken as paths.
    for (const QString &victim :
        { m_dir->filePath("victim.icns"), folder + "/" + name + ".icns" }) {
        QFile file(victim);
        if (file.open(QIODevice::WriteOnly))
            file.write("keep");
    }
    ZQUserAddedIconManager manager(folder);
    // Deleting refuses every row, so the file outside the folder survives.
    QVERIFY(!manager.deleteIconWithName(name));
    QVERIFY(QFile::exists(m_dir->filePath("victim.icns")));
    // No file path is handed out for these names either.
    QVERIFY(manager.filePathForIconName(name).isEmpty());
}

void TestZQUserAddedIconManager::iconWhoseFileIsGoneDrawsNothing()
{
    // A freshly generated user-icon name, so no file for it exists.
    const QString name = "ua_" + ZQUserAddedIconManager::uuidString();
    const QIcon icon = ZQIconInterface::icnsImageForImageName(name);
    const QImage image = icon.pixmap(32, 32).toImage();
    // Every pixel must be fully transparent: a missing user icon draws nothing, unlike an unknown
    // built-in name.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(qAlpha(image.pixel(x, y)), 0);
    }

    // One that exists is read from its file, whatever its format, when first drawn.
    auto &shared = ZQUserAddedIconManager::sharedInstance();
    QVERIFY(shared.addDraggedIconWithURL(writeImage("red.png")));
    const QString added
        = shared.allUserSavedIconDescriptions().first().toMap().value("imageName").toString();
    const QImage drawn = ZQIconInterface::icnsImageForImageName(added).pixmap(16, 16).toImage();
    // The centre pixel of the 16 by 16 rendering is the file's solid red.
    QCOMPARE(QColor(drawn.pixel(8, 8)), QColor(Qt::red));
    QVERIFY(shared.deleteIconWithName(added));
}

QTEST_MAIN(TestZQUserAddedIconManager)
#include "TestZQUserAddedIconManager.moc"
