#include "platform/TerminationSignals.h"

#include <csignal>

#include <QSignalSpy>
#include <QtTest>

using platform::TerminationSignals;

// Signals that ask the program to end arrive on the event loop, once each; the second of a
// kind is left to its default (ending at once), and the defaults come back with the object.
class TestTerminationSignals : public QObject
{
    Q_OBJECT

private slots:
    void requestsArriveOnTheEventLoop();

private:
    static bool handledByDefault(int signalNumber)
    {
        struct sigaction current = {};
        ::sigaction(signalNumber, nullptr, &current);
        return current.sa_handler == SIG_DFL;
    }
};

void TestTerminationSignals::requestsArriveOnTheEventLoop()
{
    {
        TerminationSignals requests;
        QSignalSpy spy(&requests, &TerminationSignals::terminationRequested);
        for (int s : { SIGTERM, SIGINT, SIGHUP })
            QVERIFY(!handledByDefault(s));
        QCOMPARE(::raise(SIGTERM), 0);
        // Nothing is delivered inside the handler itself: only through the event loop.
        QCOMPARE(spy.size(), 0);
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), SIGTERM);
        // A second SIGTERM would now end the process; the others are still caught.
        QVERIFY(handledByDefault(SIGTERM));
        QVERIFY(!handledByDefault(SIGINT));
        QCOMPARE(::raise(SIGINT), 0);
        QTRY_COMPARE(spy.size(), 2);
        QCOMPARE(spy.at(1).at(0).toInt(), SIGINT);
    }
    for (int s : { SIGTERM, SIGINT, SIGHUP })
        QVERIFY(handledByDefault(s));
}

QTEST_GUILESS_MAIN(TestTerminationSignals)

#include "TestTerminationSignals.moc"
