// Names from the network as the lists show them: the shown text is one line in which nothing
// turns, breaks or hides, and it reads back to exactly the name it shows. Host names, in the
// name service's written form, read back label by label to the same bytes.
//
// What may be shown is judged here from Unicode's own classes as Qt reports them (category,
// bidirectional class, joining type, combining class), not from the program's rules.
#include "model/entities/NameText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <QChar>
#include <QList>
#include <QString>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool isMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

bool isSkinTone(char32_t c)
{
    return c >= 0x1f3fb && c <= 0x1f3ff;
}

// A zero-width joiner or non-joiner may stay only beside what it can join: a letter of a
// cursive script, a virama, or between two pictographs of an emoji sequence.
bool joinerTouchesWhatItJoins(const QList<uint> &shown, qsizetype at)
{
    const auto joins = [](char32_t c) {
        const QChar::JoiningType type = QChar::joiningType(c);
        return type == QChar::Joining_Dual || type == QChar::Joining_Left
            || type == QChar::Joining_Right || type == QChar::Joining_Causing;
    };
    if ((at > 0 && QChar::combiningClass(shown.at(at - 1)) == 9)
        || (at + 1 < shown.size() && QChar::combiningClass(shown.at(at + 1)) == 9))
        return true;
    qsizetype before = at - 1;
    while (before >= 0 && (isMark(shown.at(before)) || isSkinTone(shown.at(before))))
        --before;
    qsizetype after = at + 1;
    while (after < shown.size() && isMark(shown.at(after)))
        ++after;
    const bool hasBefore = before >= 0, hasAfter = after < shown.size();
    if ((hasBefore && joins(shown.at(before))) || (hasAfter && joins(shown.at(after))))
        return true;
    return hasBefore && hasAfter && QChar::category(shown.at(before)) == QChar::Symbol_Other
        && QChar::category(shown.at(after)) == QChar::Symbol_Other;
}

// A variation selector may stay only after a character that has forms to choose from: never
// at the start, after a space, a mark, an ASCII letter or a Latin, Greek or Cyrillic letter.
bool selectorFollowsABase(const QList<uint> &shown, qsizetype at)
{
    if (at == 0)
        return false;
    const char32_t base = shown.at(at - 1);
    if (base < 0x80 && QChar::isLetterOrNumber(base))
        return at + 1 < shown.size() && shown.at(at + 1) == 0x20e3; // a keycap
    if (QChar::isSpace(base) || isMark(base))
        return false;
    if (!QChar::isLetter(base))
        return true;
    const QChar::Script script = QChar::script(base);
    return script != QChar::Script_Latin && script != QChar::Script_Greek
        && script != QChar::Script_Cyrillic;
}

// Whether the shown character at `at` may stand in a line as it is.
bool standsAsItIs(const QList<uint> &shown, qsizetype at)
{
    const char32_t c = shown.at(at);
    if (c == 0x200c || c == 0x200d)
        return joinerTouchesWhatItJoins(shown, at);
    if ((c >= 0xfe00 && c <= 0xfe0f) || (c >= 0xe0100 && c <= 0xe01ef))
        return selectorFollowsABase(shown, at);
    if ((c >= 0x180b && c <= 0x180d) || c == 0x180f)
        return at > 0 && QChar::script(shown.at(at - 1)) == QChar::Script_Mongolian;
    switch (QChar::category(c)) {
    case QChar::Other_Control: // line breaks, tabs, escapes of terminals
    case QChar::Other_Format: // direction marks and overrides, zero-width spaces
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        break;
    }
    switch (QChar::direction(c)) {
    case QChar::DirB: // ends a paragraph
    case QChar::DirS:
    case QChar::DirBN: // ignored by the bidirectional algorithm: default-ignorables, noncharacters
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return false;
    default:
        break;
    }
    // Letters and marks by class that draw nothing: the Hangul fillers, the combining
    // grapheme joiner and the Khmer inherent vowels.
    for (const char32_t blank : { 0x115f, 0x1160, 0x3164, 0xffa0, 0x034f, 0x17b4, 0x17b5 }) {
        if (c == blank)
            return false;
    }
    return true;
}

void checkShown(const QList<uint> &shown)
{
    for (qsizetype i = 0; i < shown.size(); ++i)
        check(standsAsItIs(shown, i));
}

int hexValue(char32_t c)
{
    if (c >= u'0' && c <= u'9')
        return int(c - u'0');
    if (c >= u'a' && c <= u'f')
        return int(c - u'a') + 10;
    if (c >= u'A' && c <= u'F')
        return int(c - u'A') + 10;
    return -1;
}

// One item read back from a shown text: a character, or what an "\x" escape gave (a byte).
struct Item
{
    uint value;
    bool byte;
};

