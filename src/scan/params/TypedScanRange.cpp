#include "scan/params/TypedScanRange.h"

#include "model/net/ZQNetTools.h"
#include "scan/params/NetworkScanContainer.h"

#include <optional>

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("TypedScanRange", text);
}

// The typed text as it may be quoted back: short, on one line.
QString quoted(const QString &text)
{
    QString shown = text.simplified();
    if (shown.size() > 40)
        shown = shown.left(39) + QChar(0x2026);
    return QChar(0x201C) + shown + QChar(0x201D);
}

std::optional<quint32> judgeAddress(const QString &text, bool first, QString *problem)
{
    if (text.isEmpty()) {
        *problem = first ? tr("Enter the first address of the range.")
                         : tr("Enter the last address of the range.");
        return std::nullopt;
    }
    bool leadingZero = false;
    if (const auto address = ZQNetTools::parseTypedIPv4(text, &leadingZero))
        return address;
    if (leadingZero) {
        *problem = tr("%1 has a number with a leading zero, which some programs read as octal: "
                      "write 10, not 010.")
                       .arg(quoted(text));
    } else if (text.contains(u':')) {
        *problem = tr("%1 is not an IPv4 address: only IPv4 ranges can be scanned.")
                       .arg(quoted(text));
    } else {
        *problem = tr("%1 is not an IPv4 address: write four numbers from 0 to 255 separated "
                      "by dots, such as 192.168.1.20.")
                       .arg(quoted(text));
    }
    return std::nullopt;
}

} // namespace

TypedScanRange TypedScanRange::judge(const QString &start, const QString &end)
{
    TypedScanRange range;
    range.start = start.trimmed();
    range.end = end.trimmed();
    const auto first = judgeAddress(range.start, true, &range.startProblem);
    const auto last = judgeAddress(range.end, false, &range.endProblem);
    if (!first || !last)
        return range;
    if (*last < *first) {
        range.endProblem = tr("The range ends before it starts: the end address must not be "
                              "below the start address.");
        return range;
    }
    const qint64 count = qint64(*last) - qint64(*first) + 1;
    if (count > NetworkScanContainer::kMaxScanAddresses) {
        range.endProblem = tr("The range holds %L1 addresses; one scan covers at most %L2.")
                               .arg(count)
                               .arg(NetworkScanContainer::kMaxScanAddresses);
    }
    return range;
}
