#include "AgentProxy.h"
#include "FakeAgent.h"
#include "RecordingManager.h"
#include "SnmpdFixture.h"
#include "snmp/ComponentBase.h"
#include "snmp/usm/UsmClock.h"
#include "snmp/usm/UsmUser.h"
#include "snmp/usm/V3Message.h"

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

namespace {

// The recording manager, also keeping the reports it saw and counting what it sent.
class V3Manager : public RecordingManager
{
public:
    QStringList reports;
    QStringList discoveries; // engine ids of onDiscoveryResponse, in hex
    QStringList values; // the first binding's value of each response
    int sent = 0;
    // Runs (once) inside the next onResponse, as a caller's handler that sends its next request.
    std::function<void()> afterResponse;

protected:
    void FireResponse(std::uint32_t requestId, int version, const char *community, const char *user,
        int level, const char *address, int port, int errorIndex, int errorStatus,
        const char *description) override
    {
        RecordingManager::FireResponse(requestId, version, community, user, level, address, port,
            errorIndex, errorStatus, description);
        values.append(ObjCount() > 0 ? objValue(0) : QString());
        if (afterResponse)
            std::exchange(afterResponse, nullptr)();
    }
    void FireDiscoveryResponse(const snmp::ShortInlineBuffer &engineId, std::uint32_t,
        std::uint32_t, const char *, int, const char *, int) override
    {
        discoveries.append(QByteArray(engineId.Text(), int(engineId.Length())).toHex());
    }
    void FireReport(std::uint32_t, int, const char *, const char *, int, const char *, int, int,
        int, const char *) override
    {
        reports.append(QString::fromUtf8(ObjCount() > 0 ? GetObjId(0) : ""));
    }
    void FirePacketTrace(const std::uint8_t *, int, int direction, const char *, int) override
    {
        if (direction == DirectionOut)
            ++sent;
    }
};

const char *const kSysName = "1.3.6.1.2.1.1.5.0";
const char *const kSysContact = "1.3.6.1.2.1.1.4.0";
const QString kNotInTimeWindows = QStringLiteral("1.3.6.1.6.3.15.1.1.2.0");
const QString kUnknownUserNames = QStringLiteral("1.3.6.1.6.3.15.1.1.3.0");
const QString kUnsupportedSecLevels = QStringLiteral("1.3.6.1.6.3.15.1.1.1.0");
const QString kUnknownEngineIds = QStringLiteral("1.3.6.1.6.3.15.1.1.4.0");
const QString kWrongDigests = QStringLiteral("1.3.6.1.6.3.15.1.1.5.0");

// What an administrator changes on the agent after a manager has talked to it.
enum class AgentChange
{
    PasswordChanged,
    UserRemoved,
    OtherEngineIdAsked,
    BootsForgotten,
    BootsRose,
    NewEngine
};

// Every request a manager sends the agent; a walk is a loop of GetNext.
enum class Request
{
    Get,
    GetNext,
    GetBulk,
    Set,
    Walk
};

// Asks for sysName (Set: writes sysContact) the way `request` does; the engine's code.
int ask(V3Manager &manager, Request request)
{
    if (request == Request::Walk)
        return manager.Walk("1.3.6.1.2.1.1");
    manager.SetObjCount(1);
    manager.SetObjId(0, request == Request::Set ? kSysContact : kSysName);
    switch (request) {
    case Request::Get:
        return manager.DoAction(snmp::SNMPEntity::ActionGet);
    case Request::GetNext:
        manager.SetObjId(0, "1.3.6.1.2.1.1.4");
        return manager.DoAction(snmp::SNMPEntity::ActionGetNext);
    case Request::GetBulk:
        manager.SetObjId(0, "1.3.6.1.2.1.1.4");
        manager.SetBulkFields(0, 2);
        return manager.DoAction(snmp::SNMPEntity::ActionGetBulk);
    default:
        manager.SetObjType(0, 4);
        manager.SetObjValue(0, "lab admin", 9);
        return manager.DoAction(snmp::SNMPEntity::ActionSet);
    }
}

// What a successful `request` left in the list: sysName's value, sysContact as written, or
// the system group.
bool answered(V3Manager &manager, Request request)
{
    switch (request) {
    case Request::Get:
        return manager.ObjCount() == 1 && QString(manager.GetObjId(0)) == kSysName
            && manager.GetObjType(0) == 4 && !manager.objValue(0).isEmpty();
    case Request::GetNext:
    case Request::GetBulk:
        return manager.ObjCount() >= 1 && QString(manager.GetObjId(0)) == kSysContact;
    case Request::Set:
        return manager.ObjCount() == 1 && manager.objValue(0) == QLatin1String("lab admin");
    case Request::Walk:
        return manager.ObjCount() > 5;
    }
    return false;
}

const QByteArray kLocalEngineId = QByteArray::fromHex("80001f8804") + "TarvikX";

// A Response that anyone on the path can send to a request that travels in the clear (a
// discovery): flags 0, no digest, no engine id, the request's msgID and request-id copied, and
// `user` as its user name. Empty when the request cannot be read.
QByteArray forgedResponse(const QByteArray &request, const QByteArray &user)
{
    const snmp::ber::View packet { reinterpret_cast<const std::uint8_t *>(request.constData()),
        std::size_t(request.size()) };
    snmp::V3Header header;
    snmp::UsmUser sender;
    snmp::InlineBuffer plain, contextEngineId, contextName, pdu, datagram;
    std::uint8_t tag = 0;
    snmp::ber::View contents;
    snmp::SNMPMessage asked;
    snmp::VarBindList askedList;
    if (snmp::ParseV3Headers(packet, header, sender) != 0
        || snmp::ReadScopedPdu(header, sender, plain, contextEngineId, contextName, tag, contents)
            != 0
        || asked.ParsePduContents(tag, contents, askedList) != 0)
        return {};
    snmp::SNMPMessage out;
    out.requestId = asked.requestId;
    snmp::VarBindList list;
    list.SetCount(1);
    list.At(0)->oid.Assign(kSysName);
    list.At(0)->value.Assign("forged");
    if (out.BuildPdu(snmp::SNMPMessage::Response, false, list, pdu) != 0)
        return {};
    snmp::V3Header reply;
    reply.msgId = header.msgId;
    snmp::UsmUser forger;
    forger.SetUserName(user.constData(), std::size_t(user.size()));
    snmp::ComponentBase errors;
    // Built as an answer of the sender's own engine: unconfirmed, so its flags are 0.
    if (snmp::BuildV3Message(4, reply, forger, 0, snmp::ber::ViewOf(contextEngineId),
            snmp::ber::ViewOf(contextName), snmp::ber::ViewOf(pdu), datagram, errors)
        != 0)
        return {};
    return QByteArray(reinterpret_cast<const char *>(datagram.Data()), int(datagram.Length()));
}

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
    void reportAnsweringRequestIsAnError_data();
    void reportAnsweringRequestIsAnError();
    void skewedClockIsLearntFromReport_data();
    void skewedClockIsLearntFromReport();
    void restartedAgentIsAskedAgain_data();
    void restartedAgentIsAskedAgain();
    void reportForKnownUserEndsRequest_data();
    void reportForKnownUserEndsRequest();
    void replyToEarlierRunIsRefused();
    void asyncRequestAfterRestartIsAnswered_data();
    void asyncRequestAfterRestartIsAnswered();
    void forgedClockReportFailsDiscovery();
    void requestFromReplyHandlerKeepsRemedies_data();
    void requestFromReplyHandlerKeepsRemedies();
    void changedEngineIdIsLearntAgain_data();
    void changedEngineIdIsLearntAgain();
    void asyncDiscoveryLearnsTheAnswer_data();
    void asyncDiscoveryLearnsTheAnswer();
    void unmatchedRepliesAreRefused_data();
    void unmatchedRepliesAreRefused();
    void forgedResponseNeverEndsADiscovery_data();
    void forgedResponseNeverEndsADiscovery();
    void manyOpenAsyncRequestsAreAllAnswered();

private:
    std::unique_ptr<V3Manager> managerFor(const SnmpdFixture::User &user, int port = 0);

