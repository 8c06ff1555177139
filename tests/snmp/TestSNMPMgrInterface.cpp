/*
 * Tests the manager component through its flat numbered interface: it is created and destroyed,
 * properties are read and written by number with SNMPMgr_Get and SNMPMgr_Set, methods run through
 * SNMPMgr_Do with arrays of int64 arguments and lengths, and each call leaves a last-error code
 * and text. Text goes in and out as int64 values made by TextArgument and read back with
 * ArgumentText. Each test makes new components, so every value checked is either a default or the
 * result of the calls in that test alone. Ids offset by 10000 and 20000 are probed alongside the
 * named ones.
 */
#include "snmp/SNMPMgrInterface.h"

#include <cstring>
#include <memory>

#include <QtTest>

namespace {

using namespace snmp;

struct ComponentDeleter
{
    // Lets unique_ptr call SNMPMgr_Destroy, so the component is released even when a failing
    // QCOMPARE returns early from the test.
    void operator()(SNMPMgrEventSink *component) const { SNMPMgr_Destroy(component); }
};
using Component = std::unique_ptr<SNMPMgrEventSink, ComponentDeleter>;

Component create()
{
    // Created with no host callback and no user pointer.
    return Component(SNMPMgr_Create(nullptr, nullptr));
}

QString textOf(std::int64_t value)
{
    return QString::fromLatin1(ArgumentText(value));
}

// Runs method 2 (config) and returns its value text.
int config(SNMPMgrEventSink *c, const char *setting, QString *value = nullptr)
{
    // args[1] starts at 0 and is the output slot that the config method fills with the setting's
    // value text; the lengths stay zero.
    std::int64_t args[2] = { TextArgument(setting), 0 };
    int lengths[2] = {};
    const int code = SNMPMgr_Do(c, mgr::kConfig, 2, args, lengths);
    if (value)
        *value = textOf(args[1]);
    return code;
}

} // namespace

