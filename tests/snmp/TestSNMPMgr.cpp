/*
 * Runs RecordingManager against a real snmpd started by SnmpdFixture and checks its answers
 * against the net-snmp command-line tools run on the same agent. Each test builds a fresh manager
 * through managerForAgent, which points it at the fixture's port with the read community and a
 * nonzero timeout, so DoAction waits for the reply and leaves the results in the object list. The
 * inform and trap tests run a peer tool as a child process and keep calling pump() on the manager
 * while the tool runs, because the manager reads its socket only when pumped. initTestCase must
 * start the agent first; outside the harness QSKIP there skips the whole test case.
 */
#include "RecordingManager.h"
#include "SnmpdFixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QUdpSocket>
#include <QtTest>

namespace {

// One line of `snmpwalk -On` output split into three parts: the OID without its leading dot, the
// type label, and the value text.
struct PeerEntry
{
    QString oid;
    QString type;
    QString value;
};

// Lines of `snmpwalk -On` output: ".1.3.6.1.2.1.1.1.0 = STRING: text".
QList<PeerEntry> parsePeerWalk(const QStringList &lines)
{
    QList<PeerEntry> entries;
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1Char('.')))
            continue; // continuation of a multi-line string
        // Worked example: for ".1.3.6.1.2.1.1.1.0 = STRING: text", equals is 18, so the OID is
        // "1.3.6.1.2.1.1.1.0" and rest is "STRING: text", which gives type "STRING" and value
        // "text".
        const int equals = line.indexOf(QLatin1String(" = "));
        const QString rest = line.mid(equals + 3);
        // The colon must come after at least one character; when there is no "TYPE: " prefix, the
        // whole remainder becomes the type and the value is left empty.
        const int colon = rest.indexOf(QLatin1String(": "));
        entries.append({ line.left(equals).mid(1), colon > 0 ? rest.left(colon) : rest,
            colon > 0 ? rest.mid(colon + 2) : QString() });
    }
    return entries;
}

// Copies the test's own environment but gives MIBS and MIBDIRS empty values, so the peer tools do
// not pick up whatever MIB settings the host has.
QProcessEnvironment toolEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MIBS"), QString());
    env.insert(QStringLiteral("MIBDIRS"), QString());
    return env;
}

} // namespace

// Tests the manager against a live agent. The only state kept between tests is m_agent.
class TestSNMPMgr : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void getValue();
    void getNextAndBulk();
    void setThenGet();
    void walkEqualsPeerTools_data();
    void walkEqualsPeerTools();
    void silentAgentTimesOut();
    void asynchronousRequests();
    void walkNeedsTimeout();
    void informAnsweredOnlyWhenWeRespond_data();
    void informAnsweredOnlyWhenWeRespond();
    void trapsReachTrapPath_data();
    void trapsReachTrapPath();

private:
    // Returns a new manager for the fixture's agent with the read community and a timeout of 5 in
    // the default unit. Tests change any of these afterwards as they need.
    std::unique_ptr<RecordingManager> managerForAgent(bool ipv6 = false);
    // Starts a net-snmp tool that talks to `manager`, and pumps the manager until it ends.
    int runToolAgainst(
        RecordingManager &manager, const QString &program, const QStringList &arguments);

    // The snmpd started once in initTestCase and shared by every test; each manager sends its
    // requests to the port of this agent.
    SnmpdFixture m_agent;
};

void TestSNMPMgr::initTestCase()
{
    if (!SnmpdFixture::insideHarness())
        QSKIP("snmpd runs only inside the test harness (scripts/test.sh)");
    QString error;
    QVERIFY2(m_agent.start(&error), qPrintable(error));
}

std::unique_ptr<RecordingManager> TestSNMPMgr::managerForAgent(bool ipv6)
{
    auto manager = std::make_unique<RecordingManager>();
    manager->SetCommunity(SnmpdFixture::readCommunity);
    if (ipv6)
        manager->configure("UseIPv6", "true");
    manager->SetRemoteHost(ipv6 ? "::1" : "127.0.0.1");
    manager->SetRemotePort(m_agent.port());
    // A nonzero timeout makes DoAction block until the reply arrives; asynchronousRequests sets 0
    // instead so that DoAction returns as soon as the request is sent.
    manager->SetTimeout(5);
    return manager;
}

