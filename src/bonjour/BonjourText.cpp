/*
 * Shows text that came from the network and describes service types. Escaping goes to the model's
 * helpers, and descriptions come from the shared services table.
 */
#include "bonjour/BonjourText.h"

#include "bonjour/BonjourLogging.h"
#include "model/entities/GlobalData.h"
#include "model/entities/NameText.h"

Q_LOGGING_CATEGORY(lcBonjour, "tarvik.bonjour")

namespace bonjour {

QString displayText(const QString &text)
{
    return model::escapedForDisplay(text);
}

QString hostNameText(const QString &hostName)
{
    return model::hostNameForDisplay(hostName);
}

QString describedServiceType(const QString &type)
{
    // "_http._tcp." and "_http" both look up "_http"; "._tcp" has an empty first label and gets no
    // description.
    const QString label = type.section(QLatin1Char('.'), 0, 0);
    if (label.isEmpty())
        return {};
    const QVariant entry = GlobalData::sharedInstance()->servicesData().value(label);
    const QString description = entry.toMap().value(QStringLiteral("Description")).toString();
    // A stored "(null)" description counts as none.
    return description == QLatin1String("(null)") ? QString() : description;
}

QString serviceTypeDescription(const QString &type)
{
    const QString description = describedServiceType(type);
    return description.isEmpty() ? type : description;
}

int compareByDescription(const QString &a, const QString &b, bool ascending)
{
    const int order
        = serviceTypeDescription(a).compare(serviceTypeDescription(b), Qt::CaseInsensitive);
    // Negating the result reverses the order for descending; equal descriptions stay 0.
    return ascending ? order : -order;
}

} // namespace bonjour
