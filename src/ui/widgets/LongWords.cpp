#include "ui/widgets/LongWords.h"

#include <QFontMetrics>
#include <QLabel>

namespace ui {

namespace {

// The widest a word may be before it gets wrap points in a label: a short line's worth,
// which a sheet has room for.
constexpr int kLabelWordCharacters = 30;

} // namespace

QString breakableLongWords(const QString &text, const QFontMetrics &metrics, int width)
{
    const auto between
        = [&](qsizetype i) { return text.at(i).isSpace() || text.at(i) == kWrapPoint; };
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        const bool space = between(start);
        while (end < text.size() && between(end) == space)
            ++end;
        const QString run = text.mid(start, end - start);
        if (space || metrics.horizontalAdvance(run) <= width) {
            out += run;
        } else {
            for (qsizetype i = 0; i < run.size(); ++i) {
                out += run.at(i);
                // A surrogate pair is one character.
                if (!run.at(i).isHighSurrogate() || i + 1 == run.size())
                    out += kWrapPoint;
            }
        }
        start = end;
    }
    return out;
}

void setTextWrappingLongWords(QLabel *label, const QString &text)
{
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->ensurePolished();
    const QFontMetrics metrics(label->font());
    label->setText(
        breakableLongWords(text, metrics, metrics.averageCharWidth() * kLabelWordCharacters));
}

} // namespace ui
