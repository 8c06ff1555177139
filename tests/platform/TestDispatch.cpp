#include "platform/Dispatch.h"

#include <QtTest>

#include <atomic>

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
    {
        platform::SerialQueue queue;
        queue.async([&] {
            started = true;
            QThread::msleep(100);
            ++ran;
        });
        for (int i = 0; i < 10; ++i)
            queue.async([&] { ++ran; });
        while (!started)
            QThread::yieldCurrentThread();
    }
    // The running job finished; the ten waiting ones were dropped.
    QCOMPARE(ran.load(), 1);
}

QTEST_GUILESS_MAIN(TestDispatch)
#include "TestDispatch.moc"
