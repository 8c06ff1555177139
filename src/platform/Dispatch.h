#pragma once

#include <QThread>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace platform {

// Queues fn on the main thread's event loop (runs it at once when already there and wait is
// requested). The application object must exist.
void runOnMain(std::function<void()> fn);

// Runs fn on the main thread and returns when it has run. From the main thread, runs it inline.
void runOnMainAndWait(const std::function<void()> &fn);

// Queues fn on the shared thread pool (the stand-in for the global concurrent queues).
void runOnPool(std::function<void()> fn);

bool isMainThread();

// One worker thread that runs its jobs in order; the stand-in for a serial dispatch queue.
// Destruction drops the jobs that have not started, waits for the running one and joins.
class SerialQueue
{
public:
    explicit SerialQueue(const QString &name = {});
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    void async(std::function<void()> fn);
    // Runs fn on the queue's thread and waits for it (inline when called from that thread).
    void sync(const std::function<void()> &fn);
    bool isCurrent() const;

private:
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::unique_ptr<QThread> m_thread;
};

} // namespace platform
