/*
 * Keeps the user's own icons as files in one folder, plus a property-list index of them. Adding
 * runs in a fixed order: imageProblem checks the dropped file, it is copied under a fresh "ua_" +
 * UUID name, entered in the index, and only then announced. If the index cannot be written, the
 * copy is deleted again. The index is read from disk at most once per manager and cached in
 * m_index. writeIndex replaces the cache only after a successful write, so a failed write leaves
 * it as it was.
 */
#include "model/env/ZQUserAddedIconManager.h"

#include "platform/Logging.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QUuid>

namespace {

const QString kIndexFileName = QStringLiteral("userAssignedIconsDescription.plist");
const QString kPrefix = QStringLiteral("ua_");

QString tr(const char *text)
{
    return QCoreApplication::translate("ZQUserAddedIconManager", text);
}

// The size test is what refuses the 38-character braced form, which QUuid::fromString alone would
// accept.
bool isUuidText(const QString &text)
{
    // Only the exact text form we write: 36 characters, no braces, nothing around it.
    return text.size() == 36 && !QUuid::fromString(text).isNull();
}

// Why the file is no acceptable icon, or empty when it is one.
QString imageProblem(const QString &path)
{
    // The checks run from cheap to costly: the size on disk first, then the header's dimensions,
    // then the full decode. Example: a 5000×300 image is refused before decoding because 5000 >
    // kMaxIconSide.
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return tr("The file cannot be read.");
    if (info.size() > ZQUserAddedIconManager::kMaxIconFileBytes)
        return tr("The image is too large.");
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!reader.canRead())
        return tr("The file is not an image.");
    if (size.width() > ZQUserAddedIconManager::kMaxIconSide
        || size.height() > ZQUserAddedIconManager::kMaxIconSide)
        return tr("The image is too large.");
    if (reader.read().isNull())
        return tr("The file is not an image.");
    return {};
}

} // namespace

ZQUserAddedIconManager &ZQUserAddedIconManager::sharedInstance()
{
    // Built on the first call, over the default folder.
    static ZQUserAddedIconManager manager(fileURLForUserAssignedIconsFolder());
    return manager;
}

ZQUserAddedIconManager::ZQUserAddedIconManager(const QString &folder)
    : m_folder(folder)
{ }

QString ZQUserAddedIconManager::fileURLForUserAssignedIconsFolder()
{
    // Only builds the path; nothing is created on disk.
    return platform::Paths::dataHome() + QStringLiteral("/TarvikX/User Icons");
}

QString ZQUserAddedIconManager::ensureSandboxAppDirectoryExists()
{
    const QString path = platform::Paths::dataHome() + QStringLiteral("/TarvikX");
    QDir().mkpath(path);
    return path;
}

QString ZQUserAddedIconManager::ensureUserAssignedIconsDirectoryExists()
{
    ensureSandboxAppDirectoryExists();
    const QString path = fileURLForUserAssignedIconsFolder();
    QDir().mkpath(path);
    return path;
}

QString ZQUserAddedIconManager::uuidString()
{
    // Upper-case without braces, 36 characters, so every generated name passes isUuidText.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool ZQUserAddedIconManager::isUserIconName(const QString &iconName)
{
    return iconName.startsWith(kPrefix) && isUuidText(iconName.mid(kPrefix.size()));
}

QString ZQUserAddedIconManager::filePathForIconName(const QString &iconName) const
{
    if (!isUserIconName(iconName))
        return {};
    // Only names that passed isUuidText get a path, so the result is always a plain file directly
    // in the folder.
    return m_folder + QLatin1Char('/') + iconName + QStringLiteral(".icns");
}

QString ZQUserAddedIconManager::indexPath() const
{
    return m_folder + QLatin1Char('/') + kIndexFileName;
}

QVariantMap ZQUserAddedIconManager::allUserSavedIconDescriptions()
{
    if (m_loaded)
        return m_index;
    // Marked loaded before reading, so a missing or unreadable index is not tried again; the cache
    // stays empty until writeIndex fills it.
    m_loaded = true;
    if (!QFileInfo::exists(indexPath()))
        return m_index;
    QString error;
    const QVariantMap stored = platform::PropertyList::readFile(indexPath(), &error).toMap();
    if (!error.isEmpty())
        qCWarning(lcModel) << "user icon index unreadable:" << error;
    // An entry that names anything but its own "ua_" file is not ours to show or delete.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const QVariantMap entry = it.value().toMap();
        // Example: key K is kept only when its entry's "imageName" is exactly "ua_" + K.
        if (isUuidText(it.key())
            && entry.value(QStringLiteral("imageName")).toString() == kPrefix + it.key())
            m_index.insert(it.key(), entry);
        else
            qCWarning(lcModel) << "user icon index: entry ignored";
    }
    return m_index;
}

bool ZQUserAddedIconManager::writeIndex(const QVariantMap &index, QString *error)
{
    QString reason;
    if (!platform::PropertyList::writeFile(indexPath(), index, &reason)) {
        qCWarning(lcModel) << "user icon index not written:" << reason;
        if (error)
            *error = tr("The icon list cannot be saved.");
        return false;
    }
    m_index = index;
    return true;
}

bool ZQUserAddedIconManager::addDraggedIconWithURL(const QString &filePath, QString *error)
{
    const QString problem = imageProblem(filePath);
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    // Each add gets a new identifier, so dropping the same file twice yields two icons.
    const QString identifier = uuidString();
    QDir().mkpath(m_folder);
    const QString imageName = kPrefix + identifier;
    const QString target = filePathForIconName(imageName);
    // QFile::copy refuses an existing target, so it fails instead of overwriting.
    if (!QFile::copy(filePath, target)) {
        qCWarning(lcModel) << "user icon not copied";
        if (error)
            *error = tr("The icon cannot be copied.");
        return false;
    }
    const QVariantMap entry { { QStringLiteral("uuid"), identifier },
        { QStringLiteral("originalFileName"), QFileInfo(filePath).fileName() },
        { QStringLiteral("imageName"), imageName } };
    QVariantMap index = allUserSavedIconDescriptions();
    index.insert(identifier, entry);
    if (!writeIndex(index, error)) {
        // Removes the copy so that no file is left without an index entry.
        QFile::remove(target);
        return false;
    }
    platform::NotificationCenter::defaultCenter().post(kZQUserAddedNewIconToSet, this, entry);
    return true;
}

bool ZQUserAddedIconManager::deleteIconWithName(const QString &iconName)
{
    if (!isUserIconName(iconName))
        return false;
    const QString key = iconName.mid(kPrefix.size());
    QVariantMap index = allUserSavedIconDescriptions();
    // The file is removed before the entry is checked, and a failure to remove it is only logged.
    // An identifier absent from the index returns false without writing.
    if (!QFile::remove(filePathForIconName(iconName)))
        qCWarning(lcModel) << "user icon file not removed";
    if (!index.remove(key))
        return false;
    return writeIndex(index, nullptr);
}
