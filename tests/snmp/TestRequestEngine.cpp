#include "FakeAgent.h"
#include "RecordingManager.h"
#include "snmp/VarBindList.h"
#include "snmp/usm/UsmClock.h"
#include "snmp/usm/UsmUser.h"
#include "snmp/usm/V3Message.h"

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

using Binding = FakeAgent::Binding;
using Reply = FakeAgent::Reply;

namespace {

// The prefix under which table() serves leaves Subtree.1.i. Both leaf and leafIndex depend on this
// exact string.
constexpr const char *Subtree = "1.3.6.1.4.1.99999";

QByteArray leaf(int i)
{
    // For example, leaf(3) gives "1.3.6.1.4.1.99999.1.3".
    return QByteArray(Subtree) + ".1." + QByteArray::number(i);
}

// The index of a leaf below the subtree, 0 for the subtree itself.
int leafIndex(const QByteArray &oid)
{
    // The prefix is Subtree plus ".1.", which is 3 more characters, so mid skips qstrlen(Subtree)
    // + 3 characters; for leaf(42) the rest is "42". Any OID outside the prefix, the subtree
    // itself included, gives 0, so the next GetNext answer is leaf 1.
    return oid.startsWith(QByteArray(Subtree) + ".1.") ? oid.mid(int(qstrlen(Subtree)) + 3).toInt()
                                                       : 0;
}

// A table of `size` integer leaves under the subtree; GetNext steps through it.
FakeAgent::Handler table(int size)
{
    // Each GetNext is answered with the leaf after the one asked for. Past the last leaf the agent
    // returns an OID outside the subtree, which ends the walk. A table of 20 leaves therefore
    // takes 21 requests.
    return [size](const snmp::SNMPMessage &request, const QList<Binding> &asked) -> QList<Reply> {
        const int next = leafIndex(asked.value(0).oid) + 1;
        if (next > size)
            return { { FakeAgent::response(request, { { "1.3.6.1.4.1.100000", 2, "0" } }) } };
        return { { FakeAgent::response(
            request, { { leaf(next), 2, QByteArray::number(next) } }) } };
    };
}

// The same engine id goes to the agent-side users and to v3ManagerFor, so the agent's replies name
// the engine the manager already knows.
const QByteArray kFakeEngineId = QByteArray::fromHex("80001f8804") + "fake-agent";

// User "bob" of `engineId`, authenticated by MD5 when `authPassword` is not empty.
void setUpV3User(snmp::UsmUser &user, const QByteArray &engineId, const char *authPassword)
{
    user.SetUserName("bob", 3);
    snmp::ShortInlineBuffer id, password, none;
    id.Assign(engineId.constData(), engineId.size());
    password.Assign(authPassword);
    // An empty authPassword gives authentication protocol 0. This is how the tests build agents
    // whose reports are not authenticated.
    user.Set(id, *authPassword ? 1 : 0, password, 1, none);
}

// Resets the engine from inside the bad-packet callback, which runs while a request is still
// waiting. resetInsideWaitIsNoSuccess checks that the Get then returns 301 instead of 0.
class ResettingManager : public RecordingManager
{
protected:
    void FireBadPacket(const std::uint8_t *packet, int length, const char *address, int port,
        int code, const char *text, int &report) override
    {
        // The base records the packet first, so badPackets still holds it after the reset.
        RecordingManager::FireBadPacket(packet, length, address, port, code, text, report);
        DoAction(ActionReset);
    }
};

} // namespace

class TestRequestEngine : public QObject
{
    Q_OBJECT

private slots:
    void walkEndsOnOddReplies_data();
    void walkEndsOnOddReplies();
    void walkInsideRangeReportsDecrease();
    void walkKeepsAtMost1024_data();
    void walkKeepsAtMost1024();
    void continuedWalkNeverPastTable();
    void walkWithoutStoring();
    void errorStatusReachesResponse();
    void repliesOnlyFromAgentAsked_data();
    void repliesOnlyFromAgentAsked();
    void strangerIgnoredWhenNotWaiting();
    void staleRequestIdTimesOut();
    void replyToAnotherManagerIsNotTaken_data();
    void replyToAnotherManagerIsNotTaken();
    void v3ReplyOutsideTimeWindowFails_data();
    void v3ReplyOutsideTimeWindowFails();
    void v3ReportRetriedAtMostOnce_data();
    void discoveryEndsWithClockOrFails_data();
    void discoveryEndsWithClockOrFails();
    void v3ReportRetriedAtMostOnce();
    void badDatagramsDoNotStopTheEngine_data();
    void badDatagramsDoNotStopTheEngine();
    void resetInsideWaitIsNoSuccess();
    void strangersDoNotProlongAWait();
    void managerRefusesRequestsAndAnswersInforms();
    void busyAndRoleErrors();
    void bindingListLimits();
    void compareOids_data();
    void compareOids();

private:
    std::unique_ptr<RecordingManager> managerFor(
        const FakeAgent &agent, RecordingManager *use = nullptr);
    // A v3 manager of user "bob" that knows the agent's engine, boots 7 and time 5000, set up
    // to Get sysName.
    std::unique_ptr<RecordingManager> v3ManagerFor(
        const FakeAgent &agent, const QByteArray &engineId, const char *authPassword);
};

std::unique_ptr<RecordingManager> TestRequestEngine::managerFor(
    const FakeAgent &agent, RecordingManager *use)
{
    // Takes ownership of `use` when it is given, so a subclass such as ResettingManager gets the
    // same setup. With TimeoutInMilliseconds set, SetTimeout values read as milliseconds: 2000
    // here, and the shorter values used later.
    std::unique_ptr<RecordingManager> manager(use ? use : new RecordingManager);
    manager->SetRemoteHost("127.0.0.1");
    manager->SetRemotePort(agent.port());
    manager->configure("TimeoutInMilliseconds", "true");
    manager->SetTimeout(2000);
    return manager;
}

