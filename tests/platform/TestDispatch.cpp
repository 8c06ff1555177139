#include "platform/Dispatch.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <QtTest>

class TestDispatch : public QObject
{
    Q_OBJECT

private slots:
    void serialQueueRunsInOrderOnItsThread();
    void runOnMainFromAWorker();
    void destructionDropsPendingJobs();
};

void TestDispatch::serialQueueRunsInOrderOnItsThread()
{
    platform::SerialQueue queue("q");
    std::vector<int> order;
    for (int i = 0; i < 100; ++i)
        queue.async([&order, i] { order.push_back(i); });
    bool onQueue = false;
    queue.sync([&] { onQueue = queue.isCurrent(); });
    QVERIFY(onQueue);
    QCOMPARE(order.size(), size_t(100));
    QVERIFY(std::is_sorted(order.begin(), order.end()));
}

void TestDispatch::runOnMainFromAWorker()
{
    QThread *ranOn = nullptr;
    bool waited = false;
    platform::runOnPool([&] {
        platform::runOnMainAndWait([&] { ranOn = QThread::currentThread(); });
        waited = true;
        platform::runOnMain([] {});
    });
    QTRY_VERIFY(waited);
    QCOMPARE(ranOn, QThread::currentThread());
    QVERIFY(platform::isMainThread());
}

void TestDispatch::destructionDropsPendingJobs()
{
    std::atomic<int> ran = 0;
    std::atomic<bool> started = false;
    std::mutex mutex;
    std::condition_variable changed;
    bool waitingJobsGone = false;
    {
        platform::SerialQueue queue;
        // The running job holds the queue's thread until the queue has let go of the waiting
        // jobs, which it does when it is destroyed: however late the destruction comes, no
        // waiting job can have started before it. (The bound only ends a queue that never
        // lets go, and then the waiting jobs run and are counted.)
        queue.async([&] {
            started = true;
            std::unique_lock lock(mutex);
            changed.wait_for(lock, std::chrono::seconds(60), [&] { return waitingJobsGone; });
            ++ran;
        });
        // Shared by the waiting jobs only: it goes with the last of them, run or dropped.
        std::shared_ptr<int> token(new int(0), [&](int *p) {
            delete p;
            std::lock_guard lock(mutex);
            waitingJobsGone = true;
            changed.notify_all();
        });
        for (int i = 0; i < 10; ++i)
            queue.async([&ran, token] { ++ran; });
        token.reset();
        while (!started)
            QThread::yieldCurrentThread();
    }
    // The running job finished; the ten waiting ones were dropped.
    QCOMPARE(ran.load(), 1);
}

QTEST_GUILESS_MAIN(TestDispatch)
#include "TestDispatch.moc"
