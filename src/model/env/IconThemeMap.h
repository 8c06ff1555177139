#pragma once

#include <QHash>
#include <QIcon>
#include <QMutex>
#include <QString>
#include <QStringList>

// Maps the program's icon names onto an installed freedesktop icon theme through one table,
// ":/icons/IconThemeMap.plist": exact names ("Icons"), then name families by prefix
// ("Prefixes", longest first), each to theme icon names tried in order in the themes listed
// ("Themes"); a candidate starting with ":/" is one of our own bundled drawings. A name the
// theme cannot show gets a drawn stand-in, so every name has an image.
class IconThemeMap
{
    Q_DISABLE_COPY(IconThemeMap)

public:
    static IconThemeMap &shared();

    // The theme file for an icon name; empty when only the drawn stand-in can show it.
    QString themeFileForIconName(const QString &iconName);
    // The theme file, lazily loaded, or the drawn stand-in.
    QIcon iconForName(const QString &iconName);
    // Every name of the table's exact part.
    QStringList mappedNames() const;

    // The stand-in: a neutral device outline.
    static QIcon drawnFallback();

private:
    IconThemeMap();
    QStringList candidatesFor(const QString &iconName) const;
    QString findInThemes(const QString &themeIconName);
    QStringList themeDirectories(const QString &theme) const;

    QStringList m_themes;
    QHash<QString, QStringList> m_icons; // <icon name, theme icon names>
    QList<QPair<QString, QStringList>> m_prefixes; // longest prefix first
    QHash<QString, QString> m_found; // <theme icon name, file or empty>
    QHash<QString, QStringList> m_directories; // <theme, its icon folders, best size first>
    QMutex m_mutex;
};
