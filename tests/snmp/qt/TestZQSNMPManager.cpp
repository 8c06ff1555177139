#include "LiveObjects.h"
#include "SnmpdFixture.h"
#include "snmp/qt/ZQSNMPManager.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

namespace {

const QString kSysName = QStringLiteral("1.3.6.1.2.1.1.5.0");

// A manager that records its replies, and can stop its socket from inside onResponse.
class RecordingManager : public ZQSNMPManager
{
public:
    struct Reply
    {
        int requestId;
        int version;
        QString source;
        int errorStatus;
        QString oid;
        QString value;
        Qt::HANDLE thread;
    };
    QList<Reply> replies;
    bool deactivateInResponse = false;
    int informs = 0;
    int answerInforms = 1; // what the handler leaves in the respond flag

    using ZQSNMPManager::isWatchingSocket;
    using ZQSNMPManager::socketPassCount;

    void aimAt(const SnmpdFixture &agent)
    {
        setRemoteHost(agent.host4());
        setRemotePort(agent.port());
        setCommunity(QString::fromLatin1(SnmpdFixture::readCommunity));
    }

    void requestOne(const QString &oid)
    {
        setObjCount(1);
        setObjId(0, oid);
        sendGetRequest();
    }

protected:
    void onInformRequest(int, int, const QString &, const QString &, int, const QString &, int, int,
        int, const QString &, int &respond) override
    {
        ++informs;
        respond = answerInforms;
    }

    void onResponse(int requestId, int snmpVersion, const QString &, const QString &, int,
        const QString &sourceAddress, int, int, int errorStatus, const QString &) override
    {
        replies << Reply { requestId, snmpVersion, sourceAddress, errorStatus,
            objCount() > 0 ? objId(0) : QString(), objCount() > 0 ? objValue(0) : QString(),
            QThread::currentThreadId() };
        if (deactivateInResponse)
            setActive(false);
    }
};

// A manager whose onError handler reads a property, as a handler that logs the state does.
class ReadingOnErrorManager : public ZQSNMPManager
{
public:
    QList<int> errors;

protected:
    void onError(int errorCode, const QString &) override
    {
        errors << errorCode;
        objCount();
    }
};

// Where a handler deletes its own manager, as an owner that lets its client go on an answer.
enum class DeletedIn
{
    Response,
    IncomingTrace,
    Report
};

class SelfDeletingManager : public ZQSNMPManager
{
public:
    explicit SelfDeletingManager(DeletedIn in)
        : m_in(in)
    { }
    // From the asynchronous request on: a blocking call before it raises its events inside
    // the call, where its caller still holds the manager.
    bool armed = false;

protected:
    void onResponse(int, int, const QString &, const QString &, int, const QString &, int, int, int,
        const QString &) override
    {
        if (armed && m_in == DeletedIn::Response)
            delete this;
    }
    void onPacketTrace(const QByteArray &, int direction, const QString &, int) override
    {
        if (armed && m_in == DeletedIn::IncomingTrace && direction == 1)
            delete this;
    }
    void onReport(int, int, const QString &, const QString &, int, const QString &, int, int, int,
        const QString &) override
    {
        if (armed && m_in == DeletedIn::Report)
            delete this;
    }

private:
    DeletedIn m_in;
};

} // namespace

Q_DECLARE_METATYPE(DeletedIn)

