// The lab itself: what the address plan promises is what the network does.
#include "lab/Lab.h"

#include <QDnsLookup>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using lab::Lab;
using lab::LabRun;

// Checks the running lab against its plan: reachability, MACs, broadcast replies, reverse names,
// the web page and the scripts' own refusals. initTestCase() skips or fails the whole class when
// the lab is not up, so every later function may assume it is.
class TestLab : public QObject
{
    Q_OBJECT

private:
    // One echo through the system's ping tool; the round-trip time in ms, or -1 without reply.
    static double pingOnce(const QString &ip, int waitSeconds)
    {
        // Allows ping's own wait plus five seconds before runIn() kills it; waitSeconds 3 gives
        // 8000 ms.
        const LabRun run = Lab::runIn(QString(),
            { QStringLiteral("ping"), QStringLiteral("-n"), QStringLiteral("-c1"),
                QStringLiteral("-W%1").arg(waitSeconds), ip },
            (waitSeconds + 5) * 1000);
        // ping exits non-zero when no reply arrived, which is the -1 case.
        if (!run.finished || run.exitCode != 0)
            return -1;
        // Reads the time of the reply line: "time=0.052 ms" gives 0.052; output without it also
        // gives -1.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("time=([0-9.]+) ms"))
                                              .match(QString::fromLatin1(run.out));
        return m.hasMatch() ? m.captured(1).toDouble() : -1;
    }

private slots:
    void initTestCase() { TARVIK_REQUIRE_LAB(); }

