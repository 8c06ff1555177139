/*
 * Serves recorded reply bytes in place of a real radio. Each trigger moves to the next round and
 * stays on the last one. Dumps return the bytes or error of the round chosen by the latest
 * trigger. A held trigger blocks on the condition variable until release(). One mutex guards every
 * member except the two atomic counters, which can be read without it.
 */
#include "wifi/FakeWiFiRadio.h"

#include <cerrno>

namespace wifi {

FakeWiFiRadio::FakeWiFiRadio(QByteArray interfaces)
    : m_interfaces(std::move(interfaces))
{ }

void FakeWiFiRadio::setInterfaces(const QByteArray &messages)
{
    std::lock_guard lock(m_mutex);
    m_interfaces = messages;
    // New interface bytes clear any error set earlier, so they are served again.
    m_interfacesError = 0;
}

void FakeWiFiRadio::setInterfacesError(int error)
{
    std::lock_guard lock(m_mutex);
    m_interfacesError = error;
}

void FakeWiFiRadio::addRound(const Round &round)
{
    std::lock_guard lock(m_mutex);
    m_rounds << round;
}

void FakeWiFiRadio::setRounds(const QList<Round> &rounds)
{
    std::lock_guard lock(m_mutex);
    m_rounds = rounds;
    // Going back to −1 makes the next trigger land on round 0. Before that trigger, dumps also
    // read round 0, because current() bounds −1 up to 0.
    m_index = -1;
}

void FakeWiFiRadio::hold()
{
    std::lock_guard lock(m_mutex);
    m_held = true;
}

void FakeWiFiRadio::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
    }
    // Notifying after the lock is dropped lets woken triggers take the mutex at once.
    m_released.notify_all();
}

FakeWiFiRadio::Round FakeWiFiRadio::current() const
{
    if (m_rounds.isEmpty())
        return {};
    // The index is bounded to the list, so rounds added after the index was set, or an index of
    // −1, still select a valid round.
    return m_rounds.at(qBound<qsizetype>(0, m_index, m_rounds.size() - 1));
}

RadioReply FakeWiFiRadio::dumpInterfaces()
{
    std::lock_guard lock(m_mutex);
    if (m_interfacesError)
        return RadioReply::failure(m_interfacesError);
    return { m_interfaces, 0 };
}

RadioReply FakeWiFiRadio::triggerScan(int)
{
    std::unique_lock lock(m_mutex);
    // Once on the last round the index stops, so that round repeats for every later trigger.
    if (m_index < m_rounds.size() - 1)
        ++m_index;
    ++m_triggers;
    ++m_waiting;
    // The wait releases the mutex while blocked, so tests can call release() and read
    // waitingCount() meanwhile.
    m_released.wait(lock, [this] { return !m_held; });
    --m_waiting;
    return RadioReply::failure(current().triggerError);
}

RadioReply FakeWiFiRadio::dumpScan(int)
{
    std::lock_guard lock(m_mutex);
    const Round round = current();
    if (round.scanError)
        return RadioReply::failure(round.scanError);
    return { round.scan, 0 };
}

RadioReply FakeWiFiRadio::dumpSurvey(int)
{
    std::lock_guard lock(m_mutex);
    const Round round = current();
    if (round.surveyError)
        return RadioReply::failure(round.surveyError);
    return { round.survey, 0 };
}

} // namespace wifi