    SnmpdFixture m_agent;
};

void TestSnmpV3::initTestCase()
{
    if (!SnmpdFixture::insideHarness())
        QSKIP("snmpd runs only inside the test harness (scripts/test.sh)");
    QString error;
    QVERIFY2(m_agent.start(&error), qPrintable(error));
}

std::unique_ptr<V3Manager> TestSnmpV3::managerFor(const SnmpdFixture::User &user, int port)
{
    auto manager = std::make_unique<V3Manager>();
    manager->SetSNMPVersion(3);
    manager->SetRemoteHost("127.0.0.1");
    manager->SetRemotePort(port ? port : m_agent.port());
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
    QTest::newRow("unknown user")
        << QStringLiteral("nobody") << QStringLiteral("somepassword")
        << QStringLiteral("Discovery failed: unknown user (usmStatsUnknownUserNames).");
    QTest::newRow("user without authentication")
        << QStringLiteral("noauthuser") << QStringLiteral("somepassword")
        << QStringLiteral(
               "Discovery failed: unsupported security level (usmStatsUnsupportedSecLevels).");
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
    // up to our own window. An answer dropped ends nothing: the request waits until its
    // time-out.
    QTest::newRow("inside our window") << 150 << 0;
    QTest::newRow("outside our window") << 30 << 301;
}

void TestSnmpV3::replyOutsideTimeWindowFails()
{
    QFETCH(int, window);
    QFETCH(int, code);
    auto manager = managerFor(SnmpdFixture::user(QStringLiteral("md5user")));
    QCOMPARE(manager->Discover(), 0);
    QCOMPARE(manager->configure("TimeWindow", QByteArray::number(window).constData()), 0);
    QCOMPARE(manager->configure("TimeoutInMilliseconds", "true"), 0);
    manager->SetTimeout(1500);
    manager->SetRemoteEngineTime(manager->RemoteEngineTime() + 100);
    manager->SetObjCount(1);
    manager->SetObjId(0, "1.3.6.1.2.1.1.5.0");
    // What the binding held before (an earlier answer).
    manager->SetObjType(0, 4);
    manager->SetObjValue(0, "old value", 9);
    const QString asked = manager->objValue(0);

    QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGet), code);
    QCOMPARE(manager->ObjCount(), 1);
    QCOMPARE(manager->responses.size(), code ? 0 : 1);
    if (!code) {
        QCOMPARE(manager->GetObjType(0), 4);
        QVERIFY(manager->objValue(0) != asked);
        return;
    }
    QCOMPARE(QString(manager->LastError()), QStringLiteral("Timeout."));
    QCOMPARE(manager->errors.size(), 1);
    QCOMPARE(manager->errors[0].text,
        QStringLiteral("Invalid packet timing parameters. Packet ignored."));
    // The binding stays as the Get sent it: a Null, without the value it held before.
    QCOMPARE(manager->GetObjType(0), 5);
    QCOMPARE(manager->objValue(0), QString());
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

Q_DECLARE_METATYPE(Request)

void TestSnmpV3::reportAnsweringRequestIsAnError_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("askAs");
    QTest::addColumn<QString>("privPassword");
    QTest::addColumn<Request>("request");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("counterName");
    const QString unknown = QStringLiteral("usmStatsUnknownUserNames");
    const QString level = QStringLiteral("usmStatsUnsupportedSecLevels");
    // Discovered as a known user, then asked as one the agent does not know, or at a level
    // the user does not have (privacy for a user without it).
    QTest::newRow("get, unknown user") << "shauser"
                                       << "nobody"
                                       << "" << Request::Get << kUnknownUserNames << unknown;
    QTest::newRow("get, unknown user without authentication")
        << "noauthuser"
        << "nobody"
        << "" << Request::Get << kUnknownUserNames << unknown;
    QTest::newRow("getnext, unknown user")
        << "shauser"
        << "nobody"
        << "" << Request::GetNext << kUnknownUserNames << unknown;
    QTest::newRow("getbulk, unknown user")
        << "shauser"
        << "nobody"
        << "" << Request::GetBulk << kUnknownUserNames << unknown;
    QTest::newRow("set, unknown user") << "shauser"
                                       << "nobody"
                                       << "" << Request::Set << kUnknownUserNames << unknown;
    QTest::newRow("walk, unknown user") << "shauser"
                                        << "nobody"
                                        << "" << Request::Walk << kUnknownUserNames << unknown;
    QTest::newRow("get, unsupported level")
        << "md5user"
        << ""
        << "privpassword" << Request::Get << kUnsupportedSecLevels << level;
    QTest::newRow("walk, unsupported level")
        << "md5user"
        << ""
        << "privpassword" << Request::Walk << kUnsupportedSecLevels << level;
}

