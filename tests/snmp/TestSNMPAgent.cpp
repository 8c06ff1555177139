/*
 * Tests the SNMP agent component through its Create, Set, Get and Do interface: properties alone,
 * then whole exchanges with net-snmp tools, raw UDP sockets and snmptrapd. ServedAgent wraps an
 * agent with an in-memory OID table. Its static callback answers request events by rebuilding the
 * agent's binding list from that table. It then either sets the respond argument at once or queues
 * a Pending entry that answerLater sends on the next loop turn. The loop thread drives kDoEvents
 * while the test thread runs a tool, so fields the callback writes are read only after stop() has
 * joined. v3 cases register kUsers under kAgentEngine through addUsers before start.
 */
#include "SnmpdFixture.h"
#include "snmp/SNMPAgentEventSink.h"
#include "snmp/SNMPAgentInterface.h"
#include "snmp/SNMPEntity.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include <QNetworkDatagram>
#include <QProcess>
#include <QUdpSocket>
#include <QtTest>

using namespace snmp;

namespace {

// One table entry. type is the numeric tag that put() hands to kObjType and that expected()
// prints: 2 INTEGER, 4 STRING, 6 OID, 67 Timeticks. value holds the raw bytes, which are text for
// every entry of the table.
struct Value
{
    int type;
    QByteArray value;
};

// Numeric order of dotted OIDs, as GetNext walks them.
struct OidLess
{
    // Keys the table so that upper_bound in next() finds the binding a GetNext walk returns after
    // any OID. This includes an OID absent from the table, such as the subtree prefix
    // 1.3.6.1.2.1.1.
    bool operator()(const QByteArray &a, const QByteArray &b) const
    {
        return SNMPEntity::CompareOids(a.constData(), b.constData()) < 0;
    }
};

// A request left unanswered because respondAtOnce was false, queued by callback and sent by
// answerLater. An empty user means a community response; otherwise it is a v3 secure response for
// that user.
struct Pending
{
    std::uint32_t requestId;
    QByteArray address;
    int port;
    QByteArray user; // v3 only
};

// v3 users of the agent: name, auth protocol and password, privacy protocol and password.
struct V3User
{
    const char *name;
    // 0 none, 1 MD5, 2 SHA, as credentials() maps it.
    int auth;
    const char *authPassword;
    // 0 none, 1 DES, 2 AES, as credentials() maps it.
    int priv;
    const char *privPassword;
};
// Seven users covering every level and each pairing of MD5 or SHA with DES or AES. addUsers
// registers all of them, userTable counts seven cache entries from them, and v3Requests_data makes
// two rows per user.
const V3User kUsers[] = {
    { "noauth", 0, "", 0, "" },
    { "md5user", 1, "md5pass123", 0, "" },
    { "shauser", 2, "shapass123", 0, "" },
    { "md5des", 1, "md5despass", 1, "md5desPriv" },
    { "md5aes", 1, "md5aespass", 2, "md5aesPriv" },
    { "shades", 2, "shadespass", 1, "shadesPriv" },
    { "shaaes", 2, "shaaespass", 2, "shaaesPriv" },
};
// The engine id that addUsers and trapsReachSnmptrapd give the agent. Tools receive it as -e 0x
// followed by its hex, and snmptrapd's createUser names it so the v3 trap's user is found.
const QByteArray kAgentEngine = QByteArray::fromHex("80001f8880aabbccdd01");

// Looks a user up by name; an unknown name ends the run through qFatal instead of returning.
const V3User &userNamed(const char *name)
{
    for (const V3User &u : kUsers)
        if (qstrcmp(u.name, name) == 0)
            return u;
    qFatal("no user %s", name);
}

QString levelOf(const V3User &u)
{
    // The highest level a user supports: privacy implies authPriv, otherwise auth implies
    // authNoPriv. For example, md5des gives authPriv and noauth gives noAuthNoPriv.
    return u.priv ? "authPriv" : u.auth ? "authNoPriv" : "noAuthNoPriv";
}

// The peer tools' v3 options for a user at a level.
QStringList credentials(const V3User &u, const QString &level)
{
    // The level is passed separately so a test can ask for a level other than the user's own.
    QStringList a { "-v3", "-u", QString::fromLatin1(u.name), "-l", level };
    // Options are added only for protocols the user has; md5user yields -v3 -u md5user -l
    // authNoPriv -a MD5 -A md5pass123.
    if (u.auth)
        a << "-a" << (u.auth == 1 ? "MD5" : "SHA") << "-A" << u.authPassword;
    // The privacy options come last, which lets v3Requests_data drop them by keeping only the
    // first nine entries.
    if (u.priv)
        a << "-x" << (u.priv == 1 ? "DES" : "AES") << "-X" << u.privPassword;
    return a;
}

// What the walking tools print after the table's last object in v2c and v3.
const QString kEndOfView = QStringLiteral(".1.3.6.1.4.1.99999.1.0 = No more variables left in "
                                          "this MIB View (It is past the end of the MIB tree)");

// An agent serving a small table to one community, its socket loop on a thread of its own
// while a peer tool runs on the test's thread.
class ServedAgent
{
public:
    // Registers callback with this as its user pointer, which callback casts back to reach the
    // table and the recording fields.
    ServedAgent()
        : component(SNMPAgent_Create(&ServedAgent::callback, this))
    {
        // Five entries; OidLess order, which expected() prints in, here matches the insertion
        // order.
        table[QByteArray("1.3.6.1.2.1.1.1.0")] = { 4, "Tarvik agent" };
        // expected() prints fixed Timeticks text for this value: 12345 hundredths are 123.45
        // seconds, shown as 0:02:03.45. Changing this value means changing that text too.
        table[QByteArray("1.3.6.1.2.1.1.3.0")] = { 67, "12345" };
        table[QByteArray("1.3.6.1.2.1.1.5.0")] = { 4, "lab" };
        table[QByteArray("1.3.6.1.2.1.2.1.0")] = { 2, "2" };
        // The last key, so a whole walk ends after it with kEndOfView, or with End of MIB in v1.
        table[QByteArray("1.3.6.1.4.1.99999.1.0")] = { 6, "1.3.6.1.4.1.99999.7" };
    }
    ~ServedAgent()
    {
        // The loop thread is joined before the component is destroyed, so no kDoEvents call can
        // run on a freed component.
        stop();
        SNMPAgent_Destroy(component);
    }

    // The engine id and every user of kUsers under it.
    bool addUsers()
    {
        // Stops at the first nonzero code, from the engine id or from any user. The engine id is
        // binary, so its byte count goes as the length.
        if (SNMPAgent_Set(component, agent::kLocalEngineId, 0,
                TextArgument(kAgentEngine.constData()), int(kAgentEngine.size()))
            != 0)
            return false;
        for (const V3User &u : kUsers) {
            // Arguments in kAddUser order: name, auth protocol, auth password, priv protocol, priv
            // password. userTable shows the codes for a duplicate name or an unknown protocol.
            std::int64_t args[5] = { TextArgument(u.name), u.auth, TextArgument(u.authPassword),
                u.priv, TextArgument(u.privPassword) };
            int lengths[5] = {};
            if (SNMPAgent_Do(component, agent::kAddUser, 5, args, lengths) != 0)
                return false;
        }
        return true;
    }

