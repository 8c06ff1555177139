#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The named port lists a port scan can use ("Common Ports", "Well Known Ports", "File Sharing
// Ports", "Registered Ports", "Private Ports"), from the preset table of the user's language,
// and the combination of the lists the user ticked in the port-scan settings.
class ZQPortscanPresets
{
public:
    static inline const QString kUpdatePortscanPresetsViewToUseCommonPorts
        = QStringLiteral("kUpdatePortscanPresetsViewToUseCommonPorts");

    static ZQPortscanPresets *sharedInstance();

    static QList<int> commonPorts();
    static QList<int> wellKnownPorts();
    static QList<int> fileSharingPorts();
    static QList<int> registeredPorts();
    static QList<int> privatePorts();
    // location, location + 1, ..., location + length; empty when the end does not fit a port.
    static QList<int> customPortsInRange(int location, int length);
    // The ticked lists (and the custom range) without repeats, ascending; the common ports
    // when nothing is ticked.
    static QList<int> selectedPorts();
    static void freeUpMemory();
    static QList<int> filterDoubleEntriesAndSort(const QList<int> &ports);

    // The table's file name for a preferred-language entry ("de-DE", "zh-Hans-CN", ...).
    static QString nameOfPortscanPresetsFileForLanguage(const QString &language);
    QString nameOfPortscanPresetsFile() const;
    QVariantMap portscanPresetsData();
    QVariantList portscanPresetsDataSortedArray();

    QVariantList portscanFavouritesData();
    QString pathToUserCopyOfPortscanFavouritsPlist() const;
    bool savePortscanFavouritesDataPlist();
    bool savePortscanPresetsDataPlist();
    QString pathToUserCopyOfPortscanPresetsPlist() const
    {
        return m_pathToUserCopyOfPortscanPresetsPlist;
    }
    // A port-scan favourite being received from elsewhere; held here until it is taken in.
    QVariantMap incomingPortscanFavourite() const { return m_incomingPortscanFavourite; }
    void setIncomingPortscanFavourite(const QVariantMap &favourite)
    {
        m_incomingPortscanFavourite = favourite;
    }

private:
    ZQPortscanPresets() = default;
    QList<int> ports(const QString &presetName);

    QVariantMap m_portscanPresetsData;
    bool m_presetsLoaded = false;
    QVariantList m_portscanFavouritesData;
    bool m_favouritesLoaded = false;
    QString m_pathToUserCopyOfPortscanPresetsPlist; // nothing sets it
    QVariantMap m_incomingPortscanFavourite;
};
