#include "model/env/IconThemeMap.h"

#include "platform/Logging.h"
#include "platform/PropertyList.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Icons show at 32 to 64 pixels in lists and up to 128 in details: prefer the folders
// nearest 64 and larger ones over smaller.
constexpr int kPreferredSize = 64;

// Ranks a folder size, lower is better. A size of 64 or more ranks by its excess (64 gives 0, 96
// gives 32). A smaller size ranks by 1000 plus how far below 64 it is, so 48 (1016) comes after
// 512 (448).
int sizePreference(int size)
{
    return size >= kPreferredSize ? size - kPreferredSize : 1000 + kPreferredSize - size;
}

// Icon roots in search order: each generic data location's icons folder, then /usr/share/icons.
// removeDuplicates keeps the first occurrence, so a data location that is already /usr/share keeps
// its earlier place.
QStringList iconBaseFolders()
{
    QStringList folders;
    for (const QString &data :
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << data + QStringLiteral("/icons");
    folders << QStringLiteral("/usr/share/icons");
    folders.removeDuplicates();
    return folders;
}

} // namespace

IconThemeMap &IconThemeMap::shared()
{
    static IconThemeMap map;
    return map;
}

IconThemeMap::IconThemeMap()
{
    QString error;
    const QVariantMap table
        = platform::PropertyList::readFile(QStringLiteral(":/icons/IconThemeMap.plist"), &error)
              .toMap();
    if (table.isEmpty())
        qCWarning(lcModel) << "icon table missing:" << error;
    m_themes = table.value(QStringLiteral("Themes")).toStringList();
    const QVariantMap icons = table.value(QStringLiteral("Icons")).toMap();
    for (auto it = icons.cbegin(); it != icons.cend(); ++it)
        m_icons.insert(it.key(), it.value().toStringList());
    const QVariantMap prefixes = table.value(QStringLiteral("Prefixes")).toMap();
    for (auto it = prefixes.cbegin(); it != prefixes.cend(); ++it)
        m_prefixes.append({ it.key(), it.value().toStringList() });
    // Longest prefix first, because candidatesFor takes the first prefix that matches: with "net_"
    // and "net_wifi_", the name "net_wifi_ap" takes "net_wifi_". Two distinct prefixes of equal
    // length cannot both match one name, so the unstable sort's order among them does not matter.
    std::sort(m_prefixes.begin(), m_prefixes.end(),
        [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
}

QStringList IconThemeMap::mappedNames() const
{
    // Sorted because QHash keys come in no set order.
    QStringList names = m_icons.keys();
    names.sort();
    return names;
}

// An exact entry wins over every prefix. A name with neither gives an empty list.
QStringList IconThemeMap::candidatesFor(const QString &iconName) const
{
    const auto exact = m_icons.constFind(iconName);
    if (exact != m_icons.constEnd())
        return exact.value();
    for (const auto &[prefix, candidates] : m_prefixes) {
        if (iconName.startsWith(prefix))
            return candidates;
    }
    return {};
}

// Only roots that have an index.theme for the theme are read. From each, the Directories list is
// taken, with each folder's Size and Scale (Scale defaults to 1). A folder without a Size reads as
// 0 and is dropped, as are scaled and symbolic folders.
QStringList IconThemeMap::themeDirectories(const QString &theme) const
{
    QList<QPair<int, QString>> ranked;
    for (const QString &base : iconBaseFolders()) {
        const QString root = base + QLatin1Char('/') + theme;
        const QString indexFile = root + QStringLiteral("/index.theme");
        if (!QFileInfo::exists(indexFile))
            continue;
        QSettings index(indexFile, QSettings::IniFormat);
        for (const QString &dir :
            index.value(QStringLiteral("Icon Theme/Directories")).toStringList()) {
            index.beginGroup(dir);
            const int size = index.value(QStringLiteral("Size")).toInt();
            const int scale = index.value(QStringLiteral("Scale"), 1).toInt();
            index.endGroup();
            // Symbolic icons are monochrome glyphs for dark and light panels, not pictures.
            if (scale == 1 && size > 0 && !dir.contains(QLatin1String("symbolic")))
                ranked.append({ sizePreference(size), root + QLatin1Char('/') + dir });
        }
    }
    // The stable sort keeps root order, then index order, among folders of equal rank.
    std::stable_sort(ranked.begin(), ranked.end(),
        [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList folders;
    for (const auto &entry : ranked)
        folders << entry.second;
    return folders;
}

// Searches themes in table order, each theme's folders best size first, and SVG before PNG within
// a folder, stopping at the first file that exists. The result is stored even when empty, so a
// missing icon is not searched again and a file installed later is not seen. Runs under
// themeFileForIconName's lock.
QString IconThemeMap::findInThemes(const QString &themeIconName)
{
    const auto known = m_found.constFind(themeIconName);
    if (known != m_found.constEnd())
        return known.value();
    QString found;
    for (const QString &theme : std::as_const(m_themes)) {
        // A theme's folders are read on the first search that reaches that theme, then reused.
        if (!m_directories.contains(theme))
            m_directories.insert(theme, themeDirectories(theme));
        for (const QString &folder : m_directories.value(theme)) {
            for (const char *suffix : { ".svg", ".png" }) {
                const QString path
                    = folder + QLatin1Char('/') + themeIconName + QLatin1String(suffix);
                if (QFileInfo::exists(path)) {
                    found = path;
                    break;
                }
            }
            // These breaks carry the first hit out of the folder loop and then the theme loop.
            if (!found.isEmpty())
                break;
        }
        if (!found.isEmpty())
            break;
    }
    m_found.insert(themeIconName, found);
    return found;
}

// Tries candidates in table order. A ":/" candidate counts only if it exists in the bundle and is
// otherwise skipped; any other candidate goes through findInThemes. The mutex serialises every use
// of m_found and m_directories.
QString IconThemeMap::themeFileForIconName(const QString &iconName)
{
    QMutexLocker lock(&m_mutex);
    for (const QString &candidate : candidatesFor(iconName)) {
        // Our own drawings are bundled and named by their resource path.
        if (candidate.startsWith(QLatin1String(":/"))) {
            if (QFileInfo::exists(candidate))
                return candidate;
            continue;
        }
        const QString path = findInThemes(candidate);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

QIcon IconThemeMap::iconForName(const QString &iconName)
{
    const QString path = themeFileForIconName(iconName);
    return path.isEmpty() ? drawnFallback() : QIcon(path);
}

// Draws a 128 by 128 transparent, antialiased image of a monitor: a light rounded screen with a
// dark border, a small stand below it and a wide foot.
QIcon IconThemeMap::drawnFallback()
{
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 100, 115), 6));
    painter.setBrush(QColor(220, 226, 234));
    painter.drawRoundedRect(QRectF(14, 18, 100, 70), 8, 8); // screen
    painter.setBrush(QColor(90, 100, 115));
    painter.drawRect(QRectF(56, 88, 16, 14)); // stand
    painter.drawRoundedRect(QRectF(36, 102, 56, 8), 4, 4); // foot
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}
