/*
 * Runs the state engine's timers and its DNS-SD checks under the test's control. ManualClock
 * queues each scheduled action with a due time and a sequence number, and advance() fires the
 * actions that fall due, in order. SilentChecker only notes that start() was called.
 */
#pragma once

#include "basestation/APBSStateEngine.h"

#include <memory>
#include <vector>

// The engine's timers on a clock the test advances by hand; due timers fire in time order.
class ManualClock : public APBSEngineClock
{
public:
    double now = 0.0;

    std::unique_ptr<APBSOneShot> schedule(double seconds, std::function<void()> action) override
    {
        // Shared between the queue entry and the returned handle; destroying the handle clears it,
        // which cancels the action.
        auto alive = std::make_shared<bool>(true);
        // The sequence number breaks ties, so two actions due at the same moment fire in the order
        // they were scheduled.
        m_pending.push_back({ now + seconds, m_sequence++, alive, std::move(action) });
        return std::make_unique<Handle>(alive);
    }

    int pendingCount() const
    {
        int n = 0;
        for (const Pending &p : m_pending)
            n += *p.alive ? 1 : 0;
        return n;
    }

    void advance(double seconds)
    {
        const double until = now + seconds;
        for (;;) {
            std::erase_if(m_pending, [](const Pending &p) { return !*p.alive; });
            auto next = m_pending.end();
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
                // The 1e-9 slack lets an action due exactly at the end of the step fire despite
                // rounding in now + seconds.
                if (it->due <= until + 1e-9
                    && (next == m_pending.end() || it->due < next->due
                        || (it->due == next->due && it->sequence < next->sequence)))
                    next = it;
            }
            if (next == m_pending.end())
                break;
            // Taken out of the queue before it runs, so an action that schedules more cannot
            // invalidate the iterator; the loop rescans and also fires those if they fall inside
            // the step.
            Pending fired = std::move(*next);
            m_pending.erase(next);
            now = fired.due;
            *fired.alive = false;
            fired.action();
        }
        now = until;
    }

private:
    struct Handle : APBSOneShot
    {
        explicit Handle(std::shared_ptr<bool> a)
            : alive(std::move(a))
        { }
        ~Handle() override { *alive = false; }
        std::shared_ptr<bool> alive;
    };
    struct Pending
    {
        double due;
        quint64 sequence;
        std::shared_ptr<bool> alive;
        std::function<void()> action;
    };
    std::vector<Pending> m_pending;
    quint64 m_sequence = 0;
};

// A checker that never touches the network; the test reports what it "found".
class SilentChecker : public BonjourServiceChecker
{
public:
    using BonjourServiceChecker::BonjourServiceChecker;
    void start() override { started = true; }
    bool started = false;
};
