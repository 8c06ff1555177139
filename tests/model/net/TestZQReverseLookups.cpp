#include "model/net/ZQReverseLookups.h"

#include <sched.h>
#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QUdpSocket>
#include <QtTest>

namespace {

// A name server of this process's own that reads every query and answers none.
const QHostAddress kSilentServer(QStringLiteral("127.0.0.77"));

// This process asks the silent server, through a resolver configuration of its own (a private
// mount namespace, so no other test sees it). Before any thread exists.
bool useSilentNameServer()
{
    if (qEnvironmentVariable("TARVIK_TEST_HARNESS") != "1")
        return false;
    if (unshare(CLONE_NEWNS) != 0
        || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    const QString path = QDir::tempPath() + QStringLiteral("/tarvik-silent-resolv-")
        + QString::number(QCoreApplication::applicationPid());
    QFile resolv(path);
    if (!resolv.open(QIODevice::WriteOnly))
        return false;
    resolv.write(
        "nameserver " + kSilentServer.toString().toLatin1() + "\noptions timeout:1 attempts:1\n");
    resolv.close();
    const bool mounted
        = mount(QFile::encodeName(path).constData(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr)
        == 0;
    QFile::remove(path);
    return mounted;
}

bool &silentNameServerInUse()
{
    static bool inUse = false;
    return inUse;
}

} // namespace

// Names of the hosts table come from tests/fixtures/hosts, which the test harness mounts over
// /etc/hosts; DNS is the silent server above.
class TestZQReverseLookups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hostsTable_data();
    void hostsTable();
    void abandonedLookUpsNeverAnswer_data();
    void abandonedLookUpsNeverAnswer();

private:
    QUdpSocket m_server;
};

void TestZQReverseLookups::initTestCase()
{
    if (qEnvironmentVariable("TARVIK_TEST_HARNESS") != "1")
        QSKIP("name look-ups run only inside the test harness's namespace");
    QVERIFY2(silentNameServerInUse(), "could not point this process at the silent name server");
    QVERIFY(m_server.bind(kSilentServer, 53));
}

void TestZQReverseLookups::hostsTable_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("ipv4") << "127.0.0.2" << QStringList { "tarvik-fixture-one.test" };
    QTest::newRow("every name, the first one first")
        << "127.0.0.3" << QStringList { "tarvik-fixture-two.test", "tarvik-alias.test" };
    QTest::newRow("ipv6") << "fd00::5" << QStringList { "tarvik-v6only.test" };
    QTest::newRow("a name is not an address") << "tarvik-fixture-one.test" << QStringList();
    QTest::newRow("empty") << "" << QStringList();
}

void TestZQReverseLookups::hostsTable()
{
    QFETCH(QString, address);
    QFETCH(QStringList, names);
    ZQReverseLookups lookups;
    QStringList answer { "no answer yet" };
    lookups.lookUpHostnamesForAddress(address, [&](const QStringList &got) { answer = got; });
    // Never from inside the call, even when the table answers at once.
    QCOMPARE(answer, QStringList { "no answer yet" });
    QCOMPARE(lookups.pending(), 1);
    QTRY_COMPARE(lookups.pending(), 0);
    QCOMPARE(answer, names);
    QCOMPARE(m_server.pendingDatagramSize(), qint64(-1));
}

void TestZQReverseLookups::abandonedLookUpsNeverAnswer_data()
{
    QTest::addColumn<bool>("destroyed"); // abandoned by the end of the object, else cancelAll()
    QTest::newRow("cancelled") << false;
    QTest::newRow("destroyed") << true;
}

// Look-ups waiting on a server that never answers are dropped at once: no answer comes, and
// what is asked next answers without waiting behind them.
void TestZQReverseLookups::abandonedLookUpsNeverAnswer()
{
    QFETCH(bool, destroyed);
    while (m_server.hasPendingDatagrams())
        m_server.readDatagram(nullptr, 0);
    auto abandoned = std::make_unique<ZQReverseLookups>();
    int abandonedAnswers = 0;
    for (int i = 1; i <= 20; ++i) {
        abandoned->lookUpHostnamesForAddress(
            QStringLiteral("192.0.2.%1").arg(i), [&](const QStringList &) { ++abandonedAnswers; });
    }
    // Asked, and not answered.
    QTRY_VERIFY(m_server.hasPendingDatagrams());
    QCOMPARE(abandoned->pending(), 20);
    if (destroyed)
        abandoned.reset();
    else
        abandoned->cancelAll();
    if (abandoned)
        QCOMPARE(abandoned->pending(), 0);

    ZQReverseLookups next;
    QStringList fromTable;
    next.lookUpHostnamesForAddress(
        QStringLiteral("127.0.0.2"), [&](const QStringList &names) { fromTable = names; });
    QTRY_COMPARE(fromTable, QStringList { "tarvik-fixture-one.test" });
    // One more for the silent server answers, empty, after its time-out: by then every
    // abandoned look-up would have answered too.
    bool timedOut = false;
    QStringList late { "no answer yet" };
    next.lookUpHostnamesForAddress(QStringLiteral("192.0.2.200"), [&](const QStringList &names) {
        late = names;
        timedOut = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(timedOut, 10000);
    QVERIFY(late.isEmpty());
    QCOMPARE(abandonedAnswers, 0);
}

int main(int argc, char **argv)
{
    silentNameServerInUse() = useSilentNameServer();
    QCoreApplication app(argc, argv);
    TestZQReverseLookups test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestZQReverseLookups.moc"
