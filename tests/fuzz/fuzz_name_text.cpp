// Names from the network as the lists show them: the shown text is one line that nothing in it
// turns or breaks, and it reads back to exactly the name it shows.
#include "model/entities/NameText.h"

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

// How a reader takes the shown text back: a run of backslashes before "x" and two hex digits,
// "u" and four or "U" and eight is halved, and an odd one ends in that escape; every other
// backslash stands for itself.
QList<uint> readBack(const QList<uint> &shown)
{
    QList<uint> text;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown.at(i) != u'\\') {
            text << shown.at(i);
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
            text << QList<uint>(run, u'\\');
            i = end - 1;
            continue;
        }
        text << QList<uint>(run / 2, u'\\');
        if (run % 2) {
            text << value;
            i = end + digits;
        } else {
            i = end - 1;
        }
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<uint> characters = name.toUcs4();
    const QString shown = model::escapedForDisplay(name);
    const QList<uint> shownCharacters = shown.toUcs4();
    for (const uint c : shownCharacters)
        check(!changesHowTheLineReads(c));
    check(readBack(shownCharacters) == characters);

    // What the user keeps of a name holds nothing that turns or breaks a line.
    const QString kept = model::cleanedName(name);
    for (const uint c : kept.toUcs4())
        check(!changesHowTheLineReads(c));

    for (const uint c : model::hostNameForDisplay(name).toUcs4())
        check(!changesHowTheLineReads(c));
    return 0;
}