int TestSNMPMgr::runToolAgainst(
    RecordingManager &manager, const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.setProcessEnvironment(toolEnvironment());
    tool.start(program, arguments);
    if (!tool.waitForStarted(5000))
        return -1;
    QElapsedTimer clock;
    clock.start();
    // Each round reads the manager's socket and then waits at most 10 ms for the tool, so informs
    // get answered while the tool is still waiting. After 20 s the loop gives up.
    while (tool.state() != QProcess::NotRunning && clock.elapsed() < 20000) {
        manager.pump();
        tool.waitForFinished(10);
    }
    // A tool that is still running is killed and reaped, so no child process outlives the test.
    if (tool.state() != QProcess::NotRunning) {
        tool.kill();
        tool.waitForFinished();
        return -1;
    }
    // Returns -1 when the tool did not start, ran too long or crashed; otherwise it returns the
    // tool's own exit code.
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

void TestSNMPMgr::getValue()
{
    auto manager = managerForAgent();
    manager->SetObjCount(1);
    manager->SetObjId(0, "1.3.6.1.2.1.1.5.0");
    // The request id is read before the Get so the test can check that one request advances it by
    // exactly one.
    const quint32 requestId = manager->RequestId();
    QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGet), 0);
    QCOMPARE(manager->ObjCount(), 1);
    // Type number 4 must pair with the name "OctetString" that GetObjTypeString gives.
    QCOMPARE(manager->GetObjType(0), 4);
    QCOMPARE(QString(manager->GetObjTypeString(0)), QStringLiteral("OctetString"));
    QCOMPARE(manager->CurrentAction(), 0);
    QCOMPARE(manager->RequestId(), requestId + 1);
    // -Oqv makes snmpget print only the value. String values can be printed in double quotes, and
    // those quotes are stripped below before the comparison.
    const QByteArray peer = SnmpdFixture::runTool(QStringLiteral("snmpget"),
        { "-v2c", "-c", "public", "-On", "-Oqv", m_agent.peerAddress(), "1.3.6.1.2.1.1.5.0" });
    QString expected = QString::fromUtf8(peer).trimmed();
    if (expected.startsWith(QLatin1Char('"')) && expected.endsWith(QLatin1Char('"')))
        expected = expected.mid(1, expected.size() - 2);
    QCOMPARE(manager->objValue(0), expected);
    // RecordingManager logs each response it gets; a single Get must leave exactly one entry, and
    // that entry must read noError.
    QCOMPARE(manager->responses.size(), 1);
    QCOMPARE(manager->responses[0].text, QStringLiteral("noError"));
}

void TestSNMPMgr::getNextAndBulk()
{
    auto manager = managerForAgent();
    manager->SetObjCount(1);
    manager->SetObjId(0, "1.3.6.1.2.1.1.1.0");
    // GetNext replaces the OID in slot 0 with the next OID in the agent's tree; after sysDescr.0
    // the next one is 1.3.6.1.2.1.1.2.0.
    QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGetNext), 0);
    QCOMPARE(QString(manager->GetObjId(0)), QStringLiteral("1.3.6.1.2.1.1.2.0"));
    QCOMPARE(manager->GetObjType(0), 6);

    // The list goes back to one object before the bulk request. With bulk fields (0, 5) the reply
    // fills five objects that start after 1.3.6.1.2.1.1, so slot 2 is the third system scalar.
    manager->SetObjCount(1);
    manager->SetObjId(0, "1.3.6.1.2.1.1");
    manager->SetBulkFields(0, 5);
    QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGetBulk), 0);
    QCOMPARE(manager->ObjCount(), 5);
    QCOMPARE(QString(manager->GetObjId(0)), QStringLiteral("1.3.6.1.2.1.1.1.0"));
    QCOMPARE(QString(manager->GetObjId(2)), QStringLiteral("1.3.6.1.2.1.1.3.0"));
    QCOMPARE(manager->GetObjType(2), 67);
}

void TestSNMPMgr::setThenGet()
{
    auto manager = managerForAgent();
    // The Set needs the write community; the read community is put back before the Get that
    // follows.
    manager->SetCommunity(SnmpdFixture::writeCommunity);
    manager->SetObjCount(1);
    manager->SetObjId(0, "1.3.6.1.2.1.1.6.0");
    manager->SetObjType(0, 4);
    // The length 10 is the byte count of "lab rack 3".
    manager->SetObjValue(0, "lab rack 3", 10);
    QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionSet), 0);
    QCOMPARE(manager->ErrorStatus(), 0);

    manager->SetCommunity(SnmpdFixture::readCommunity);
    // The value is cleared to length 0 so the Get's result cannot be the leftover text of the Set.
    manager->SetObjValue(0, "", 0);
    QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGet), 0);
    QCOMPARE(manager->objValue(0), QStringLiteral("lab rack 3"));

    // The read-only community is refused by the agent: an error status, not a failure.
    manager->SetObjType(0, 4);
    // The length 9 is the byte count of "elsewhere"; the type is set again because the Get may
    // have replaced it.
    manager->SetObjValue(0, "elsewhere", 9);
    QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionSet), 0);
    QVERIFY(manager->ErrorStatus() > 0);
    // ErrorDescription must be the standard name of whatever error status the agent sent back.
    QCOMPARE(QString(manager->ErrorDescription()),
        QString(snmp::SNMPEntity::ErrorStatusName(manager->ErrorStatus())));
}