// The manager object on the Qt event loop: asynchronous requests answered through onResponse,
// blocking requests, and walks on a worker thread, all against snmpd.
class TestZQSNMPManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!SnmpdFixture::insideHarness())
            QSKIP("needs the private namespace of scripts/test.sh");
        QString error;
        QVERIFY2(m_agent.start(&error), qPrintable(error));
    }

    void asynchronousGetIsAnsweredThroughOnResponse()
    {
        RecordingManager manager;
        manager.aimAt(m_agent);
        manager.setTimeout(0);
        const int requestId = manager.requestId();
        manager.requestOne(kSysName);
        QCOMPARE(manager.lastErrorCode(), 0);
        QVERIFY(manager.replies.isEmpty()); // returned as soon as it was sent
        QVERIFY(manager.isWatchingSocket());
        QTRY_COMPARE(manager.replies.size(), 1);
        const RecordingManager::Reply &reply = manager.replies.first();
        QCOMPARE(reply.requestId, requestId);
        QCOMPARE(reply.version, 2);
        QCOMPARE(reply.source, m_agent.host4());
        QCOMPARE(reply.errorStatus, 0);
        QCOMPARE(reply.oid, kSysName);
        QVERIFY(!reply.value.isEmpty());
        QCOMPARE(reply.thread, QThread::currentThreadId());
    }

    void twoGetsBackToBack()
    {
        RecordingManager manager;
        manager.aimAt(m_agent);
        manager.setTimeout(0);
        const int first = manager.requestId();
        manager.requestOne(kSysName);
        manager.requestOne(QStringLiteral("1.3.6.1.2.1.1.1.0"));
        QCOMPARE(manager.lastErrorCode(), 0);
        QTRY_COMPARE(manager.replies.size(), 2);
        QSet<int> ids { manager.replies[0].requestId, manager.replies[1].requestId };
        QCOMPARE(ids, (QSet<int> { first, first + 1 }));
    }

    void stoppingInsideOnResponse()
    {
        RecordingManager manager;
        manager.aimAt(m_agent);
        manager.setTimeout(0);
        manager.deactivateInResponse = true;
        manager.requestOne(kSysName);
        QTRY_COMPARE(manager.replies.size(), 1);
        QVERIFY(!manager.active());
        QVERIFY(!manager.isWatchingSocket());
        // The notifier went away safely and a new request opens the socket again.
        manager.deactivateInResponse = false;
        manager.requestOne(kSysName);
        QTRY_COMPARE(manager.replies.size(), 2);
    }

    void noBusySpinWhileDataIsNotAccepted()
    {
        RecordingManager manager;
        manager.aimAt(m_agent);
        manager.setTimeout(0);
        manager.setActive(true);
        manager.setAcceptData(false);
        manager.requestOne(kSysName);
        const int passesBefore = manager.socketPassCount();
        // The reply is queued on the socket; a level-triggered notifier left on would fire
        // on every turn of the loop.
        QTest::qWait(300);
        QVERIFY2(manager.socketPassCount() - passesBefore <= 2,
            qPrintable(QString::number(manager.socketPassCount() - passesBefore)));
        QVERIFY(manager.replies.isEmpty());
        manager.setAcceptData(true);
        QTRY_COMPARE(manager.replies.size(), 1);
    }

    void blockingGetRaisesItsEventInsideTheCall()
    {
        RecordingManager manager;
        manager.aimAt(m_agent);
        manager.setTimeout(5);
        manager.requestOne(kSysName);
        QCOMPARE(manager.lastErrorCode(), 0);
        QCOMPARE(manager.replies.size(), 1);
        QCOMPARE(manager.objId(0), kSysName);
    }

    void walkOnAWorkerThreadPollsItsOwnSocket()
    {
        const QStringList expected = oidsOf(m_agent.walkWithPeer(QStringLiteral("1.3.6.1.2.1.1")));
        QStringList walked;
        int code = -1;
        QThread *worker = QThread::create([&] { code = walkSystemGroup(&walked); });
        worker->start();
        QVERIFY(worker->wait(30000));
        delete worker;
        QCOMPARE(code, 0);
        QCOMPARE(walked, expected);
    }

    // A thread pool's worker has an event dispatcher but never returns to a loop: what a
    // walk there watched its socket with goes with the walk, not at the end of the thread
    // (which a busy pool never reaches). The polling walks like this every few seconds.
    void walksOnAPoolThreadLeaveNothingBehind()
    {
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        pool.setExpiryTimeout(-1);
        QSemaphore done;
        int failures = 0;
        const auto walk = [&] {
            pool.start([&] {
                QStringList walked;
                if (walkSystemGroup(&walked) != 0 || walked.isEmpty())
                    ++failures;
                done.release();
            });
            QVERIFY(done.tryAcquire(1, 30000));
        };
        walk(); // the pool's thread starts
        LiveObjects live;
        for (int i = 0; i < 5; ++i)
            walk();
        QCOMPARE(failures, 0);
        QVERIFY2(live.count() == 0, qPrintable(live.classNames().join(' ')));
    }

    // The respond flag is an in/out argument: what the handler leaves decides whether the
    // inform is acknowledged, which snmpinform's exit status shows.
    void informIsAnsweredAsTheHandlerDecides_data()
    {
        QTest::addColumn<int>("respond");
        QTest::addColumn<bool>("acknowledged");
        QTest::newRow("answered") << 1 << true;
        QTest::newRow("left unanswered") << 0 << false;
    }
    void informIsAnsweredAsTheHandlerDecides()
    {
        QFETCH(int, respond);
        QFETCH(bool, acknowledged);
        RecordingManager manager;
        manager.answerInforms = respond;
        manager.setTimeout(0);
        manager.setLocalHost(QStringLiteral("127.0.0.1"));
        manager.setLocalPort(SnmpdFixture::freeUdpPort());
        manager.setActive(true);
        QCOMPARE(manager.lastErrorCode(), 0);
        QProcess inform;
        inform.start(QStringLiteral("snmpinform"),
            { "-v2c", "-c", "public", "-t", "1", "-r", "0",
                QStringLiteral("udp:127.0.0.1:%1").arg(manager.localPort()), "0",
                "1.3.6.1.6.3.1.1.5.1" });
        QVERIFY(inform.waitForStarted(5000));
        QTRY_COMPARE_WITH_TIMEOUT(inform.state(), QProcess::NotRunning, 10000);
        QCOMPARE(manager.informs, 1);
        QCOMPARE(inform.exitCode() == 0, acknowledged);
    }

    void walkNeedsATimeout()
    {
        ZQSNMPManager manager;
        manager.setTimeout(0);
        manager.walk(QStringLiteral("1.3.6.1.2.1.1"));
        QCOMPARE(manager.lastErrorCode(), 312);
        QCOMPARE(manager.lastError(),
            QStringLiteral("Timeout must be positive for the requested operation."));
    }

    void accessorsReadBackWhatTheEngineKeeps()
    {
        ZQSNMPManager manager;
        manager.setWalkLimit(5000);
        QCOMPARE(manager.walkLimit(), 1024);
        manager.setSNMPVersion(7);
        QCOMPARE(manager.SNMPVersion(), 1);
        QCOMPARE(manager.config(QStringLiteral("walklimit=5")), QString());
        QCOMPARE(manager.lastErrorCode(), -1);
        QCOMPARE(manager.lastError(), QStringLiteral("Unknown config setting."));
        QCOMPARE(manager.config(QStringLiteral("UseIPV6=true")), QString());
        QCOMPARE(manager.lastErrorCode(), 0);
        manager.config(QStringLiteral("WalkStartOid=1.3.6.1.2.1.2"));
        QCOMPARE(manager.config(QStringLiteral("WalkStartOid")), QStringLiteral("1.3.6.1.2.1.2"));
        QCOMPARE(manager.community(), QStringLiteral("vorbel"));
        QCOMPARE(manager.remotePort(), 161);
        QCOMPARE(manager.timeout(), 60);
    }

    void badIndexLeavesAnErrorWithoutRaising()
    {
        ZQSNMPManager manager;
        manager.setObjCount(2);
        QCOMPARE(manager.objId(2), QString());
        QCOMPARE(manager.lastErrorCode(), 432);
        QCOMPARE(manager.lastError(),
            QStringLiteral("Invalid object index: must be in [0..ObjCount-1]."));
        QCOMPARE(manager.objId(1), QString());
        QCOMPARE(manager.lastErrorCode(), 0);
    }

    void textTheCodePageCannotCarryIsRefused()
    {
        ZQSNMPManager manager;
        manager.setAuthenticationPassword(QStringLiteral("secret-one"));
        manager.setAuthenticationPassword(QStringLiteral("gr\u00fc\u00dfe"));
        QCOMPARE(manager.lastErrorCode(), ZQSNMPManager::kErrCannotConvert);
        QCOMPARE(
            manager.lastError(), QStringLiteral("Cannot convert string using specified encoding."));
        QCOMPARE(manager.authenticationPassword(), QStringLiteral("secret-one"));
        // In UTF-8 the same text goes through.
        manager.config(QStringLiteral("CodePage=4"));
        manager.setAuthenticationPassword(QStringLiteral("gr\u00fc\u00dfe"));
        QCOMPARE(manager.lastErrorCode(), 0);
        QCOMPARE(manager.authenticationPassword(), QStringLiteral("gr\u00fc\u00dfe"));
    }

    // Each call leaves the code and text of its own outcome: a call that succeeds after a
    // failure leaves neither behind, nor does a read whose index check only clears.
    void codeAndTextTellTheSameCall_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("objCount after a failed walk") << QStringLiteral("objCount");
        QTest::newRow("doEvents after a failed walk") << QStringLiteral("doEvents");
        QTest::newRow("objType of an index past the list") << QStringLiteral("objType");
    }
    void codeAndTextTellTheSameCall()
    {
        QFETCH(QString, call);
        ZQSNMPManager manager;
        manager.setTimeout(0);
        manager.walk(QStringLiteral("1.3.6.1.2.1.1"));
        QCOMPARE(manager.lastErrorCode(), 312);
        if (call == QLatin1String("objCount")) {
            QCOMPARE(manager.objCount(), 0);
        } else if (call == QLatin1String("doEvents")) {
            manager.doEvents();
        } else {
            manager.setObjCount(1);
            QCOMPARE(manager.objType(5), 0);
        }
        QCOMPARE(manager.lastErrorCode(), 0);
        QCOMPARE(manager.lastError(), QString());
    }

    // A reply dropped for its timing fails the request that waited for it, also when the
    // onError handler reads a property meanwhile (a call of its own, which clears the error).
    void droppedReplyFailsTheRequestWhateverOnErrorReads()
    {
        const SnmpdFixture::User user = SnmpdFixture::user(QStringLiteral("md5user"));
        ReadingOnErrorManager manager;
        manager.setRemoteHost(m_agent.host4());
        manager.setRemotePort(m_agent.port());
        manager.setSNMPVersion(3);
        manager.setTimeout(5);
        manager.setUser(user.name);
        manager.setAuthenticationProtocol(user.authProtocol);
        manager.setAuthenticationPassword(user.authPassword);
        manager.discover();
        QCOMPARE(manager.lastErrorCode(), 0);
        // Inside the agent's window of 150 s, outside ours of 10 s: the agent answers, and its
        // answer's clock is refused here; the request waits on until its time-out.
        manager.config(QStringLiteral("TimeWindow=10"));
        manager.config(QStringLiteral("TimeoutInMilliseconds=true"));
        manager.setTimeout(1500);
        manager.setRemoteEngineTime(manager.remoteEngineTime() + 100);
        manager.setObjCount(1);
        manager.setObjId(0, kSysName);
        manager.errors.clear();
        manager.sendGetRequest();
        QCOMPARE(manager.lastErrorCode(), 301);
        QCOMPARE(manager.lastError(), QStringLiteral("Timeout."));
        QCOMPARE(manager.errors, QList<int> { 320 });
    }

    void destroyingAnOpenObjectRemovesItsNotifier()
    {
        auto manager = std::make_unique<RecordingManager>();
        manager->aimAt(m_agent);
        manager->setTimeout(0);
        manager->requestOne(kSysName);
        QVERIFY(manager->isWatchingSocket());
        manager.reset();
        // The notifier's deferred deletion runs; a late reply finds nobody listening.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // A handler may delete its manager during the socket pass that raised it; the engine's
    // handling of the datagram goes on below the handler (here under AddressSanitizer).
    void handlerMayDeleteItsManager_data()
    {
        QTest::addColumn<DeletedIn>("in");
        QTest::newRow("onResponse") << DeletedIn::Response;
        QTest::newRow("onPacketTrace") << DeletedIn::IncomingTrace;
        QTest::newRow("onReport") << DeletedIn::Report;
    }
    void handlerMayDeleteItsManager()
    {
        QFETCH(DeletedIn, in);
        auto *manager = new SelfDeletingManager(in);
        const QPointer<ZQSNMPManager> alive(manager);
        manager->setRemoteHost(m_agent.host4());
        manager->setRemotePort(m_agent.port());
        if (in == DeletedIn::Report) {
            // A user the agent does not know: its answer is a report.
            manager->setSNMPVersion(3);
            manager->setTimeout(5);
            manager->setUser(QStringLiteral("noauthuser"));
            manager->discover();
            QCOMPARE(manager->lastErrorCode(), 0);
            manager->setUser(QStringLiteral("nobody"));
        } else {
            manager->setCommunity(QString::fromLatin1(SnmpdFixture::readCommunity));
        }
        manager->setTimeout(0);
        manager->setObjCount(1);
        manager->setObjId(0, kSysName);
        manager->armed = true;
        manager->sendGetRequest();
        QCOMPARE(manager->lastErrorCode(), 0);
        QTRY_VERIFY(alive.isNull());
        // What it left for the event loop goes too.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // An SNMPv3 agent's report (here: a user it does not know) is the call's error, for a walk
    // as for a Get: no success with the report's counter as the answer.
    void v3ReportIsTheCallsError_data()
    {
        QTest::addColumn<bool>("walk");
        QTest::newRow("get") << false;
        QTest::newRow("walk") << true;
    }
    void v3ReportIsTheCallsError()
    {
        QFETCH(bool, walk);
        ZQSNMPManager manager;
        manager.setRemoteHost(m_agent.host4());
        manager.setRemotePort(m_agent.port());
        manager.setSNMPVersion(3);
        manager.setTimeout(5);
        manager.setUser(QStringLiteral("noauthuser"));
        manager.discover();
        QCOMPARE(manager.lastErrorCode(), 0);
        manager.setUser(QStringLiteral("nobody"));
        if (walk) {
            manager.walk(QStringLiteral("1.3.6.1.2.1.1"));
        } else {
            manager.setObjCount(1);
            manager.setObjId(0, kSysName);
            manager.sendGetRequest();
        }
        QCOMPARE(manager.lastErrorCode(), 328);
        QVERIFY2(manager.lastError().contains(QLatin1String("usmStatsUnknownUserNames")),
            qPrintable(manager.lastError()));
        QCOMPARE(manager.objCount(), walk ? 0 : 1);
        if (!walk)
            QCOMPARE(manager.objId(0), kSysName);
    }

private:
    // A blocking walk of the system group on the calling thread, by a manager that is gone
    // when it returns: its error code, and the objects walked in `walked`.
    int walkSystemGroup(QStringList *walked) const
    {
        ZQSNMPManager manager;
        manager.setRemoteHost(m_agent.host4());
        manager.setRemotePort(m_agent.port());
        manager.setCommunity(QString::fromLatin1(SnmpdFixture::readCommunity));
        manager.setTimeout(5);
        manager.walk(QStringLiteral("1.3.6.1.2.1.1"));
        for (int i = 0; i < manager.objCount(); ++i)
            *walked << manager.objId(i);
        return manager.lastErrorCode();
    }

    static QStringList oidsOf(const QStringList &peerLines)
    {
        QStringList oids;
        for (const QString &line : peerLines)
            oids << line.mid(1, line.indexOf(QLatin1String(" = ")) - 1);
        return oids;
    }

    SnmpdFixture m_agent;
};

QTEST_MAIN(TestZQSNMPManager)
#include "TestZQSNMPManager.moc"
