#include "model/entities/NameText.h"

#include "platform/dnssd/DnsName.h"

#include <QStringList>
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
    // The zero-width joiner and non-joiner only choose how neighbouring letters join: words of
    // several scripts and emoji sequences ("👩‍💻") need them, and they turn nothing.
    if (c == 0x200c || c == 0x200d)
        return false;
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
    if (c <= 0xff)
        return QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    if (c <= 0xffff)
        return QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    return QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
}

bool isHexDigit(char32_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Whether the text from `at` on would read as one of our escapes: "x" and two hex digits,
// "u" and four, "U" and eight.
bool readsAsEscape(const QList<uint> &text, qsizetype at)
{
    if (at >= text.size())
        return false;
    int digits = 0;
    switch (text.at(at)) {
    case u'x':
        digits = 2;
        break;
    case u'u':
        digits = 4;
        break;
    case u'U':
        digits = 8;
        break;
    default:
        return false;
    }
    if (at + digits >= text.size())
        return false;
    for (int i = 1; i <= digits; ++i) {
        if (!isHexDigit(text.at(at + i)))
            return false;
    }
    return true;
}

// Escapes what changes how the line reads, and `alsoEscaped` where it is given.
QString escaped(const QList<uint> &characters, EscapeForm form, char32_t alsoEscaped = 0)
{
    const auto escapes = [&](char32_t c) {
        return changesHowTheLineReads(c) || (alsoEscaped && c == alsoEscaped);
    };
    QString shown;
    shown.reserve(characters.size());
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const char32_t c = characters.at(i);
        if (form == EscapeForm::Backslash && c == u'\\') {
            // Backslashes stand as they are ("Office\Share PC"), unless the run of them comes
            // right before an escape or before text that reads like one: then every one of
            // the run is doubled, so an odd run ends in an escape and an even one does not.
            qsizetype end = i;
            while (end < characters.size() && characters.at(end) == u'\\')
                ++end;
            const bool beforeEscape = end < characters.size()
                && (escapes(characters.at(end)) || readsAsEscape(characters, end));
            shown += QString((end - i) * (beforeEscape ? 2 : 1), QLatin1Char('\\'));
            i = end - 1;
            continue;
        }
        const QString character = QString::fromUcs4(&c, 1);
        if (!escapes(c))
            shown += character;
        else if (form == EscapeForm::Backslash)
            shown += backslashEscape(c);
        else
            shown += QString::fromLatin1(QUrl::toPercentEncoding(character));
    }
    return shown;
}

} // namespace

QString escapedForDisplay(const QString &text, EscapeForm form)
{
    return escaped(text.toUcs4(), form);
}

QString hostNameForDisplay(const QString &name)
{
    const std::optional<platform::dnssd::DnsName> parsed
        = platform::dnssd::DnsName::fromString(name);
    if (!parsed || parsed->isRoot())
        return escapedForDisplay(name);
    // The name as written ends in the root's dot unless that dot is itself escaped.
    qsizetype backslashes = 0;
    for (qsizetype i = name.size() - 2; i >= 0 && name.at(i) == u'\\'; --i)
        ++backslashes;
    const bool rooted = name.endsWith(u'.') && backslashes % 2 == 0;
    QStringList labels;
    for (int i = 0; i < parsed->labelCount(); ++i) {
        // A dot inside a label is no separator: it is shown escaped as well.
        labels << escaped(parsed->labelText(i).toUcs4(), EscapeForm::Backslash, u'.');
    }
    return labels.join(u'.') + (rooted ? QStringLiteral(".") : QString());
}

QString cleanedName(const QString &typed)
{
    const QList<uint> characters = typed.toUcs4();
    QString name;
    name.reserve(typed.size());
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const char32_t c = characters.at(i);
        // A Windows line end is one break, not two.
        if (c == u'\r' && i + 1 < characters.size() && characters.at(i + 1) == u'\n')
            continue;
        if (breaksTheLine(c))
            name += u' ';
        else if (!changesHowTheLineReads(c))
            name += QString::fromUcs4(&c, 1);
    }
    return name;
}

} // namespace model