std::unique_ptr<RecordingManager> TestRequestEngine::v3ManagerFor(
    const FakeAgent &agent, const QByteArray &engineId, const char *authPassword)
{
    auto manager = managerFor(agent);
    manager->SetSNMPVersion(3);
    manager->SetUser("bob");
    manager->SetAuthenticationProtocol(*authPassword ? 1 : 0);
    manager->SetAuthenticationPassword(authPassword);
    manager->SetRemoteEngineId(engineId.constData(), engineId.size());
    // Boots 7 and time 5000 match the EngineTimeOffset(7, 5000) the agents use, so a reply with
    // that clock lies inside the manager's window.
    manager->SetRemoteEngineBoots(7);
    manager->SetRemoteEngineTime(5000);
    manager->SetObjCount(1);
    manager->SetObjId(0, "1.3.6.1.2.1.1.5.0");
    return manager;
}

void TestRequestEngine::walkEndsOnOddReplies_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("requests");
    // Each odd reply comes after one good reply. So every row stores only leaf 1 and sends two
    // requests: one for the subtree, and one that gets the odd reply.
    QTest::newRow("same OID again") << "same" << 1 << 2;
    QTest::newRow("no bindings") << "empty" << 1 << 2;
    QTest::newRow("endOfMibView") << "end" << 1 << 2;
    QTest::newRow("error status") << "status" << 1 << 2;
}

void TestRequestEngine::walkEndsOnOddReplies()
{
    QFETCH(QString, kind);
    QFETCH(int, stored);
    QFETCH(int, requests);
    FakeAgent agent(
        [kind](const snmp::SNMPMessage &request, const QList<Binding> &asked) -> QList<Reply> {
            const QByteArray oid = asked.value(0).oid;
            // The first request, for the subtree itself, gets leaf 1. The second request asks for
            // leaf 1 and gets the odd reply for the row's kind.
            if (oid == Subtree)
                return { { FakeAgent::response(request, { { leaf(1), 2, "1" } }) } };
            if (kind == "same")
                return { { FakeAgent::response(request, { { oid, 2, "1" } }) } };
            if (kind == "empty")
                return { { FakeAgent::response(request, {}) } };
            if (kind == "end")
                return { { FakeAgent::response(request, { { oid, 130, "" } }) } };
            return { { FakeAgent::response(request, { { oid, 5, "" } }, 2) } };
        });
    QVERIFY(agent.start());
    auto manager = managerFor(agent);
    QCOMPARE(manager->Walk(Subtree), 0);
    QCOMPARE(manager->ObjCount(), stored);
    QCOMPARE(QString(manager->GetObjId(0)), QString(leaf(1)));
    QCOMPARE(agent.requests(), requests);
}

void TestRequestEngine::walkInsideRangeReportsDecrease()
{
    FakeAgent agent(
        [](const snmp::SNMPMessage &request, const QList<Binding> &asked) -> QList<Reply> {
            const QByteArray oid = asked.value(0).oid;
            // The first answer is sysName (...1.5.0). Every later answer is ...1.4.0, which sorts
            // before it. With SetWalkInsideRange, that decrease is reported as error 333 and the
            // walk stops with one object stored.
            if (oid == "1.3.6.1.2.1.1")
                return { { FakeAgent::response(request, { { "1.3.6.1.2.1.1.5.0", 4, "name" } }) } };
            return { { FakeAgent::response(request, { { "1.3.6.1.2.1.1.4.0", 4, "contact" } }) } };
        });
    QVERIFY(agent.start());
    auto manager = managerFor(agent);
    manager->SetWalkInsideRange(true);
    QCOMPARE(manager->Walk("1.3.6.1.2.1.1"), 0);
    QCOMPARE(manager->errors.size(), 1);
    QCOMPARE(manager->errors[0].code, 333);
    QCOMPARE(manager->errors[0].text, QStringLiteral("Returned OID was out of range."));
    QCOMPARE(manager->ObjCount(), 1);
}

void TestRequestEngine::walkKeepsAtMost1024_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("overflows");
    // table(1100) offers 1100 leaves. With no limit, 1024 are stored and each of the other 76
    // raises one error, 309. With a limit of 3, three are stored and there are no errors.
    QTest::newRow("no limit") << 0 << 1024 << 1100 - 1024;
    QTest::newRow("limit 3") << 3 << 3 << 0;
}

void TestRequestEngine::walkKeepsAtMost1024()
{
    QFETCH(int, limit);
    QFETCH(int, stored);
    QFETCH(int, overflows);
    FakeAgent agent(table(1100));
    QVERIFY(agent.start());
    auto manager = managerFor(agent);
    manager->SetWalkLimit(limit);
    QCOMPARE(manager->Walk(Subtree), 0);
    QCOMPARE(manager->ObjCount(), stored);
    // The last stored object is leaf(stored), with its number as the value. For example, index
    // 1023 holds leaf(1024) and "1024".
    QCOMPARE(QString(manager->GetObjId(stored - 1)), QString(leaf(stored)));
    QCOMPARE(manager->objValue(stored - 1), QString::number(stored));
    QCOMPARE(int(manager->errors.size()), overflows);
    if (overflows)
        QCOMPARE(manager->errors[0].code, 309);
}

