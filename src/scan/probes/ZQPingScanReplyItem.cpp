/*
 * Formats a round-trip time as text and folds a list of echoes into summary statistics;
 * calcPingStatisticsFromArray reads back the text that rttText writes, so the two formats must
 * stay in step.
 */
#include "scan/probes/ZQPingScanReplyItem.h"

QString ZQPingScanReplyItem::rttText(Clock::time_point since, Clock::time_point now)
{
    const double ms = std::chrono::duration<double, std::milli>(now - since).count();
    return QString::asprintf("%f.0", ms);
}

QVariantMap ZQPingScanReplyItem::calcPingStatisticsFromArray(
    const QList<std::shared_ptr<ZQPingScanReplyItem>> &items)
{
    double sum = 0;
    double minimum = 50000.0;
    double maximum = 0.0;
    int answered = 0;
    int lost = 0;
    for (const auto &item : items) {
        // A lost echo counts as sent but adds nothing to the times.
        if (item->timedOutWithoutResponse) {
            ++lost;
            continue;
        }
        // Sections 0 to 1 drop the trailing ".0": "12.345678.0" becomes "12.345678", read as
        // 12.345678 ms.
        const double value = item->rtt.section(QLatin1Char('.'), 0, 1).toDouble();
        sum += value;
        minimum = qMin(minimum, value);
        maximum = qMax(maximum, value);
        ++answered;
    }
    QVariantMap result;
    if (answered == 0) {
        const QString none = QStringLiteral("-");
        result.insert(QStringLiteral("AveragePingTime"), none);
        result.insert(QStringLiteral("MinimalPingTime"), none);
        result.insert(QStringLiteral("MaximalPingTime"), none);
    } else {
        result.insert(QStringLiteral("AveragePingTime"), sum / answered);
        result.insert(QStringLiteral("MinimalPingTime"), minimum);
        result.insert(QStringLiteral("MaximalPingTime"), maximum);
    }
    result.insert(QStringLiteral("ResultPacketsSent"), int(items.size()));
    result.insert(QStringLiteral("ResultPacketsLost"), lost);
    // An empty list reports 0 percent instead of dividing by zero; 1 lost of 4 gives 25.
    result.insert(
        QStringLiteral("ResultPercLost"), items.isEmpty() ? 0.0 : lost * 100.0 / items.size());
    return result;
}