    void refusesOutsideTheHarness()
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("TARVIK_TEST_HARNESS"));
        process.setProcessEnvironment(env);
        // Started directly rather than through runIn(), so the environment without the harness
        // marker applies; lab-up.sh must refuse with exit code 2 and say so on stderr.
        process.start(Lab::scriptsDir() + QStringLiteral("/lab-up.sh"), {});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardError().contains("refusing"));
    }

    void upAgainKeepsTheLab()
    {
        // A second lab-up.sh while the lab is up must succeed and leave the gateway reachable.
        const LabRun run
            = Lab::runIn(QString(), { Lab::scriptsDir() + QStringLiteral("/lab-up.sh") });
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(pingOnce(Lab::gatewayIp(), 2) >= 0);
    }

    void hostsAnswerAsPlanned_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<double>("atLeastMs");
        // The plan's H6_DELAY_MS is the lower bound for each host of role slow; every other row
        // accepts any time.
        const double slowMs = Lab::value(QStringLiteral("H6_DELAY_MS")).toDouble();
        QTest::newRow("router") << Lab::gatewayIp() << true << 0.0;
        QTest::newRow("internet, through the router") << Lab::wanIp() << true << 0.0;
        for (const lab::LabHost &h : Lab::hosts()) {
            // Rows are named by namespace; a host of role silent must not answer, all others must.
            QTest::newRow(qPrintable(h.ns)) << h.ip << (h.role != QLatin1String("silent"))
                                            << (h.role == QLatin1String("slow") ? slowMs : 0.0);
        }
    }

    void hostsAnswerAsPlanned()
    {
        QFETCH(QString, ip);
        QFETCH(bool, answers);
        QFETCH(double, atLeastMs);
        // A host expected to stay silent gets only a 1 s wait, so the expected miss costs little.
        const double rtt = pingOnce(ip, answers ? 3 : 1);
        // Compares whether a reply came with whether one was expected.
        QCOMPARE(rtt >= 0, answers);
        if (answers)
            QVERIFY2(rtt >= atLeastMs, qPrintable(QStringLiteral("rtt %1 ms").arg(rtt)));
    }

    // Every host answers ARP, the silent one included, with the maker's MAC of the plan.
    void neighboursCarryThePlannedMacs()
    {
        for (const lab::LabHost &h : Lab::hosts()) {
            // The result is ignored: the ping only makes the kernel resolve the address, so a
            // neighbour entry exists even for a host that does not answer echo.
            Lab::runIn(QString(),
                { QStringLiteral("ping"), QStringLiteral("-n"), QStringLiteral("-c1"),
                    QStringLiteral("-W1"), h.ip });
            const LabRun run = Lab::runIn(QString(),
                { QStringLiteral("ip"), QStringLiteral("neigh"), QStringLiteral("show"), h.ip });
            // The plan's MAC, lower case and colon separated, must appear as such in ip neigh's
            // output.
            QVERIFY2(run.out.contains(h.mac.toLatin1()),
                qPrintable(h.ns + QLatin1String(": ") + run.out));
        }
    }

    void broadcastPingsReachOnlyTheRouter_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("network address") << Lab::networkAddress();
        QTest::newRow("broadcast address") << Lab::broadcastAddress();
    }

    void broadcastPingsReachOnlyTheRouter()
    {
        QFETCH(QString, target);
        // -b allows broadcast targets: two probes 0.2 s apart within a one-second deadline.
        const LabRun run = Lab::runIn(QString(),
            { QStringLiteral("ping"), QStringLiteral("-n"), QStringLiteral("-b"),
                QStringLiteral("-c2"), QStringLiteral("-i0.2"), QStringLiteral("-w1"), target });
        QSet<QString> responders;
        const auto matches = QRegularExpression(QStringLiteral("bytes from ([0-9.]+):"))
                                 .globalMatch(QString::fromLatin1(run.out));
        // Each "bytes from" line adds its sender; the set holds each address once however many
        // replies it sent.
        for (auto it = matches; it.hasNext();)
            responders.insert(it.next().captured(1));
        // Only the router may reply: another host answering, or no reply at all, fails the
        // comparison.
        QCOMPARE(responders, QSet<QString> { Lab::gatewayIp() });
    }

    void internetServesItsPage()
    {
        QNetworkAccessManager manager;
        // Owned here so the reply is deleted when the function returns, whichever check fails.
        std::unique_ptr<QNetworkReply> reply(
            manager.get(QNetworkRequest(QUrl(QStringLiteral("http://%1/").arg(Lab::wanIp())))));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        // Checks the body for the lab's own text, not only a success status.
        QVERIFY(reply->readAll().contains("TarvikX lab internet"));
    }

    void routerNamesEveryHost()
    {
        for (const lab::LabHost &h : Lab::hosts()) {
            const QStringList o = h.ip.split(QLatin1Char('.'));
            QDnsLookup lookup(QDnsLookup::PTR,
                QStringLiteral("%1.%2.%3.%4.in-addr.arpa").arg(o[3], o[2], o[1], o[0]),
                QHostAddress(Lab::gatewayIp()));
            QSignalSpy finished(&lookup, &QDnsLookup::finished);
            lookup.lookup();
            QVERIFY(finished.wait(10000));
            QCOMPARE(lookup.error(), QDnsLookup::NoError);
            // Exactly one name per address, equal to the plan's host name followed by LAB_DOMAIN.
            QCOMPARE(lookup.pointerRecords().size(), 1);
            QCOMPARE(lookup.pointerRecords().first().value(),
                h.name + QLatin1Char('.') + Lab::value(QStringLiteral("LAB_DOMAIN")));
        }
    }

    // A variant changes the plan, never adds to it: a misspelt key would leave the base
    // value in force unnoticed.
    void variantsChangeOnlyKeysOfThePlan()
    {
        // A key is the text before '='; a line without one counts whole, so it shows up as a key
        // the plan lacks.
        const auto keys = [](const QString &path) {
            QSet<QString> found;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                return found;
            for (const QByteArray &line : file.readAll().split('\n')) {
                if (!line.trimmed().isEmpty() && !line.startsWith('#'))
                    found.insert(QString::fromLatin1(line.left(line.indexOf('='))));
            }
            return found;
        };
        const QSet<QString> planned = keys(Lab::scriptsDir() + QStringLiteral("/plan.env"));
        // At least one variant must exist, or the loop below would prove nothing.
        QVERIFY(!Lab::variants().isEmpty());
        for (const QString &variant : Lab::variants()) {
            const QSet<QString> changed
                = keys(Lab::scriptsDir() + QStringLiteral("/variants/%1.env").arg(variant));
            // An empty variant file changes nothing and is reported by its name.
            QVERIFY2(!changed.isEmpty(), qPrintable(variant));
            // The failure message lists the keys the variant has but the plan lacks.
            QVERIFY2(planned.contains(changed),
                qPrintable(variant + QLatin1String(": ")
                    + QStringList((changed - planned).values()).join(QLatin1Char(' '))));
        }
    }

    // The watcher that lab-up.sh leaves behind tears down its own lab when the run that built it
    // ends, and only that lab: every lab of a harness shares one state folder, and a watcher of
    // an earlier lab must not take down the one built after it (a test switching variants saw
    // its new lab vanish while it came up). Run on a copy beside a stand-in teardown.
    void watcherTearsDownOnlyItsOwnLab_data()
    {
        QTest::addColumn<bool>("runEnded");
        QTest::addColumn<QString>("instance"); // in the state folder; empty: no state folder
        QTest::addColumn<bool>("tearsDown");
        QTest::newRow("its run ended") << true << "mine" << true;
        QTest::newRow("its run ended, a later lab in its place") << true << "later" << false;
        QTest::newRow("a later lab in its place") << false << "later" << false;
        QTest::newRow("its lab is down") << false << "" << false;
    }

    void watcherTearsDownOnlyItsOwnLab()
    {
        QFETCH(bool, runEnded);
        QFETCH(QString, instance);
        QFETCH(bool, tearsDown);
        // The watcher copy runs in a temporary folder beside a lab-down.sh that only creates the
        // marker file; the marker's existence is what the test reads as a teardown.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString watcher = dir.filePath(QStringLiteral("lab-watch.sh"));
        QVERIFY(QFile::copy(Lab::scriptsDir() + QStringLiteral("/lab-watch.sh"), watcher));
        const QString marker = dir.filePath(QStringLiteral("torn-down"));
        QFile down(dir.filePath(QStringLiteral("lab-down.sh")));
        QVERIFY(down.open(QIODevice::WriteOnly));
        down.write("#!/bin/sh\ntouch \"" + marker.toLocal8Bit() + "\"\n");
        down.close();
        // Owner rights with execute, so the script can be run.
        QVERIFY(down.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString state = dir.filePath(QStringLiteral("state"));
        // An empty instance leaves no state folder at all; otherwise the folder's instance file
        // names the lab that now lives there.
        if (!instance.isEmpty()) {
            QVERIFY(QDir().mkpath(state));
            QFile mark(state + QStringLiteral("/instance"));
            QVERIFY(mark.open(QIODevice::WriteOnly));
            mark.write(instance.toLatin1() + '\n');
        }
        // By default the watched run is this test process, which is still alive.
        qint64 root = QCoreApplication::applicationPid();
        if (runEnded) {
            // A process that has come and gone stands for the run that ended.
            QProcess gone;
            // The shell prints its own pid and exits, leaving a pid whose process has ended.
            gone.start(QStringLiteral("sh"), { QStringLiteral("-c"), QStringLiteral("echo $$") });
            QVERIFY(gone.waitForFinished(5000));
            root = gone.readAllStandardOutput().trimmed().toLongLong();
            QVERIFY(root > 0);
        }
        QProcess watch;
        // Passes the run's pid, the state folder and the instance this watcher belongs to, "mine"
        // in every row; rows differ only in the pid and the folder's instance.
        watch.start(QStringLiteral("bash"),
            { watcher, QString::number(root), state, QStringLiteral("mine") });
        // It ends by itself in each case: after its teardown, or as soon as it sees the lab
        // it watches is gone.
        QVERIFY(watch.waitForFinished(10000));
        // Exit 0 in every row; only the marker tells whether it tore down.
        QCOMPARE(watch.exitCode(), 0);
        QCOMPARE(QFile::exists(marker), tearsDown);
    }

    // An unknown variant is refused before anything is torn down.
    void unknownVariantIsRefused()
    {
        const QString before = Lab::variant();
        QString error;
        // useVariant() refuses the name before it touches the lab or the current variant.
        QVERIFY(!Lab::useVariant(QStringLiteral("no-such-variant"), &error));
        QVERIFY2(error.contains(QLatin1String("no lab variant")), qPrintable(error));
        QCOMPARE(Lab::variant(), before);

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A name with a path part, which joined as variants/<name>.env would point at plan.env;
        // lab-up.sh must refuse it with exit 2 as well.
        env.insert(QStringLiteral("TARVIK_LAB_VARIANT"), QStringLiteral("../plan"));
        process.setProcessEnvironment(env);
        process.start(Lab::scriptsDir() + QStringLiteral("/lab-up.sh"), {});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardError().contains("no lab variant"));
        // Neither refusal may have disturbed the lab that is up.
        QVERIFY(pingOnce(Lab::gatewayIp(), 2) >= 0);
    }

    void netbiosHostServesItsName()
    {
        // hostWithRole() gives an empty host when no host has the role; nmblookup then gets an
        // empty address and the check fails.
        const lab::LabHost nas = Lab::hostWithRole(QStringLiteral("netbios"));
        const LabRun run
            = Lab::runIn(QString(), { QStringLiteral("nmblookup"), QStringLiteral("-A"), nas.ip });
        QVERIFY(run.finished);
        // The plan's H1_NETBIOS_NAME must appear in the node status reply that nmblookup -A
        // prints.
        QVERIFY2(run.out.contains(Lab::value(QStringLiteral("H1_NETBIOS_NAME")).toLatin1()),
            run.out.constData());
    }
};

// No GUI: QCoreApplication is enough for processes, sockets and DNS lookups.
QTEST_GUILESS_MAIN(TestLab)
#include "TestLab.moc"
