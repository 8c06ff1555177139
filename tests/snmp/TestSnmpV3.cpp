#include "RecordingManager.h"
#include "SnmpdFixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

namespace {

// The recording manager, also keeping the reports it saw.
class V3Manager : public RecordingManager
{
public:
    QStringList reports;

protected:
    void FireReport(std::uint32_t, int, const char *, const char *, int, const char *, int, int,
        int, const char *) override
    {
        reports.append(QString::fromUtf8(ObjCount() > 0 ? GetObjId(0) : ""));
    }
};

const QByteArray kLocalEngineId = QByteArray::fromHex("80001f8804") + "TarvikX";

} // namespace

class TestSnmpV3 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void getAndWalk_data();
    void getAndWalk();
    void discoveryFailures_data();
    void discoveryFailures();
    void wrongPrivacyPasswordIsDropped();
    void otherAgentNeedsDiscovery();
    void replyOutsideTimeWindowFails_data();
    void replyOutsideTimeWindowFails();
    void informAnswered_data();
    void informAnswered();

private:
    std::unique_ptr<V3Manager> managerFor(const SnmpdFixture::User &user);

    SnmpdFixture m_agent;
};

void TestSnmpV3::initTestCase()
{
    if (!SnmpdFixture::insideHarness())
        QSKIP("snmpd runs only inside the test harness (scripts/test.sh)");
    QString error;
    QVERIFY2(m_agent.start(&error), qPrintable(error));
}

std::unique_ptr<V3Manager> TestSnmpV3::managerFor(const SnmpdFixture::User &user)
{
    auto manager = std::make_unique<V3Manager>();
    manager->SetSNMPVersion(3);
    manager->SetRemoteHost("127.0.0.1");
    manager->SetRemotePort(m_agent.port());
    manager->SetTimeout(5);
    manager->SetUser(user.name.toUtf8().constData());
    manager->SetAuthenticationProtocol(user.authProtocol);
    manager->SetAuthenticationPassword(user.authPassword.toUtf8().constData());
    manager->SetEncryptionAlgorithm(user.privAlgorithm ? user.privAlgorithm : 1);
    manager->SetEncryptionPassword(user.privPassword.toUtf8().constData());
    return manager;
}

void TestSnmpV3::getAndWalk_data()
{
    QTest::addColumn<QString>("user");
    QTest::newRow("noAuthNoPriv") << QStringLiteral("noauthuser");
    QTest::newRow("authNoPriv MD5") << QStringLiteral("md5user");
    QTest::newRow("authNoPriv SHA") << QStringLiteral("shauser");
    QTest::newRow("authPriv MD5+DES") << QStringLiteral("md5desuser");
    QTest::newRow("authPriv SHA+AES") << QStringLiteral("shaaesuser");
}

void TestSnmpV3::getAndWalk()
{
    QFETCH(QString, user);
    auto manager = managerFor(SnmpdFixture::user(user));
    QCOMPARE(manager->Discover(), 0);
    QVERIFY(!manager->RemoteEngineId().IsEmpty());
    // With credentials the second exchange has taught us the agent's clock.
    QCOMPARE(manager->RemoteEngineBoots() > 0, !SnmpdFixture::user(user).authPassword.isEmpty());

    manager->SetObjCount(1);
    manager->SetObjId(0, "1.3.6.1.2.1.1.5.0");
    QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGet), 0);
    QCOMPARE(QString(manager->LastError()), QString());
    QCOMPARE(manager->ObjCount(), 1);
    QCOMPARE(QString(manager->GetObjId(0)), QStringLiteral("1.3.6.1.2.1.1.5.0"));
    QCOMPARE(manager->GetObjType(0), 4);
    QVERIFY(!manager->objValue(0).isEmpty());

    QCOMPARE(manager->Walk("1.3.6.1.2.1.1"), 0);
    QVERIFY(manager->ObjCount() > 5);
    for (int i = 0; i < manager->ObjCount(); ++i)
        QVERIFY(QString(manager->GetObjId(i)).startsWith(QLatin1String("1.3.6.1.2.1.1.")));
}

void TestSnmpV3::discoveryFailures_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("text");
    QTest::newRow("wrong authentication password")
        << QStringLiteral("shauser") << QStringLiteral("not the password")
        << QStringLiteral("Bad digest (invalid password).");
    QTest::newRow("unknown user") << QStringLiteral("nobody") << QStringLiteral("somepassword")
                                  << QStringLiteral("Discovery failed: unknown user.");
}

void TestSnmpV3::discoveryFailures()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, text);
    SnmpdFixture::User credentials = SnmpdFixture::user(QStringLiteral("shauser"));
    credentials.name = user;
    credentials.authPassword = password;
    auto manager = managerFor(credentials);
    QCOMPARE(manager->Discover(), 328);
    QCOMPARE(QString(manager->LastError()), text);
    // The agent's unauthenticated report teaches nothing about its clock.
    QCOMPARE(manager->RemoteEngineBoots(), 0u);
}