void TestRequestEngine::continuedWalkNeverPastTable()
{
    FakeAgent agent(table(1030));
    QVERIFY(agent.start());
    auto manager = managerFor(agent);
    QCOMPARE(manager->Walk(Subtree), 0);
    QCOMPARE(manager->ObjCount(), 1024);
    // Going on from the last entry with the whole table already in the list.
    manager->errors.clear();
    // The list is already full when the walk restarts after leaf 1024. The six remaining leaves,
    // 1025 to 1030, each raise an error and none is stored.
    manager->SetWalkStartOid(leaf(1024).constData());
    QCOMPARE(manager->Walk(Subtree), 0);
    QCOMPARE(manager->ObjCount(), 1024);
    QCOMPARE(int(manager->errors.size()), 6);

    // A continued walk with room appends after what the list holds.
    manager->SetObjCount(3);
    // After shrinking the list to 3, a walk that starts after leaf 1027 appends leaves 1028 to
    // 1030 at indexes 3 to 5, giving 6 objects. leaf(3) stays at index 2.
    manager->SetWalkStartOid(leaf(1027).constData());
    manager->errors.clear();
    QCOMPARE(manager->Walk(Subtree), 0);
    QCOMPARE(manager->ObjCount(), 6);
    QCOMPARE(QString(manager->GetObjId(2)), QString(leaf(3)));
    QCOMPARE(QString(manager->GetObjId(3)), QString(leaf(1028)));
    QVERIFY(manager->errors.isEmpty());
}

void TestRequestEngine::walkWithoutStoring()
{
    FakeAgent agent(table(20));
    QVERIFY(agent.start());
    auto manager = managerFor(agent);
    manager->SetStoreWalkObjects(false);
    QCOMPARE(manager->Walk(Subtree), 0);
    QCOMPARE(manager->ObjCount(), 0);
    // That is 20 answers inside the table plus the one past it, so 21 requests even though nothing
    // is stored.
    QCOMPARE(agent.requests(), 21);
}

void TestRequestEngine::errorStatusReachesResponse()
{
    FakeAgent agent(
        [](const snmp::SNMPMessage &request, const QList<Binding> &asked) -> QList<Reply> {
            // Echoes the asked bindings with error status 2. DoAction still returns 0, and the
            // status shows up through ErrorStatus, ErrorDescription and the one recorded response.
            return { { FakeAgent::response(request, asked, 2) } };
        });
    QVERIFY(agent.start());
    auto manager = managerFor(agent);
    manager->SetObjCount(1);
    manager->SetObjId(0, "1.3.6.1.2.1.1.1.0");
    QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGet), 0);
    QCOMPARE(manager->ErrorStatus(), 2);
    QCOMPARE(QString(manager->ErrorDescription()), QStringLiteral("noSuchName"));
    QCOMPARE(manager->responses.size(), 1);
    QCOMPARE(manager->responses[0].code, 2);
    QCOMPARE(manager->responses[0].text, QStringLiteral("noSuchName"));
}

void TestRequestEngine::repliesOnlyFromAgentAsked_data()
{
    QTest::addColumn<bool>("ignorePortMismatch");
    QTest::addColumn<bool>("strangerFirst");
    QTest::newRow("port checked") << false << true;
    QTest::newRow("IgnorePortMismatch") << true << true;
    QTest::newRow("stranger right after the reply") << false << false;
}

void TestRequestEngine::repliesOnlyFromAgentAsked()
{
    QFETCH(bool, ignorePortMismatch);
    FakeAgent agent(
        [](const snmp::SNMPMessage &request, const QList<Binding> &asked) -> QList<Reply> {
            // Two replies per request: first a "spoofed" one flagged true, which comes from a port
            // other than the agent's, then the "real" one from the agent's own port.
            QList<Binding> spoofed = asked;
            spoofed[0].type = 4;
            spoofed[0].value = "spoofed";
            QList<Binding> real = asked;
            real[0].type = 4;
            real[0].value = "real";
            return { { FakeAgent::response(request, spoofed), true },
                { FakeAgent::response(request, real) } };
        });
    QVERIFY(agent.start());
    auto manager = managerFor(agent);
    manager->configure("IgnorePortMismatch", ignorePortMismatch ? "true" : "false");
    manager->SetObjCount(1);
    manager->SetObjId(0, "1.3.6.1.2.1.1.5.0");
    QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGet), 0);
    if (ignorePortMismatch) {
        // The reply from the other port is taken; the one after it may come in the same pass.
        QVERIFY(!manager->responses.isEmpty());
        QVERIFY(manager->responses[0].port != agent.port());
        QVERIFY(manager->badPackets.isEmpty());
        return;
    }
    // With the port checked, the Get takes only the real reply. The spoofed one is processed by
    // later pump calls and recorded as bad packet 318, while responses stays at one.
    QCOMPARE(manager->objValue(0), QStringLiteral("real"));
    QCOMPARE(manager->LastErrorCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(manager->pump() && manager->badPackets.size() == 1, 5000);
    QCOMPARE(manager->badPackets[0].code, 318);
    QCOMPARE(manager->badPackets[0].text, QStringLiteral("Message origin unknown."));
    QCOMPARE(manager->responses.size(), 1);
}