void TestSnmpV3::reportAnsweringRequestIsAnError()
{
    QFETCH(QString, user);
    QFETCH(QString, askAs);
    QFETCH(QString, privPassword);
    QFETCH(Request, request);
    QFETCH(QString, counter);
    QFETCH(QString, counterName);
    auto manager = managerFor(SnmpdFixture::user(user));
    QCOMPARE(manager->Discover(), 0);
    if (!askAs.isEmpty())
        manager->SetUser(askAs.toUtf8().constData());
    if (!privPassword.isEmpty()) {
        manager->SetEncryptionAlgorithm(2);
        manager->SetEncryptionPassword(privPassword.toUtf8().constData());
    }
    manager->reports.clear();
    manager->sent = 0;

    const int code = ask(*manager, request);
    QCOMPARE(code, 328);
    QVERIFY2(QString(manager->LastError()).contains(counterName), manager->LastError());
    QCOMPARE(manager->reports, QStringList { counter });
    // Asked once: sending the same again would only get the same report.
    QCOMPARE(manager->sent, 1);
    QCOMPARE(manager->CurrentAction(), 0);
    // The report's counter is no answer: a walk found nothing, a request keeps what it sent.
    if (request == Request::Walk) {
        QCOMPARE(manager->ObjCount(), 0);
    } else {
        QCOMPARE(manager->ObjCount(), 1);
        QVERIFY(QString(manager->GetObjId(0)) != counter);
    }
}

void TestSnmpV3::skewedClockIsLearntFromReport_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<Request>("request");
    QTest::newRow("get") << "md5user" << Request::Get;
    QTest::newRow("getnext") << "shauser" << Request::GetNext;
    QTest::newRow("getbulk") << "shauser" << Request::GetBulk;
    QTest::newRow("set") << "shauser" << Request::Set;
    QTest::newRow("walk") << "shaaesuser" << Request::Walk;
}

void TestSnmpV3::skewedClockIsLearntFromReport()
{
    QFETCH(QString, user);
    QFETCH(Request, request);
    auto manager = managerFor(SnmpdFixture::user(user));
    QCOMPARE(manager->Discover(), 0);
    const quint32 time = manager->RemoteEngineTime();
    // Past the agent's window of 150 s: it answers with an authenticated report of its clock.
    manager->SetRemoteEngineTime(time + 200);
    manager->reports.clear();
    manager->sent = 0;

    QCOMPARE(ask(*manager, request), 0);
    QCOMPARE(QString(manager->LastError()), QString());
    QVERIFY(answered(*manager, request));
    QCOMPARE(manager->reports, QStringList { kNotInTimeWindows });
    if (request != Request::Walk)
        QCOMPARE(manager->sent, 2);
    QVERIFY(qAbs(qint64(manager->RemoteEngineTime()) - qint64(time)) < 30);
}

void TestSnmpV3::restartedAgentIsAskedAgain_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<Request>("request");
    QTest::addColumn<bool>("sameEngine");
    QTest::addColumn<QString>("report");
    // The same engine comes back with its boots one higher, which its report tells; a new
    // engine (its state lost) answers the old engine id with its own, to be discovered.
    QTest::newRow("boots rise, get") << "md5user" << Request::Get << true << kNotInTimeWindows;
    QTest::newRow("boots rise, walk") << "shaaesuser" << Request::Walk << true << kNotInTimeWindows;
    QTest::newRow("new engine, get") << "shauser" << Request::Get << false << kUnknownEngineIds;
    QTest::newRow("new engine, walk")
        << "md5desuser" << Request::Walk << false << kUnknownEngineIds;
    QTest::newRow("new engine, without authentication")
        << "noauthuser" << Request::Get << false << kUnknownEngineIds;
}

void TestSnmpV3::restartedAgentIsAskedAgain()
{
    QFETCH(QString, user);
    QFETCH(Request, request);
    QFETCH(bool, sameEngine);
    QFETCH(QString, report);
    auto manager = managerFor(SnmpdFixture::user(user));
    QCOMPARE(manager->Discover(), 0);
    QCOMPARE(ask(*manager, Request::Get), 0);
    const quint32 boots = manager->RemoteEngineBoots();
    const QByteArray engineId(manager->RemoteEngineId().Text(), manager->RemoteEngineId().Length());

    QString error;
    QVERIFY2(m_agent.restart(sameEngine, &error), qPrintable(error));
    manager->reports.clear();
    manager->responses.clear();
    const quint32 requestId = manager->RequestId();
    QCOMPARE(ask(*manager, request), 0);
    QCOMPARE(QString(manager->LastError()), QString());
    QVERIFY(answered(*manager, request));
    QCOMPARE(manager->reports.value(0), report);
    // Sent again as the same request: its answer carries the request-id it was asked with.
    if (request == Request::Get) {
        QCOMPARE(manager->responses.size(), 1);
        QCOMPARE(manager->responses[0].requestId, requestId);
    }
    const QByteArray nowId(manager->RemoteEngineId().Text(), manager->RemoteEngineId().Length());
    QCOMPARE(nowId == engineId, sameEngine);
    if (sameEngine)
        QCOMPARE(manager->RemoteEngineBoots(), boots + 1);
}

Q_DECLARE_METATYPE(AgentChange)

