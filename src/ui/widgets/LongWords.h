#pragma once

#include <QChar>
#include <QString>

class QFontMetrics;
class QLabel;

// A name, link or path has no place where Qt may wrap it: in a word-wrapped text it is cut at
// the edge, or it asks its window for its whole width. These give such a word invisible places
// to wrap.
namespace ui {

// Where a word too wide for its line may wrap: seen as nothing, and never copied.
inline constexpr QChar kWrapPoint(0x200b);

// `text` with a wrap point after each character of every word wider than `width`; a wrap
// point already there ends a word, so a text may be given them twice.
QString breakableLongWords(const QString &text, const QFontMetrics &metrics, int width);

// Shows `text` in a word-wrapped plain-text label whose words wider than a short line (a name
// the user or the network gave) wrap anywhere, so the text never sets the width of the
// label's window. The label's text() holds the wrap points.
void setTextWrappingLongWords(QLabel *label, const QString &text);

} // namespace ui
