/*
 * Drives the trap manager component through its C interface while the net-snmp tools send real
 * traps, informs and requests to it over loopback. Receiver owns one component, runs kDoEvents in
 * a loop on its own thread, and records each callback as an event id with its arguments turned
 * into strings in a list guarded by a mutex. Tests add engines, users and config before start(),
 * send with the tools from the test thread, wait with QTRY, and call stop() before reading the
 * records in detail. Outside the harness initTestCase skips the whole test case.
 */
#include "SnmpdFixture.h"
#include "snmp/SNMPTrapMgrEventSink.h"
#include "snmp/SNMPTrapMgrInterface.h"
#include "snmp/usm/UsmClock.h"

#include <atomic>
#include <mutex>
#include <thread>

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

using namespace snmp;

namespace {

// One callback as received: its event id and every argument slot as text.
struct Seen
{
    int id;
    QStringList args;
};

// A trap manager on a loopback port with its socket loop on a thread of its own; senders run
// on the test's thread.
class Receiver
{
public:
    // The callback gets this object as its user pointer, so every event lands in this Receiver's
    // list.
    Receiver()
        : component(SNMPTrapMgr_Create(&Receiver::callback, this))
    { }
    ~Receiver()
    {
        // The loop thread is joined before the component is destroyed, so the thread never calls
        // into a destroyed component.
        stop();
        SNMPTrapMgr_Destroy(component);
    }
    bool start()
    {
        port = SnmpdFixture::freeUdpPort();
        if (SNMPTrapMgr_Set(component, trapmgr::kLocalHost, 0, TextArgument("127.0.0.1"), 9) != 0
            || SNMPTrapMgr_Set(component, trapmgr::kLocalPort, 0, port, 0) != 0
            || SNMPTrapMgr_Set(component, trapmgr::kActive, 0, 1, 0) != 0)
            return false;
        // running is set before the thread starts, so the loop cannot test it while it is still
        // false and exit at once.
        running = true;
        loop = std::thread([this] {
            while (running)
                SNMPTrapMgr_Do(component, trapmgr::kDoEvents, 0, nullptr, nullptr);
        });
        return true;
    }
    void stop()
    {
        // After the join the thread is no longer joinable, so the stop() in the destructor returns
        // at once when a test has already stopped.
        running = false;
        if (loop.joinable())
            loop.join();
    }
    QString address() const { return QStringLiteral("udp:127.0.0.1:%1").arg(port); }
    int send(const QString &tool, const QStringList &arguments)
    {
        int exitCode = -1;
        // Every tool gets -t 1 -r 0, one one-second attempt, so an unanswered inform fails
        // quickly. exitCode stays -1 unless runTool writes it.
        SnmpdFixture::runTool(
            tool, QStringList { "-t", "1", "-r", "0" } + arguments, &exitCode, 20000);
        return exitCode;
    }
    QList<Seen> of(int id)
    {
        // The loop thread may append while this runs, so the matching records are copied under the
        // lock.
        std::lock_guard<std::mutex> guard(lock);
        QList<Seen> found;
        for (const Seen &s : seen)
            if (s.id == id)
                found << s;
        return found;
    }

    SNMPTrapMgrEventSink *component;
    std::atomic<bool> running { false };
    std::thread loop;
    int port = 0;
    // Guards seen. Tests call seen.clear() directly only after stop(), once the loop thread has
    // ended.
    std::mutex lock;
    QList<Seen> seen;
    // Read by the callback; when false, the inform's answer slot is cleared so the inform is not
    // answered.
    bool answerInforms = true;

private:
    static int callback(void *user, int id, int count, std::int64_t *args, int *lengths)
    {
        auto *self = static_cast<Receiver *>(user);
        Seen s { id, {} };
        for (int i = 0; i < count; ++i) {
            // Marks, per event id, which argument slots hold text. Cache-entry slot 0 is an engine
            // id of binary bytes and is hex-encoded with its length; every other slot is printed
            // as a number.
            const bool text
                = (id == trapmgr::kTrap && (i == 2 || i == 3 || i == 5 || i == 7 || i == 8))
                || (id == trapmgr::kInformRequest && (i == 2 || i == 3 || i == 5 || i == 9))
                || (id == trapmgr::kBadPacket && (i == 1 || i == 4))
                || (id == trapmgr::kError && i == 1) || (id == trapmgr::kCacheEntry && i >= 3)
                || (id == trapmgr::kGetUserPassword && i == 1)
                || (id == trapmgr::kGetUserSecurityLevel && i == 0);
            s.args << (text ? QString::fromLatin1(ArgumentText(args[i]))
                    : id == trapmgr::kCacheEntry && i == 0
                    ? QString::fromLatin1(QByteArray(ArgumentText(args[i]), lengths[i]).toHex())
                    : QString::number(args[i]));
        }
        // Clearing args[10] declines the inform, and informsAnsweredUnlessRefused shows that the
        // sender then gets no answer.
        if (id == trapmgr::kInformRequest && !self->answerInforms)
            args[10] = 0;
        // The lock is held only for the append, not while the arguments are converted.
        std::lock_guard<std::mutex> guard(self->lock);
        self->seen << s;
        return 0;
    }
};

// The engine id of the v3 trap sender, added with boots 1 and time 100 to match the tool's -Z
// 1,100.
const QByteArray kEngine = QByteArray::fromHex("800007e580aabbccdd");
// The trap manager's own engine id.
const QByteArray kOwnEngine = QByteArray::fromHex("800007e580112233");

} // namespace