    // Opens the agent's socket on a free loopback port.
    bool open()
    {
        // address() and the tests' raw sockets use this port.
        port = SnmpdFixture::freeUdpPort();
        return SNMPAgent_Set(component, agent::kLocalHost, 0, TextArgument("127.0.0.1"), 9) == 0
            && SNMPAgent_Set(component, agent::kLocalPort, 0, port, 0) == 0
            && SNMPAgent_Set(component, agent::kActive, 0, 1, 0) == 0;
    }
    // Opens the socket and runs its loop on a thread of its own.
    bool start()
    {
        if (!open())
            return false;
        // Set before the thread starts so the loop's first check of running does not end it at
        // once.
        running = true;
        loop = std::thread([this] {
            while (running) {
                // Events for arrived datagrams are raised while this runs, which reports() relies
                // on when it pumps kDoEvents itself.
                SNMPAgent_Do(component, agent::kDoEvents, 0, nullptr, nullptr);
                // Sends whatever callback queued during the pass just made, so a deferred answer
                // goes out one loop turn later.
                answerLater();
            }
        });
        return true;
    }
    void stop()
    {
        // The loop sees running false after its current kDoEvents and answerLater pass, and join
        // waits for that. The joinable check makes a second stop(), as from the destructor, a
        // no-op.
        running = false;
        if (loop.joinable())
            loop.join();
    }
    // The transport address form the net-snmp tools take as their agent argument.
    QString address() const { return QStringLiteral("udp:127.0.0.1:%1").arg(port); }