void TestRequestEngine::strangerIgnoredWhenNotWaiting()
{
    FakeAgent agent(
        [](const snmp::SNMPMessage &request, const QList<Binding> &asked) -> QList<Reply> {
            return { { FakeAgent::response(request, asked), true },
                { FakeAgent::response(request, asked) } };
        });
    QVERIFY(agent.start());
    auto manager = managerFor(agent);
    // With timeout 0, DoAction returns without handling the replies, so both are left to pump. The
    // reply from the agent's port becomes the response, and the one from the other port becomes a
    // bad packet.
    manager->SetTimeout(0);
    manager->SetObjCount(1);
    manager->SetObjId(0, "1.3.6.1.2.1.1.5.0");
    QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGet), 0);
    QTRY_VERIFY_WITH_TIMEOUT(manager->pump() && manager->responses.size() == 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(manager->pump() && manager->badPackets.size() == 1, 5000);
    QCOMPARE(manager->badPackets[0].text, QStringLiteral("Message origin unknown."));
    QCOMPARE(manager->responses.size(), 1);
    QCOMPARE(manager->responses[0].port, agent.port());
}

void TestRequestEngine::staleRequestIdTimesOut()
{
    // The fourth argument makes the reply's request id differ from the request's. The engine
    // records it as a bad packet and keeps waiting until the 300 ms timeout.
    FakeAgent agent(
        [](const snmp::SNMPMessage &request, const QList<Binding> &asked) -> QList<Reply> {
            return { { FakeAgent::response(request, asked, 0, -1) } };
        });
    QVERIFY(agent.start());
    auto manager = managerFor(agent);
    manager->SetTimeout(300);
    manager->SetObjCount(1);
    manager->SetObjId(0, "1.3.6.1.2.1.1.5.0");
    // What the binding held before (an earlier answer, or a value set by hand).
    manager->SetObjType(0, 4);
    manager->SetObjValue(0, "old value", 9);
    // 301 comes with LastError "Timeout.". No action is left pending, and the binding's earlier
    // type 4 and value are replaced by the Null type 5 and an empty value.
    QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGet), 301);
    QCOMPARE(QString(manager->LastError()), QStringLiteral("Timeout."));
    QCOMPARE(manager->badPackets.size(), 1);
    QCOMPARE(manager->badPackets[0].text, QStringLiteral("SNMP RequestId mismatch."));
    QVERIFY(manager->responses.isEmpty());
    QCOMPARE(manager->CurrentAction(), 0);
    // The binding is as the Get sent it: a Null, with no value of another time under it.
    QCOMPARE(manager->GetObjType(0), 5);
    QCOMPARE(manager->objValue(0), QString());
}

void TestRequestEngine::replyToAnotherManagerIsNotTaken_data()
{
    QTest::addColumn<bool>("v3");
    QTest::addColumn<QString>("mismatch");
    QTest::newRow("v2c") << false << "SNMP RequestId mismatch.";
    QTest::newRow("v3") << true << "SNMP V3 MessageId mismatch.";
}

void TestRequestEngine::replyToAnotherManagerIsNotTaken()
{
    QFETCH(bool, v3);
    QFETCH(QString, mismatch);
    // The agent answers the first request it sees, and replays that answer to every later
    // one: what an attacker who recorded an earlier run of the program could send.
    snmp::UsmUser agentUser;
    setUpV3User(agentUser, kFakeEngineId, "");
    std::mutex lock;
    QByteArray recorded;
    // Under the mutex, the first request is answered and the bytes are kept in `recorded`. Every
    // later request gets those same bytes, built for the first manager's request id in v2c or
    // message id in v3.
    FakeAgent agent([&](const QByteArray &request) -> QList<Reply> {
        const std::lock_guard<std::mutex> hold(lock);
        if (!recorded.isEmpty())
            return { { recorded } };
        const QList<Binding> answer { { "1.3.6.1.2.1.1.5.0", 4, "first run" } };
        if (v3) {
            recorded = FakeAgent::v3Response(
                request, agentUser, snmp::EngineTimeOffset(7, 5000), answer);
        } else {
            snmp::SNMPMessage asked;
            snmp::VarBindList list;
            // If the request does not parse, `recorded` stays empty, an empty datagram is sent,
            // and the next request is again treated as the first.
            if (asked.ParseHeaders(reinterpret_cast<const std::uint8_t *>(request.constData()),
                    std::size_t(request.size()))
                    == 0
                && asked.ParsePdu(list) == 0)
                recorded = FakeAgent::response(asked, answer);
        }
        return { { recorded } };
    });
    QVERIFY(agent.start());
    // Each call builds a new manager, v2c or v3 by row, with a 300 ms timeout and one binding for
    // 1.3.6.1.2.1.1.5.0.
    auto ask = [&] {
        auto manager = v3 ? v3ManagerFor(agent, kFakeEngineId, "") : managerFor(agent);
        manager->SetTimeout(300);
        manager->SetObjCount(1);
        manager->SetObjId(0, "1.3.6.1.2.1.1.5.0");
        return manager;
    };
    auto first = ask();
    QCOMPARE(first->DoAction(snmp::SNMPEntity::ActionGet), 0);
    QCOMPARE(first->objValue(0), QStringLiteral("first run"));

    auto second = ask();
    // The replayed bytes carry the first exchange's id. So the second Get records one bad packet
    // with the row's mismatch text, times out with 301, and keeps the Null binding of type 5.
    QCOMPARE(second->DoAction(snmp::SNMPEntity::ActionGet), 301);
    QCOMPARE(agent.requests(), 2);
    QVERIFY(second->responses.isEmpty());
    QCOMPARE(second->badPackets.size(), 1);
    QCOMPARE(second->badPackets[0].text, mismatch);
    QCOMPARE(second->GetObjType(0), 5);
}

void TestRequestEngine::v3ReplyOutsideTimeWindowFails_data()
{
    QTest::addColumn<int>("skew");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("value");
    // Skew is in seconds from the clock the manager knows. 100 is accepted, and 1000 is rejected
    // with error 320.
    QTest::newRow("inside the window") << 100 << 0 << "lab";
    // Dropped, the answer ends nothing: the request waits on until its time-out.
    QTest::newRow("outside the window") << 1000 << 301 << "";
}

