#include "platform/SingleInstance.h"

#include <atomic>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <QtTest>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using platform::SingleInstance;
using Outcome = SingleInstance::Outcome;

// A second start on one home reaches the running copy and ends; a copy that ended without
// cleaning up does not keep the next one out; a copy that does not answer is not run beside.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondStartIsHandedToTheFirst();
    void lockAndSocketOfAnEndedCopyAreTakenOver();
    void runningCopyThatDoesNotAnswer();
    void homesAreApart();
    void unwritableLockRunsUnguarded();

private:
    // A later start, made on its own thread: it blocks while this thread's event loop lets the
    // first copy answer.
    static Outcome startElsewhere(const QString &lockPath);
};

Outcome TestSingleInstance::startElsewhere(const QString &lockPath)
{
    std::atomic<bool> done = false;
    Outcome outcome = Outcome::First;
    std::thread later([&] {
        SingleInstance second(lockPath);
        outcome = second.start(std::chrono::seconds(20));
        done = true;
    });
    // Fails the test (and returns) only after the thread is joined.
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, 30000);
    later.join();
    if (!finished)
        qWarning("the later start did not end");
    return outcome;
}

void TestSingleInstance::secondStartIsHandedToTheFirst()
{
    QTemporaryDir dir;
    const QString lock = dir.filePath("config/Tarvik/TarvikX.lock");
    SingleInstance first(lock);
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    QCOMPARE(first.start(), Outcome::First);
    QVERIFY(QFile::exists(lock));

    QCOMPARE(startElsewhere(lock), Outcome::HandedOver);
    QCOMPARE(activations.size(), 1);
    QCOMPARE(startElsewhere(lock), Outcome::HandedOver);
    QCOMPARE(activations.size(), 2);
}

void TestSingleInstance::lockAndSocketOfAnEndedCopyAreTakenOver()
{
    QTemporaryDir dir;
    const QString lock = dir.filePath("TarvikX.lock");
    // A copy that took the lock and died without a word (its process is gone, its file stays).
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        QLockFile held(lock);
        _exit(held.tryLock() ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QVERIFY(QFile::exists(lock));
    SingleInstance next(lock);
    // ... and whose socket is still on disk.
    QFile leftover(next.socketPath());
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    QSignalSpy activations(&next, &SingleInstance::activationRequested);
    QCOMPARE(next.start(), Outcome::First);
    QCOMPARE(startElsewhere(lock), Outcome::HandedOver);
    QCOMPARE(activations.size(), 1);
}

void TestSingleInstance::runningCopyThatDoesNotAnswer()
{
    QTemporaryDir dir;
    const QString lock = dir.filePath("TarvikX.lock");
    // Held by a live process (this one) that listens on nothing.
    QLockFile held(lock);
    held.setStaleLockTime(0);
    QVERIFY(held.tryLock());
    SingleInstance second(lock);
    QCOMPARE(second.start(std::chrono::milliseconds(300)), Outcome::NoAnswer);
    QCOMPARE(second.holderPid(), QCoreApplication::applicationPid());
}

void TestSingleInstance::homesAreApart()
{
    QTemporaryDir one, two;
    SingleInstance first(one.filePath("TarvikX.lock"));
    SingleInstance other(two.filePath("TarvikX.lock"));
    QVERIFY(first.socketPath() != other.socketPath());
    QCOMPARE(first.start(), Outcome::First);
    QCOMPARE(other.start(), Outcome::First);
    // Two spellings of one home are one home.
    SingleInstance same(one.path() + "/./TarvikX.lock");
    QCOMPARE(same.socketPath(), first.socketPath());
}

void TestSingleInstance::unwritableLockRunsUnguarded()
{
    QTemporaryDir dir;
    // The lock's folder cannot be made: a file stands in its place (a read-only home is the
    // usual cause; the tests run as root, whom permissions do not stop).
    QFile blocker(dir.filePath("config"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SingleInstance guard(dir.filePath("config/TarvikX.lock"));
    QCOMPARE(guard.start(std::chrono::milliseconds(300)), Outcome::Unguarded);
}

QTEST_GUILESS_MAIN(TestSingleInstance)

#include "TestSingleInstance.moc"
