#pragma once

#include <mutex>
#include <optional>

#include <QHash>
#include <QString>

// The maker of a network card from its hardware address, and the name, image and detail of a
// Mac model identifier. The tables are read once per object, on first use, and never change
// afterwards, so one object may be asked from any thread.
class ZQMACVendorLookup
{
public:
    // The tables are "<resourceFolder>/macVendors.plist" and "<resourceFolder>/macModels.plist".
    explicit ZQMACVendorLookup(QString resourceFolder = QStringLiteral(":"));
    Q_DISABLE_COPY(ZQMACVendorLookup)

    static ZQMACVendorLookup *sharedInstance();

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
    using VendorTable = QHash<QString, QString>;
    using ModelTable = QHash<QString, Model>;

    const VendorTable *vendors() const;
    const ModelTable *models() const;

    const QString m_resourceFolder;
    mutable std::once_flag m_vendorsLoaded;
    mutable std::once_flag m_modelsLoaded;
    mutable std::optional<VendorTable> m_vendors; // nullopt when the table cannot be read
    mutable std::optional<ModelTable> m_models;
};