void TestRequestEngine::v3ReplyOutsideTimeWindowFails()
{
    QFETCH(int, skew);
    QFETCH(int, code);
    QFETCH(QString, value);
    // Equal to the boots 7 and time 5000 that v3ManagerFor gives the manager, so a skew of 0 would
    // be the manager's own view.
    const std::int64_t agentClock = snmp::EngineTimeOffset(7, 5000);
    snmp::UsmUser agentUser;
    setUpV3User(agentUser, kFakeEngineId, "authpassword");
    // The agent answers with its clock moved by `skew` seconds from what the manager knows.
    FakeAgent agent([&](const QByteArray &request) -> QList<Reply> {
        return { { FakeAgent::v3Response(
            request, agentUser, agentClock + skew, { { "1.3.6.1.2.1.1.5.0", 4, "lab" } }) } };
    });
    QVERIFY(agent.start());
    auto manager = v3ManagerFor(agent, kFakeEngineId, "authpassword");

    QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGet), code);
    // One request in either row. A reply outside the window is dropped rather than retried, and
    // the count stays 1 because the list was set up with one binding.
    QCOMPARE(agent.requests(), 1);
    QCOMPARE(manager->ObjCount(), 1);
    QCOMPARE(manager->objValue(0), value);
    QCOMPARE(manager->responses.size(), code ? 0 : 1);
    if (!code)
        return;
    QCOMPARE(QString(manager->LastError()), QStringLiteral("Timeout."));
    // The binding stays as the Get sent it: a null value.
    QCOMPARE(manager->GetObjType(0), 5);
    QCOMPARE(manager->errors.size(), 1);
    QCOMPARE(manager->errors[0].code, 320);
    QCOMPARE(manager->errors[0].text,
        QStringLiteral("Invalid packet timing parameters. Packet ignored."));
    QCOMPARE(manager->CurrentAction(), 0);
}

void TestRequestEngine::v3ReportRetriedAtMostOnce_data()
{
    QTest::addColumn<QByteArray>("agentEngine");
    QTest::addColumn<QString>("agentPassword");
    QTest::addColumn<QString>("managerPassword");
    QTest::addColumn<QByteArray>("counter");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("name");
    // Differs from kFakeEngineId, so the agent's user belongs to an engine the manager does not
    // know yet.
    const QByteArray otherEngine = QByteArray::fromHex("80001f8804") + "new-engine";
    // An agent that answers every request with the same report: an authenticated clock is
    // learnt and the request sent once more, an unknown engine is discovered (one request)
    // and the request sent once more; then the report is the request's error.
    QTest::newRow("authenticated time window")
        << kFakeEngineId << "authpassword"
        << "authpassword" << QByteArray("1.3.6.1.6.3.15.1.1.2.0") << 2
        << "usmStatsNotInTimeWindows";
    QTest::newRow("unknown engine")
        << otherEngine << ""
        << "" << QByteArray("1.3.6.1.6.3.15.1.1.4.0") << 3 << "usmStatsUnknownEngineIDs";
    // Anyone can send a report without authentication: its clock is not taken.
    QTest::newRow("time window without authentication")
        << kFakeEngineId << ""
        << "authpassword" << QByteArray("1.3.6.1.6.3.15.1.1.2.0") << 1
        << "usmStatsNotInTimeWindows";
}

void TestRequestEngine::v3ReportRetriedAtMostOnce()
{
    QFETCH(QByteArray, agentEngine);
    QFETCH(QString, agentPassword);
    QFETCH(QString, managerPassword);
    QFETCH(QByteArray, counter);
    QFETCH(int, requests);
    QFETCH(QString, name);
    snmp::UsmUser agentUser;
    setUpV3User(agentUser, agentEngine, agentPassword.toUtf8().constData());
    // Its clock lies far outside the manager's window.
    const std::int64_t agentClock = snmp::EngineTimeOffset(9, 100);
    // Every request gets the same report, one binding of `counter` with value 1, whatever it
    // asked. So only the engine's own retry limits decide how many requests are sent.
    FakeAgent agent([&](const QByteArray &request) -> QList<Reply> {
        return { { FakeAgent::v3Response(
            request, agentUser, agentClock, { { counter, 65, "1" } }, 0xa8) } };
    });
    QVERIFY(agent.start());
    auto manager = v3ManagerFor(agent, kFakeEngineId, managerPassword.toUtf8().constData());

    // However the retries go, the action ends with 328 and the counter's name in LastError. No
    // action is left pending, and the binding list still holds the asked OID.
    QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGet), 328);
    QVERIFY2(QString(manager->LastError()).contains(name), manager->LastError());
    QCOMPARE(agent.requests(), requests);
    QCOMPARE(manager->CurrentAction(), 0);
    QCOMPARE(QString(manager->GetObjId(0)), QStringLiteral("1.3.6.1.2.1.1.5.0"));
}