// How a reader takes the shown text back: a run of backslashes before "x" and two hex digits,
// "u" and four or "U" and eight is halved, and an odd one ends in that escape; every other
// backslash stands for itself.
QList<Item> readBack(const QList<uint> &shown)
{
    QList<Item> text;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown.at(i) != u'\\') {
            text << Item { shown.at(i), false };
            continue;
        }
        qsizetype end = i;
        while (end < shown.size() && shown.at(end) == u'\\')
            ++end;
        const qsizetype run = end - i;
        int digits = 0;
        if (end < shown.size())
            digits = shown.at(end) == u'x' ? 2
                : shown.at(end) == u'u'    ? 4
                : shown.at(end) == u'U'    ? 8
                                           : 0;
        uint value = 0;
        bool escape = digits > 0 && end + digits < shown.size();
        for (int d = 1; escape && d <= digits; ++d) {
            const int v = hexValue(shown.at(end + d));
            escape = v >= 0;
            value = value * 16 + uint(v);
        }
        if (!escape) {
            for (qsizetype k = 0; k < run; ++k)
                text << Item { u'\\', false };
            i = end - 1;
            continue;
        }
        for (qsizetype k = 0; k < run / 2; ++k)
            text << Item { u'\\', false };
        if (run % 2) {
            text << Item { value, digits == 2 };
            i = end + digits;
        } else {
            i = end - 1;
        }
    }
    return text;
}

QList<uint> characters(const QList<Item> &items)
{
    QList<uint> out;
    for (const Item &item : items)
        out << item.value;
    return out;
}

// A host name's label as bytes; a backslash of the written form that escaped nothing is kept
// apart from the bytes as kBare.
constexpr int kBare = 0x100;
struct HostName
{
    QList<QList<int>> labels;
    bool rooted = false;
};

// Compared element by element: Qt's own comparison of two empty lists may hand a null pointer
// to memcmp.
template<typename T> bool same(const QList<T> &a, const QList<T> &b)
{
    return a.size() == b.size() && std::equal(a.cbegin(), a.cend(), b.cbegin());
}

bool same(const HostName &a, const HostName &b)
{
    return a.rooted == b.rooted && a.labels.size() == b.labels.size()
        && std::equal(a.labels.cbegin(), a.labels.cend(), b.labels.cbegin(),
            [](const QList<int> &x, const QList<int> &y) { return same(x, y); });
}

void appendUtf8(QList<int> &out, uint c)
{
    const char32_t character = c;
    const QByteArray bytes = QString::fromUcs4(&character, 1).toUtf8();
    for (const char b : bytes)
        out << int(uchar(b));
}

// The written form: "." separates labels unless escaped; "\" and three decimal digits up to
// 255 is that byte, "\" and any other byte is that byte; a "\" before anything else (a digit
// that starts no such number, the end) escapes nothing.
HostName writtenName(const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    HostName out;
    QList<int> label;
    qsizetype i = 0;
    const auto isDigit
        = [&](qsizetype k) { return k < utf8.size() && utf8.at(k) >= '0' && utf8.at(k) <= '9'; };
    while (i < utf8.size()) {
        const char c = utf8.at(i);
        if (c == '.') {
            out.labels << label;
            label.clear();
            ++i;
        } else if (c != '\\') {
            label << int(uchar(c));
            ++i;
        } else if (isDigit(i + 1) && isDigit(i + 2) && isDigit(i + 3)
            && (utf8.at(i + 1) - '0') * 100 + (utf8.at(i + 2) - '0') * 10 + (utf8.at(i + 3) - '0')
                <= 255) {
            label << (utf8.at(i + 1) - '0') * 100 + (utf8.at(i + 2) - '0') * 10
                    + (utf8.at(i + 3) - '0');
            i += 4;
        } else if (i + 1 < utf8.size() && !isDigit(i + 1)) {
            label << int(uchar(utf8.at(i + 1)));
            i += 2;
        } else {
            label << kBare;
            ++i;
        }
    }
    out.labels << label;
    // A final empty label after a dot is the root's.
    if (out.labels.size() > 1 && out.labels.last().isEmpty()) {
        out.labels.removeLast();
        out.rooted = true;
        if (out.labels.size() == 1 && out.labels.first().isEmpty())
            out.labels.clear();
    }
    return out;
}

// A shown host name read back: labels between the dots shown as such, each read as any shown
// text; an "\x" escape is a byte of the label, "\x5c" the backslash that escaped nothing.
HostName shownName(const QList<uint> &shown)
{
    HostName out;
    QList<QList<uint>> parts(1);
    for (const uint c : shown) {
        if (c == u'.')
            parts.append(QList<uint>());
        else
            parts.last() << c;
    }
    for (const QList<uint> &part : parts) {
        QList<int> label;
        for (const Item &item : readBack(part)) {
            if (item.byte)
                label << (item.value == u'\\' ? kBare : int(item.value));
            else
                appendUtf8(label, item.value);
        }
        out.labels << label;
    }
    if (out.labels.size() > 1 && out.labels.last().isEmpty()) {
        out.labels.removeLast();
        out.rooted = true;
        if (out.labels.size() == 1 && out.labels.first().isEmpty())
            out.labels.clear();
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<uint> shown = model::escapedForDisplay(name).toUcs4();
    checkShown(shown);
    check(same(characters(readBack(shown)), name.toUcs4()));

    // What the user keeps of a name holds nothing that turns, breaks or hides.
    checkShown(model::cleanedName(name).toUcs4());

    // A host name: the written form read by its own rules, byte for byte, so that two names
    // never show alike (a raw byte that is no UTF-8 is one of them).
    const QList<uint> shownHost = model::hostNameForDisplay(name).toUcs4();
    checkShown(shownHost);
    check(same(shownName(shownHost), writtenName(name)));
    return 0;
}
