#pragma once

#include <QString>
#include <QVariantMap>

// The icons the user dropped onto the icon chooser: each a copy of the dropped image named
// "ua_<UUID>.icns" in the folder "User Icons", indexed in "userAssignedIconsDescription.plist"
// there. The folder sits beside the store's "Tarvik" folder, not in it, so deleting the scan
// database leaves the user's icons alone. Main thread only.
class ZQUserAddedIconManager
{
    Q_DISABLE_COPY(ZQUserAddedIconManager)

public:
    // Dropped files larger than this, or images larger than kMaxIconSide on a side, are not
    // taken: an icon never needs them, and decoding them would cost time and memory.
    static constexpr qint64 kMaxIconFileBytes = 8 * 1024 * 1024;
    static constexpr int kMaxIconSide = 4096;

    static ZQUserAddedIconManager &sharedInstance();
    // A manager over another folder (tests).
    explicit ZQUserAddedIconManager(const QString &folder);

    // Copies a readable image file into the folder, indexes it and posts
    // "ZQUserAddedNewIconToSet" (sender: this manager, user info: the new index entry).
    // Nothing is added or posted when the file is no acceptable image or cannot be copied or
    // indexed; *error then says why.
    bool addDraggedIconWithURL(const QString &filePath, QString *error = nullptr);
    // Removes a user icon's file and index entry. Only a name "ua_" + UUID is acted on.
    bool deleteIconWithName(const QString &iconName);
    // Identifier -> {"uuid", "originalFileName", "imageName"}.
    QVariantMap allUserSavedIconDescriptions();

    // The file of a user icon name, or empty for any other name.
    QString filePathForIconName(const QString &iconName) const;
    static bool isUserIconName(const QString &iconName);

    static QString fileURLForUserAssignedIconsFolder();
    static QString ensureSandboxAppDirectoryExists();
    static QString ensureUserAssignedIconsDirectoryExists();
    static QString uuidString();

private:
    bool writeIndex(const QVariantMap &index, QString *error);
    QString indexPath() const;

    QString m_folder;
    QVariantMap m_index;
    bool m_loaded = false;
};

inline const QString kZQUserAddedNewIconToSet = QStringLiteral("ZQUserAddedNewIconToSet");