void TestSnmpV3::reportForKnownUserEndsRequest_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<Request>("request");
    QTest::addColumn<AgentChange>("change");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("counterName");
    const QString digest = QStringLiteral("usmStatsWrongDigests");
    const QString unknown = QStringLiteral("usmStatsUnknownUserNames");
    QTest::newRow("password changed, get")
        << "shauser" << Request::Get << AgentChange::PasswordChanged << 328 << kWrongDigests
        << digest;
    QTest::newRow("password changed, authPriv walk")
        << "md5desuser" << Request::Walk << AgentChange::PasswordChanged << 328 << kWrongDigests
        << digest;
    QTest::newRow("user removed, get") << "shauser" << Request::Get << AgentChange::UserRemoved
                                       << 328 << kUnknownUserNames << unknown;
    QTest::newRow("user removed, authPriv set")
        << "shaaesuser" << Request::Set << AgentChange::UserRemoved << 328 << kUnknownUserNames
        << unknown;
    // The agent's own engine id comes back in its report: the request is asked again after a
    // discovery, and answered.
    QTest::newRow("other engine id asked, get")
        << "md5user" << Request::Get << AgentChange::OtherEngineIdAsked << 0 << kUnknownEngineIds
        << QString();
    QTest::newRow("other engine id asked, authPriv walk")
        << "shaaesuser" << Request::Walk << AgentChange::OtherEngineIdAsked << 0
        << kUnknownEngineIds << QString();
    // The same engine back with a lower boots count: its authenticated report answers the
    // request but cannot move the clock back; a discovery learns it afresh.
    QTest::newRow("boots went back, get")
        << "shauser" << Request::Get << AgentChange::BootsForgotten << 0 << kNotInTimeWindows
        << QString();
    QTest::newRow("boots went back, authPriv walk")
        << "shaaesuser" << Request::Walk << AgentChange::BootsForgotten << 0 << kNotInTimeWindows
        << QString();
}

void TestSnmpV3::reportForKnownUserEndsRequest()
{
    QFETCH(QString, user);
    QFETCH(Request, request);
    QFETCH(AgentChange, change);
    QFETCH(int, code);
    QFETCH(QString, report);
    QFETCH(QString, counterName);
    // An agent of this test's own: the users of the shared one stay as they are.
    SnmpdFixture agent;
    QString error;
    QVERIFY2(agent.start(&error), qPrintable(error));
    auto manager = managerFor(SnmpdFixture::user(user), agent.port());
    QCOMPARE(manager->Discover(), 0);
    QCOMPARE(ask(*manager, Request::Get), 0);
    quint32 bootsBefore = 0;

    switch (change) {
    case AgentChange::PasswordChanged:
        agent.setAuthPassword(user, QStringLiteral("changedbytheadmin"));
        QVERIFY2(agent.restart(true, &error), qPrintable(error));
        break;
    case AgentChange::UserRemoved:
        agent.removeUser(user);
        QVERIFY2(agent.restart(true, &error), qPrintable(error));
        break;
    case AgentChange::OtherEngineIdAsked:
        manager->SetRemoteEngineId("\x80\x00\x1f\x88\x04stale", 10);
        break;
    case AgentChange::BootsForgotten:
        // Boots 3 learnt, then the agent comes back at 1.
        QVERIFY2(agent.restart(true, &error), qPrintable(error));
        QVERIFY2(agent.restart(true, &error), qPrintable(error));
        QCOMPARE(ask(*manager, Request::Get), 0);
        bootsBefore = manager->RemoteEngineBoots();
        QVERIFY2(agent.restartWithoutBoots(&error), qPrintable(error));
        break;
    default:
        QFAIL("a change of the blocking cases");
    }
    manager->reports.clear();
    manager->badPackets.clear();

    // At once, not after the request's time-out (301): the unauthenticated report is no bad
    // packet although we know the user.
    manager->sent = 0;
    QCOMPARE(ask(*manager, request), code);
    QVERIFY(manager->badPackets.isEmpty());
    QCOMPARE(manager->reports.value(0), report);
    if (code) {
        QCOMPARE(manager->reports.size(), 1);
        QCOMPARE(manager->sent, 1);
        QVERIFY2(QString(manager->LastError()).contains(counterName), manager->LastError());
        return;
    }
    QCOMPARE(QString(manager->LastError()), QString());
    QVERIFY(answered(*manager, request));
    if (change == AgentChange::BootsForgotten)
        QVERIFY2(manager->RemoteEngineBoots() < bootsBefore,
            qPrintable(
                QStringLiteral("%1 -> %2").arg(bootsBefore).arg(manager->RemoteEngineBoots())));
}

void TestSnmpV3::replyToEarlierRunIsRefused()
{
    // A manager discovers the agent and reads its boots count through a relay that records
    // every answer; the agent restarts; a new manager (as in a later run of the program) gets
    // each recorded answer before the agent's own, as an attacker on the path would send it.
    SnmpdFixture agent;
    QString error;
    QVERIFY2(agent.start(&error), qPrintable(error));
    AgentProxy proxy(agent.port());
    QVERIFY(proxy.start());
    const SnmpdFixture::User user = SnmpdFixture::user(QStringLiteral("shauser"));
    const char *const snmpEngineBoots = "1.3.6.1.6.3.10.2.1.2.0";
    auto askBoots = [&](V3Manager &manager) {
        manager.SetObjCount(1);
        manager.SetObjId(0, snmpEngineBoots);
        return manager.DoAction(snmp::SNMPEntity::ActionGet);
    };
    auto first = managerFor(user, proxy.port());
    QCOMPARE(first->Discover(), 0);
    const quint32 boots = first->RemoteEngineBoots();
    QCOMPARE(askBoots(*first), 0);
    QCOMPARE(first->objValue(0), QString::number(boots));
    const QList<QByteArray> recorded = proxy.replies();
    QCOMPARE(recorded.size(), 3);

    QVERIFY2(agent.restart(true, &error), qPrintable(error));
    auto replayed = std::make_shared<std::atomic<int>>(0);
    proxy.setHook([recorded, replayed](int n, const QByteArray &, QByteArray &answer, bool &) {
        answer = recorded.value(n);
        if (!answer.isEmpty())
            ++*replayed;
    });
    auto second = managerFor(user, proxy.port());
    QCOMPARE(second->Discover(), 0);
    QCOMPARE(second->RemoteEngineBoots(), boots + 1);
    QCOMPARE(askBoots(*second), 0);
    QCOMPARE(second->objValue(0), QString::number(boots + 1));
    QCOMPARE(replayed->load(), 3);
    QStringList refused;
    for (const auto &packet : std::as_const(second->badPackets))
        refused << packet.text;
    QCOMPARE(refused, QStringList(3, QStringLiteral("SNMP V3 MessageId mismatch.")));
}