void TestSNMPMgr::walkEqualsPeerTools_data()
{
    // Each row walks a whole group, a table, or a single column, plus one IPv4 subtree done again
    // over IPv6.
    QTest::addColumn<QString>("subtree");
    QTest::addColumn<bool>("ipv6");
    QTest::newRow("system group") << QStringLiteral("1.3.6.1.2.1.1") << false;
    QTest::newRow("interfaces table") << QStringLiteral("1.3.6.1.2.1.2.2") << false;
    QTest::newRow("interface names") << QStringLiteral("1.3.6.1.2.1.2.2.1.2") << false;
    QTest::newRow("system group over IPv6") << QStringLiteral("1.3.6.1.2.1.1") << true;
}

void TestSNMPMgr::walkEqualsPeerTools()
{
    QFETCH(QString, subtree);
    QFETCH(bool, ipv6);
    auto manager = managerForAgent(ipv6);
    // The manager walks first. Each peer walk then runs once without bulk requests and once with
    // them, and both must list exactly the same OIDs in the same order.
    QCOMPARE(manager->Walk(subtree.toUtf8().constData()), 0);

    for (bool bulk : { false, true }) {
        const QList<PeerEntry> peer = parsePeerWalk(m_agent.walkWithPeer(subtree, bulk, ipv6));
        QVERIFY(!peer.isEmpty());
        QCOMPARE(manager->ObjCount(), int(peer.size()));
        for (int i = 0; i < peer.size(); ++i) {
            QCOMPARE(QString(manager->GetObjId(i)), peer[i].oid);
            // Counters and clocks move between the walks; fixed values must agree.
            if (peer[i].type == QLatin1String("INTEGER"))
                QCOMPARE(manager->objValue(i),
                    peer[i].value.section(QLatin1Char('('), -1).remove(QLatin1Char(')')));
            // OID values are printed by the peer with a leading dot, which mid(1) drops.
            if (peer[i].type == QLatin1String("OID"))
                QCOMPARE(manager->objValue(i), peer[i].value.mid(1));
        }
    }
}

void TestSNMPMgr::silentAgentTimesOut()
{
    // Bound to a free loopback port and never read, so requests get no answer but still arrive.
    QUdpSocket silent;
    QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
    auto manager = managerForAgent();
    manager->SetRemotePort(silent.localPort());
    // With TimeoutInMilliseconds set, the 300 on the next line means 300 ms rather than the
    // default unit.
    QCOMPARE(manager->configure("TimeoutInMilliseconds", "yes"), 0);
    manager->SetTimeout(300);
    manager->SetObjCount(1);
    manager->SetObjId(0, "1.3.6.1.2.1.1.1.0");
    QElapsedTimer clock;
    clock.start();
    // The timeout returns 301 and sets LastError to "Timeout."; the manager must then be idle,
    // with no action running and nothing waited for.
    QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGet), 301);
    // The lower bound of 250 ms, not 300, leaves room for timer slack.
    QVERIFY(clock.elapsed() >= 250);
    QCOMPARE(QString(manager->LastError()), QStringLiteral("Timeout."));
    QCOMPARE(manager->CurrentAction(), 0);
    QVERIFY(!manager->IsWaiting());
    // Proves that the request was really sent and went unanswered.
    QVERIFY(silent.hasPendingDatagrams());
}

void TestSNMPMgr::asynchronousRequests()
{
    auto manager = managerForAgent();
    // Timeout 0 makes DoAction return once the request is sent. A second Get is therefore accepted
    // while the first one is still outstanding.
    manager->SetTimeout(0);
    manager->SetObjCount(1);
    manager->SetObjId(0, "1.3.6.1.2.1.1.5.0");
    const quint32 first = manager->RequestId();
    QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGet), 0);
    QCOMPARE(manager->CurrentAction(), 0);
    QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGet), 0);
    // The condition itself calls pump(), so each retry of QTRY reads any replies that have
    // arrived. The replies carry consecutive request ids and come from the agent's port.
    QTRY_VERIFY_WITH_TIMEOUT(manager->pump() && manager->responses.size() == 2, 5000);
    QCOMPARE(manager->responses[0].requestId, first);
    QCOMPARE(manager->responses[1].requestId, first + 1);
    QCOMPARE(manager->responses[0].port, m_agent.port());
}

