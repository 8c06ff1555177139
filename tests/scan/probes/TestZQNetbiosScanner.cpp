// The NetBIOS probe against Samba's nmbd and against a fixture that answers badly.
#include "lab/Lab.h"
#include "scan/probes/ZQNetbiosScanner.h"
#include "scan/probes/ZQNetbiosScannerDelegate.h"

#include <QRegularExpression>
#include <QtTest>

using lab::Lab;

namespace {

class Replies : public ZQNetbiosScannerDelegate
{
public:
    // One entry per reply the scanner reports.
    QList<ZQNetbiosScannerReplyItem> items;
    void zqNetbiosScannerGotReply(
        ZQNetbiosScanner *, const ZQNetbiosScannerReplyItem &item) override
    {
        items.append(item);
    }
};

// Reset at the start of each fixture row, so it counts only that row's "Incomplete packet"
// messages.
int g_incompleteLogs = 0;
QtMessageHandler g_previousHandler = nullptr;

void countIncomplete(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("Incomplete packet")))
        ++g_incompleteLogs;
    // Passes every message on, so the log output still appears as usual.
    g_previousHandler(type, context, message);
}

// Queries from this computer only: the LAN also carries nmbd's own name registrations.
int queriesSeen(QProcess *fixture, QByteArray *output)
{
    *output += fixture->readAllStandardOutput();
    int count = 0;
    // output keeps everything read so far, so the return value is the running total of queries,
    // not just the new ones.
    for (const QByteArray &line : output->split('\n')) {
        if (line.startsWith("query ") && line.endsWith(" from " + Lab::clientIp().toLatin1()))
            ++count;
    }
    return count;
}

} // namespace

class TestZQNetbiosScanner : public QObject
{
    Q_OBJECT

private slots:
    // The counting handler is installed for the whole test case and the previous one is restored
    // at the end.
    void initTestCase() { g_previousHandler = qInstallMessageHandler(countIncomplete); }
    void cleanupTestCase() { qInstallMessageHandler(g_previousHandler); }

    void invalidAddressSendsNothing()
    {
        ZQNetbiosScanner scanner(QStringLiteral("not an address"));
        scanner.start();
        // An unparsable address sends no packet and leaves the target address data empty.
        QCOMPARE(scanner.numberOfPacketsSend(), 0);
        QVERIFY(scanner.targetAddressData().isEmpty());
    }

    // The same name nmblookup reads, after one query.
    void readsTheNameNmbdServes()
    {
        TARVIK_REQUIRE_LAB();
        const lab::LabHost nas = Lab::hostWithRole(QStringLiteral("netbios"));
        // An empty namespace runs nmblookup from this computer.
        const lab::LabRun lookup
            = Lab::runIn(QString(), { QStringLiteral("nmblookup"), QStringLiteral("-A"), nas.ip });
        // Takes the first name with suffix <00> that has a node-type letter after the dash; lines
        // with another word in that place do not match.
        const QRegularExpressionMatch m = QRegularExpression(
            QStringLiteral("^\\s*(\\S+)\\s+<00> -\\s+[BMPH] "), QRegularExpression::MultilineOption)
                                              .match(QString::fromLatin1(lookup.out));
        QVERIFY2(m.hasMatch(), lookup.out.constData());

        Replies replies;
        ZQNetbiosScanner scanner(nas.ip);
        scanner.setDelegate(&replies);
        scanner.start();
        QTRY_COMPARE_WITH_TIMEOUT(replies.items.size(), 1, 5000);
        QCOMPARE(replies.items.first().ip, nas.ip);
        // The reported name keeps its 15-byte blank padding.
        QCOMPARE(replies.items.first().name.size(), 15);
        QCOMPARE(replies.items.first().name.trimmed(), m.captured(1));
        QCOMPARE(
            replies.items.first().name.trimmed(), Lab::value(QStringLiteral("H1_NETBIOS_NAME")));
        QVERIFY(scanner.gotName());
        // Once a name arrives, no further queries are sent.
        QCOMPARE(scanner.numberOfPacketsSend(), 1);
    }