// The numbered interface: ids, codes and settings as callers see them.
class TestSNMPMgrInterface : public QObject
{
    Q_OBJECT

private slots:
    // Values read from a new component. Unknown id 77 and the id 10014 both read 0, and reading
    // them sets no error code.
    void defaults_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<qint64>("value");
        QTest::newRow("AcceptData") << int(mgr::kAcceptData) << qint64(1);
        QTest::newRow("Active") << int(mgr::kActive) << qint64(0);
        QTest::newRow("LocalPort") << int(mgr::kLocalPort) << qint64(0);
        QTest::newRow("ObjCount") << int(mgr::kObjCount) << qint64(0);
        QTest::newRow("RemotePort") << int(mgr::kRemotePort) << qint64(161);
        QTest::newRow("SNMPVersion") << int(mgr::kSNMPVersion) << qint64(2);
        QTest::newRow("StoreWalkObjects") << int(mgr::kStoreWalkObjects) << qint64(1);
        QTest::newRow("Timeout") << int(mgr::kTimeout) << qint64(60);
        QTest::newRow("WalkLimit") << int(mgr::kWalkLimit) << qint64(0);
        QTest::newRow("CodePage") << int(mgr::kCodePage) << qint64(0);
        QTest::newRow("ObjCount through 10014") << 10014 << qint64(0);
        QTest::newRow("unknown id") << 77 << qint64(0);
    }
    void defaults()
    {
        QFETCH(int, id);
        QFETCH(qint64, value);
        Component c = create();
        QCOMPARE(SNMPMgr_Get(c.get(), id, 0, nullptr), value);
        QCOMPARE(SNMPMgr_GetLastErrorCode(c.get()), 0);
    }

    // Each component counts its request-ids from a random start, so that no two components,
    // nor two runs of the program, send the same ids.
    void requestIdsStartApart()
    {
        Component a = create();
        Component b = create();
        const qint64 first = SNMPMgr_Get(a.get(), mgr::kRequestId, 0, nullptr);
        const qint64 second = SNMPMgr_Get(b.get(), mgr::kRequestId, 0, nullptr);
        // The start must lie in 1..0x7fffffff, which leaves out 0.
        QVERIFY(first >= 1 && first <= 0x7fffffff);
        QVERIFY(second >= 1 && second <= 0x7fffffff);
        QVERIFY(first != second);
    }

    void texts()
    {
        Component c = create();
        QCOMPARE(textOf(SNMPMgr_Get(c.get(), mgr::kVersionText, 0, nullptr)),
            QStringLiteral("ZQSNMP_VERSION_1_0_0"));
        QCOMPARE(textOf(SNMPMgr_Get(c.get(), 10005, 0, nullptr)), QStringLiteral("vorbel"));
        QCOMPARE(textOf(SNMPMgr_Get(c.get(), 20005, 0, nullptr)), QStringLiteral("vorbel"));
        // A new component's error description is the name for no error.
        QCOMPARE(textOf(SNMPMgr_Get(c.get(), mgr::kErrorDescription, 0, nullptr)),
            QStringLiteral("noError"));
    }

    void sets_data()
    {
        // The columns are the property id, the value to write, the code Set must return, and the
        // value read back afterwards.
        QTest::addColumn<int>("id");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("code");
        QTest::addColumn<qint64>("readBack");
        QTest::newRow("version 0 selects v1")
            << int(mgr::kSNMPVersion) << qint64(0) << 0 << qint64(1);
        QTest::newRow("version 3") << int(mgr::kSNMPVersion) << qint64(3) << 0 << qint64(3);
        // The walk limit is capped, so 5000 reads back as 1024.
        QTest::newRow("walk limit capped")
            << int(mgr::kWalkLimit) << qint64(5000) << 0 << qint64(1024);
        // The object count 1025 is refused with 302 and the count stays at 0.
        QTest::newRow("too many objects")
            << int(mgr::kObjCount) << qint64(1025) << 302 << qint64(0);
        QTest::newRow("read-only ErrorStatus")
            << int(mgr::kErrorStatus) << qint64(5) << -1 << qint64(0);
        // The id 10014 is refused for writing with -1, although reading it through the same id
        // works.
        QTest::newRow("ObjCount through 10014") << 10014 << qint64(3) << -1 << qint64(0);
        // The protocols the security model knows; any other is refused and the old one stays
        // (a fresh component: either authentication protocol, DES).
        const int auth = mgr::kAuthenticationProtocol;
        const int priv = mgr::kEncryptionAlgorithm;
        QTest::newRow("authentication MD5") << auth << qint64(1) << 0 << qint64(1);
        QTest::newRow("authentication SHA") << auth << qint64(2) << 0 << qint64(2);
        QTest::newRow("authentication either") << auth << qint64(0) << 0 << qint64(0);
        QTest::newRow("authentication 7") << auth << qint64(7) << 331 << qint64(0);
        QTest::newRow("authentication 3") << auth << qint64(3) << 331 << qint64(0);
        QTest::newRow("authentication -1") << auth << qint64(-1) << 331 << qint64(0);
        // 0x100000001 would become 1 if it were cut to 32 bits; instead it is refused and the
        // protocol stays at 0.
        QTest::newRow("authentication 2^32 + 1") << auth << qint64(0x100000001) << 331 << qint64(0);
        QTest::newRow("encryption AES") << priv << qint64(2) << 0 << qint64(2);
        QTest::newRow("encryption 3DES") << priv << qint64(3) << 0 << qint64(3);
        QTest::newRow("encryption 9") << priv << qint64(9) << 332 << qint64(1);
        QTest::newRow("encryption 4") << priv << qint64(4) << 332 << qint64(1);
        QTest::newRow("encryption 0") << priv << qint64(0) << 332 << qint64(1);
        QTest::newRow("encryption 2^32 + 2") << priv << qint64(0x100000002) << 332 << qint64(1);
    }
    void sets()
    {
        QFETCH(int, id);
        QFETCH(qint64, value);
        QFETCH(int, code);
        QFETCH(qint64, readBack);
        Component c = create();
        QCOMPARE(SNMPMgr_Set(c.get(), id, 0, value, 0), code);
        // Only the protocol and algorithm rows check the error code and text, which must match the
        // code returned.
        if (code == 331 || code == 332) {
            QCOMPARE(SNMPMgr_GetLastErrorCode(c.get()), code);
            QCOMPARE(QString::fromLatin1(SNMPMgr_GetLastError(c.get())),
                code == 331 ? QStringLiteral("Unknown authentication protocol.")
                            : QStringLiteral("Unknown encryption algorithm."));
        }
        // Ids above 10000 are read back through id minus 10000, so the 10014 row reads id 14.
        QCOMPARE(SNMPMgr_Get(c.get(), id > 10000 ? id - 10000 : id, 0, nullptr), readBack);
    }

    void acceptedIdsChangeNothing()
    {
        Component c = create();
        // Writes to the ids 252, 254 and 255 are accepted and return 0.
        for (int id : { 252, 254, 255 })
            QCOMPARE(SNMPMgr_Set(c.get(), id, 0, 1, 0), 0);
    }

    void badIndex()
    {
        Component c = create();
        // With one object, 0 is the only valid index.
        QCOMPARE(SNMPMgr_Set(c.get(), mgr::kObjCount, 0, 1, 0), 0);
        // The numeric type at a bad index just reads 0 and sets no error. The text properties
        // below return empty text and set kErrBadIndex with its message.
        QCOMPARE(SNMPMgr_Get(c.get(), mgr::kObjType, 1, nullptr), 0);
        QCOMPARE(SNMPMgr_GetLastErrorCode(c.get()), 0);
        for (int id : { int(mgr::kObjId), int(mgr::kObjTypeString), int(mgr::kObjValue) }) {
            QCOMPARE(textOf(SNMPMgr_Get(c.get(), id, 1, nullptr)), QString());
            QCOMPARE(SNMPMgr_GetLastErrorCode(c.get()), mgr::kErrBadIndex);
            QCOMPARE(QString::fromLatin1(SNMPMgr_GetLastError(c.get())),
                QStringLiteral("Invalid object index: must be in [0..ObjCount-1]."));
        }
        // Index -1 is refused on Set as well; index 0 then accepts "1.3.6", whose length is 5, and
        // reads it back.
        QCOMPARE(
            SNMPMgr_Set(c.get(), mgr::kObjId, -1, TextArgument("1.3.6"), 5), mgr::kErrBadIndex);
        QCOMPARE(SNMPMgr_Set(c.get(), mgr::kObjId, 0, TextArgument("1.3.6"), 5), 0);
        QCOMPARE(textOf(SNMPMgr_Get(c.get(), mgr::kObjId, 0, nullptr)), QStringLiteral("1.3.6"));
    }

    void methods()
    {
        Component c = create();
        // Unknown method 99 returns 0 and sets no error, while method 255 returns 1.
        QCOMPARE(SNMPMgr_Do(c.get(), 99, 0, nullptr, nullptr), 0);
        QCOMPARE(SNMPMgr_GetLastErrorCode(c.get()), 0);
        QCOMPARE(SNMPMgr_Do(c.get(), 255, 0, nullptr, nullptr), 1);
        // doEvents on a closed socket
        QCOMPARE(SNMPMgr_Do(c.get(), mgr::kDoEvents, 0, nullptr, nullptr), 0);
        std::int64_t walkArgs[1] = { TextArgument("1.3.6.1.2.1.1") };
        int lengths[1] = {};
        // Timeout 0 makes Walk fail with 312 and its message before anything is sent, just as in
        // the live test.
        QCOMPARE(SNMPMgr_Set(c.get(), mgr::kTimeout, 0, 0, 0), 0);
        QCOMPARE(SNMPMgr_Do(c.get(), mgr::kWalk, 1, walkArgs, lengths), 312);
        QCOMPARE(QString::fromLatin1(SNMPMgr_GetLastError(c.get())),
            QStringLiteral("Timeout must be positive for the requested operation."));
    }

    // Reset (and Interrupt, which is the same action) leaves no v3 credentials behind: every
    // property of the outgoing user reads as on a new component.
    void resetForgetsTheUser_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("Reset") << int(mgr::kReset);
        QTest::newRow("Interrupt") << int(mgr::kInterrupt);
    }
    void resetForgetsTheUser()
    {
        QFETCH(int, method);
        struct Property
        {
            // text is set for the text properties and number for the others; the loops below
            // choose the kind of call by whether text is null.
            int id;
            const char *text; // null for a number
            qint64 number;
        };
        const Property properties[] = {
            { mgr::kUser, "operator", 0 },
            { mgr::kAuthenticationPassword, "auth-secret", 0 },
            { mgr::kEncryptionPassword, "priv-secret", 0 },
            { mgr::kAuthenticationProtocol, nullptr, 2 },
            { mgr::kEncryptionAlgorithm, nullptr, 2 },
        };
        // A second new component provides the default of each property, so no default values have
        // to be written into the test.
        Component fresh = create();
        Component c = create();
        for (const Property &p : properties) {
            const qint64 value = p.text ? TextArgument(p.text) : p.number;
            // A text value is passed with its byte length; a number is passed with length 0.
            const int length = p.text ? int(std::strlen(p.text)) : 0;
            QCOMPARE(SNMPMgr_Set(c.get(), p.id, 0, value, length), 0);
            // Each value is read back before the reset, which proves that the write took effect
            // and that a later match with the defaults comes from the reset.
            if (p.text)
                QCOMPARE(textOf(SNMPMgr_Get(c.get(), p.id, 0, nullptr)), QLatin1String(p.text));
            else
                QCOMPARE(SNMPMgr_Get(c.get(), p.id, 0, nullptr), p.number);
        }

        QCOMPARE(SNMPMgr_Do(c.get(), method, 0, nullptr, nullptr), 0);
        for (const Property &p : properties) {
            if (p.text)
                QCOMPARE(textOf(SNMPMgr_Get(c.get(), p.id, 0, nullptr)),
                    textOf(SNMPMgr_Get(fresh.get(), p.id, 0, nullptr)));
            else
                QCOMPARE(SNMPMgr_Get(c.get(), p.id, 0, nullptr),
                    SNMPMgr_Get(fresh.get(), p.id, 0, nullptr));
        }
    }

    void configSettings_data()
    {
        // The columns are a setting to apply (empty skips it), the code it must return, a setting
        // name to query (empty skips it) and the answer text expected.
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("answer");
        // WalkLimit is a property, so config refuses it with -1 and "Unknown config setting." even
        // written in lower case.
        QTest::newRow("WalkLimit is a property") << "walklimit=5" << -1 << ""
                                                 << "";
        // The quotes and surrounding spaces are stripped, leaving 50.
        QTest::newRow("quoted SelectWaitMillis")
            << "SelectWaitMillis= \"50\" " << 0 << "SelectWaitMillis"
            << "50";
        QTest::newRow("WalkInsideRange answers 0 or 1")
            << "WalkInsideRange=yes" << 0 << "WalkInsideRange"
            << "1";
        // The setting name is accepted as UseIPV6 and queried as UseIPv6; the answer is "True".
        QTest::newRow("UseIPV6 spelled another way") << "UseIPV6=true" << 0 << "UseIPv6"
                                                     << "True";
        QTest::newRow("TimeWindow") << "" << 0 << "TimeWindow"
                                    << "150";
        QTest::newRow("TrapPort") << "" << 0 << "TrapPort"
                                  << "162";
        QTest::newRow("MaxPacketSize default") << "" << 0 << "MaxPacketSize"
                                               << "8192";
        QTest::newRow("ForceLocalPort default") << "" << 0 << "ForceLocalPort"
                                                << "True";
        QTest::newRow("AllowEmptyLocalEngineId answers upper case")
            << "" << 0 << "AllowEmptyLocalEngineId"
            << "FALSE";
        // TrapAgentAddress refuses a host name with 303.
        QTest::newRow("TrapAgentAddress refuses names")
            << "TrapAgentAddress=agent.example" << 303 << ""
            << "";
    }
    void configSettings()
    {
        QFETCH(QString, setting);
        QFETCH(int, code);
        QFETCH(QString, query);
        QFETCH(QString, answer);
        Component c = create();
        QString value;
        if (!setting.isEmpty()) {
            QCOMPARE(config(c.get(), setting.toLatin1().constData(), &value), code);
            // Applying "name=value" leaves the output slot empty; only a bare name fills it with
            // the value.
            QCOMPARE(value, QString());
        }
        if (code == -1)
            QCOMPARE(QString::fromLatin1(SNMPMgr_GetLastError(c.get())),
                QStringLiteral("Unknown config setting."));
        if (!query.isEmpty()) {
            QCOMPARE(config(c.get(), query.toLatin1().constData(), &value), 0);
            QCOMPARE(value, answer);
        }
    }

    void timeoutUnitFollowsTheSetting()
    {
        Component c = create();
        QCOMPARE(config(c.get(), "TimeoutInMilliseconds=yes"), 0);
        // The stored timeout stays at 60 after the unit changes; it is not converted.
        QCOMPARE(SNMPMgr_Get(c.get(), mgr::kTimeout, 0, nullptr), 60);
    }

    void hostHooksKeepTheNotifierHandle()
    {
        struct Seen
        {
            QList<int> ids;
            std::int64_t stoppedHandle = 0;
        } seen;
        // Records every host event id. On StartNotify the callback writes 42 into args[2]; on
        // StopNotify it keeps args[0], so the test can check that the handle written at start
        // comes back at stop.
        auto callback = [](void *user, int id, int, std::int64_t *args, int *) {
            auto *s = static_cast<Seen *>(user);
            s->ids << id;
            if (id == kHostEventStartNotify)
                args[2] = 42; // the host's handle, handed back on every later call
            else if (id == kHostEventStopNotify)
                s->stoppedHandle = args[0];
            return 0;
        };
        Component c(SNMPMgr_Create(callback, &seen));
        // Socket notification is switched on first; opening the socket with Active=1 then produces
        // the start event, and Active=0 produces the stop event.
        QCOMPARE(SNMPMgr_Do(c.get(), mgr::kSocketNotificationOn, 0, nullptr, nullptr), 0);
        QCOMPARE(SNMPMgr_Set(c.get(), mgr::kActive, 0, 1, 0), 0);
        QVERIFY(seen.ids.contains(kHostEventStartNotify));
        QCOMPARE(SNMPMgr_Set(c.get(), mgr::kActive, 0, 0, 0), 0);
        QVERIFY(seen.ids.contains(kHostEventStopNotify));
        QCOMPARE(seen.stoppedHandle, std::int64_t(42));
    }
};

QTEST_GUILESS_MAIN(TestSNMPMgrInterface)
#include "TestSNMPMgrInterface.moc"
