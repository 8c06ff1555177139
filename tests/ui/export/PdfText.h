/*
 * Helpers that run poppler's command-line tools (pdftotext, pdfinfo, pdftoppm) on a PDF and turn
 * their standard output into text, page facts and word boxes for the export tests. Every helper
 * goes through run(), so a tool that is missing or fails gives empty output, which shows up as
 * empty text, zero pages or no boxes.
 */
#pragma once

#include "ui/UiTestSupport.h"

#include <QDir>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// What poppler's tools read from a PDF file.
namespace pdftext {

// Waits up to 30 seconds and returns only standard output decoded as UTF-8; standard error and the
// exit code are ignored.
inline QString run(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The "-" output path sends the text to standard output; -layout keeps each line's columns
// together, so one host's values appear on one line.
inline QString layoutText(const QString &pdf)
{
    return run(
        QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
}

struct Info
{
    int pages = 0;
    QSizeF pageSize; // points
};

// A field missing from pdfinfo's output parses as 0, giving 0 pages or a 0 x 0 size.
inline Info info(const QString &pdf)
{
    Info out;
    const QString text = run(QStringLiteral("pdfinfo"), { pdf });
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(text);
    out.pages = pages.captured(1).toInt();
    const auto size
        = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(text);
    out.pageSize = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    return out;
}

// Every word's box, in points from the page's top-left corner.
inline QList<QPair<QString, QRectF>> wordBoxes(const QString &pdf)
{
    QList<QPair<QString, QRectF>> out;
    const QString html
        = run(QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), pdf, QStringLiteral("-") });
    // Captures 1 to 4 are the box's corners (xMin, yMin, xMax, yMax), and capture 5 is the word's
    // text as written between the tags.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out << qMakePair(m.captured(5),
            QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())));
    }
    return out;
}

// Renders every page as PNG into the build folder's screenshots/ for a reader to look at.
inline void renderPages(const QString &pdf, const QString &name)
{
    const QString folder = uitest::screenshotFolder();
    // Renders at 60 dpi; pdftoppm adds each page's number to the name prefix for its file.
    run(QStringLiteral("pdftoppm"),
        { QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf,
            folder + QLatin1Char('/') + name });
}

} // namespace pdftext
