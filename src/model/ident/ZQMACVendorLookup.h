#pragma once

#include <mutex>
#include <optional>
#include <thread>

#include <QHash>
#include <QString>

// The maker of a network card from its hardware address, and the name, image and detail of a
// Mac model identifier. The tables are read once per object, on first use or in the background
// after startLoading(), and never change afterwards, so one object may be asked from any
// thread. Every object over the built-in tables (":") reads them through the shared instance,
// so the process parses them once.
class ZQMACVendorLookup
{
public:
    // The tables are "<resourceFolder>/macVendors.plist" and "<resourceFolder>/macModels.plist".
    explicit ZQMACVendorLookup(QString resourceFolder = QStringLiteral(":"));
    // Waits for a background load that is still running.
    ~ZQMACVendorLookup();
    Q_DISABLE_COPY(ZQMACVendorLookup)

    static ZQMACVendorLookup *sharedInstance();
    // Reading the vendor table takes a noticeable moment (a few megabytes): the program starts
    // it on a worker thread at start-up so that no view waits for it later. A look-up made
    // before it is done waits for it and answers as always; calling this again does nothing.
    void startLoading();
    static void startLoadingShared() { sharedInstance()->startLoading(); }

    // "Invalid MAC address..." for text that is not six two-digit hex parts, "Vendor unknown"
    // when no prefix is known, "error" without a table (all through tr()).
    QString vendorForMAC(const QString &mac) const;
    // Empty when the identifier is not in the table.
    QString imageForIdentifier(const QString &identifier) const;
    // The identifier itself when it is not in the table; "error" without a table.
    QString modelDescriptionForIdentifier(const QString &identifier) const;
    // "Identifier: <identifier>" when it is not in the table; "error" without a table.
    QString modelDetailForIdentifier(const QString &identifier) const;

    // The class forms over the shared instance: empty whenever there is no entry.
    static QString sharedImageForIdentifier(const QString &identifier);
    static QString sharedModelDescriptionForIdentifier(const QString &identifier);
    static QString sharedModelDetailForIdentifier(const QString &identifier);

    struct Model
    {
        QString imageName;
        QString description;
        QString detail;
    };

private:
    // The shared instance: reads the built-in tables itself.
    struct OwnTables
    {
    };
    explicit ZQMACVendorLookup(OwnTables);

    using VendorTable = QHash<QString, QString>;
    using ModelTable = QHash<QString, Model>;

    const VendorTable *vendors() const;
    const ModelTable *models() const;

    const QString m_resourceFolder;
    const bool m_usesShared; // built-in tables, read by the shared instance
    std::once_flag m_loaderStarted;
    std::thread m_loader;
    mutable std::once_flag m_vendorsLoaded;
    mutable std::once_flag m_modelsLoaded;
    mutable std::optional<VendorTable> m_vendors; // nullopt when the table cannot be read
    mutable std::optional<ModelTable> m_models;
};
