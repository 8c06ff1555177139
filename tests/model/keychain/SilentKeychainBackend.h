#pragma once

#include "model/keychain/KeychainThread.h"
#include "model/keychain/MemoryKeychainBackend.h"

#include <functional>
#include <mutex>

#include <QList>
#include <QTimer>

// A keychain that takes every request and answers none, as a Secret Service that was stopped
// (SIGSTOP) does, until `answerAll()` lets it answer what it holds and everything after from
// its memory store. With `promptFor` set, it answers only that long after saying it shows an
// unlock prompt, as while its user takes their time.
class SilentKeychainBackend : public keychain::Backend
{
public:
    bool isPersistent() const override { return true; }

    void start(
        const keychain::Request &request, const std::shared_ptr<keychain::Reply> &reply) override
    {
        std::unique_lock lock(m_mutex);
        ++m_asked;
        if (m_silent) {
            m_held.append({ request, reply });
            if (onFirstAsk && m_held.size() == 1) {
                lock.unlock();
                onFirstAsk();
            }
            return;
        }
        lock.unlock();
        if (promptFor.count() > 0) {
            reply->stillWorking(keychain::kPromptTime);
            QTimer::singleShot(
                promptFor, [this, request, reply] { m_store.start(request, reply); });
            return;
        }
        m_store.start(request, reply);
    }

    void answerAll()
    {
        QList<Held> held;
        {
            std::lock_guard lock(m_mutex);
            m_silent = false;
            held.swap(m_held);
        }
        for (const Held &h : held)
            m_store.start(h.request, h.reply);
    }

    int asked() const
    {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }

    std::chrono::milliseconds promptFor { 0 }; // set before asking
    // Runs on the keychain thread when the first request is held, as what the user does while
    // the program waits (set before asking).
    std::function<void()> onFirstAsk;

private:
    struct Held
    {
        keychain::Request request;
        std::shared_ptr<keychain::Reply> reply;
    };

    mutable std::mutex m_mutex;
    bool m_silent = true; // guarded by m_mutex
    int m_asked = 0; // guarded by m_mutex
    QList<Held> m_held; // guarded by m_mutex
    keychain::MemoryKeychainBackend m_store;
};