void TestSNMPMgr::walkNeedsTimeout()
{
    auto manager = managerForAgent();
    manager->SetTimeout(0);
    // Walk with timeout 0 is refused with 312 before any packet is sent, so the socket never
    // opens.
    QCOMPARE(manager->Walk("1.3.6.1.2.1.1"), 312);
    QCOMPARE(QString(manager->LastError()),
        QStringLiteral("Timeout must be positive for the requested operation."));
    QVERIFY(!manager->IsActive()); // nothing was sent
}

void TestSNMPMgr::informAnsweredOnlyWhenWeRespond_data()
{
    // respond is written into informRespond. A value of 1 lets the inform be answered and the tool
    // exit 0, and a value of 0 leaves the tool with no reply, so it fails.
    QTest::addColumn<int>("respond");
    QTest::addColumn<bool>("toolSucceeds");
    QTest::newRow("answered") << 1 << true;
    QTest::newRow("handler declines") << 0 << false;
}

void TestSNMPMgr::informAnsweredOnlyWhenWeRespond()
{
    QFETCH(int, respond);
    QFETCH(bool, toolSucceeds);
    auto manager = managerForAgent();
    // The manager listens on a known free port so that snmpinform can be told where to send;
    // SetActive(true) opens the socket.
    const int port = SnmpdFixture::freeUdpPort();
    QCOMPARE(manager->SetLocalPort(port), 0);
    QCOMPARE(manager->SetActive(true), 0);
    manager->informRespond = respond;
    // -r 0 and -t 2 give the tool a single two-second attempt, well inside the 20 s that
    // runToolAgainst allows.
    const int exitCode = runToolAgainst(*manager, QStringLiteral("snmpinform"),
        { "-v2c", "-c", "public", "-r", "0", "-t", "2",
            QStringLiteral("udp:127.0.0.1:%1").arg(port), "", "1.3.6.1.6.3.1.1.5.1",
            "1.3.6.1.2.1.1.5.0", "s", "lab" });
    QCOMPARE(exitCode == 0, toolSucceeds);
    // The inform is recorded once whether or not it is answered. Answering it must not change the
    // remote host or port that the manager sends its requests to.
    QCOMPARE(manager->informs.size(), 1);
    QCOMPARE(manager->informs[0].address, QStringLiteral("127.0.0.1"));
    // The answer went to the sender; the agent we talk to stays the one configured.
    QCOMPARE(QString::fromStdString(manager->GetRemoteHost()), QStringLiteral("127.0.0.1"));
    QCOMPARE(manager->GetRemotePort(), m_agent.port());
    QVERIFY(manager->badPackets.isEmpty());
}

void TestSNMPMgr::trapsReachTrapPath_data()
{
    // The "%1" placeholder in each argument list is replaced at run time with the manager's
    // listening address.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("trapOid");
    QTest::newRow("v2c") << QStringList { "-v2c", "-c", "public", "%1", "",
        "1.3.6.1.4.1.8072.2.3.0.1" }
                         << QStringLiteral("1.3.6.1.4.1.8072.2.3.0.1");
    // v1 row: enterprise 1.3.6.1.4.1.8072, generic 6, specific 17, and the trap is expected to
    // arrive as 1.3.6.1.4.1.8072.6.17.
    QTest::newRow("v1 enterprise specific") << QStringList { "-v1", "-c", "public", "%1",
        "1.3.6.1.4.1.8072", "127.0.0.1", "6", "17", "" }
                                            << QStringLiteral("1.3.6.1.4.1.8072.6.17");
}

void TestSNMPMgr::trapsReachTrapPath()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, trapOid);
    auto manager = managerForAgent();
    const int port = SnmpdFixture::freeUdpPort();
    QCOMPARE(manager->SetLocalPort(port), 0);
    QCOMPARE(manager->SetActive(true), 0);
    arguments.replaceInStrings(QStringLiteral("%1"), QStringLiteral("udp:127.0.0.1:%1").arg(port));
    QCOMPARE(runToolAgainst(*manager, QStringLiteral("snmptrap"), arguments), 0);
    // snmptrap exits without waiting for an answer, so the trap may still be unread; pumping
    // continues until exactly one trap is recorded.
    QTRY_VERIFY_WITH_TIMEOUT(manager->pump() && manager->traps.size() == 1, 5000);
    QCOMPARE(manager->traps[0].oid, trapOid);
    QVERIFY(manager->badPackets.isEmpty());
}

QTEST_GUILESS_MAIN(TestSNMPMgr)
#include "TestSNMPMgr.moc"