void TestSnmpV3::asyncRequestAfterRestartIsAnswered_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<AgentChange>("change");
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("requests"); // sent back to back
    // As for a blocking request: the clock of a signed report moving forward is taken and the
    // request sent again; an agent with a clock gone back, or another engine, is discovered
    // afresh first. Each step goes out when the answer to the one before comes in.
    QTest::newRow("boots rise") << "md5user" << AgentChange::BootsRose << kNotInTimeWindows << 1;
    QTest::newRow("boots went back, authPriv")
        << "shaaesuser" << AgentChange::BootsForgotten << kNotInTimeWindows << 1;
    QTest::newRow("boots went back")
        << "shauser" << AgentChange::BootsForgotten << kNotInTimeWindows << 1;
    QTest::newRow("new engine") << "md5desuser" << AgentChange::NewEngine << kUnknownEngineIds << 1;
    // Each request meets a report of its own (encrypted, so the agent cannot read their PDUs
    // and its reports carry request-id 0), and each gets the remedy: the clock another
    // request's report taught, or the one discovery that the first report started.
    QTest::newRow("three, boots rise")
        << "shaaesuser" << AgentChange::BootsRose << kNotInTimeWindows << 3;
    QTest::newRow("three, boots went back")
        << "shaaesuser" << AgentChange::BootsForgotten << kNotInTimeWindows << 3;
    QTest::newRow("three, new engine")
        << "md5desuser" << AgentChange::NewEngine << kUnknownEngineIds << 3;
}

void TestSnmpV3::asyncRequestAfterRestartIsAnswered()
{
    QFETCH(QString, user);
    QFETCH(AgentChange, change);
    QFETCH(QString, report);
    QFETCH(int, requests);
    SnmpdFixture agent;
    QString error;
    QVERIFY2(agent.start(&error), qPrintable(error));
    auto manager = managerFor(SnmpdFixture::user(user), agent.port());
    QCOMPARE(manager->Discover(), 0);
    if (change == AgentChange::BootsForgotten) {
        // Boots 3 learnt, then the agent comes back at 1.
        QVERIFY2(agent.restart(true, &error), qPrintable(error));
        QVERIFY2(agent.restart(true, &error), qPrintable(error));
    }
    QCOMPARE(ask(*manager, Request::Get), 0);
    const quint32 bootsBefore = manager->RemoteEngineBoots();
    switch (change) {
    case AgentChange::BootsRose:
        QVERIFY2(agent.restart(true, &error), qPrintable(error));
        break;
    case AgentChange::BootsForgotten:
        QVERIFY2(agent.restartWithoutBoots(&error), qPrintable(error));
        break;
    case AgentChange::NewEngine:
        QVERIFY2(agent.restart(false, &error), qPrintable(error));
        break;
    default:
        QFAIL("not a restart");
    }
    manager->reports.clear();
    manager->responses.clear();
    manager->errors.clear();
    manager->values.clear();

    manager->SetTimeout(0);
    const QStringList oids
        = QStringList { kSysName, kSysContact, QStringLiteral("1.3.6.1.2.1.1.1.0") }.mid(
            0, requests);
    // A caller matches each answer by the request-id its request was sent with.
    QSet<quint32> asked;
    for (const QString &oid : oids) {
        asked.insert(manager->RequestId());
        manager->SetObjCount(1);
        manager->SetObjId(0, oid.toLatin1().constData());
        QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGet), 0);
    }
    auto collect = [&] {
        manager->pump();
        return manager->responses.size() + manager->errors.size() >= requests;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(collect(),
        qPrintable(QStringLiteral("%1 of %2 answered, %3 errors")
                       .arg(manager->responses.size())
                       .arg(requests)
                       .arg(manager->errors.size())),
        15000);
    QVERIFY2(manager->errors.isEmpty(), qPrintable(manager->errors.value(0).text));
    QCOMPARE(manager->responses.size(), requests);
    QSet<quint32> ids;
    for (const auto &response : std::as_const(manager->responses)) {
        QCOMPARE(response.code, 0);
        ids.insert(response.requestId);
    }
    QCOMPARE(ids, asked);
    // Each answer carries its own request's object.
    QCOMPARE(QSet<QString>(manager->values.begin(), manager->values.end()).size(), requests);
    if (requests == 1)
        QVERIFY(answered(*manager, Request::Get));
    QCOMPARE(manager->reports.value(0), report);
    if (change == AgentChange::BootsRose)
        QCOMPARE(manager->RemoteEngineBoots(), bootsBefore + 1);
    if (change == AgentChange::BootsForgotten)
        QVERIFY2(manager->RemoteEngineBoots() < bootsBefore,
            qPrintable(
                QStringLiteral("%1 -> %2").arg(bootsBefore).arg(manager->RemoteEngineBoots())));
}

void TestSnmpV3::forgedClockReportFailsDiscovery()
{
    // On the path to the agent, an attacker answers the exchange that is to teach the agent's
    // clock with a report of usmStatsNotInTimeWindows that anyone can send (unsigned), and
    // drops the request.
    AgentProxy proxy(m_agent.port());
    QVERIFY(proxy.start());
    const SnmpdFixture::User user = SnmpdFixture::user(QStringLiteral("shauser"));
    proxy.setHook([user](int n, const QByteArray &request, QByteArray &answer, bool &forward) {
        if (n != 1)
            return;
        const snmp::ber::View packet { reinterpret_cast<const std::uint8_t *>(request.constData()),
            std::size_t(request.size()) };
        snmp::V3Header header;
        snmp::UsmUser asked;
        if (snmp::ParseV3Headers(packet, header, asked) != 0)
            return;
        snmp::UsmUser forger;
        const QByteArray name = user.name.toUtf8();
        forger.SetUserName(name.constData(), std::size_t(name.size()));
        forger.SetEngineId(asked.EngineId().Data(), asked.EngineId().Length());
        answer = FakeAgent::v3Response(request, forger, snmp::EngineTimeOffset(1, 1000),
            { { QByteArray(kNotInTimeWindows.toLatin1()), 65, "1" } }, 0xa8);
        forward = false;
    });
    auto manager = managerFor(user, proxy.port());
    QCOMPARE(manager->Discover(), 328);
    QCOMPARE(QString(manager->LastError()),
        QStringLiteral("Discovery failed: not in time window (usmStatsNotInTimeWindows)."));
    QCOMPARE(manager->reports, (QStringList { kUnknownEngineIds, kNotInTimeWindows }));
    QCOMPARE(manager->RemoteEngineBoots(), 0u);
    QCOMPARE(manager->RemoteEngineTime(), 0u);
}