void TestSnmpV3::wrongPrivacyPasswordIsDropped()
{
    // snmpd checks the digest and the time window before it decrypts, so discovery succeeds; a
    // request encrypted with the wrong key decrypts to garbage that the agent drops without a
    // report, and the manager sees a time-out.
    SnmpdFixture::User credentials = SnmpdFixture::user(QStringLiteral("shaaesuser"));
    credentials.privPassword = QStringLiteral("not the privacy password");
    auto manager = managerFor(credentials);
    QCOMPARE(manager->Discover(), 0);
    manager->reports.clear();
    QCOMPARE(manager->configure("TimeoutInMilliseconds", "true"), 0);
    manager->SetTimeout(1500);
    manager->SetObjCount(1);
    manager->SetObjId(0, "1.3.6.1.2.1.1.5.0");
    QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGet), 301);
    QCOMPARE(QString(manager->LastError()), QStringLiteral("Timeout."));
    QVERIFY(manager->reports.isEmpty());
}

void TestSnmpV3::otherAgentNeedsDiscovery()
{
    auto manager = managerFor(SnmpdFixture::user(QStringLiteral("shauser")));
    QCOMPARE(manager->Discover(), 0);
    manager->SetRemotePort(m_agent.port());
    QVERIFY(!manager->RemoteEngineId().IsEmpty());
    QCOMPARE(manager->SetRemoteHost("127.0.0.2"), 0);
    QVERIFY(manager->RemoteEngineId().IsEmpty());
    QCOMPARE(manager->RemoteEngineBoots(), 0u);
    manager->SetRemoteHost("127.0.0.1");
    QCOMPARE(manager->Discover(), 0);
    manager->SetRemotePort(m_agent.port() + 1);
    QVERIFY(manager->RemoteEngineId().IsEmpty());
    // Authenticated requests need the agent's clock again.
    manager->SetRemotePort(m_agent.port());
    manager->SetObjCount(1);
    manager->SetObjId(0, "1.3.6.1.2.1.1.5.0");
    QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGet), 311);
}

void TestSnmpV3::replyOutsideTimeWindowFails_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("code");
    // The agent takes a clock up to 150 s off, so it answers; whether we take the answer is
    // up to our own window.
    QTest::newRow("inside our window") << 150 << 0;
    QTest::newRow("outside our window") << 30 << 320;
}

void TestSnmpV3::replyOutsideTimeWindowFails()
{
    QFETCH(int, window);
    QFETCH(int, code);
    auto manager = managerFor(SnmpdFixture::user(QStringLiteral("md5user")));
    QCOMPARE(manager->Discover(), 0);
    QCOMPARE(manager->configure("TimeWindow", QByteArray::number(window).constData()), 0);
    manager->SetRemoteEngineTime(manager->RemoteEngineTime() + 100);
    manager->SetObjCount(1);
    manager->SetObjId(0, "1.3.6.1.2.1.1.5.0");
    const QString asked = manager->objValue(0);

    QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGet), code);
    QCOMPARE(manager->ObjCount(), 1);
    QCOMPARE(manager->responses.size(), code ? 0 : 1);
    if (!code) {
        QCOMPARE(manager->GetObjType(0), 4);
        QVERIFY(manager->objValue(0) != asked);
        return;
    }
    QCOMPARE(QString(manager->LastError()),
        QStringLiteral("Invalid packet timing parameters. Packet ignored."));
    // The binding stays as the Get sent it.
    QCOMPARE(manager->GetObjType(0), 5);
    QCOMPARE(manager->objValue(0), asked);
}

void TestSnmpV3::informAnswered_data()
{
    QTest::addColumn<QString>("user");
    QTest::newRow("noAuthNoPriv") << QStringLiteral("noauthuser");
}

void TestSnmpV3::informAnswered()
{
    QFETCH(QString, user);
    const SnmpdFixture::User credentials = SnmpdFixture::user(user);
    auto manager = managerFor(credentials);
    manager->SetLocalEngineId(kLocalEngineId.constData(), kLocalEngineId.size());
    const int port = SnmpdFixture::freeUdpPort();
    QCOMPARE(manager->SetLocalPort(port), 0);
    QCOMPARE(manager->SetActive(true), 0);

    // We are the authoritative engine of an inform, and a manager does not answer discovery
    // requests: the tool is told our engine id. (An authenticated inform would also need our
    // clock; the tool sends boots and time 0 and waits for a time-window report, which a
    // manager does not send.)
    const QStringList arguments { "-v3", "-r", "0", "-t", "2", "-u", credentials.name, "-l",
        "noAuthNoPriv", "-e", "0x" + kLocalEngineId.toHex(),
        QStringLiteral("udp:127.0.0.1:%1").arg(port), "", "1.3.6.1.6.3.1.1.5.1",
        "1.3.6.1.2.1.1.5.0", "s", "lab" };
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MIBS"), QString());
    env.insert(QStringLiteral("MIBDIRS"), QString());
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("snmpinform"), arguments);
    QVERIFY(tool.waitForStarted(5000));
    QElapsedTimer clock;
    clock.start();
    while (tool.state() != QProcess::NotRunning && clock.elapsed() < 20000) {
        manager->pump();
        tool.waitForFinished(10);
    }
    QCOMPARE(tool.state(), QProcess::NotRunning);
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    QCOMPARE(manager->informs.size(), 1);
}

QTEST_GUILESS_MAIN(TestSnmpV3)
#include "TestSnmpV3.moc"
