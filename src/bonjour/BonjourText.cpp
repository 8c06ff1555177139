#include "bonjour/BonjourText.h"

#include "bonjour/BonjourLogging.h"
#include "model/entities/GlobalData.h"

Q_LOGGING_CATEGORY(lcBonjour, "tarvik.bonjour")

namespace bonjour {

QString displayText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\') {
            out += QStringLiteral("\\\\");
        } else if (u == '\n') {
            out += QStringLiteral("\\n");
        } else if (u == '\r') {
            out += QStringLiteral("\\r");
        } else if (u == '\t') {
            out += QStringLiteral("\\t");
        } else if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029) {
            out += u > 0xff ? QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'))
                            : QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

QString describedServiceType(const QString &type)
{
    const QString label = type.section(QLatin1Char('.'), 0, 0);
    if (label.isEmpty())
        return {};
    const QVariant entry = GlobalData::sharedInstance()->servicesData().value(label);
    const QString description = entry.toMap().value(QStringLiteral("Description")).toString();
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
    return ascending ? order : -order;
}

} // namespace bonjour
