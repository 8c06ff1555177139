#include "model/keychain/KeychainThread.h"

#include "platform/Logging.h"

#include <condition_variable>
#include <mutex>

#include <QCoreApplication>
#include <QThread>

namespace keychain {

namespace {

using Clock = std::chrono::steady_clock;

std::mutex g_stateMutex;
// Bumped when the store is replaced: what the old one never answered no longer counts.
int g_generation = 0; // guarded by g_stateMutex
int g_unanswered = 0; // requests given up on and still unanswered; guarded by g_stateMutex
QThread *g_thread = nullptr; // guarded by g_stateMutex
QObject *g_context = nullptr; // lives on g_thread; guarded by g_stateMutex
bool g_ended = false; // guarded by g_stateMutex

// Ends the keychain thread with the application: its event loop stops at once; a call of a
// store ends by its own deadline. A store that has not answered a request is not waited for
// (it may never answer; the program's end would wait in vain). A thread that does not end is
// left to the end of the process (deleting a running QThread would abort).
void endThread()
{
    QThread *thread = nullptr;
    QObject *context = nullptr;
    bool unanswered = false;
    {
        std::lock_guard lock(g_stateMutex);
        g_ended = true;
        thread = std::exchange(g_thread, nullptr);
        context = std::exchange(g_context, nullptr);
        unanswered = g_unanswered > 0;
    }
    if (!thread)
        return;
    thread->quit();
    if (unanswered) {
        qCInfo(lcKeychain) << "ending without waiting for the keychain, which has not answered";
        return;
    }
    if (thread->wait(QDeadlineTimer(kAnswerTime + std::chrono::seconds(1)))) {
        delete context;
        delete thread;
    }
}

QObject *contextLocked()
{
    if (g_ended)
        return nullptr;
    if (!g_thread) {
        g_thread = new QThread;
        g_thread->setObjectName(QStringLiteral("keychain"));
        g_context = new QObject;
        g_context->moveToThread(g_thread);
        g_thread->start();
        if (QCoreApplication::instance())
            qAddPostRoutine(endThread);
    }
    return g_context;
}

class PendingReply : public Reply
{
public:
    // The wait is counted from the request, also when the store says it is at work before
    // the caller starts to wait.
    explicit PendingReply(int generation)
        : m_generation(generation)
        , m_deadline(Clock::now() + kAnswerTime)
    { }

    Clock::time_point deadline() const override
    {
        std::lock_guard lock(m_mutex);
        return m_deadline;
    }

    bool stillWorking(std::chrono::milliseconds more) override
    {
        std::lock_guard lock(m_mutex);
        if (m_answer || m_givenUp)
            return false;
        m_deadline = Clock::now() + more;
        m_changed.notify_all();
        return true;
    }

    void answer(Answer answer) override
    {
        std::lock_guard lock(m_mutex);
        if (m_answer)
            return;
        m_answer = std::move(answer);
        if (m_givenUp) {
            std::lock_guard state(g_stateMutex);
            if (m_generation == g_generation && g_unanswered > 0)
                --g_unanswered;
        }
        m_changed.notify_all();
    }

    Answer wait()
    {
        std::unique_lock lock(m_mutex);
        while (!m_answer) {
            if (m_changed.wait_until(lock, m_deadline) == std::cv_status::timeout && !m_answer
                && Clock::now() >= m_deadline)
                return giveUp();
        }
        return *m_answer;
    }

private:
    Answer giveUp()
    {
        m_givenUp = true;
        {
            std::lock_guard state(g_stateMutex);
            if (m_generation == g_generation)
                ++g_unanswered;
        }
        qCWarning(lcKeychain) << "the keychain did not answer in time";
        return { false,
            { kNoAnswerCode,
                QCoreApplication::translate("ZQKeychain", "The keychain did not answer.") },
            {}, {} };
    }

    const int m_generation;
    mutable std::mutex m_mutex;
    Clock::time_point m_deadline; // guarded by m_mutex
    std::condition_variable m_changed;
    std::optional<Answer> m_answer; // guarded by m_mutex
    bool m_givenUp = false; // guarded by m_mutex
};

} // namespace

Answer ask(const std::shared_ptr<Backend> &backend, const Request &request)
{
    QObject *context = nullptr;
    int generation = 0;
    {
        std::lock_guard lock(g_stateMutex);
        if (g_unanswered > 0)
            return { false,
                { kNoAnswerCode,
                    QCoreApplication::translate(
                        "ZQKeychain", "The keychain has not answered an earlier request yet.") },
                {}, {} };
        context = contextLocked();
        generation = g_generation;
    }
    if (!context)
        return { false,
            { kNoAnswerCode, QCoreApplication::translate("ZQKeychain", "The program is ending.") },
            {}, {} };
    auto reply = std::make_shared<PendingReply>(generation);
    QMetaObject::invokeMethod(
        context,
        [backend, request, reply] {
            // A request whose caller stopped waiting while an earlier one held the store (an
            // unlock prompt on screen) is not started: its caller was told it did not happen.
            if (Clock::now() >= reply->deadline())
                return reply->answer({ false,
                    { kNoAnswerCode,
                        QCoreApplication::translate("ZQKeychain", "The keychain did not answer.") },
                    {}, {} });
            backend->start(request, reply);
        },
        Qt::QueuedConnection);
    return reply->wait();
}

void forgetUnansweredRequests()
{
    std::lock_guard lock(g_stateMutex);
    ++g_generation;
    g_unanswered = 0;
}

QObject *threadContext()
{
    std::lock_guard lock(g_stateMutex);
    return contextLocked();
}

void BlockingBackend::start(const Request &request, const std::shared_ptr<Reply> &reply)
{
    Answer answer;
    switch (request.kind) {
    case Request::Kind::Read:
        if (auto data = read(request.service, request.account, &answer.status)) {
            answer.ok = true;
            answer.data = *data;
        }
        break;
    case Request::Kind::Write:
        answer.ok = write(request.service, request.account, request.data, &answer.status);
        break;
    case Request::Kind::Remove:
        answer.ok = remove(request.service, request.account, &answer.status);
        break;
    case Request::Kind::Items:
        if (auto items = this->items(request.service, &answer.status)) {
            answer.ok = true;
            answer.items = *items;
        }
        break;
    }
    reply->answer(answer);
}

} // namespace keychain
