#include "lab/Lab.h"
#include "lab/NoFreeDescriptors.h"
#include "scan/ping/ZQHostOnlineStatusChecker.h"

#include <QtTest>

namespace {

struct Recorder : ZQHostOnlineStatusCheckerDelegate
{
    QStringList events;
    void didStartCheck(ZQHostOnlineStatusChecker *c) override
    {
        events << QString("start:%1").arg(c->hostStatus());
    }
    void hostIsAlive(ZQHostOnlineStatusChecker *c) override
    {
        events << QString("alive:%1").arg(c->hostStatus());
    }
    void hostDisappeared(ZQHostOnlineStatusChecker *c) override
    {
        events << QString("gone:%1").arg(c->hostStatus());
    }
    void hostNotFoundAfterThreePings(ZQHostOnlineStatusChecker *c) override
    {
        events << QString("notfound:%1").arg(c->hostStatus());
    }
    void gaveUpLookingForHost(ZQHostOnlineStatusChecker *c) override
    {
        events << QString("gaveup:%1").arg(c->hostStatus());
    }
    void cannotPingHost(ZQHostOnlineStatusChecker *c) override
    {
        events << QString("cannot:%1").arg(c->hostStatus());
    }
};

} // namespace

class TestZQHostOnlineStatusChecker : public QObject
{
    Q_OBJECT

private slots:
    void invalidAddressStaysSilent_data();
    void invalidAddressStaysSilent();
    void answeringHostIsAlive();
    void silentHostIsGivenUp();
    void hostGoesAwayAndComesBack();
    void socketFailureIsTold();
};

void TestZQHostOnlineStatusChecker::invalidAddressStaysSilent_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("empty") << "";
    QTest::newRow("malformed") << "300.1.2";
    QTest::newRow("name") << "localhost";
}

void TestZQHostOnlineStatusChecker::invalidAddressStaysSilent()
{
    QFETCH(QString, address);
    Recorder recorder;
    ZQHostOnlineStatusChecker checker(address, &recorder);
    QCOMPARE(checker.hostStatus(), qint32(0));
    checker.start();
    QCOMPARE(checker.hostStatus(), qint32(1));
    QTest::qWait(200);
    QVERIFY(recorder.events.isEmpty());
}

void TestZQHostOnlineStatusChecker::answeringHostIsAlive()
{
    TARVIK_REQUIRE_LAB();
    Recorder recorder;
    ZQHostOnlineStatusChecker checker(lab::Lab::host("h1").ip, &recorder);
    checker.start();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.events.size() >= 2, 5000);
    QCOMPARE(recorder.events, QStringList({ "start:1", "alive:2" }));
    QVERIFY(checker.hostIsOnline());
    // Without keepPinging the first reply ends the pinging.
    QTRY_VERIFY(!checker.pingScanner()->isPinging());
}

void TestZQHostOnlineStatusChecker::silentHostIsGivenUp()
{
    TARVIK_REQUIRE_LAB();
    Recorder recorder;
    ZQHostOnlineStatusChecker checker(lab::Lab::hostWithRole("silent").ip, &recorder);
    checker.start();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains("gaveup:5"), 8000);
    QCOMPARE(recorder.events.mid(0, 3), QStringList({ "start:1", "notfound:4", "gaveup:5" }));
    QVERIFY(!checker.hostIsOnline());
}

void TestZQHostOnlineStatusChecker::hostGoesAwayAndComesBack()
{
    TARVIK_REQUIRE_LAB();
    const lab::LabHost host = lab::Lab::host("h1");
    Recorder recorder;
    ZQHostOnlineStatusChecker checker(host.ip, &recorder);
    checker.setKeepPinging(true);
    checker.start();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains("alive:2"), 5000);
    QCOMPARE(lab::Lab::runIn(host.ns, { "ip", "link", "set", "eth0", "down" }).exitCode, 0);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains("gone:3"), 8000);
    QCOMPARE(lab::Lab::runIn(host.ns, { "ip", "link", "set", "eth0", "up" }).exitCode, 0);
    lab::Lab::runIn(host.ns, { "ip", "route", "replace", "default", "via", lab::Lab::gatewayIp() });
    QTRY_VERIFY_WITH_TIMEOUT(recorder.events.count("alive:2") == 2, 10000);
    // Disappeared once, not once per lost echo.
    QCOMPARE(recorder.events.count("gone:3"), 1);
    QCOMPARE(checker.hostStatus(), qint32(2));
}

// A pinger that gets no socket (the process has used up its descriptors) is reported with what
// failed, not left "checking" for ever, and not taken for a ping that is not permitted.
void TestZQHostOnlineStatusChecker::socketFailureIsTold()
{
    TARVIK_REQUIRE_LAB();
    Recorder recorder;
    ZQHostOnlineStatusChecker checker(lab::Lab::host("h1").ip, &recorder);
    // A first check, with descriptors to spare, gets the pinger's threads going; without the
    // keepPinging the first reply ends its pinging again.
    checker.start();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains("alive:2"), 5000);
    QTRY_VERIFY(!checker.pingScanner()->isPinging());
    recorder.events.clear();
    {
        const lab::NoFreeDescriptors noDescriptors;
        QVERIFY(noDescriptors.active());
        checker.start();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.events.size() >= 2, 5000);
    }
    QCOMPARE(recorder.events, QStringList({ "start:1", "cannot:7" }));
    QCOMPARE(checker.hostStatus(), qint32(ZQHostOnlineStatusChecker::PingFailed));
    QCOMPARE(checker.pingFailure().code, EMFILE);
}

QTEST_GUILESS_MAIN(TestZQHostOnlineStatusChecker)
#include "TestZQHostOnlineStatusChecker.moc"
