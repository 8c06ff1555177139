#include "platform/NotificationCenter.h"

#include <QtTest>

#include <QThread>

using platform::Notification;
using platform::NotificationCenter;

class TestNotificationCenter : public QObject
{
    Q_OBJECT

private slots:
    void filtersByNameAndSender();
    void observerGoesAwayWithItsContext();
    void handlerMayRemoveALaterObserver();
    void deliversOnThePostingThread();
};

void TestNotificationCenter::filtersByNameAndSender()
{
    NotificationCenter center;
    int a = 0, b = 0, any = 0;
    int senderA, senderB;
    center.addObserver("N", &senderA, [&](const Notification &) { ++a; });
    center.addObserver("N", [&](const Notification &n) {
        ++b;
        QCOMPARE(n.userInfo.value("k").toInt(), 7);
    });
    center.addObserver(QString(), [&](const Notification &) { ++any; });
    center.post("N", &senderA, {{"k", 7}});
    center.post("N", &senderB, {{"k", 7}});
    center.post("Other");
    QCOMPARE(a, 1);
    QCOMPARE(b, 2);
    QCOMPARE(any, 3);
}

void TestNotificationCenter::observerGoesAwayWithItsContext()
{
    NotificationCenter center;
    int calls = 0;
    auto *context = new QObject;
    center.addObserver("N", [&](const Notification &) { ++calls; }, context);
    center.post("N");
    delete context;
    center.post("N");
    QCOMPARE(calls, 1);
}

void TestNotificationCenter::handlerMayRemoveALaterObserver()
{
    NotificationCenter center;
    int second = 0;
    NotificationCenter::Token later = 0;
    center.addObserver("N", [&](const Notification &) { center.removeObserver(later); });
    later = center.addObserver("N", [&](const Notification &) { ++second; });
    center.post("N");
    QCOMPARE(second, 0);
}

void TestNotificationCenter::deliversOnThePostingThread()
{
    NotificationCenter center;
    QThread *seen = nullptr;
    center.addObserver("N", [&](const Notification &) { seen = QThread::currentThread(); });
    std::unique_ptr<QThread> thread(QThread::create([&] { center.post("N"); }));
    thread->start();
    QVERIFY(thread->wait(5000));
    QCOMPARE(seen, thread.get());
}

QTEST_GUILESS_MAIN(TestNotificationCenter)
#include "TestNotificationCenter.moc"
