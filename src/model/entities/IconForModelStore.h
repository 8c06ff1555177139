/*
 * Exposes a stored entity's three string attributes, iconPath, modelDescription and
 * modelIdentifier, as Qt properties. Each getter and setter goes through the base ManagedObject's
 * value under the attribute's own name, so a renamed property must keep its key string matching
 * the model's attribute.
 */
#pragma once

#include "platform/store/ManagedObject.h"

// Declared by the model; no operation fills it.
class IconForModelStore : public platform::store::ManagedObject
{
    Q_OBJECT
    Q_PROPERTY(QString iconPath READ iconPath WRITE setIconPath NOTIFY iconPathChanged)
    Q_PROPERTY(QString modelDescription READ modelDescription WRITE setModelDescription NOTIFY
            modelDescriptionChanged)
    Q_PROPERTY(QString modelIdentifier READ modelIdentifier WRITE setModelIdentifier NOTIFY
            modelIdentifierChanged)

public:
    QString iconPath() const { return stringValue(QStringLiteral("iconPath")); }
    void setIconPath(const QString &v) { setValue(QStringLiteral("iconPath"), v); }
    QString modelDescription() const { return stringValue(QStringLiteral("modelDescription")); }
    void setModelDescription(const QString &v) { setValue(QStringLiteral("modelDescription"), v); }
    QString modelIdentifier() const { return stringValue(QStringLiteral("modelIdentifier")); }
    void setModelIdentifier(const QString &v) { setValue(QStringLiteral("modelIdentifier"), v); }

signals:
    void iconPathChanged();
    void modelDescriptionChanged();
    void modelIdentifierChanged();
};