class TestSNMPTrapMgr : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!SnmpdFixture::insideHarness())
            QSKIP("peer tools run only inside the harness (scripts/test.sh)");
    }

    void trapsOfEveryVersion()
    {
        Receiver r;
        QVERIFY(r.start());
        // A v1 enterprise-specific trap with time stamp 321, a v1 generic trap 3, and a v2c trap
        // with uptime 4242.
        QCOMPARE(r.send(QStringLiteral("snmptrap"),
                     { "-v1", "-c", "public", r.address(), ".1.3.6.1.4.1.99", "127.0.0.1", "6",
                         "17", "321" }),
            0);
        QCOMPARE(r.send(QStringLiteral("snmptrap"),
                     { "-v1", "-c", "public", r.address(), ".1.3.6.1.6.3.1.1.5", "127.0.0.1", "3",
                         "0", "" }),
            0);
        QCOMPARE(r.send(QStringLiteral("snmptrap"),
                     { "-v2c", "-c", "public", r.address(), "4242", ".1.3.6.1.6.3.1.1.5.1" }),
            0);
        QTRY_COMPARE(r.of(trapmgr::kTrap).size(), 3);
        // Stopping the loop first keeps the list fixed while the argument slots are compared.
        r.stop();
        const QList<Seen> traps = r.of(trapmgr::kTrap);
        // requestId, version, community, user, level, OID, time stamp, agent address, ...
        QCOMPARE(traps[0].args.mid(1, 7),
            QStringList({ "1", "public", "", "0", "1.3.6.1.4.1.99.6.17", "321", "127.0.0.1" }));
        // The generic trap 3 under 1.3.6.1.6.3.1.1.5 arrives as 1.3.6.1.6.3.1.1.5.4.
        QCOMPARE(traps[1].args[5], QStringLiteral("1.3.6.1.6.3.1.1.5.4"));
        QCOMPARE(traps[2].args.mid(1, 7),
            QStringList({ "2", "public", "", "0", "1.3.6.1.6.3.1.1.5.1", "4242", "" }));
        QCOMPARE(traps[2].args[8], QStringLiteral("127.0.0.1"));
    }

    void informsAnsweredUnlessRefused_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("answered") << true;
        QTest::newRow("respond cleared") << false;
    }
    void informsAnsweredUnlessRefused()
    {
        QFETCH(bool, answer);
        Receiver r;
        r.answerInforms = answer;
        QVERIFY(r.start());
        const int exitCode = r.send(QStringLiteral("snmpinform"),
            { "-v2c", "-c", "public", r.address(), "", ".1.3.6.1.6.3.1.1.5.2" });
        r.stop();
        // The tool succeeds only when the inform was answered, yet the inform is reported exactly
        // once either way.
        QCOMPARE(exitCode == 0, answer);
        QCOMPARE(r.of(trapmgr::kInformRequest).size(), 1);
    }

    // Requests are not for the trap manager; a bad datagram is reported and the next served.
    void refusedAndMalformed()
    {
        Receiver r;
        QVERIFY(r.start());
        // snmpget gets no answer from the trap manager, so the tool must fail.
        QVERIFY(r.send(QStringLiteral("snmpget"),
                    { "-v2c", "-c", "public", r.address(), ".1.3.6.1.2.1.1.1.0" })
            != 0);
        QUdpSocket sender;
        const QByteArray garbage[] = { QByteArray::fromHex("30"), QByteArray::fromHex("3003020100"),
            QByteArray::fromHex("308180"), QByteArray("not a message") };
        for (const QByteArray &datagram : garbage)
            sender.writeDatagram(datagram, QHostAddress::LocalHost, quint16(r.port));
        // A valid trap after the bad datagrams proves that the loop still serves traffic.
        QCOMPARE(r.send(QStringLiteral("snmptrap"),
                     { "-v2c", "-c", "public", r.address(), "1", ".1.3.6.1.6.3.1.1.5.3" }),
            0);
        QTRY_COMPARE(r.of(trapmgr::kTrap).size(), 1);
        r.stop();
        const QList<Seen> bad = r.of(trapmgr::kBadPacket);
        QVERIFY(!bad.isEmpty());
        // The first report is the refused get, with code 319 and the role message.
        QCOMPARE(bad[0].args[3], QStringLiteral("319"));
        QCOMPARE(bad[0].args[4], QStringLiteral("Operation not permitted in current role."));
        // The get and the four malformed datagrams give five reports, split between BadPacket and
        // Error.
        QCOMPARE(r.of(trapmgr::kBadPacket).size() + r.of(trapmgr::kError).size(), 5);
    }

    // A v3 sender's user under the sender's engine id.
    void v3Traps()
    {
        Receiver r;
        std::int64_t engine[3] = { TextArgument(kEngine.constData()), 1, 100 };
        int engineLengths[3] = { int(kEngine.size()), 0, 0 };
        QCOMPARE(SNMPTrapMgr_Do(r.component, trapmgr::kAddEngine, 3, engine, engineLengths), 0);
        // Adding the same engine id twice is refused with 324 and "Engine already exists.".
        QCOMPARE(SNMPTrapMgr_Do(r.component, trapmgr::kAddEngine, 3, engine, engineLengths), 324);
        QCOMPARE(QByteArray(SNMPTrapMgr_GetLastError(r.component)),
            QByteArray("Engine already exists."));
        // The slots are name, engine id, authentication protocol 2, authentication password,
        // encryption algorithm 2 and encryption password. The engine id needs its length because
        // it is binary bytes; "sender" has length 6.
        std::int64_t user[6] = { TextArgument("sender"), TextArgument(kEngine.constData()), 2,
            TextArgument("senderAuth1"), 2, TextArgument("senderPriv1") };
        int userLengths[6] = { 6, int(kEngine.size()), 0, 0, 0, 0 };
        QCOMPARE(SNMPTrapMgr_Do(r.component, trapmgr::kAddUser, 6, user, userLengths), 0);
        QVERIFY(r.start());
        const QStringList v3 { "-v3", "-e", "0x" + QString::fromLatin1(kEngine.toHex()), "-u",
            "sender", "-l", "authPriv", "-a", "SHA", "-x", "AES", "-X", "senderPriv1", "-Z",
            "1,100" };
        QCOMPARE(
            r.send(QStringLiteral("snmptrap"),
                v3 + QStringList { "-A", "senderAuth1", r.address(), "", ".1.3.6.1.6.3.1.1.5.4" }),
            0);
        // A trap with the wrong password still lets the tool exit 0, since traps get no answer;
        // the receiver reports it as a bad packet with 308 and delivers no trap.
        QCOMPARE(r.send(QStringLiteral("snmptrap"),
                     v3
                         + QStringList { "-A", "wrongPassword", r.address(), "",
                             ".1.3.6.1.6.3.1.1.5.5" }),
            0);
        QTRY_COMPARE(r.of(trapmgr::kBadPacket).size(), 1);
        r.stop();
        const QList<Seen> traps = r.of(trapmgr::kTrap);
        QCOMPARE(traps.size(), 1);
        QCOMPARE(traps[0].args.mid(1, 5),
            QStringList({ "3", "", "sender", "2", "1.3.6.1.6.3.1.1.5.4" }));
        QCOMPARE(r.of(trapmgr::kBadPacket)[0].args[3], QStringLiteral("308"));
        // The level and passwords were asked of the application with the sender's engine id.
        const QList<Seen> levels = r.of(trapmgr::kGetUserSecurityLevel);
        // One security-level query per trap gives 2, and the password queries number 4.
        QCOMPARE(levels.size(), 2);
        QCOMPARE(levels[0].args[0], QStringLiteral("sender"));
        QCOMPARE(levels[0].args[2], QStringLiteral("2"));
        QCOMPARE(r.of(trapmgr::kGetUserPassword).size(), 4);

        r.seen.clear();
        QCOMPARE(SNMPTrapMgr_Do(r.component, trapmgr::kShowCache, 0, nullptr, nullptr), 0);
        QList<Seen> cache = r.of(trapmgr::kCacheEntry);
        QVERIFY(!cache.isEmpty());
        // The cache entry shows the engine id in hex, then the user with SHA1, AES and both
        // passwords; after RemoveEngine the cache lists no entries.
        QCOMPARE(cache.last().args[0], QString::fromLatin1(kEngine.toHex()));
        QCOMPARE(cache.last().args.mid(3),
            QStringList({ "sender", "SHA1", "senderAuth1", "AES", "senderPriv1" }));
        std::int64_t remove[1] = { TextArgument(kEngine.constData()) };
        int removeLengths[1] = { int(kEngine.size()) };
        QCOMPARE(SNMPTrapMgr_Do(r.component, trapmgr::kRemoveEngine, 1, remove, removeLengths), 0);
        r.seen.clear();
        QCOMPARE(SNMPTrapMgr_Do(r.component, trapmgr::kShowCache, 0, nullptr, nullptr), 0);
        QCOMPARE(r.of(trapmgr::kCacheEntry).size(), 0);
    }

    // A v3 inform's authoritative engine is the trap manager: the sender names our engine id
    // and the users live under it. The tools send an inform with boots and time 0, which is
    // outside the time window of a running clock; an InformRequest gets no time-window report,
    // so it is ignored with 320 and never answered, unless the window is wide enough.
    void v3Informs_data()
    {
        QTest::addColumn<QStringList>("credentials");
        QTest::addColumn<bool>("wideWindow");
        const QStringList noAuth { "-u", "plain", "-l", "noAuthNoPriv" };
        const QStringList authOnly { "-u", "informer", "-l", "authNoPriv", "-a", "MD5", "-A",
            "informAuth1" };
        const QStringList authPriv { "-u", "secret", "-l", "authPriv", "-a", "SHA", "-A",
            "secretAuth1", "-x", "DES", "-X", "secretPriv1" };
        QTest::newRow("noAuthNoPriv") << noAuth << false;
        QTest::newRow("authNoPriv MD5") << authOnly << true;
        QTest::newRow("authPriv SHA DES") << authPriv << true;
        QTest::newRow("authNoPriv out of the window") << authOnly << false;
        QTest::newRow("authPriv out of the window") << authPriv << false;
    }
    void v3Informs()
    {
        QFETCH(QStringList, credentials);
        QFETCH(bool, wideWindow);
        Receiver r;
        // The inform's authoritative engine is this component, so the same id is both the local
        // engine id and the engine that the users are added under.
        QCOMPARE(SNMPTrapMgr_Set(r.component, trapmgr::kLocalEngineId, 0,
                     TextArgument(kOwnEngine.constData()), int(kOwnEngine.size())),
            0);
        std::int64_t engine[3] = { TextArgument(kOwnEngine.constData()), 0xFFFFFFFF, 0xFFFFFFFF };
        int engineLengths[3] = { int(kOwnEngine.size()), 0, 0 };
        QCOMPARE(SNMPTrapMgr_Do(r.component, trapmgr::kAddEngine, 3, engine, engineLengths), 0);
        // Each row gives name, authentication protocol, authentication password, encryption
        // algorithm and encryption password; atoi turns the numeric columns into numbers.
        const char *users[3][5]
            = { { "plain", "0", "", "0", "" }, { "informer", "1", "informAuth1", "0", "" },
                  { "secret", "2", "secretAuth1", "1", "secretPriv1" } };
        for (const auto &u : users) {
            std::int64_t user[6] = { TextArgument(u[0]), TextArgument(kOwnEngine.constData()),
                atoi(u[1]), TextArgument(u[2]), atoi(u[3]), TextArgument(u[4]) };
            int userLengths[6] = { 0, int(kOwnEngine.size()), 0, 0, 0, 0 };
            QCOMPARE(SNMPTrapMgr_Do(r.component, trapmgr::kAddUser, 6, user, userLengths), 0);
        }
        if (wideWindow) {
            // A window one hour larger than the current clock in seconds lets the tool's boots and
            // time of 0 pass the timing check.
            const QByteArray window = "TimeWindow=" + QByteArray::number(UsmClockSeconds() + 3600);
            std::int64_t setting[2] = { TextArgument(window.constData()), 0 };
            int lengths[2] = {};
            QCOMPARE(SNMPTrapMgr_Do(r.component, trapmgr::kConfig, 2, setting, lengths), 0);
        }
        QVERIFY(r.start());
        QStringList arguments
            = QStringList { "-v3", "-e", "0x" + kOwnEngine.toHex() } + credentials;
        const int exitCode = r.send(QStringLiteral("snmpinform"),
            arguments << r.address() << ""
                      << ".1.3.6.1.6.3.1.1.5.2");
        r.stop();
        const QList<Seen> informs = r.of(trapmgr::kInformRequest);
        // credentials[3] is the -l level and credentials[1] the user name.
        const bool authenticated = credentials[3] != "noAuthNoPriv";
        if (authenticated && !wideWindow) {
            QVERIFY(exitCode != 0);
            QCOMPARE(informs.size(), 0);
            const QList<Seen> errors = r.of(trapmgr::kError);
            QVERIFY(!errors.isEmpty());
            QCOMPARE(errors[0].args,
                QStringList({ "320", "Invalid packet timing parameters. Packet ignored." }));
            return;
        }
        QCOMPARE(exitCode, 0);
        QCOMPARE(informs.size(), 1);
        // requestId, version, community, user, security level
        QCOMPARE(informs[0].args.mid(1, 4),
            QStringList({ "3", "", credentials[1],
                QString::number(credentials[3] == "authPriv" ? 2
                        : authenticated                      ? 1
                                                             : 0) }));
    }

    void interfaceTable()
    {
        SNMPTrapMgrEventSink *c = SNMPTrapMgr_Create(nullptr, nullptr);
        // LocalPort defaults to 162 and reads the same through id 10000 plus its number.
        QCOMPARE(SNMPTrapMgr_Get(c, trapmgr::kLocalPort, 0, nullptr), 162);
        QCOMPARE(SNMPTrapMgr_Get(c, 10000 + trapmgr::kLocalPort, 0, nullptr), 162);
        // Id 12 reads 0 and is refused for writing with -1.
        QCOMPARE(SNMPTrapMgr_Get(c, 12, 0, nullptr), 0); // no SNMPVersion here
        QCOMPARE(SNMPTrapMgr_Set(c, 12, 0, 3, 0), -1);
        QCOMPARE(SNMPTrapMgr_Set(c, trapmgr::kObjCount, 0, 2, 0), 0);
        // With ObjCount 2, CheckIndex rejects index 2 with 280 and accepts index 1. Setting ObjId
        // at index 2 returns 432, and reading a text property at index 5 gives empty text and
        // leaves 432 as the last error.
        QCOMPARE(SNMPTrapMgr_CheckIndex(c, trapmgr::kObjType, 2), 280);
        QCOMPARE(SNMPTrapMgr_CheckIndex(c, trapmgr::kObjType, 1), 0);
        QCOMPARE(SNMPTrapMgr_Set(c, trapmgr::kObjId, 2, TextArgument("1.3"), 3), 432);
        QCOMPARE(QByteArray(ArgumentText(SNMPTrapMgr_Get(c, trapmgr::kObjTypeString, 5, nullptr))),
            QByteArray());
        QCOMPARE(SNMPTrapMgr_GetLastErrorCode(c), 432);
        std::int64_t args[6] = { TextArgument("u"), TextArgument("\x80\x01"), 3, TextArgument("a"),
            0, TextArgument("") };
        int lengths[6] = { 1, 2, 0, 0, 0, 0 };
        // Authentication protocol 3 is refused with 331 before the engine is looked up. With
        // protocol 1 the call fails with 324 because that engine id was never added.
        QCOMPARE(SNMPTrapMgr_Do(c, trapmgr::kAddUser, 6, args, lengths), 331);
        args[2] = 1;
        QCOMPARE(SNMPTrapMgr_Do(c, trapmgr::kAddUser, 6, args, lengths), 324);
        QCOMPARE(QByteArray(SNMPTrapMgr_GetLastError(c)), QByteArray("Engine does not exist."));
        SNMPTrapMgr_Destroy(c);
    }
};

QTEST_GUILESS_MAIN(TestSNMPTrapMgr)
#include "TestSNMPTrapMgr.moc"