void TestSnmpV3::requestFromReplyHandlerKeepsRemedies_data()
{
    QTest::addColumn<Request>("request");
    QTest::newRow("get") << Request::Get;
    QTest::newRow("getnext") << Request::GetNext;
    QTest::newRow("getbulk") << Request::GetBulk;
    QTest::newRow("set") << Request::Set;
}

void TestSnmpV3::requestFromReplyHandlerKeepsRemedies()
{
    // A poller sends its next request from the handler of the previous answer. That request
    // meets a report of the agent's clock and is sent again, as the same request sent from the
    // main loop is.
    QFETCH(Request, request);
    auto manager = managerFor(SnmpdFixture::user(QStringLiteral("shauser")));
    QCOMPARE(manager->Discover(), 0);
    const quint32 time = manager->RemoteEngineTime();
    manager->SetTimeout(0);
    manager->reports.clear();
    quint32 secondId = 0;
    int secondCode = -1;
    manager->afterResponse = [&] {
        // Past the agent's window of 150 s.
        manager->SetRemoteEngineTime(time + 200);
        manager->sent = 0;
        secondId = manager->RequestId();
        secondCode = ask(*manager, request);
    };
    manager->SetObjCount(1);
    manager->SetObjId(0, kSysName);
    QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGet), 0);
    QTRY_VERIFY_WITH_TIMEOUT(manager->pump() && manager->responses.size() >= 2, 10000);
    QCOMPARE(secondCode, 0);
    QCOMPARE(manager->responses.size(), 2);
    QCOMPARE(manager->responses[1].code, 0);
    QCOMPARE(manager->responses[1].requestId, secondId);
    QVERIFY(answered(*manager, request));
    QCOMPARE(manager->reports, QStringList { kNotInTimeWindows });
    QCOMPARE(manager->sent, 2);
    QVERIFY(manager->errors.isEmpty());
    QVERIFY(qAbs(qint64(manager->RemoteEngineTime()) - qint64(time)) < 30);
}

// How a manager came to hold an engine id that is not the agent's.
enum class StaleEngineId
{
    AgentWiped, // the agent lost its state and came back as a new engine
    ForgedAtDiscovery // the first discovery was answered with another engine id
};
Q_DECLARE_METATYPE(StaleEngineId)

void TestSnmpV3::changedEngineIdIsLearntAgain_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<StaleEngineId>("stale");
    QTest::newRow("agent wiped") << "shauser" << StaleEngineId::AgentWiped;
    QTest::newRow("agent wiped, authPriv") << "md5desuser" << StaleEngineId::AgentWiped;
    QTest::newRow("agent wiped, without authentication")
        << "noauthuser" << StaleEngineId::AgentWiped;
    QTest::newRow("forged at discovery") << "shauser" << StaleEngineId::ForgedAtDiscovery;
    QTest::newRow("forged at discovery, authPriv")
        << "shaaesuser" << StaleEngineId::ForgedAtDiscovery;
}

void TestSnmpV3::changedEngineIdIsLearntAgain()
{
    QFETCH(QString, user);
    QFETCH(StaleEngineId, stale);
    SnmpdFixture agent;
    QString error;
    QVERIFY2(agent.start(&error), qPrintable(error));
    AgentProxy proxy(agent.port());
    QVERIFY(proxy.start());
    auto manager = managerFor(SnmpdFixture::user(user), proxy.port());
    const QByteArray wrongId = QByteArray::fromHex("80001f8804") + "not-the-agent";
    // Answers the manager's `n`-th datagram (every one when `n` is -1) with a report that the
    // engine id is unknown, naming an engine id that is not the agent's.
    auto answerWithWrongId = [&proxy, wrongId](int only) {
        proxy.setHook(
            [wrongId, only](int n, const QByteArray &request, QByteArray &answer, bool &forward) {
                if (only >= 0 && n != only)
                    return;
                snmp::UsmUser forger;
                forger.SetEngineId(wrongId.constData(), std::size_t(wrongId.size()));
                answer = FakeAgent::v3Response(request, forger, snmp::EngineTimeOffset(1, 1000),
                    { { QByteArray(kUnknownEngineIds.toLatin1()), 65, "1" } }, 0xa8);
                forward = false;
            });
    };

    if (stale == StaleEngineId::AgentWiped) {
        QCOMPARE(manager->Discover(), 0);
        QCOMPARE(ask(*manager, Request::Get), 0);
        QVERIFY2(agent.restart(false, &error), qPrintable(error));
    } else {
        // The first exchange is answered by someone else with an engine id of theirs. The
        // manager takes it, having nothing to check it against; this discovery fails when the
        // agent refuses that id.
        answerWithWrongId(0);
        QCOMPARE(manager->Discover(), 328);
        QCOMPARE(QString(manager->LastError()),
            QStringLiteral("Discovery failed: unknown Engine Id (usmStatsUnknownEngineIDs)."));
        QCOMPARE(QByteArray(manager->RemoteEngineId().Text(), manager->RemoteEngineId().Length()),
            wrongId);
    }
    const QByteArray before(manager->RemoteEngineId().Text(), manager->RemoteEngineId().Length());
    manager->discoveries.clear();

    // The agent refuses the engine id held from before: discovery starts again without one, and
    // learns the agent's own.
    QCOMPARE(manager->Discover(), 0);
    QCOMPARE(QString(manager->LastError()), QString());
    const QByteArray learnt(manager->RemoteEngineId().Text(), manager->RemoteEngineId().Length());
    QVERIFY(!learnt.isEmpty());
    QVERIFY(learnt != wrongId);
    QVERIFY(learnt != before);
    QVERIFY(!manager->discoveries.isEmpty());
    QCOMPARE(ask(*manager, Request::Get), 0);
    QVERIFY(answered(*manager, Request::Get));

    // Once: when every answer refuses the engine id, the discovery fails instead of going on.
    answerWithWrongId(-1);
    manager->sent = 0;
    QVERIFY(manager->Discover() != 0 || SnmpdFixture::user(user).authPassword.isEmpty());
    QVERIFY2(manager->sent <= 3, qPrintable(QString::number(manager->sent)));
}

