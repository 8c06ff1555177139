#include "model/entities/NameText.h"

#include <QStringList>
#include <QUrl>

namespace model {

namespace {

// A label's byte that is no part of a UTF-8 character, or a backslash of a written name that
// escapes nothing: such an item is always shown as "\x" and the byte in hex. Kept above the
// last code point so it can never be taken for a character.
constexpr char32_t kRawByte = 0x110000;

bool breaksTheLine(char32_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\t' || c == u'\v' || c == u'\f' || c == 0x85
        || c == 0x2028 || c == 0x2029;
}

// Unicode's default-ignorable code points: a renderer draws them as nothing, whether assigned
// or not (the unassigned ones are reserved so that a later character there stays invisible to
// older programs). Format characters among them are caught by their category as well.
bool isDefaultIgnorable(char32_t c)
{
    struct Range
    {
        char32_t first, last;
    };
    static constexpr Range kRanges[] = {
        { 0x00ad, 0x00ad },
        { 0x034f, 0x034f },
        { 0x061c, 0x061c },
        { 0x115f, 0x1160 },
        { 0x17b4, 0x17b5 },
        { 0x180b, 0x180f },
        { 0x200b, 0x200f },
        { 0x202a, 0x202e },
        { 0x2060, 0x206f },
        { 0x3164, 0x3164 },
        { 0xfe00, 0xfe0f },
        { 0xfeff, 0xfeff },
        { 0xffa0, 0xffa0 },
        { 0xfff0, 0xfff8 },
        { 0x1bca0, 0x1bca3 },
        { 0x1d173, 0x1d17a },
        { 0xe0000, 0xe0fff },
    };
    for (const Range &r : kRanges) {
        if (c >= r.first && c <= r.last)
            return true;
    }
    return false;
}

// Code points Unicode keeps out of text for good; they have no glyph.
bool isNoncharacter(char32_t c)
{
    return (c >= 0xfdd0 && c <= 0xfdef) || (c & 0xfffe) == 0xfffe;
}

bool isJoiner(char32_t c)
{
    return c == 0x200c || c == 0x200d;
}

bool isVariationSelector(char32_t c)
{
    return (c >= 0xfe00 && c <= 0xfe0f) || (c >= 0xe0100 && c <= 0xe01ef);
}

bool isMongolianVariationSelector(char32_t c)
{
    return (c >= 0x180b && c <= 0x180d) || c == 0x180f;
}

// Whether the character before the variation selector at `at` has variants to choose from:
// symbols (emoji and text presentation, mathematical variants), the emoji among punctuation,
// a keycap's digit, "#" or "*", and the letters of the scripts with registered variants (Han
// ideographs, Myanmar, Phags-pa, Manichaean, Egyptian hieroglyphs; letter-like symbols such
// as "ℹ"). After a Latin letter, a space or at the start it changes nothing and would hide.
bool takesVariation(const QList<uint> &text, qsizetype at)
{
    if (at == 0 || text.at(at - 1) >= kRawByte)
        return false;
    const char32_t base = text.at(at - 1);
    if (base < 0x80) {
        const bool keycap = at + 1 < text.size() && text.at(at + 1) == 0x20e3;
        return keycap && ((base >= u'0' && base <= u'9') || base == u'#' || base == u'*');
    }
    if (base == 0x203c || base == 0x2049 || base == 0x3030 || base == 0x303d)
        return true;
    switch (QChar::category(base)) {
    case QChar::Symbol_Math:
    case QChar::Symbol_Other:
        return true;
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
        switch (QChar::script(base)) {
        case QChar::Script_Common:
        case QChar::Script_Han:
        case QChar::Script_Myanmar:
        case QChar::Script_PhagsPa:
        case QChar::Script_Manichaean:
        case QChar::Script_EgyptianHieroglyphs:
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}

constexpr int kVirama = 9; // the canonical combining class of viramas

bool isPictograph(char32_t c)
{
    return c < kRawByte && QChar::category(c) == QChar::Symbol_Other;
}

// Whether the joiner at `at` joins what is around it, which only a few kinds of text ask for:
// letters of a cursive script (Arabic, Persian, Syriac: a joining letter on the side the
// joiner touches), a consonant cluster of an Indic script (a virama beside it), or the parts
// of an emoji sequence ("👩‍💻"). Anywhere else it draws nothing and would hide
// ("Pri<U+200D>nter").
bool joinsHere(const QList<uint> &text, qsizetype at)
{
    // Only what is shown as itself can join: a mark or format character that is escaped
    // stands between.
    const auto joiningType = [](char32_t c) {
        if (c >= kRawByte || isJoiner(c) || isDefaultIgnorable(c))
            return QChar::Joining_None;
        const QChar::JoiningType type = QChar::joiningType(c);
        const QChar::Category category = QChar::category(c);
        if (type == QChar::Joining_Transparent && category != QChar::Mark_NonSpacing
            && category != QChar::Mark_Enclosing && category != QChar::Mark_SpacingCombining)
            return QChar::Joining_None;
        return type;
    };
    const auto combiningClass
        = [](char32_t c) { return c < kRawByte ? QChar::combiningClass(c) : 0; };
    if ((at > 0 && combiningClass(text.at(at - 1)) == kVirama)
        || (at + 1 < text.size() && combiningClass(text.at(at + 1)) == kVirama))
        return true;
    // Marks between a letter and the joiner do not break the join.
    qsizetype before = at - 1;
    while (before >= 0 && joiningType(text.at(before)) == QChar::Joining_Transparent)
        --before;
    qsizetype after = at + 1;
    while (after < text.size() && joiningType(text.at(after)) == QChar::Joining_Transparent)
        ++after;
    const QChar::JoiningType left
        = before >= 0 ? joiningType(text.at(before)) : QChar::Joining_None;
    const QChar::JoiningType right
        = after < text.size() ? joiningType(text.at(after)) : QChar::Joining_None;
    if (left == QChar::Joining_Dual || left == QChar::Joining_Left || left == QChar::Joining_Causing
        || right == QChar::Joining_Dual || right == QChar::Joining_Right
        || right == QChar::Joining_Causing)
        return true;
    // An emoji before it may carry a skin tone or its presentation selector.
    qsizetype emoji = at - 1;
    if (emoji >= 0 && text.at(emoji) == 0xfe0f && takesVariation(text, emoji))
        --emoji;
    if (emoji >= 0 && text.at(emoji) >= 0x1f3fb && text.at(emoji) <= 0x1f3ff)
        --emoji;
    return emoji >= 0 && at + 1 < text.size() && isPictograph(text.at(emoji))
        && isPictograph(text.at(at + 1));
}

// Whether the character at `at` is shown escaped: line breaks, other control characters,
// format characters (direction overrides and marks) and whatever is drawn as nothing. Joiners
// and variation selectors count as drawn where they do their work.
bool hidesOrTurns(const QList<uint> &text, qsizetype at)
{
    const char32_t c = text.at(at);
    if (c >= kRawByte)
        return true;
    if (isJoiner(c))
        return !joinsHere(text, at);
    if (isVariationSelector(c))
        return !takesVariation(text, at);
    if (isMongolianVariationSelector(c))
        return at == 0 || text.at(at - 1) >= kRawByte || !QChar::isLetter(text.at(at - 1))
            || QChar::script(text.at(at - 1)) != QChar::Script_Mongolian;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return isDefaultIgnorable(c) || isNoncharacter(c);
    }
}

QList<bool> hiddenOrTurning(const QList<uint> &text)
{
    QList<bool> out(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = hidesOrTurns(text, i);
    return out;
}

QString backslashEscape(char32_t c)
{
    if (c >= kRawByte)
        return QStringLiteral("\\x%1").arg(uint(c - kRawByte), 2, 16, QLatin1Char('0'));
    // "\x" is kept for the ASCII bytes, so that a host name can show a byte that is no part of
    // a character the same way ("\xff") without meeting a character's own escape.
    if (c < 0x80)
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

// Escapes what hides or turns text, and `alsoEscaped` where it is given.
QString escaped(const QList<uint> &characters, EscapeForm form, char32_t alsoEscaped = 0)
{
    const QList<bool> hidden = hiddenOrTurning(characters);
    const auto escapes = [&](qsizetype at) {
        return hidden.at(at) || (alsoEscaped && characters.at(at) == alsoEscaped);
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
            const bool beforeEscape
                = end < characters.size() && (escapes(end) || readsAsEscape(characters, end));
            shown += QString((end - i) * (beforeEscape ? 2 : 1), QLatin1Char('\\'));
            i = end - 1;
            continue;
        }
        if (!escapes(i))
            shown += QString::fromUcs4(&c, 1);
        else if (form == EscapeForm::Backslash)
            shown += backslashEscape(c);
        else
            shown += QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUcs4(&c, 1)));
    }
    return shown;
}

// A host name as the name service writes it ("Lab\007Box.local.", where "\DDD" is a byte in
// decimal and "\" before any other character is that character), read label by label. Read
// leniently, so that a name that breaks the rules (an empty label, a label or name too long, a
// broken escape) still shows what it holds: a backslash that escapes nothing is kept as an item
// of its own.
struct WrittenName
{
    QList<QList<uint>> labels; // bytes, or kRawByte + '\\' for a backslash that escapes nothing
    bool rooted = false; // ends in the root's dot
};

WrittenName readWrittenName(const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    const auto digit
        = [&](qsizetype i) { return i < utf8.size() && utf8.at(i) >= '0' && utf8.at(i) <= '9'; };
    WrittenName out;
    QList<uint> label;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const uchar c = uchar(utf8.at(i));
        if (c == '.') {
            out.labels << label;
            label.clear();
            continue;
        }
        if (c != '\\') {
            label << c;
            continue;
        }
        if (i + 1 >= utf8.size()) {
            label << kRawByte + u'\\';
        } else if (!digit(i + 1)) {
            label << uchar(utf8.at(i + 1));
            ++i;
        } else if (digit(i + 2) && digit(i + 3) && utf8.mid(i + 1, 3).toInt() <= 255) {
            label << uint(utf8.mid(i + 1, 3).toInt());
            i += 3;
        } else {
            label << kRawByte + u'\\';
        }
    }
    // "a." ends in the root; "." is the root alone; "" is one empty label.
    if (!out.labels.isEmpty() && label.isEmpty())
        out.rooted = true;
    else
        out.labels << label;
    if (out.rooted && out.labels.size() == 1 && out.labels.first().isEmpty())
        out.labels.clear();
    return out;
}

// A label's bytes as characters where they are UTF-8, each other byte as an item of its own.
QList<uint> decodedLabel(const QList<uint> &bytes)
{
    QList<uint> out;
    const auto continuation
        = [&](qsizetype i) { return i < bytes.size() && (bytes.at(i) & 0xc0) == 0x80; };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uint b = bytes.at(i);
        if (b >= kRawByte || b < 0x80) {
            out << b;
            continue;
        }
        int length = 0;
        uint value = 0, least = 0;
        if ((b & 0xe0) == 0xc0) {
            length = 2, value = b & 0x1f, least = 0x80;
        } else if ((b & 0xf0) == 0xe0) {
            length = 3, value = b & 0x0f, least = 0x800;
        } else if ((b & 0xf8) == 0xf0) {
            length = 4, value = b & 0x07, least = 0x10000;
        }
        bool whole = length > 0;
        for (int k = 1; whole && k < length; ++k) {
            whole = continuation(i + k);
            if (whole)
                value = (value << 6) | (bytes.at(i + k) & 0x3f);
        }
        // Overlong forms, surrogates and values past the last code point are no characters.
        if (whole && value >= least && value <= 0x10ffff && !(value >= 0xd800 && value <= 0xdfff)) {
            out << value;
            i += length - 1;
        } else {
            out << kRawByte + b;
        }
    }
    return out;
}

} // namespace

QString escapedForDisplay(const QString &text, EscapeForm form)
{
    return escaped(text.toUcs4(), form);
}

QString hostNameForDisplay(const QString &name)
{
    const WrittenName written = readWrittenName(name);
    QStringList labels;
    for (const QList<uint> &label : written.labels) {
        // A dot inside a label is no separator: it is shown escaped as well.
        labels << escaped(decodedLabel(label), EscapeForm::Backslash, u'.');
    }
    return labels.join(u'.') + (written.rooted ? QStringLiteral(".") : QString());
}

QString cleanedName(const QString &typed)
{
    const QList<uint> characters = typed.toUcs4();
    const QList<bool> hidden = hiddenOrTurning(characters);
    QString name;
    name.reserve(typed.size());
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const char32_t c = characters.at(i);
        // A Windows line end is one break, not two.
        if (c == u'\r' && i + 1 < characters.size() && characters.at(i + 1) == u'\n')
            continue;
        if (breaksTheLine(c))
            name += u' ';
        else if (!hidden.at(i))
            name += QString::fromUcs4(&c, 1);
    }
    return name;
}

} // namespace model
