#include "model/entities/NameText.h"

namespace model {

namespace {

bool breaksTheLine(char32_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\t' || c == u'\v' || c == u'\f' || c == 0x85
        || c == 0x2028 || c == 0x2029;
}

} // namespace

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