void TestRequestEngine::discoveryEndsWithClockOrFails_data()
{
    QTest::addColumn<bool>("credentials");
    QTest::addColumn<QByteArray>("counter"); // of the report answering the last exchange
    QTest::addColumn<bool>("signedReport");
    QTest::addColumn<QString>("error");
    // Each row sets the counter of the final report, whether that report is signed, and the exact
    // LastError text, where an empty text means success.
    const QByteArray notInTime("1.3.6.1.6.3.15.1.1.2.0");
    // With credentials the first exchange learns the engine id; the report answering the
    // second must carry the agent's clock, signed with our key.
    QTest::newRow("signed usmStatsNotInTimeWindows") << true << notInTime << true << QString();
    QTest::newRow("usmStatsNotInTimeWindows unsigned")
        << true << notInTime << false
        << "Discovery failed: not in time window (usmStatsNotInTimeWindows).";
    QTest::newRow("usmStatsUnknownUserNames")
        << true << QByteArray("1.3.6.1.6.3.15.1.1.3.0") << false
        << "Discovery failed: unknown user (usmStatsUnknownUserNames).";
    QTest::newRow("usmStatsUnsupportedSecLevels")
        << true << QByteArray("1.3.6.1.6.3.15.1.1.1.0") << false
        << "Discovery failed: unsupported security level (usmStatsUnsupportedSecLevels).";
    QTest::newRow("usmStatsUnknownEngineIDs again")
        << true << QByteArray("1.3.6.1.6.3.15.1.1.4.0") << false
        << "Discovery failed: unknown Engine Id (usmStatsUnknownEngineIDs).";
    QTest::newRow("snmpUnknownContexts")
        << true << QByteArray("1.3.6.1.6.3.12.1.5.0") << false
        << "Discovery failed: unknown context (snmpUnknownContexts).";
    QTest::newRow("a counter of the agent's own")
        << true << QByteArray("1.3.6.1.4.1.99999.7.0") << false
        << "Discovery failed: the agent reported 1.3.6.1.4.1.99999.7.0.";
    // Signed with our key, a report of any counter tells the agent's true clock.
    QTest::newRow("a counter of the agent's own, signed")
        << true << QByteArray("1.3.6.1.4.1.99999.7.0") << true << QString();
    QTest::newRow("an empty report")
        << true << QByteArray() << false << "Discovery failed: the agent sent an empty report.";
    // Without credentials one exchange: the report must name the agent's engine.
    QTest::newRow("no credentials, engine id told")
        << false << QByteArray("1.3.6.1.6.3.15.1.1.4.0") << false << QString();
    QTest::newRow("no credentials, no engine id")
        << false << QByteArray("1.3.6.1.6.3.11.2.1.1.0") << false
        << "Discovery failed: unknown security model (snmpUnknownSecurityModels).";
}

void TestRequestEngine::discoveryEndsWithClockOrFails()
{
    QFETCH(bool, credentials);
    QFETCH(QByteArray, counter);
    QFETCH(bool, signedReport);
    QFETCH(QString, error);
    snmp::UsmUser firstAnswerer, lastAnswerer;
    setUpV3User(firstAnswerer, kFakeEngineId, "");
    // Without credentials the row's report is the only answer; "no engine id" sends none.
    const QByteArray lastEngine = credentials || error.isEmpty() ? kFakeEngineId : QByteArray();
    setUpV3User(lastAnswerer, lastEngine, signedReport ? "authpassword" : "");
    const std::int64_t agentClock = snmp::EngineTimeOffset(9, 100);
    // Headers are parsed to see whether the request names an engine. With credentials, a request
    // with an empty engine id gets firstAnswerer's unknown-engine report. Every other request gets
    // the row's report from lastAnswerer, signed only when signedReport is set.
    FakeAgent agent([&](const QByteArray &request) -> QList<Reply> {
        snmp::V3Header header;
        snmp::UsmUser sender;
        const snmp::ber::View packet { reinterpret_cast<const std::uint8_t *>(request.constData()),
            std::size_t(request.size()) };
        // A request whose v3 headers do not parse gets no answer.
        if (snmp::ParseV3Headers(packet, header, sender) != 0)
            return {};
        QList<Binding> bindings;
        if (!counter.isEmpty())
            bindings.append({ counter, 65, "1" });
        if (credentials && sender.EngineId().IsEmpty())
            return { { FakeAgent::v3Response(request, firstAnswerer, agentClock,
                { { "1.3.6.1.6.3.15.1.1.4.0", 65, "1" } }, 0xa8) } };
        return { { FakeAgent::v3Response(request, lastAnswerer, agentClock, bindings, 0xa8) } };
    });
    QVERIFY(agent.start());
    auto manager = managerFor(agent);
    manager->SetUser("bob");
    if (credentials) {
        manager->SetAuthenticationProtocol(1);
        manager->SetAuthenticationPassword("authpassword");
    }

    // Discover returns 0 on success and 328 on every failure, with the row's text in LastError.
    // Two requests are expected with credentials and one without.
    QCOMPARE(manager->Discover(), error.isEmpty() ? 0 : 328);
    QCOMPARE(QString(manager->LastError()), error);
    QCOMPARE(agent.requests(), credentials ? 2 : 1);
    QCOMPARE(manager->CurrentAction(), 0);
    if (!error.isEmpty()) {
        // Nothing to sign requests with: the clock stays unknown.
        QCOMPARE(manager->RemoteEngineBoots(), 0u);
        QCOMPARE(manager->RemoteEngineTime(), 0u);
        return;
    }
    // The engine id is learnt in every successful row.
    QCOMPARE(QByteArray(manager->RemoteEngineId().Text(), int(manager->RemoteEngineId().Length())),
        kFakeEngineId);
    // Only discovery with credentials takes boots 9 from agentClock. Without credentials the boots
    // stay 0.
    QCOMPARE(manager->RemoteEngineBoots(), credentials ? 9u : 0u);
}

void TestRequestEngine::badDatagramsDoNotStopTheEngine_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("asBadPacket"); // else onError
    // In every row the bad datagram is followed by the good one, so the Get still succeeds with
    // exactly one response. The columns say whether the bad datagram is recorded as a bad packet
    // or as a parse error.
    QTest::newRow("truncated message") << "truncated" << false;
    QTest::newRow("garbage") << "garbage" << false;
    QTest::newRow("broken binding") << "binding" << true;
    QTest::newRow("larger than the receive buffer") << "huge" << true;
}

