#pragma once

#include <chrono>
#include <memory>

#include <QList>
#include <QString>
#include <QVariantMap>

// One echo of a sweep (or one responder of a broadcast ping) and what came back. The texts
// are kept as the scanner's readers expect them: rtt is "%f.0" of milliseconds (readers take
// its leading number).
class ZQPingScanReplyItem
{
public:
    using Clock = std::chrono::steady_clock;

    QString hostIP;
    QString respondingHostIP;
    QString rtt;
    QString icmpSeq;
    QString ttl;
    QString packetID;
    Clock::time_point timeOfPing {};
    bool timedOutWithoutResponse = false;

    // "%f.0" of the milliseconds from since to now.
    static QString rttText(Clock::time_point since, Clock::time_point now = Clock::now());

    // "AveragePingTime", "MinimalPingTime", "MaximalPingTime" (all "-" when none answered),
    // "ResultPacketsSent", "ResultPacketsLost", "ResultPercLost".
    static QVariantMap calcPingStatisticsFromArray(
        const QList<std::shared_ptr<ZQPingScanReplyItem>> &items);
};