void TestSnmpV3::asyncDiscoveryLearnsTheAnswer_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("engineIdKnown");
    QTest::addColumn<int>("code");
    // Without credentials one exchange teaches the engine id. With them, the engine's clock
    // needs a second exchange when the engine id is not known yet: that takes a positive
    // time-out, as a walk does.
    QTest::newRow("without credentials") << "noauthuser" << false << 0;
    QTest::newRow("with credentials, engine id known") << "shauser" << true << 0;
    QTest::newRow("with credentials") << "shauser" << false << 312;
}

void TestSnmpV3::asyncDiscoveryLearnsTheAnswer()
{
    QFETCH(QString, user);
    QFETCH(bool, engineIdKnown);
    QFETCH(int, code);
    const SnmpdFixture::User credentials = SnmpdFixture::user(user);
    QByteArray engineId;
    {
        auto first = managerFor(credentials);
        QCOMPARE(first->Discover(), 0);
        engineId = QByteArray(first->RemoteEngineId().Text(), first->RemoteEngineId().Length());
    }
    auto manager = managerFor(credentials);
    if (engineIdKnown)
        manager->SetRemoteEngineId(engineId.constData(), engineId.size());
    manager->SetTimeout(0);
    manager->sent = 0;
    QCOMPARE(manager->Discover(), code);
    if (code) {
        QCOMPARE(QString(manager->LastError()),
            QStringLiteral("Timeout must be positive for the requested operation."));
        QCOMPARE(manager->sent, 0);
        return;
    }
    QCOMPARE(QString(manager->LastError()), QString());
    QCOMPARE(manager->sent, 1);
    const bool needsClock = !credentials.authPassword.isEmpty();
    QTRY_VERIFY_WITH_TIMEOUT(manager->pump()
            && (needsClock ? manager->RemoteEngineBoots() > 0
                           : !manager->RemoteEngineId().IsEmpty()),
        10000);
    QCOMPARE(
        QByteArray(manager->RemoteEngineId().Text(), manager->RemoteEngineId().Length()), engineId);
    QCOMPARE(manager->discoveries, QStringList { QString::fromLatin1(engineId.toHex()) });
    QVERIFY(manager->errors.isEmpty());
    // What was learnt serves the next request.
    manager->SetTimeout(5);
    QCOMPARE(ask(*manager, Request::Get), 0);
    QVERIFY(answered(*manager, Request::Get));
}

// A reply forged or replayed on the path, ahead of the agent's own.
enum class Forgery
{
    OtherRequestId, // signed with the user's key, but answering another request-id
    Unauthenticated, // no digest and no user: anyone can send it
    OtherManagersReply, // the agent's signed answer to another manager, recorded in this boot
    OwnAnsweredReply // the agent's signed answer to an earlier request of ours, sent again
};
Q_DECLARE_METATYPE(Forgery)

void TestSnmpV3::unmatchedRepliesAreRefused_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<Forgery>("forgery");
    QTest::addColumn<bool>("blocking");
    QTest::addColumn<QString>("text");
    const QString requestId = QStringLiteral("SNMP RequestId mismatch.");
    const QString level = QStringLiteral("SNMP V3 Security level mismatch.");
    const QString msgId = QStringLiteral("SNMP V3 MessageId mismatch.");
    QTest::newRow("other request-id") << "shauser" << Forgery::OtherRequestId << true << requestId;
    QTest::newRow("other request-id, asynchronous")
        << "shauser" << Forgery::OtherRequestId << false << requestId;
    QTest::newRow("unauthenticated") << "shaaesuser" << Forgery::Unauthenticated << true << level;
    QTest::newRow("unauthenticated, asynchronous")
        << "shaaesuser" << Forgery::Unauthenticated << false << level;
    QTest::newRow("other manager's reply")
        << "shaaesuser" << Forgery::OtherManagersReply << true << msgId;
    QTest::newRow("other manager's reply, asynchronous")
        << "shaaesuser" << Forgery::OtherManagersReply << false << msgId;
    // Ours, but answered already: told apart from a stranger's.
    const QString answered = QStringLiteral("SNMP V3 reply to a request no longer open.");
    QTest::newRow("own answered reply")
        << "shaaesuser" << Forgery::OwnAnsweredReply << true << answered;
    QTest::newRow("own answered reply, asynchronous")
        << "shaaesuser" << Forgery::OwnAnsweredReply << false << answered;
}

void TestSnmpV3::unmatchedRepliesAreRefused()
{
    QFETCH(QString, user);
    QFETCH(Forgery, forgery);
    QFETCH(bool, blocking);
    QFETCH(QString, text);
    AgentProxy proxy(m_agent.port());
    QVERIFY(proxy.start());
    const SnmpdFixture::User credentials = SnmpdFixture::user(user);
    QByteArray recorded;
    if (forgery == Forgery::OtherManagersReply) {
        auto other = managerFor(credentials, proxy.port());
        QCOMPARE(other->Discover(), 0);
        QCOMPARE(ask(*other, Request::Get), 0);
        recorded = proxy.replies().last();
    }
    auto manager = managerFor(credentials, proxy.port());
    QCOMPARE(manager->Discover(), 0);
    if (forgery == Forgery::OwnAnsweredReply) {
        QCOMPARE(ask(*manager, Request::Get), 0);
        recorded = proxy.replies().last();
        manager->responses.clear();
        manager->values.clear();
    }
    const std::int64_t clock
        = snmp::EngineTimeOffset(manager->RemoteEngineBoots(), manager->RemoteEngineTime());
    proxy.setHook([=](int n, const QByteArray &request, QByteArray &answer, bool &) {
        if (n != 0)
            return;
        const snmp::ber::View packet { reinterpret_cast<const std::uint8_t *>(request.constData()),
            std::size_t(request.size()) };
        snmp::V3Header header;
        snmp::UsmUser asked;
        if (snmp::ParseV3Headers(packet, header, asked) != 0)
            return;
        snmp::UsmUser forger;
        forger.SetEngineId(asked.EngineId().Data(), asked.EngineId().Length());
        const QList<FakeAgent::Binding> forged { { kSysName, 4, "forged" } };
        switch (forgery) {
        case Forgery::OtherRequestId: {
            const QByteArray name = credentials.name.toUtf8();
            const QByteArray password = credentials.authPassword.toUtf8();
            forger.SetUserName(name.constData(), std::size_t(name.size()));
            forger.SetAuthProtocol(credentials.authProtocol);
            forger.SetAuthPassword(password.constData(), std::size_t(password.size()));
            answer = FakeAgent::v3Response(request, forger, clock, forged, 0xa2, -1);
            break;
        }
        case Forgery::Unauthenticated:
            answer = FakeAgent::v3Response(request, forger, clock, forged);
            break;
        case Forgery::OtherManagersReply:
        case Forgery::OwnAnsweredReply:
            answer = recorded;
            break;
        }
    });
    manager->SetObjCount(1);
    manager->SetObjId(0, kSysName);
    const quint32 requestId = manager->RequestId();
    if (blocking) {
        QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGet), 0);
    } else {
        manager->SetTimeout(0);
        QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGet), 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            manager->pump() && !manager->responses.isEmpty() && !manager->badPackets.isEmpty(),
            10000);
    }
    // Only the agent's own answer is taken.
    QCOMPARE(manager->responses.size(), 1);
    QCOMPARE(manager->responses[0].requestId, requestId);
    QCOMPARE(manager->values.size(), 1);
    QVERIFY(!manager->values[0].isEmpty());
    QVERIFY(manager->values[0] != QLatin1String("forged"));
    QCOMPARE(manager->badPackets.size(), 1);
    QCOMPARE(manager->badPackets[0].text, text);
}

