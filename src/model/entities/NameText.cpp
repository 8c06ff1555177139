#include "model/entities/NameText.h"

#include <QUrl>

namespace model {

namespace {

bool breaksTheLine(char32_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\t' || c == u'\v' || c == u'\f' || c == 0x85
        || c == 0x2028 || c == 0x2029;
}

bool changesHowTheLineReads(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString backslashEscape(char32_t c)
{
    switch (c) {
    case u'\n':
        return QStringLiteral("\\n");
    case u'\r':
        return QStringLiteral("\\r");
    case u'\t':
        return QStringLiteral("\\t");
    default:
        break;
    }
    if (c <= 0xff)
        return QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    if (c <= 0xffff)
        return QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    return QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
}

} // namespace

QString escapedForDisplay(const QString &text, EscapeForm form)
{
    QString shown;
    shown.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        if (form == EscapeForm::Backslash && c == u'\\')
            shown += QStringLiteral("\\\\");
        else if (!changesHowTheLineReads(c))
            shown += character;
        else if (form == EscapeForm::Backslash)
            shown += backslashEscape(c);
        else
            shown += QString::fromLatin1(QUrl::toPercentEncoding(character));
    }
    return shown;
}

QString cleanedName(const QString &typed)
{
    QString name;
    name.reserve(typed.size());
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QChar c = typed.at(i);
        // A Windows line end is one break, not two.
        if (c == u'\r' && i + 1 < typed.size() && typed.at(i + 1) == u'\n')
            continue;
        if (breaksTheLine(c.unicode()))
            name += u' ';
        else if (c.category() != QChar::Other_Control)
            name += c;
    }
    return name;
}

} // namespace model