    // Runs a net-snmp tool against the agent: its output lines and exit code.
    QStringList run(const QString &tool, QStringList arguments, int *exitCode)
    {
        // Each prepend goes to the front, so the final order is -t 2 -r 0 -On. That means a
        // two-second timeout, no retries and numeric OIDs in the output, which is the form
        // expected() writes.
        arguments.prepend(QStringLiteral("-On"));
        arguments.prepend(QStringLiteral("0"));
        arguments.prepend(QStringLiteral("-r"));
        arguments.prepend(QStringLiteral("2"));
        arguments.prepend(QStringLiteral("-t"));
        const QByteArray out = SnmpdFixture::runTool(tool, arguments, exitCode, 20000);
        // Empty lines, such as the trailing one, are dropped so lines compare one to one with
        // expected().
        return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // What the peer tools print for the table, from `from` on.
    QStringList expected(const QByteArray &from = QByteArray()) const
    {
        QStringList lines;
        for (const auto &[oid, v] : table) {
            // A prefix match on the dotted text. from 1.3.6.1.2.1.1 keeps 1.1.0, 1.3.0 and 1.5.0
            // and drops 2.1.0 and the enterprise entry; an empty from keeps all five.
            if (!from.isEmpty() && !oid.startsWith(from))
                continue;
            QString text;
            // Only the four types the table holds are printed; any other type would leave text
            // empty.
            switch (v.type) {
            case 2:
                text = QStringLiteral("INTEGER: ") + QString::fromLatin1(v.value);
                break;
            case 4:
                text = QStringLiteral("STRING: \"") + QString::fromLatin1(v.value)
                    + QLatin1Char('"');
                break;
            case 6:
                text = QStringLiteral("OID: .") + QString::fromLatin1(v.value);
                break;
            case 67:
                text = QStringLiteral("Timeticks: (12345) 0:02:03.45");
                break;
            }
            // Tools print OIDs with a leading dot under -On, so one is added to the table's
            // dotless keys.
            lines << QLatin1Char('.') + QString::fromLatin1(oid) + QStringLiteral(" = ") + text;
        }
        return lines;
    }

    // Created in the constructor and destroyed in the destructor.
    SNMPAgentEventSink *component;
    // callback serves and changes it on the loop thread; the test thread reads it only after
    // stop().
    std::map<QByteArray, Value, OidLess> table;
    // Compared with the community of v1 and v2c requests and sent with later responses; v3
    // requests skip this check.
    QByteArray community = "public";
    // When false, callback queues requests in pending instead of setting respond, and answerLater
    // answers them.
    bool respondAtOnce = true;
    std::atomic<bool> running { false };
    std::thread loop;
    int port = 0;
    // Guards pending between callback and answerLater.
    std::mutex lock;
    QList<Pending> pending;
    // Counts the sends in answerLater that returned 0.
    int answeredLater = 0;
    // Makes callback clear the respond argument of a discovery event, so no report goes back to
    // the peer.
    bool refuseDiscovery = false;
    // Every event id callback sees, requests or not, in arrival order.
    QList<int> seenEvents;
    // kError text, or for kBadPacket a code followed directly by its text, as in 319Operation not
    // permitted in current role.
    QStringList errors;
    // onDiscoveryRequest: engine id (hex), boots, user, security level.
    QList<QStringList> discoveries;
    // onReport: request id, version, community, source address, source port.
    QList<QStringList> reports;

private:
    // The OID of binding i in the agent's current list, as text.
    QByteArray oidAt(int i) const
    {
        return ArgumentText(SNMPAgent_Get(component, agent::kObjId, i, nullptr));
    }
    // Writes one binding at index i. The index must lie within kObjCount; indexedProperties shows
    // a Set outside it failing.
    void put(int i, const QByteArray &oid, const Value &v)
    {
        SNMPAgent_Set(component, agent::kObjId, i, TextArgument(oid.constData()), 0);
        SNMPAgent_Set(component, agent::kObjType, i, v.type, 0);
        SNMPAgent_Set(
            component, agent::kObjValue, i, TextArgument(v.value.constData()), int(v.value.size()));
    }
    // The binding after `oid`, or none at the end of the table.
    bool next(const QByteArray &oid, QByteArray &nextOid, Value &value) const
    {
        // upper_bound gives the first key strictly after oid. A key in the table yields its
        // successor, and an OID before or between keys yields the next key; for example,
        // 1.3.6.1.2.1.1.3.0 yields 1.3.6.1.2.1.1.5.0.
        auto it = table.upper_bound(oid);
        // Past the last key there is no successor; the caller then writes the end binding for the
        // request's version.
        if (it == table.end())
            return false;
        nextOid = it->first;
        value = it->second;
        return true;
    }
    void answerLater()
    {
        // Held for the whole pass, so callback cannot append from another thread while the list is
        // being sent and cleared.
        std::lock_guard<std::mutex> guard(lock);
        for (const Pending &p : pending) {
            // A non-empty user marks a v3 request; its credentials are looked up in kUsers by
            // name.
            if (!p.user.isEmpty()) {
                const V3User *u = nullptr;
                for (const V3User &candidate : kUsers)
                    if (p.user == candidate.name)
                        u = &candidate;
                // Ten arguments: address, port, request id, two zeros, then the user's name, auth
                // protocol and password, and priv protocol and password.
                std::int64_t args[10] = { TextArgument(p.address.constData()), p.port, p.requestId,
                    0, 0, TextArgument(u->name), u->auth, TextArgument(u->authPassword), u->priv,
                    TextArgument(u->privPassword) };
                int lengths[10] = {};
                if (SNMPAgent_Do(component, agent::kSendSecureResponse, 10, args, lengths) == 0)
                    ++answeredLater;
                // Skips the community send below, which serves v1 and v2c only.
                continue;
            }
            // Six arguments: address, port, request id, this agent's community and two zeros.
            std::int64_t args[6] = { TextArgument(p.address.constData()), p.port, p.requestId,
                TextArgument(community.constData()), 0, 0 };
            int lengths[6] = {};
            if (SNMPAgent_Do(component, agent::kSendResponse, 6, args, lengths) == 0)
                ++answeredLater;
        }
        // Cleared whether or not each send worked, so a failed answer is not retried.
        pending.clear();
    }

    // Handles every agent event. It records the id and collects errors, discoveries and reports,
    // and for Get, GetNext, GetBulk and Set it fills the agent's binding list from table. It
    // returns 0 in every case; whether an answer goes out depends on the respond slot in args, set
    // here or left for answerLater.
    static int callback(void *user, int id, int, std::int64_t *args, int *lengths)
    {
        auto *self = static_cast<ServedAgent *>(user);
        self->seenEvents << id;
        // args[1] carries the error's text.
        if (id == agent::kError)
            self->errors << QString::fromLatin1(ArgumentText(args[1]));
        if (id == agent::kBadPacket)
            self->errors << QString::number(args[3]) + QString::fromLatin1(ArgumentText(args[4]));
        // Records the engine id (binary, so read with its length and shown as hex), boots, user
        // and level. Setting args[7] to 0 is how the handler withholds the report.
        if (id == agent::kDiscoveryRequest) {
            self->discoveries << QStringList {
                QByteArray(ArgumentText(args[0]), lengths[0]).toHex(), QString::number(args[1]),
                QString::fromLatin1(ArgumentText(args[3])), QString::number(args[4])
            };
            if (self->refuseDiscovery)
                args[7] = 0;
        }
        if (id == agent::kReport)
            self->reports << QStringList { QString::number(args[0]), QString::number(args[1]),
                QString::fromLatin1(ArgumentText(args[2])),
                QString::fromLatin1(ArgumentText(args[5])), QString::number(args[6]) };
        const bool bulk = id == agent::kGetBulkRequest;
        // Only request events go further; every other id, such as errors, reports or cache
        // entries, ends here.
        if (id != agent::kGetRequest && id != agent::kGetNextRequest && id != agent::kSetRequest
            && !bulk)
            return 0;
        // The request's version, 1, 2 or 3, which chooses between the v1 error style and the v2c
        // and v3 exception bindings below.
        const int version = int(args[1]);
        if (version != 3 && QByteArray(ArgumentText(args[2])) != self->community)
            return 0; // never answered: the peer times out
        const int first = bulk ? 9 : 7; // errorIndex, errorStatus, description, respond
        int errorIndex = 0;
        int errorStatus = 0;
        SNMPAgentEventSink *c = self->component;
        // The number of bindings in the received request.
        const int count = int(SNMPAgent_Get(c, agent::kObjCount, 0, nullptr));
        // Get and Set keep the request's bindings one for one, by index.
        if (id == agent::kGetRequest || id == agent::kSetRequest) {
            for (int i = 0; i < count; ++i) {
                const QByteArray oid = self->oidAt(i);
                // Set stores each binding and leaves it as received, so the reply echoes the value
                // the peer sent, as getNextBulkAndSet expects.
                if (id == agent::kSetRequest) {
                    int length = 0;
                    const char *bytes
                        = ArgumentText(SNMPAgent_Get(c, agent::kObjValue, i, &length));
                    // Any OID may be set, including one absent from table, which then joins it.
                    self->table[oid] = { int(SNMPAgent_Get(c, agent::kObjType, i, nullptr)),
                        QByteArray(bytes, length) };
                    continue;
                }
                auto it = self->table.find(oid);
                if (it != self->table.end()) {
                    self->put(i, oid, it->second);
                } else if (version == 1) {
                    errorStatus = 2;
                    errorIndex = i + 1;
                } else {
                    // v2c and v3 answer a missing OID in place with an empty type-128 binding and
                    // no error status.
                    self->put(i, oid, { 128, QByteArray() });
                }
            }
        } else {
            // GetNext, and GetBulk as non-repeaters then repetitions of the rest.
            const int nonRepeaters = bulk ? int(args[7]) : count;
            // For GetNext every binding is a non-repeater taken once. For GetBulk, args[7] and
            // args[8] give the split and the number of repetitions.
            const int repetitions = bulk ? int(args[8]) : 1;
            // The asked OIDs are copied first because put() overwrites the agent's list, which may
            // also grow.
            QList<QByteArray> asked;
            for (int i = 0; i < count; ++i)
                asked << self->oidAt(i);
            QList<QPair<QByteArray, Value>> answer;
            // Advances oid in place, so each repetition of a repeater continues from the binding
            // the last one returned.
            auto step = [&](QByteArray &oid, int i) {
                QByteArray nextOid;
                Value value;
                if (self->next(oid, nextOid, value)) {
                    answer.append({ nextOid, value });
                    oid = nextOid;
                } else if (version == 1) {
                    errorStatus = 2;
                    errorIndex = i + 1;
                    answer.append({ oid, { 5, QByteArray() } });
                } else {
                    // In v2c and v3 the asked OID keeps an empty type-130 binding, which the
                    // walking tools print as kEndOfView. oid is not advanced, so further
                    // repetitions repeat it.
                    answer.append({ oid, { 130, QByteArray() } });
                }
            };
            // min guards against nonRepeaters exceeding the request's bindings. Worked case from
            // getNextBulkAndSet: -Cn1 -Cr2 with 1.3.6.1.2.1.1 and 1.3.6.1.2.1.1.3.0 steps the
            // first once to 1.1.0, then the second twice to 1.5.0 and 2.1.0, giving three
            // bindings.
            for (int i = 0; i < std::min(nonRepeaters, int(asked.size())); ++i)
                step(asked[i], i);
            // Each repetition steps every repeater once before the next repetition starts, so
            // their bindings interleave.
            for (int r = 0; r < repetitions; ++r)
                for (int i = nonRepeaters; i < asked.size(); ++i)
                    step(asked[i], i);
            // The answer's size replaces the request's count before any put, so indexes up to
            // answer.size() - 1 are valid.
            SNMPAgent_Set(c, agent::kObjCount, 0, answer.size(), 0);
            for (int i = 0; i < answer.size(); ++i)
                self->put(i, answer[i].first, answer[i].second);
        }
        // Handed back through args at first and first + 1; both stay 0 unless a v1 miss set them.
        args[first] = errorIndex;
        args[first + 1] = errorStatus;
        // Setting respond at first + 3 answers now. Otherwise nothing is sent and the request is
        // queued with its id (args[0]), source address (args[5]) and port (args[6]), plus the user
        // (args[3]) for v3.
        if (self->respondAtOnce) {
            args[first + 3] = 1;
        } else {
            std::lock_guard<std::mutex> guard(self->lock);
            self->pending.append({ std::uint32_t(args[0]), ArgumentText(args[5]), int(args[6]),
                version == 3 ? QByteArray(ArgumentText(args[3])) : QByteArray() });
        }
        return 0;
    }
};

} // namespace

// Qt Test cases for the agent. The first few use the property interface alone; the rest start a
// ServedAgent and drive it with net-snmp tools, raw UDP sockets or snmptrapd.
class TestSNMPAgent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Skipping here skips every case, including those that use properties only.
        if (!SnmpdFixture::insideHarness())
            QSKIP("peer tools run only inside the harness (scripts/test.sh)");
    }

    // Each row sets a property on a fresh agent unless set is negative, checks the returned code,
    // then reads the property back. Ids 10005, 20012 and 99 are passed as raw numbers.
    void interfaceTable_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<qint64>("set");
        QTest::addColumn<int>("setCode");
        QTest::addColumn<qint64>("read");
        QTest::newRow("local port default")
            << int(agent::kLocalPort) << qint64(-1) << 0 << qint64(161);
        QTest::newRow("through 10005") << 10005 << qint64(-1) << 0 << qint64(161);
        QTest::newRow("version default, through 20012") << 20012 << qint64(-1) << 0 << qint64(2);
        // A version of 5 is accepted with code 0 yet reads back as 1.
        QTest::newRow("version 5 reads 1")
            << int(agent::kSNMPVersion) << qint64(5) << 0 << qint64(1);
        QTest::newRow("version 3") << int(agent::kSNMPVersion) << qint64(3) << 0 << qint64(3);
        QTest::newRow("request id") << int(agent::kRequestId) << qint64(77) << 0 << qint64(77);
        // The set fails with -1, and interfaceTable makes no read for this id.
        QTest::newRow("type string is read-only")
            << int(agent::kObjTypeString) << qint64(1) << -1 << qint64(0);
        QTest::newRow("unknown id") << 99 << qint64(1) << -1 << qint64(0);
    }
    void interfaceTable()
    {
        QFETCH(int, id);
        QFETCH(qint64, set);
        QFETCH(int, setCode);
        QFETCH(qint64, read);
        // Created with no callback and no user pointer; property calls alone work without one.
        SNMPAgentEventSink *c = SNMPAgent_Create(nullptr, nullptr);
        if (set >= 0)
            QCOMPARE(SNMPAgent_Set(c, id, 0, set, 0), setCode);
        if (id != agent::kObjTypeString)
            QCOMPARE(SNMPAgent_Get(c, id, 0, nullptr), read);
        SNMPAgent_Destroy(c);
    }

    void indexedProperties()
    {
        SNMPAgentEventSink *c = SNMPAgent_Create(nullptr, nullptr);
        QCOMPARE(QByteArray(ArgumentText(SNMPAgent_Get(c, agent::kVersionText, 0, nullptr))),
            QByteArray("ZQSNMP_VERSION_1_0_0"));
        // One binding makes index 0 valid and index 1 out of range for the binding properties.
        // CheckIndex returns 280 for 1 or -1, while kSNMPVersion accepts index 5.
        QCOMPARE(SNMPAgent_Set(c, agent::kObjCount, 0, 1, 0), 0);
        QCOMPARE(SNMPAgent_CheckIndex(c, agent::kObjId, 0), 0);
        QCOMPARE(SNMPAgent_CheckIndex(c, agent::kObjValue, 1), 280);
        QCOMPARE(SNMPAgent_CheckIndex(c, agent::kObjType, -1), 280);
        QCOMPARE(SNMPAgent_CheckIndex(c, agent::kSNMPVersion, 5), 0);
        // An out-of-range Get of kObjType returns 0 with no error code, but kObjId records 432,
        // the code an out-of-range Set returns.
        QCOMPARE(SNMPAgent_Get(c, agent::kObjType, 1, nullptr), 0);
        QCOMPARE(SNMPAgent_GetLastErrorCode(c), 0);
        QCOMPARE(
            QByteArray(ArgumentText(SNMPAgent_Get(c, agent::kObjId, 1, nullptr))), QByteArray());
        QCOMPARE(SNMPAgent_GetLastErrorCode(c), 432);
        QCOMPARE(SNMPAgent_Set(c, agent::kObjValue, 1, TextArgument("x"), 1), 432);
        QCOMPARE(SNMPAgent_Set(c, agent::kObjId, 0, TextArgument("1.3.6.1.2.1.1.5.0"), 0), 0);
        QCOMPARE(SNMPAgent_Set(c, agent::kObjValue, 0, TextArgument("lab"), 3), 0);
        // kValue looks up a binding by OID among the current list and returns its bytes and length
        // in args[1] and lengths[1].
        std::int64_t args[2] = { TextArgument("1.3.6.1.2.1.1.5.0"), 0 };
        int lengths[2] = {};
        QCOMPARE(SNMPAgent_Do(c, agent::kValue, 2, args, lengths), 0);
        QCOMPARE(QByteArray(ArgumentText(args[1]), lengths[1]), QByteArray("lab"));
        args[0] = TextArgument("1.3.6.1.2.1.1.6.0");
        // An OID not among the bindings fails with 322 and sets the last-error text.
        QCOMPARE(SNMPAgent_Do(c, agent::kValue, 2, args, lengths), 322);
        QCOMPARE(QByteArray(SNMPAgent_GetLastError(c)), QByteArray("OID does not exist."));
        QCOMPARE(SNMPAgent_Set(c, agent::kSysUpTime, 0, 100000, 0), 0);
        // At least the set value, since the read may come after the clock has moved on.
        QVERIFY(SNMPAgent_Get(c, agent::kSysUpTime, 0, nullptr) >= 100000);
        SNMPAgent_Destroy(c);
    }

    // net-snmp's tools as clients: what they print is the table the handler serves.
    void toolsReadTheTable_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("version");
        QTest::addColumn<QByteArray>("subtree");
        // v1 ends with End of MIB and v2c with kEndOfView; -Cr2 makes snmpbulkwalk ask for two
        // repetitions per request.
        QTest::newRow("snmpwalk v1") << "snmpwalk" << QStringList { "-v1" } << 1 << QByteArray();
        QTest::newRow("snmpwalk v2c") << "snmpwalk" << QStringList { "-v2c" } << 2 << QByteArray();
        QTest::newRow("snmpbulkwalk v2c")
            << "snmpbulkwalk" << QStringList { "-v2c", "-Cr2" } << 2 << QByteArray();
        QTest::newRow("snmpwalk of a subtree")
            << "snmpwalk" << QStringList { "-v2c" } << 2 << QByteArray("1.3.6.1.2.1.1");
    }
    void toolsReadTheTable()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, arguments);
        QFETCH(int, version);
        QFETCH(QByteArray, subtree);
        ServedAgent a;
        QCOMPARE(SNMPAgent_Set(a.component, agent::kSNMPVersion, 0, version, 0), 0);
        QVERIFY(a.start());
        int exitCode = -1;
        const QStringList lines = a.run(tool,
            arguments << QStringLiteral("-c") << QStringLiteral("public") << a.address()
                      << (subtree.isEmpty() ? QStringLiteral(".1.3.6.1")
                                            : QString::fromLatin1(subtree)),
            &exitCode);
        a.stop();
        QCOMPARE(exitCode, 0);
        // A subtree walk stops on leaving the subtree, so the end marker is expected only for the
        // walk from .1.3.6.1.
        QStringList expected = a.expected(subtree);
        if (subtree.isEmpty())
            expected << (version == 1 ? QStringLiteral("End of MIB") : kEndOfView);
        QCOMPARE(lines, expected);
    }

    void getNextBulkAndSet()
    {
        ServedAgent a;
        QVERIFY(a.start());
        const QStringList common { "-v2c", "-c", "public", a.address() };
        int exitCode = -1;
        // snmpget returns the table value; snmpgetnext from 1.3.0 returns the next key, 1.5.0.
        QCOMPARE(a.run(QStringLiteral("snmpget"), common + QStringList { ".1.3.6.1.2.1.1.5.0" },
                     &exitCode),
            QStringList { ".1.3.6.1.2.1.1.5.0 = STRING: \"lab\"" });
        QCOMPARE(exitCode, 0);
        QCOMPARE(a.run(QStringLiteral("snmpgetnext"), common + QStringList { ".1.3.6.1.2.1.1.3.0" },
                     &exitCode),
            QStringList { ".1.3.6.1.2.1.1.5.0 = STRING: \"lab\"" });
        QCOMPARE(a.run(QStringLiteral("snmpbulkget"),
                     QStringList { "-Cn1", "-Cr2" } + common
                         + QStringList { ".1.3.6.1.2.1.1", ".1.3.6.1.2.1.1.3.0" },
                     &exitCode),
            QStringList({ ".1.3.6.1.2.1.1.1.0 = STRING: \"Tarvik agent\"",
                ".1.3.6.1.2.1.1.5.0 = STRING: \"lab\"", ".1.3.6.1.2.1.2.1.0 = INTEGER: 2" }));
        QCOMPARE(exitCode, 0);
        // The tool prints the value echoed in the response. The table change is checked after
        // stop(), once the loop thread has finished writing it.
        QCOMPARE(a.run(QStringLiteral("snmpset"),
                     common + QStringList { ".1.3.6.1.2.1.1.5.0", "s", "renamed" }, &exitCode),
            QStringList { ".1.3.6.1.2.1.1.5.0 = STRING: \"renamed\"" });
        QCOMPARE(exitCode, 0);
        a.stop();
        QCOMPARE(a.table[QByteArray("1.3.6.1.2.1.1.5.0")].value, QByteArray("renamed"));
    }

    void wrongCommunityIsNeverAnswered()
    {
        ServedAgent a;
        QVERIFY(a.start());
        int exitCode = -1;
        // The wrong community still raises kGetRequest, but callback returns without respond, so
        // with no retries the tool times out and fails.
        const QStringList lines = a.run(QStringLiteral("snmpget"),
            { "-v2c", "-c", "guess", a.address(), ".1.3.6.1.2.1.1.5.0" }, &exitCode);
        a.stop();
        QVERIFY(exitCode != 0);
        QVERIFY(lines.isEmpty());
        QVERIFY(a.seenEvents.contains(agent::kGetRequest));
    }

    // Bad datagrams and PDUs that are not requests end in events; the next request is served.
    void malformedThenServed()
    {
        ServedAgent a;
        QVERIFY(a.start());
        QUdpSocket sender;
        // Four datagrams the agent cannot use, sent before any request.
        const QByteArray garbage[] = { QByteArray::fromHex("30"), QByteArray::fromHex("3003020100"),
            QByteArray::fromHex("308180"), QByteArray("not a message") };
        for (const QByteArray &datagram : garbage)
            sender.writeDatagram(datagram, QHostAddress::LocalHost, quint16(a.port));
        int exitCode = -1;
        // A v2c trap with an empty uptime argument: a PDU the agent does not serve, sent after the
        // garbage.
        SnmpdFixture::runTool(QStringLiteral("snmptrap"),
            { "-v2c", "-c", "public", a.address(), "", ".1.3.6.1.6.3.1.1.5.1" }, &exitCode);
        QCOMPARE(exitCode, 0);
        const QStringList lines = a.run(QStringLiteral("snmpget"),
            { "-v2c", "-c", "public", a.address(), ".1.3.6.1.2.1.1.5.0" }, &exitCode);
        a.stop();
        QCOMPARE(exitCode, 0);
        QCOMPARE(lines, QStringList { ".1.3.6.1.2.1.1.5.0 = STRING: \"lab\"" });
        // Five entries from the four datagrams and the trap; the trap's entry is last because it
        // was sent after them.
        QCOMPARE(a.errors.size(), 5);
        QCOMPARE(a.errors.last(), QStringLiteral("319Operation not permitted in current role."));
    }

    // Without respond nothing is sent; a later sendResponse answers the waiting tool.
    void laterResponse()
    {
        ServedAgent a;
        // Requests go to pending and are answered from the loop thread one turn later.
        a.respondAtOnce = false;
        QVERIFY(a.start());
        int exitCode = -1;
        const QStringList lines = a.run(QStringLiteral("snmpget"),
            { "-v2c", "-c", "public", a.address(), ".1.3.6.1.2.1.2.1.0" }, &exitCode);
        a.stop();
        QCOMPARE(exitCode, 0);
        QCOMPARE(lines, QStringList { ".1.3.6.1.2.1.2.1.0 = INTEGER: 2" });
        // Exactly one deferred send: the tool made one request and had no retries.
        QCOMPARE(a.answeredLater, 1);
        // The requester's community served that answer only.
        std::int64_t args[2] = { TextArgument("TrapCommunity"), 0 };
        int lengths[2] = {};
        // kConfig given a setting name returns its value in args[1].
        QCOMPARE(SNMPAgent_Do(a.component, agent::kConfig, 2, args, lengths), 0);
        QCOMPARE(QByteArray(ArgumentText(args[1])), QByteArray("vorbel"));
    }

    // v3 at every level with each pair of protocols the tools offer, by discovery and with -e;
    // refusals make the tool fail.
    void v3Requests_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("answered");
        // Two rows per user, one where the tool discovers the engine and one where -e supplies it:
        // fourteen rows in all.
        for (const V3User &u : kUsers) {
            const QString level = levelOf(u);
            QTest::newRow(u.name) << credentials(u, level) << true;
            QTest::newRow(QByteArray(u.name) + " with -e")
                << credentials(u, level) + QStringList { "-e", "0x" + kAgentEngine.toHex() }
                << true;
        }
        // Right user and protocols, wrong auth password.
        const V3User wrong { "shaaes", 2, "notThePassword", 2, "shaaesPriv" };
        QTest::newRow("wrong password") << credentials(wrong, "authPriv") << false;
        const V3User stranger { "stranger", 2, "strangerpass", 0, "" };
        QTest::newRow("unknown user") << credentials(stranger, "authNoPriv") << false;
        // The first nine entries drop -x AES -X shaaesPriv, so shaaes, registered with privacy, is
        // asked for at authNoPriv.
        QTest::newRow("lower level") << credentials(kUsers[6], "authNoPriv").mid(0, 9) << false;
    }
    void v3Requests()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, answered);
        ServedAgent a;
        // Users are added before start, so they exist before the first datagram arrives.
        QVERIFY(a.addUsers());
        QVERIFY(a.start());
        int exitCode = -1;
        const QStringList lines = a.run(QStringLiteral("snmpget"),
            arguments << a.address() << QStringLiteral(".1.3.6.1.2.1.1.5.0"), &exitCode);
        a.stop();
        // A refusal is checked only by the tool's failure.
        if (!answered) {
            QVERIFY(exitCode != 0);
            return;
        }
        QCOMPARE(exitCode, 0);
        QCOMPARE(lines, QStringList { ".1.3.6.1.2.1.1.5.0 = STRING: \"lab\"" });
    }

    // The agent sends its time-window report only for a Get. By discovery the tools learn the
    // agent's clock from the report to their Get and walk; told the engine id (-e) they skip
    // discovery and start with boots and time 0 (whatever -Z says), so the first GetNext or
    // GetBulk falls outside the time window and is ignored with 320.
    void v3Walks_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<bool>("byDiscovery");
        QTest::newRow("snmpwalk authNoPriv MD5") << "snmpwalk" << QByteArray("md5user") << true;
        QTest::newRow("snmpbulkwalk authNoPriv SHA")
            << "snmpbulkwalk" << QByteArray("shauser") << true;
        QTest::newRow("snmpwalk authPriv SHA AES") << "snmpwalk" << QByteArray("shaaes") << true;
        QTest::newRow("snmpbulkwalk authPriv MD5 DES")
            << "snmpbulkwalk" << QByteArray("md5des") << true;
        QTest::newRow("snmpwalk with -e") << "snmpwalk" << QByteArray("shaaes") << false;
        QTest::newRow("snmpbulkwalk with -e") << "snmpbulkwalk" << QByteArray("md5user") << false;
    }
    void v3Walks()
    {
        QFETCH(QString, tool);
        QFETCH(QByteArray, user);
        QFETCH(bool, byDiscovery);
        ServedAgent a;
        QVERIFY(a.addUsers());
        QVERIFY(a.start());
        const V3User &u = userNamed(user.constData());
        // The user's own level, built from the same kUsers entry the agent registered.
        QStringList arguments = credentials(u, levelOf(u));
        if (tool == "snmpbulkwalk")
            arguments << "-Cr2";
        if (!byDiscovery)
            arguments << "-e"
                      << "0x" + kAgentEngine.toHex();
        int exitCode = -1;
        const QStringList lines = a.run(tool, arguments << a.address() << ".1.3.6.1", &exitCode);
        a.stop();
        // No request event is raised for the rejected GetNext or GetBulk; only the kError text
        // records it.
        if (!byDiscovery) {
            QVERIFY(exitCode != 0);
            QVERIFY(lines.isEmpty());
            QVERIFY(!a.seenEvents.contains(agent::kGetNextRequest));
            QVERIFY(!a.seenEvents.contains(agent::kGetBulkRequest));
            QVERIFY(a.errors.contains("Invalid packet timing parameters. Packet ignored."));
            return;
        }
        QCOMPARE(exitCode, 0);
        QCOMPARE(lines, a.expected() << kEndOfView);
        // Exactly one discovery: the walk's later requests reuse the engine id and clock learned
        // once.
        QCOMPARE(a.discoveries.size(), 1);
    }

    // A Get by discovery raises onDiscoveryRequest; the report goes out only while its
    // respond argument stays set.
    void discoveryRequests_data()
    {
        QTest::addColumn<bool>("refuse");
        QTest::newRow("reported") << false;
        QTest::newRow("handler clears respond") << true;
    }
    void discoveryRequests()
    {
        QFETCH(bool, refuse);
        ServedAgent a;
        // When refuse is true, callback sets args[7] to 0 in the discovery event.
        a.refuseDiscovery = refuse;
        QVERIFY(a.addUsers());
        QVERIFY(a.start());
        int exitCode = -1;
        const QStringList lines = a.run(QStringLiteral("snmpget"),
            credentials(userNamed("shaaes"), QStringLiteral("authPriv"))
                << a.address() << ".1.3.6.1.2.1.1.5.0",
            &exitCode);
        a.stop();
        // The tool's probe names no engine and no user; the report tells it our engine id and
        // clock, so its authenticated Get that follows is in the window.
        QCOMPARE(a.discoveries, QList<QStringList> { QStringList({ "", "0", "", "0" }) });
        // Without the report the tool never sends its Get, so no kGetRequest is seen.
        if (refuse) {
            QVERIFY(exitCode != 0);
            QVERIFY(!a.seenEvents.contains(agent::kGetRequest));
            return;
        }
        QCOMPARE(exitCode, 0);
        QCOMPARE(lines, QStringList { ".1.3.6.1.2.1.1.5.0 = STRING: \"lab\"" });
        QVERIFY(a.seenEvents.contains(agent::kGetRequest));
    }

    // A report is believed only from where the agent sent its last message.
    void reports()
    {
        ServedAgent a;
        // open() without start(): no loop thread runs, so this test drives kDoEvents itself below.
        QVERIFY(a.open());
        QUdpSocket receiver;
        QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
        const QByteArray trapPort = QByteArray::number(receiver.localPort());
        const QByteArray trapSetting = "TrapPort=" + trapPort;
        std::int64_t setting[2] = { TextArgument(trapSetting.constData()), 0 };
        int lengths[2] = {};
        // Points traps at the receiver's port.
        QCOMPARE(SNMPAgent_Do(a.component, agent::kConfig, 2, setting, lengths), 0);
        std::int64_t trap[2] = { TextArgument("127.0.0.1"), TextArgument("coldStart") };
        // Sending the trap makes the receiver's address and port the place the agent last sent to.
        QCOMPARE(SNMPAgent_Do(a.component, agent::kSendTrap, 2, trap, lengths), 0);
        QVERIFY(receiver.waitForReadyRead(5000));
        QVERIFY(receiver.receiveDatagram().isValid());

        // v2c Report, request id 42, community "public", no bindings.
        const QByteArray report = QByteArray::fromHex("3018"
                                                      "020101"
                                                      "0406"
                                                      "7075626c6963"
                                                      "a80b"
                                                      "02012a"
                                                      "020100"
                                                      "020100"
                                                      "3000");
        // A second socket on another port sends the same bytes; the agent has not sent anything to
        // it.
        QUdpSocket stranger;
        QCOMPARE(stranger.writeDatagram(report, QHostAddress::LocalHost, quint16(a.port)),
            qint64(report.size()));
        QCOMPARE(receiver.writeDatagram(report, QHostAddress::LocalHost, quint16(a.port)),
            qint64(report.size()));
        // Pumps events from the test thread until two outcomes are recorded, whether reports or
        // errors.
        QTRY_VERIFY(SNMPAgent_Do(a.component, agent::kDoEvents, 0, nullptr, nullptr) == 0
            && a.reports.size() + a.errors.size() >= 2);
        // The stranger's copy is rejected with 318. Only the receiver's copy is raised as
        // onReport, with a source port equal to trapPort.
        QCOMPARE(a.errors, QStringList { "318Message origin unknown." });
        const QStringList expected { "42", "2", "public", "127.0.0.1",
            QString::fromLatin1(trapPort) };
        QCOMPARE(a.reports, QList<QStringList> { expected });
    }

    void laterSecureResponse()
    {
        ServedAgent a;
        a.respondAtOnce = false;
        QVERIFY(a.addUsers());
        QVERIFY(a.start());
        int exitCode = -1;
        // Uses a context name (-n ctx1); the answer comes from answerLater's secure response.
        const QStringList lines = a.run(QStringLiteral("snmpget"),
            { "-v3", "-u", "shaaes", "-l", "authPriv", "-a", "SHA", "-A", "shaaespass", "-x", "AES",
                "-X", "shaaesPriv", "-n", "ctx1", a.address(), ".1.3.6.1.2.1.1.5.0" },
            &exitCode);
        a.stop();
        QCOMPARE(exitCode, 0);
        QCOMPARE(lines, QStringList { ".1.3.6.1.2.1.1.5.0 = STRING: \"lab\"" });
        QVERIFY(a.answeredLater >= 1);
        // After a secure response the agent's version property reads 3.
        QCOMPARE(SNMPAgent_Get(a.component, agent::kSNMPVersion, 0, nullptr), 3);
    }

    void userTable()
    {
        ServedAgent a;
        QVERIFY(a.addUsers());
        // shaaes already exists after addUsers, so adding it again fails with 326, whatever its
        // passwords.
        std::int64_t args[5]
            = { TextArgument("shaaes"), 2, TextArgument("x"), 2, TextArgument("y") };
        int lengths[5] = {};
        QCOMPARE(SNMPAgent_Do(a.component, agent::kAddUser, 5, args, lengths), 326);
        args[0] = TextArgument("other");
        // Auth protocol 3 is outside 0 to 2 and fails with 331.
        args[1] = 3;
        QCOMPARE(SNMPAgent_Do(a.component, agent::kAddUser, 5, args, lengths), 331);
        args[1] = 2;
        // Priv protocol 4 fails with 332.
        args[3] = 4;
        QCOMPARE(SNMPAgent_Do(a.component, agent::kAddUser, 5, args, lengths), 332);
        a.seenEvents.clear();
        // kShowCache raises one kCacheEntry per user: seven after addUsers, since the three failed
        // adds added none.
        QCOMPARE(SNMPAgent_Do(a.component, agent::kShowCache, 0, nullptr, nullptr), 0);
        QCOMPARE(a.seenEvents.count(agent::kCacheEntry), 7);
        std::int64_t remove[1] = { TextArgument("md5des") };
        // Removing md5des leaves six; kClearCache below leaves none.
        QCOMPARE(SNMPAgent_Do(a.component, agent::kRemoveUser, 1, remove, lengths), 0);
        a.seenEvents.clear();
        QCOMPARE(SNMPAgent_Do(a.component, agent::kShowCache, 0, nullptr, nullptr), 0);
        QCOMPARE(a.seenEvents.count(agent::kCacheEntry), 6);
        QCOMPARE(SNMPAgent_Do(a.component, agent::kClearCache, 0, nullptr, nullptr), 0);
        a.seenEvents.clear();
        QCOMPARE(SNMPAgent_Do(a.component, agent::kShowCache, 0, nullptr, nullptr), 0);
        QCOMPARE(a.seenEvents.count(agent::kCacheEntry), 0);
    }

    // snmptrapd prints what our traps carry.
    void trapsReachSnmptrapd()
    {
        // Holds snmptrapd's configuration and, through SNMP_PERSISTENT_DIR, its saved state.
        QTemporaryDir dir;
        QFile conf(dir.filePath(QStringLiteral("snmptrapd.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // Logs v1 and v2c traps with community public. The v3 user is created under kAgentEngine,
        // the engine id the agent sends with, and is logged at priv level.
        conf.write("authCommunity log public\n");
        conf.write("createUser -e 0x" + kAgentEngine.toHex()
            + " trapuser SHA trapAuthPass AES trapPrivPass\n");
        conf.write("authUser log trapuser priv\n");
        conf.close();
        const int port = SnmpdFixture::freeUdpPort();
        QProcess trapd;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Empty MIB settings keep snmptrapd from loading MIBs, so it prints numeric OIDs as the
        // comparisons below expect.
        env.insert(QStringLiteral("MIBS"), QString());
        env.insert(QStringLiteral("MIBDIRS"), QString());
        env.insert(QStringLiteral("SNMP_PERSISTENT_DIR"), dir.path());
        trapd.setProcessEnvironment(env);
        trapd.setProcessChannelMode(QProcess::MergedChannels);
        // Line-buffered, so that each trap is seen as it arrives.
        trapd.start(QStringLiteral("stdbuf"),
            { "-oL", "snmptrapd", "-f", "-Lo", "-On", "-C", "-c", conf.fileName(), "-F",
                "TRAP %w %q %N | %P | %v\n", QStringLiteral("udp:127.0.0.1:%1").arg(port) });
        // -f keeps snmptrapd in the foreground, -Lo logs to stdout and -C skips default config
        // files. -F formats each trap as TRAP with type, specific type and enterprise, then
        // security data, then bindings.
        QVERIFY(trapd.waitForStarted());
        QByteArray out;
        // Waits for the startup banner, so no trap is sent before snmptrapd listens.
        QTRY_VERIFY_WITH_TIMEOUT((out += trapd.readAll()).contains("NET-SNMP version"), 10000);

        // A separate agent with no callback; traps go out without its socket being made active
        // through kActive.
        SNMPAgentEventSink *c = SNMPAgent_Create(nullptr, nullptr);
        auto config = [&](const char *setting) {
            std::int64_t args[2] = { TextArgument(setting), 0 };
            int lengths[2] = {};
            return SNMPAgent_Do(c, agent::kConfig, 2, args, lengths);
        };
        auto trap = [&](const char *oid) {
            std::int64_t args[2] = { TextArgument("127.0.0.1"), TextArgument(oid) };
            int lengths[2] = {};
            return SNMPAgent_Do(c, agent::kSendTrap, 2, args, lengths);
        };
        QCOMPARE(SNMPAgent_Set(c, agent::kLocalHost, 0, TextArgument("127.0.0.1"), 9), 0);
        QCOMPARE(SNMPAgent_Set(c, agent::kLocalPort, 0, SnmpdFixture::freeUdpPort(), 0), 0);
        // Traps go to snmptrapd's port with community public and the enterprise used for v1
        // enterprise-specific traps.
        QCOMPARE(config(QStringLiteral("TrapPort=%1").arg(port).toLatin1()), 0);
        QCOMPARE(config("TrapCommunity=public"), 0);
        QCOMPARE(config("TrapEnterprise=1.3.6.1.4.1.99999"), 0);
        QCOMPARE(SNMPAgent_Set(c, agent::kSNMPVersion, 0, 1, 0), 0);
        // Two v1 traps, one by name and one as generic 6 with specific 17; they become traps[0]
        // and traps[1].
        QCOMPARE(trap("LINKUP"), 0);
        QCOMPARE(trap("6.17"), 0);
        // A response with another community (snmptrapd ignores it) leaves the traps' own.
        std::int64_t response[6]
            = { TextArgument("127.0.0.1"), port, 7, TextArgument("other"), 0, 0 };
        int responseLengths[6] = {};
        // Not counted among the five trap lines below.
        QCOMPARE(SNMPAgent_Do(c, agent::kSendResponse, 6, response, responseLengths), 0);
        QCOMPARE(SNMPAgent_Set(c, agent::kSNMPVersion, 0, 2, 0), 0);
        // Feeds the uptime binding of the next v2c trap; only the start of that line is compared,
        // not its ticks.
        QCOMPARE(SNMPAgent_Set(c, agent::kSysUpTime, 0, 4200, 0), 0);
        // With no bindings set, this v2c trap leaves kObjCount at 0 afterwards.
        QCOMPARE(trap("coldStart"), 0);
        QCOMPARE(SNMPAgent_Get(c, agent::kObjCount, 0, nullptr), 0);
        // The caller's own bindings go out as they are and stay.
        const char *bindings[3][3] = { { "1.3.6.1.2.1.1.3.0", "67", "77" },
            { "1.3.6.1.6.3.1.1.4.1.0", "6", "1.3.6.1.4.1.99999.0.1" },
            { "1.3.6.1.4.1.99999.1.0", "2", "7" } };
        // Three caller bindings: uptime 77, the trap OID and an enterprise integer; traps[3] shows
        // them sent unchanged.
        QCOMPARE(SNMPAgent_Set(c, agent::kObjCount, 0, 3, 0), 0);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(SNMPAgent_Set(c, agent::kObjId, i, TextArgument(bindings[i][0]), 0), 0);
            QCOMPARE(SNMPAgent_Set(c, agent::kObjType, i, atoi(bindings[i][1]), 0), 0);
            QCOMPARE(SNMPAgent_Set(c, agent::kObjValue, i, TextArgument(bindings[i][2]),
                         int(strlen(bindings[i][2]))),
                0);
        }
        QCOMPARE(trap("1.3.6.1.4.1.99999.0.1"), 0);
        QCOMPARE(SNMPAgent_Get(c, agent::kObjCount, 0, nullptr), 3);
        std::int64_t empty[2] = { TextArgument("127.0.0.1"), TextArgument("") };
        int lengths[2] = {};
        // An empty trap OID fails with 322 and sets the last error.
        QCOMPARE(SNMPAgent_Do(c, agent::kSendTrap, 2, empty, lengths), 322);
        QCOMPARE(QByteArray(SNMPAgent_GetLastError(c)), QByteArray("Invalid Trap OID."));
        // v3: nothing goes out without a local engine id.
        auto secureTrap = [&]() {
            std::int64_t args[7]
                = { TextArgument("127.0.0.1"), TextArgument("linkDown"), TextArgument("trapuser"),
                      2, TextArgument("trapAuthPass"), 2, TextArgument("trapPrivPass") };
            int lengths7[7] = {};
            return SNMPAgent_Do(c, agent::kSendSecureTrap, 7, args, lengths7);
        };
        // Clears the caller's bindings so the v3 trap carries only its own.
        QCOMPARE(SNMPAgent_Set(c, agent::kObjCount, 0, 0, 0), 0);
        // Without kLocalEngineId the secure trap fails with 324; the same call succeeds once it is
        // set.
        QCOMPARE(secureTrap(), 324);
        QCOMPARE(SNMPAgent_Set(c, agent::kLocalEngineId, 0, TextArgument(kAgentEngine.constData()),
                     int(kAgentEngine.size())),
            0);
        QCOMPARE(secureTrap(), 0);
        // A secure trap leaves the version property at 3 and adds no bindings to the list.
        QCOMPARE(SNMPAgent_Get(c, agent::kSNMPVersion, 0, nullptr), 3);
        QCOMPARE(SNMPAgent_Get(c, agent::kObjCount, 0, nullptr), 0);
        SNMPAgent_Destroy(c);

        QTRY_VERIFY2_WITH_TIMEOUT(
            (out += trapd.readAll()).count("TRAP ") >= 5, out.constData(), 10000);
        trapd.terminate();
        trapd.waitForFinished();
        QStringList traps;
        for (const QByteArray &line : out.split('\n'))
            if (line.startsWith("TRAP "))
                traps << QString::fromLatin1(line);
        // Lines follow the sending order: two v1, two v2c, then the v3 linkDown.
        QCOMPARE(traps.size(), 5);
        QVERIFY2(traps[4].contains(QStringLiteral("TRAP2, SNMP v3, user trapuser")),
            qPrintable(traps[4]));
        QVERIFY2(
            traps[4].endsWith(QStringLiteral("OID: .1.3.6.1.6.3.1.1.5.3")), qPrintable(traps[4]));
        // v1 linkUp: the standard traps' enterprise, generic 3, for that trap only.
        QCOMPARE(traps[0],
            QStringLiteral("TRAP 3 0 .1.3.6.1.6.3.1.1.5 | TRAP, SNMP v1, community public | "));
        // Enterprise-specific: generic 6, specific 17, under TrapEnterprise.
        QCOMPARE(traps[1],
            QStringLiteral("TRAP 6 .17 .1.3.6.1.4.1.99999 | TRAP, SNMP v1, community public | "));
        // Only the start is fixed because the uptime ticks vary; the end shows the trap-OID
        // binding for coldStart.
        QVERIFY2(
            traps[2].startsWith(QStringLiteral("TRAP 0 0 . | TRAP2, SNMP v2c, community public | "
                                               ".1.3.6.1.2.1.1.3.0 = Timeticks: (")),
            qPrintable(traps[2]));
        QVERIFY2(traps[2].endsWith(
                     QStringLiteral("\t.1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.6.3.1.1.5.1")),
            qPrintable(traps[2]));
        // The caller's bindings, in their order and with their values, with nothing added.
        QCOMPARE(traps[3],
            QStringLiteral("TRAP 0 0 . | TRAP2, SNMP v2c, community public | .1.3.6.1.2.1.1.3.0 = "
                           "Timeticks: (77) 0:00:00.77\t.1.3.6.1.6.3.1.1.4.1.0 = OID: "
                           ".1.3.6.1.4.1.99999.0.1\t.1.3.6.1.4.1.99999.1.0 = INTEGER: 7"));
    }
};

// Runs the test object without a GUI application; the moc include supplies its meta-object code.
QTEST_GUILESS_MAIN(TestSNMPAgent)
#include "TestSNMPAgent.moc"
