/*
 * Declares the record of one Wi-Fi pass: its date and location, stored by key with change signals,
 * and its entries as a to-many relation.
 */
#pragma once

#include "platform/store/ManagedObject.h"

class ZQWSScanResultEntry;

// One pass of the Wi-Fi scanner.
class ZQWSScanResult : public platform::store::ManagedObject
{
    Q_OBJECT
    Q_PROPERTY(QDateTime date READ date WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(QString location READ location WRITE setLocation NOTIFY locationChanged)

public:
    QDateTime date() const { return dateValue(QStringLiteral("date")); }
    void setDate(const QDateTime &v) { setValue(QStringLiteral("date"), v); }
    QString location() const { return stringValue(QStringLiteral("location")); }
    void setLocation(const QString &v) { setValue(QStringLiteral("location"), v); }

    // One entry for each access point in this pass; the relation has no change signal here.
    QList<ZQWSScanResultEntry *> scanEntrys() const;
    void addScanEntrysObject(ZQWSScanResultEntry *v);
    void removeScanEntrysObject(ZQWSScanResultEntry *v);

signals:
    void dateChanged();
    void locationChanged();
};