    void fixtureReplies_data()
    {
        QTest::addColumn<QString>("mode");
        // A true loggedIncomplete means each answer must be logged as an incomplete packet.
        QTest::addColumn<QString>("name"); // null: no reply may be reported
        QTest::addColumn<bool>("loggedIncomplete");
        QTest::newRow("well formed")
            << QStringLiteral("valid") << QStringLiteral("FIXTURE") << false;
        QTest::newRow("unique name second")
            << QStringLiteral("second-record") << QStringLiteral("FIXTURE") << false;
        QTest::newRow("Latin-1 name")
            << QStringLiteral("latin1") << QStringLiteral("FIXTURE\u00e9") << false;
        // Rows with a null name expect four queries and no reported reply.
        QTest::newRow("never answers") << QStringLiteral("silent") << QString() << false;
        QTest::newRow("no unique 0x00 name") << QStringLiteral("group-only") << QString() << false;
        QTest::newRow("cut in the unit identifier")
            << QStringLiteral("truncated") << QString() << true;
        QTest::newRow("more names claimed than sent")
            << QStringLiteral("huge-count") << QString() << true;
        QTest::newRow("header only") << QStringLiteral("short") << QString() << true;
        // Answers that are well formed but not meant for this scanner are dropped without a log
        // line.
        QTest::newRow("transaction id not ours")
            << QStringLiteral("wrong-id") << QString() << false;
        QTest::newRow("not from port 137") << QStringLiteral("wrong-port") << QString() << false;
    }

    void fixtureReplies()
    {
        TARVIK_REQUIRE_LAB();
        QFETCH(QString, mode);
        QFETCH(QString, name);
        QFETCH(bool, loggedIncomplete);
        // The fixture runs at the silent host's address, where only the fixture answers.
        const lab::LabHost host = Lab::hostWithRole(QStringLiteral("silent"));
        auto fixture = Lab::startIn(host.ns,
            { QStringLiteral("/usr/bin/python3"),
                Lab::scriptsDir() + QStringLiteral("/netbios-fixture.py"), QStringLiteral("--mode"),
                mode, QStringLiteral("--seconds"), QStringLiteral("10") });
        QByteArray output;
        // Waits for the fixture's "ready" line before the probe starts, and keeps every read byte
        // for queriesSeen.
        QTRY_VERIFY_WITH_TIMEOUT(
            (output += fixture->readAllStandardOutput()).contains("ready"), 5000);

        g_incompleteLogs = 0;
        Replies replies;
        ZQNetbiosScanner scanner(host.ip);
        scanner.setDelegate(&replies);
        scanner.start();
        // Rows with a name expect a reply to the first query, so no further query follows.
        if (!name.isNull()) {
            QTRY_COMPARE_WITH_TIMEOUT(replies.items.size(), 1, 5000);
            QCOMPARE(replies.items.first().name.trimmed(), name);
            QCOMPARE(scanner.numberOfPacketsSend(), 1);
            return;
        }
        // Four queries, 100 ms apart, and nothing taken from any answer.
        QTRY_COMPARE_WITH_TIMEOUT(queriesSeen(fixture.get(), &output), 4, 5000);
        if (loggedIncomplete)
            QTRY_COMPARE_WITH_TIMEOUT(g_incompleteLogs, 4, 5000);
        QTest::qWait(150); // the last answer's way back
        // Four queries in all: the scanner stops after the fourth even though no name arrived.
        QCOMPARE(scanner.numberOfPacketsSend(), 4);
        QVERIFY(replies.items.isEmpty());
        QVERIFY(!scanner.gotName());
        // Rows that are not cut must not log incomplete packets.
        if (!loggedIncomplete)
            QCOMPARE(g_incompleteLogs, 0);
    }
};

QTEST_GUILESS_MAIN(TestZQNetbiosScanner)
#include "TestZQNetbiosScanner.moc"
