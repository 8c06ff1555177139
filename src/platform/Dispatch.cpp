/*
 * Helpers that hand work to the main thread, the global thread pool or a SerialQueue. A
 * SerialQueue owns one thread that takes jobs from a deque, guarded by a mutex and woken by a
 * condition variable, and runs them one at a time in the order queued, outside the lock.
 */
#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <future>

namespace platform {

bool isMainThread()
{
    auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void runOnMain(std::function<void()> fn)
{
    auto *app = QCoreApplication::instance();
    // Without an application object the work is dropped, not run.
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void runOnMainAndWait(const std::function<void()> &fn)
{
    auto *app = QCoreApplication::instance();
    // On the main thread it runs directly: a blocking queued call to the caller's own thread would
    // wait on itself.
    if (!app || isMainThread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
}

void runOnPool(std::function<void()> fn)
{
    QThreadPool::globalInstance()->start(std::move(fn));
}

SerialQueue::SerialQueue(const QString &name)
    : m_thread(QThread::create([this] { loop(); }))
{
    if (!name.isEmpty())
        m_thread->setObjectName(name);
    m_thread->start();
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_thread->wait();
}

void SerialQueue::async(std::function<void()> fn)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_jobs.push_back(std::move(fn));
    }
    m_wake.notify_one();
}

void SerialQueue::sync(const std::function<void()> &fn)
{
    // From the queue's own thread the job runs inline, since queuing it would wait on the very
    // thread that must run it.
    if (isCurrent()) {
        fn();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_jobs.push_back([&] {
            fn();
            done.set_value();
        });
    }
    m_wake.notify_one();
    finished.wait();
}

bool SerialQueue::isCurrent() const
{
    return QThread::currentThread() == m_thread.get();
}

void SerialQueue::loop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Reached empty only when stopping, which ends the thread.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Run outside the lock, so a job may itself queue more work on this queue.
        job();
    }
}

} // namespace platform