void TestSnmpV3::forgedResponseNeverEndsADiscovery_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("blocking");
    // Blocking: the forged answer comes to the first exchange of `discover`. Asynchronous: to
    // the discovery that a Get starts after the agent came back as another engine.
    QTest::newRow("discover") << "shauser" << true;
    QTest::newRow("discover without credentials") << "noauthuser" << true;
    QTest::newRow("asynchronous Get, rediscovery") << "md5desuser" << false;
}

void TestSnmpV3::forgedResponseNeverEndsADiscovery()
{
    // On the path, an attacker answers the discovery (which travels in the clear) with an
    // unauthenticated Response copying its msgID and request-id and naming the configured
    // user, just before the agent's own report. Only a report answers a discovery: the forgery
    // is refused, and the agent's report that follows is taken.
    QFETCH(QString, user);
    QFETCH(bool, blocking);
    SnmpdFixture agent;
    QString error;
    QVERIFY2(agent.start(&error), qPrintable(error));
    AgentProxy proxy(agent.port());
    QVERIFY(proxy.start());
    const QByteArray name = user.toUtf8();
    auto forgeAt = [&proxy, name](int at) {
        proxy.setHook([name, at](int n, const QByteArray &request, QByteArray &answer, bool &) {
            if (n == at)
                answer = forgedResponse(request, name);
        });
    };
    auto manager = managerFor(SnmpdFixture::user(user), proxy.port());
    const QString refused
        = QStringLiteral("SNMP V3 discovery answered by a PDU other than a report.");
    if (blocking) {
        forgeAt(0);
        QCOMPARE(manager->Discover(), 0);
        QCOMPARE(QString(manager->LastError()), QString());
        QVERIFY(!manager->RemoteEngineId().IsEmpty());
        QCOMPARE(
            manager->RemoteEngineBoots() > 0, !SnmpdFixture::user(user).authPassword.isEmpty());
        QCOMPARE(manager->badPackets.size(), 1);
        QCOMPARE(manager->badPackets[0].text, refused);
        QCOMPARE(ask(*manager, Request::Get), 0);
        QVERIFY(answered(*manager, Request::Get));
        return;
    }
    QCOMPARE(manager->Discover(), 0);
    QCOMPARE(ask(*manager, Request::Get), 0);
    QVERIFY2(agent.restart(false, &error), qPrintable(error));
    // The Get meets the agent's report of an unknown engine id; the discovery that follows is
    // the next datagram.
    forgeAt(1);
    manager->responses.clear();
    manager->SetTimeout(0);
    manager->SetObjCount(1);
    manager->SetObjId(0, kSysName);
    const quint32 requestId = manager->RequestId();
    QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGet), 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        manager->pump() && (!manager->responses.isEmpty() || !manager->errors.isEmpty()), 10000);
    QVERIFY2(manager->errors.isEmpty(), qPrintable(manager->errors.value(0).text));
    QCOMPARE(manager->responses.size(), 1);
    QCOMPARE(manager->responses[0].requestId, requestId);
    QVERIFY(answered(*manager, Request::Get));
    QVERIFY(manager->values[0] != QLatin1String("forged"));
    QCOMPARE(manager->badPackets.size(), 1);
    QCOMPARE(manager->badPackets[0].text, refused);
    // The engine id learnt serves the next request.
    manager->SetTimeout(5);
    QVERIFY(!manager->RemoteEngineId().IsEmpty());
    QCOMPARE(ask(*manager, Request::Get), 0);
}

void TestSnmpV3::manyOpenAsyncRequestsAreAllAnswered()
{
    // More asynchronous requests open at once than a small table would hold: each answer is
    // taken as the answer to its own request.
    auto manager = managerFor(SnmpdFixture::user(QStringLiteral("shaaesuser")));
    QCOMPARE(manager->Discover(), 0);
    manager->SetTimeout(0);
    constexpr int count = 100;
    QSet<quint32> asked;
    for (int i = 0; i < count; ++i) {
        asked.insert(manager->RequestId());
        manager->SetObjCount(1);
        manager->SetObjId(0, kSysName);
        QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGet), 0);
    }
    QTRY_VERIFY_WITH_TIMEOUT(manager->pump()
            && manager->responses.size() + manager->badPackets.size() + manager->errors.size()
                >= count,
        20000);
    QVERIFY2(manager->badPackets.isEmpty(), qPrintable(manager->badPackets.value(0).text));
    QVERIFY(manager->errors.isEmpty());
    QSet<quint32> ids;
    for (const auto &response : std::as_const(manager->responses))
        ids.insert(response.requestId);
    QCOMPARE(ids, asked);
}

QTEST_GUILESS_MAIN(TestSnmpV3)
#include "TestSnmpV3.moc"
