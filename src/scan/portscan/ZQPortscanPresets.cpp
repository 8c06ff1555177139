#include "scan/portscan/ZQPortscanPresets.h"

#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>

ZQPortscanPresets *ZQPortscanPresets::sharedInstance()
{
    static ZQPortscanPresets instance;
    return &instance;
}

QString ZQPortscanPresets::nameOfPortscanPresetsFileForLanguage(const QString &language)
{
    if (language == QLatin1String("de") || language.contains(QLatin1String("de-DE")))
        return QStringLiteral("PortscanPresetsDefault_de.plist");
    if (language == QLatin1String("zh") || language.contains(QLatin1String("zh-Hans")))
        return QStringLiteral("PortscanPresetsDefault_zhs.plist");
    return QStringLiteral("PortscanPresetsDefault.plist");
}

QString ZQPortscanPresets::nameOfPortscanPresetsFile() const
{
    const QStringList languages = QLocale().uiLanguages();
    return nameOfPortscanPresetsFileForLanguage(
        languages.isEmpty() ? QString() : languages.first());
}

QVariantMap ZQPortscanPresets::portscanPresetsData()
{
    if (!m_presetsLoaded) {
        m_presetsLoaded = true;
        m_portscanPresetsData
            = platform::PropertyList::readFile(QStringLiteral(":/") + nameOfPortscanPresetsFile())
                  .toMap();
    }
    return m_portscanPresetsData;
}

QVariantList ZQPortscanPresets::portscanPresetsDataSortedArray()
{
    QVariantList presets = portscanPresetsData().values();
    std::sort(presets.begin(), presets.end(), [](const QVariant &a, const QVariant &b) {
        return a.toMap().value(QStringLiteral("StandardName")).toString()
            < b.toMap().value(QStringLiteral("StandardName")).toString();
    });
    return presets;
}

QList<int> ZQPortscanPresets::ports(const QString &presetName)
{
    QList<int> result;
    const QVariantList list
        = portscanPresetsData().value(presetName).toMap().value(QStringLiteral("Ports")).toList();
    result.reserve(list.size());
    for (const QVariant &port : list)
        result.append(port.toInt());
    return result;
}

QList<int> ZQPortscanPresets::commonPorts()
{
    return sharedInstance()->ports(QStringLiteral("Common Ports"));
}

QList<int> ZQPortscanPresets::wellKnownPorts()
{
    return sharedInstance()->ports(QStringLiteral("Well Known Ports"));
}

QList<int> ZQPortscanPresets::fileSharingPorts()
{
    return sharedInstance()->ports(QStringLiteral("File Sharing Ports"));
}

QList<int> ZQPortscanPresets::registeredPorts()
{
    return sharedInstance()->ports(QStringLiteral("Registered Ports"));
}

QList<int> ZQPortscanPresets::privatePorts()
{
    return sharedInstance()->ports(QStringLiteral("Private Ports"));
}

QList<int> ZQPortscanPresets::customPortsInRange(int location, int length)
{
    QList<int> result;
    if (location < 0 || length < 0 || qint64(location) + length > 65535)
        return result;
    result.reserve(length + 1);
    for (int port = location; port <= location + length; ++port)
        result.append(port);
    return result;
}

QList<int> ZQPortscanPresets::filterDoubleEntriesAndSort(const QList<int> &ports)
{
    QList<int> result = ports;
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

QList<int> ZQPortscanPresets::selectedPorts()
{
    auto &defaults = platform::UserDefaults::standard();
    const bool common = defaults.boolValue(QStringLiteral("kCommonPortsChosen"));
    const bool fileSharing = defaults.boolValue(QStringLiteral("kFileSharingPortsChosen"));
    const bool wellKnown = defaults.boolValue(QStringLiteral("kWellKnownPortsChosen"));
    const bool registered = defaults.boolValue(QStringLiteral("kRegisteredPortsChosen"));
    const bool privatePorts_ = defaults.boolValue(QStringLiteral("kPrivatePortsChosen"));
    const bool range = defaults.boolValue(QStringLiteral("kPortRangeChosen"));

    QList<int> result;
    if (common)
        result += commonPorts();
    if (fileSharing)
        result += fileSharingPorts();
    if (wellKnown)
        result += wellKnownPorts();
    if (registered)
        result += registeredPorts();
    if (privatePorts_)
        result += privatePorts();
    if (range) {
        const int start = defaults.intValue(QStringLiteral("kStartPortOSX"));
        const int end = defaults.intValue(QStringLiteral("kEndPortOSX"));
        if (end > start)
            result += customPortsInRange(start, end - start);
        // The preferences take a start port alone (end 0) or a range of one port; either
        // means that one port. 0 is the unset range.
        else if (start >= 1 && start <= 65535 && (end == 0 || end == start))
            result += start;
    }
    if (!common && !fileSharing && !wellKnown && !registered && !privatePorts_ && !range) {
        result += commonPorts();
        platform::NotificationCenter::defaultCenter().post(
            kUpdatePortscanPresetsViewToUseCommonPorts);
        defaults.setValue(QStringLiteral("kCommonPortsChosen"), true);
    }
    return result.isEmpty() ? result : filterDoubleEntriesAndSort(result);
}

void ZQPortscanPresets::freeUpMemory()
{
    ZQPortscanPresets *shared = sharedInstance();
    shared->m_portscanPresetsData.clear();
    shared->m_presetsLoaded = false;
    shared->m_portscanFavouritesData.clear();
    shared->m_favouritesLoaded = false;
}

QString ZQPortscanPresets::pathToUserCopyOfPortscanFavouritsPlist() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        + QStringLiteral("/portscanFavouritsData.plist");
}

QVariantList ZQPortscanPresets::portscanFavouritesData()
{
    if (!m_favouritesLoaded) {
        m_favouritesLoaded = true;
        const QString path = pathToUserCopyOfPortscanFavouritsPlist();
        if (!QFile::exists(path)) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (QFile::copy(QStringLiteral(":/portscanFavouritsData.plist"), path))
                QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        }
        m_portscanFavouritesData = platform::PropertyList::readFile(path).toList();
    }
    return m_portscanFavouritesData;
}

bool ZQPortscanPresets::savePortscanFavouritesDataPlist()
{
    return platform::PropertyList::writeFile(
        pathToUserCopyOfPortscanFavouritsPlist(), QVariant(portscanFavouritesData()));
}

bool ZQPortscanPresets::savePortscanPresetsDataPlist()
{
    if (m_pathToUserCopyOfPortscanPresetsPlist.isEmpty())
        return false;
    return platform::PropertyList::writeFile(
        m_pathToUserCopyOfPortscanPresetsPlist, QVariant(portscanPresetsData()));
}