void TestRequestEngine::badDatagramsDoNotStopTheEngine()
{
    QFETCH(QString, kind);
    QFETCH(bool, asBadPacket);
    FakeAgent agent(
        [kind](const snmp::SNMPMessage &request, const QList<Binding> &asked) -> QList<Reply> {
            const QByteArray good = FakeAgent::response(request, asked);
            QByteArray bad;
            if (kind == "truncated") {
                bad = good.left(good.size() - 4);
            } else if (kind == "garbage") {
                bad = QByteArray::fromHex("1f8080ff00");
            } else if (kind == "binding") {
                // The binding's OID claims one byte more than it holds.
                bad = good;
                // Steps back from the last 05 00 pair by the OID's dot count plus one, which lands
                // on the OID's length byte. The dot count is 8 for this OID: one content byte per
                // arc, with the first two arcs sharing a byte. That byte is then increased by one.
                const int at = bad.lastIndexOf(QByteArray::fromHex("0500"))
                    - int(asked[0].oid.count('.')) - 1;
                bad[at] = char(bad[at] + 1);
            } else {
                QList<Binding> big = asked;
                big[0].type = 4;
                big[0].value = QByteArray(600, 'x');
                bad = FakeAgent::response(request, big);
            }
            return { { bad }, { good } };
        });
    QVERIFY(agent.start());
    auto manager = managerFor(agent);
    // A receive buffer of 300 bytes makes the "huge" row's 600-byte value too large to receive.
    QCOMPARE(manager->SetMaxPacketSize(300), 0);
    manager->SetObjCount(1);
    manager->SetObjId(0, "1.3.6.1.2.1.1.5.0");
    QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGet), 0);
    QCOMPARE(manager->responses.size(), 1);
    if (asBadPacket) {
        QCOMPARE(manager->badPackets.size(), 1);
        QVERIFY(manager->errors.isEmpty());
    } else {
        QCOMPARE(manager->errors.size(), 1);
        QCOMPARE(manager->errors[0].text,
            QStringLiteral("SNMP: Error parsing received packet (headers)."));
        QVERIFY(manager->badPackets.isEmpty());
    }
}

void TestRequestEngine::resetInsideWaitIsNoSuccess()
{
    FakeAgent agent(
        [](const snmp::SNMPMessage &request, const QList<Binding> &asked) -> QList<Reply> {
            // The only reply comes from another port, so it can only be a bad packet.
            // ResettingManager then resets inside that callback.
            return { { FakeAgent::response(request, asked), true } };
        });
    QVERIFY(agent.start());
    auto manager = managerFor(agent, new ResettingManager);
    manager->SetObjCount(1);
    manager->SetObjId(0, "1.3.6.1.2.1.1.5.0");
    // The reset does not count as an answer, so the Get ends with 301 and no action pending.
    QCOMPARE(manager->DoAction(snmp::SNMPEntity::ActionGet), 301);
    QCOMPARE(manager->badPackets.size(), 1);
    QCOMPARE(manager->CurrentAction(), 0);
}

