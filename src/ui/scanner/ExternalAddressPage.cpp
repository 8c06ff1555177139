/*
 * Scans the page text for runs of four dot-separated groups of one to three digits and keeps the
 * last run whose groups are all at most 255.
 */
#include "ui/scanner/ExternalAddressPage.h"

#include <QRegularExpression>
#include <QStringList>

namespace ExternalAddressPage {

QString lastValidDottedQuad(const QByteArray &page)
{
    static const QRegularExpression quad(
        QStringLiteral("[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}"),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(page).toLower();
    QString found;
    QRegularExpressionMatchIterator it = quad.globalMatch(text);
    while (it.hasNext()) {
        const QString candidate = it.next().captured(0);
        bool valid = true;
        for (const QString &part : candidate.split(QLatin1Char('.')))
            valid = valid && part.toInt() <= 255;
        // A later valid quad replaces an earlier one.
        if (valid)
            found = candidate;
    }
    return found;
}

} // namespace ExternalAddressPage
