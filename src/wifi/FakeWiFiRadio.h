#pragma once

#include "wifi/WiFiRadio.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <QList>

namespace wifi {

// A radio that replays recorded nl80211 replies, for tests and machines without Wi-Fi
// hardware. Each round is what the kernel answered to one trigger, scan dump and survey dump;
// rounds are replayed in order and the last one repeats. Thread-safe.
class FakeWiFiRadio : public WiFiRadio
{
public:
    struct Round
    {
        int triggerError = 0;
        QByteArray scan; // GET_SCAN reply messages
        int scanError = 0;
        QByteArray survey; // GET_SURVEY reply messages
        int surveyError = 0;
    };

    // `interfaces`: the GET_INTERFACE reply messages (empty: no wireless interface).
    explicit FakeWiFiRadio(QByteArray interfaces = {});

    void setInterfaces(const QByteArray &messages);
    void setInterfacesError(int error);
    void addRound(const Round &round);
    // Rounds not yet replayed are dropped; the next trigger starts the new list.
    void setRounds(const QList<Round> &rounds);

    // While held, a trigger waits until release(); lets a test act while a scan runs.
    void hold();
    void release();

    int triggerCount() const { return m_triggers.load(); }
    // Triggers that are waiting in hold() right now.
    int waitingCount() const { return m_waiting.load(); }

    RadioReply dumpInterfaces() override;
    RadioReply triggerScan(int ifindex) override;
    RadioReply dumpScan(int ifindex) override;
    RadioReply dumpSurvey(int ifindex) override;

private:
    Round current() const; // under m_mutex

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    QByteArray m_interfaces;
    int m_interfacesError = 0;
    QList<Round> m_rounds;
    qsizetype m_index = -1; // the round of the latest trigger
    bool m_held = false;
    std::atomic<int> m_triggers = 0;
    std::atomic<int> m_waiting = 0;
};

} // namespace wifi