void TestRequestEngine::strangersDoNotProlongAWait()
{
    // A bound socket that nobody reads, so the Get can only time out.
    QUdpSocket silent;
    QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
    RecordingManager manager;
    manager.SetRemoteHost("127.0.0.1");
    manager.SetRemotePort(silent.localPort());
    manager.configure("TimeoutInMilliseconds", "true");
    manager.SetTimeout(400);
    QCOMPARE(manager.SetActive(true), 0);

    // Another host keeps informing us, and is answered, while the request waits.
    snmp::SNMPMessage inform;
    inform.community.Assign("public");
    snmp::VarBindList none;
    QCOMPARE(inform.Build(snmp::SNMPEntity::ActionInform, none), 0);
    const QByteArray datagram(inform.packet.Text(), int(inform.packet.Length()));
    const int managerPort = manager.GetLocalPort();
    // 60 informs sent 50 ms apart last about 3 s, far longer than the 400 ms timeout. If each
    // inform restarted the wait, the Get would serve nearly all of them before timing out.
    constexpr int informs = 60;
    std::atomic<bool> stop { false };
    std::promise<void> firstSent;
    std::thread stranger([&] {
        QUdpSocket socket;
        for (int i = 0; i < informs && !stop; ++i) {
            socket.writeDatagram(datagram, QHostAddress::LocalHost, quint16(managerPort));
            if (i == 0)
                firstSent.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    // At least the first inform waits on the socket when the request starts, however late a
    // loaded machine lets the thread run.
    firstSent.get_future().wait();
    manager.SetObjCount(1);
    manager.SetObjId(0, "1.3.6.1.2.1.1.5.0");
    const int rc = manager.DoAction(snmp::SNMPEntity::ActionGet);
    // Informs answered before DoAction returned. More than zero shows they were served during the
    // wait, and fewer than 60 shows the wait did not last for the whole stream.
    const qsizetype answeredDuringWait = manager.informs.size();
    stop = true;
    stranger.join();
    QCOMPARE(rc, 301);
    QVERIFY(answeredDuringWait > 0);
    QVERIFY2(answeredDuringWait < informs, "the wait lasted as long as the stranger wrote");
}

// A Get sent to a manager is refused as bad packet 319, while the inform is recorded and answered.
// The answer is parsed to check its PDU type, its request id 78 and its single binding.
void TestRequestEngine::managerRefusesRequestsAndAnswersInforms()
{
    RecordingManager manager;
    QCOMPARE(manager.SetActive(true), 0);
    const int port = manager.GetLocalPort();
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress::LocalHost, 0));

    auto send = [&](int action, quint32 requestId) {
        snmp::SNMPMessage message;
        message.community.Assign("public");
        message.requestId = requestId;
        snmp::VarBindList list;
        list.SetCount(1);
        list.At(0)->oid.Assign("1.3.6.1.2.1.1.3.0");
        list.At(0)->type = 67;
        list.At(0)->value.Assign("42");
        QCOMPARE(message.Build(action, list), 0);
        peer.writeDatagram(
            message.packet.Text(), qint64(message.packet.Length()), QHostAddress::LocalHost, port);
    };
    send(snmp::SNMPEntity::ActionGet, 77);
    send(snmp::SNMPEntity::ActionInform, 78);
    QTRY_VERIFY_WITH_TIMEOUT(manager.pump() && manager.informs.size() == 1, 5000);
    QCOMPARE(manager.badPackets.size(), 1);
    QCOMPARE(manager.badPackets[0].code, 319);
    QCOMPARE(
        manager.badPackets[0].text, QStringLiteral("Operation not permitted in current role."));
    QCOMPARE(manager.informs[0].requestId, 78u);

    // Only the inform is answered, with its own request-id, to the sender.
    QTRY_VERIFY(peer.hasPendingDatagrams());
    const QNetworkDatagram answer = peer.receiveDatagram();
    snmp::SNMPMessage reply;
    snmp::VarBindList bindings;
    const QByteArray bytes = answer.data();
    QCOMPARE(
        reply.ParseHeaders(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size()), 0);
    QCOMPARE(reply.ParsePdu(bindings), 0);
    QCOMPARE(reply.pduType, quint8(0xA2));
    QCOMPARE(reply.requestId, 78u);
    QCOMPARE(bindings.Count(), 1);
    QVERIFY(!peer.hasPendingDatagrams());
    // Answering the inform goes to the sender without changing the manager's remote port, which
    // still reads 161.
    QCOMPARE(manager.GetRemotePort(), 161);
}

void TestRequestEngine::busyAndRoleErrors()
{
    RecordingManager manager;
    // Refused before anything is sent: sending a Response gives 319, an unknown action code 12
    // gives 304, and the manager stays inactive.
    QCOMPARE(manager.DoAction(snmp::SNMPEntity::ActionResponse), 319);
    QCOMPARE(
        QString(manager.LastError()), QStringLiteral("Operation not permitted in current role."));
    QCOMPARE(manager.DoAction(12), 304);
    QCOMPARE(QString(manager.LastError()), QStringLiteral("Invalid Action code"));
    QVERIFY(!manager.IsActive());
}

void TestRequestEngine::bindingListLimits()
{
    RecordingManager manager;
    // More than 1024 objects is refused with 302 and the count stays 2. Reading index 2 is out of
    // range: it returns an empty OID and sets error 301 with the index message.
    QCOMPARE(manager.SetObjCount(2), 0);
    QCOMPARE(manager.SetObjCount(1025), 302);
    QCOMPARE(QString(manager.LastError()),
        QStringLiteral("Value exceeds maximum number of objects allowed."));
    QCOMPARE(manager.ObjCount(), 2);
    QCOMPARE(QString(manager.GetObjId(2)), QString());
    QCOMPARE(manager.LastErrorCode(), 301);
    QCOMPARE(QString(manager.LastError()),
        QStringLiteral("Invalid object index: must be in [0..ObjCount-1]."));
    manager.SetObjId(1, "1.3.6.1.2.1.1.5.0");
    manager.SetObjValue(1, "host", 4);
    snmp::InlineBuffer value;
    QCOMPARE(manager.FindValueByOid("1.3.6.1.2.1.1.5.0", value), 0);
    QCOMPARE(value.Text(), "host");
    QCOMPARE(manager.FindValueByOid("1.3.6.1.2.1.1.6.0", value), 322);
    QCOMPARE(QString(manager.LastError()), QStringLiteral("OID does not exist."));
    // Out-of-range settings are not kept as given: walk limit 5000 reads back 1024 and version 7
    // reads back 1.
    manager.SetWalkLimit(5000);
    QCOMPARE(manager.WalkLimit(), 1024);
    manager.SetSNMPVersion(7);
    QCOMPARE(manager.SNMPVersion(), 1);
    QCOMPARE(QString(snmp::SNMPEntity::ErrorStatusName(19)), QStringLiteral("<unknown error>"));
    QCOMPARE(QString(snmp::SNMPEntity::TypeName(71)), QStringLiteral("UnsignedInteger32"));
}

void TestRequestEngine::compareOids_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    // Arcs compare as numbers, so 10 > 9 although "10" sorts before "9" as text. A prefix sorts
    // before its extension, and the empty OID sorts before "1".
    QTest::newRow("numeric, not textual") << "1.3.6.1.10"
                                          << "1.3.6.1.9" << 1;
    QTest::newRow("prefix is smaller") << "1.3.6"
                                       << "1.3.6.1" << -1;
    QTest::newRow("equal") << "1.3.6.1"
                           << "1.3.6.1" << 0;
    QTest::newRow("empty") << ""
                           << "1" << -1;
}

void TestRequestEngine::compareOids()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    QCOMPARE(snmp::SNMPEntity::CompareOids(a.toUtf8().constData(), b.toUtf8().constData()), order);
    // A null first argument compares as smaller than b, giving -1 in every row.
    QCOMPARE(snmp::SNMPEntity::CompareOids(nullptr, b.toUtf8().constData()), -1);
}

QTEST_GUILESS_MAIN(TestRequestEngine)
#include "TestRequestEngine.moc"
