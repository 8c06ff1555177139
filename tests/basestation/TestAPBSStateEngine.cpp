#include "ManualClock.h"
#include "RecordingSNMPInterface.h"
#include "basestation/APBSRepresentation.h"
#include "basestation/APBSStateEngine.h"

#include <QtTest>

namespace {

using Items = QList<SNMPReplyItem>;

Items interfaceInfo(
    int index, const QString &name, qint64 uptime = 100, qint64 in = 0, qint64 out = 0)
{
    Items list;
    for (const QString &t : { QString::number(uptime), QString::number(index), name,
             QStringLiteral("6"), QString(), QStringLiteral("1"), QString::number(in),
             QString::number(out) })
        list << SNMPReplyItem { QStringLiteral("1.3.6.1"), t, t.toUtf8(), 4 };
    return list;
}

// A debug record's reply: ifIndex, sysUpTime, ifDescr, ifType, ifPhysAddress, ifAdminStatus,
// ifOperStatus, ifLastChange, ifInOctets, ifOutOctets.
Items debugInfo(int index, const QString &name, qint64 uptime, qint64 in, qint64 out)
{
    Items list;
    for (const QString &t : { QString::number(index), QString::number(uptime), name,
             QStringLiteral("6"), QStringLiteral("error: noSuchInstance"), QStringLiteral("1"),
             QStringLiteral("1"), QStringLiteral("0"), QString::number(in), QString::number(out) })
        list << SNMPReplyItem { QStringLiteral("1.3.6.1"), t, t.toUtf8(), 4 };
    return list;
}

class Device : public APBSRepresentationDelegate
{
public:
    bool analysed = false;
    QString primaryIPForAPBSRepresentation(APBSRepresentation *) override
    {
        return QStringLiteral("198.51.100.1");
    }
    QString communityStringForAPBSRepresentation(APBSRepresentation *) override
    {
        return QStringLiteral("lab");
    }
    bool apbsRepresentationShouldAnalyseInterfaces(APBSRepresentation *) override
    {
        return !analysed;
    }
    void apbsRepresentationDidFinishInterfaceAnalysis(APBSRepresentation *) override
    {
        analysed = true;
    }
};

class Outcomes : public APBSStateEngineDelegate
{
public:
    int verified = 0;
    int couldNot = 0;
    int gaveUp = 0;
    QList<double> couldNotAt;
    ManualClock *clock = nullptr;
    void apbsStateEngineVeryfiedSNMPConnection(APBSStateEngine *) override { ++verified; }
    void apbsStateEngineCouldNotVeryfySNMPConnection(APBSStateEngine *) override
    {
        ++couldNot;
        couldNotAt << clock->now;
    }
    void apbsStateEngineGaveUpVeryfyingSNMPConnection(APBSStateEngine *) override { ++gaveUp; }
};

// A station's model with recorded SNMP, the engine on a hand-driven clock and DNS-SD checkers
// that stay off the network.
struct Fixture
{
    ManualClock clock;
    Device device;
    Outcomes outcomes;
    APBSRepresentation apbs { QString(), QString(), QStringLiteral("Test Base A") };
    RecordingSNMPInterface *snmp = nullptr;
    int cycles = 0;
    qsizetype sentBeforeVerification = 0;

    explicit Fixture(qint64 model = 114)
    {
        outcomes.clock = &clock;
        apbs.setDelegate(&device);
        apbs.setBonjourDomain(QStringLiteral("local."));
        APBSClientNaming naming;
        naming.vendorForMAC = [](const QString &) { return QString(); };
        apbs.setClientNaming(naming);
        apbs.setSNMPInterfaceFactory([this] {
            auto made = std::make_unique<RecordingSNMPInterface>();
            snmp = made.get();
            return made;
        });
        apbs.setStateEngineSetUp([this](APBSStateEngine *engine) {
            engine->setClock(&clock);
            engine->setDelegate(&outcomes);
            engine->setCheckerFactory(
                [](const QString &name, const QString &type, const QString &domain) {
                    return name.isEmpty() ? std::make_unique<SilentChecker>(type, domain)
                                          : std::make_unique<SilentChecker>(name, type, domain);
                });
            QObject::connect(engine, &APBSStateEngine::didUpdateState, [this] { ++cycles; });
        });
        apbs.setSyAp(model);
    }
    APBSStateEngine *engine() { return apbs.stateEngine(); }

    QList<int> uptimeRequests() const
    {
        QList<int> ids;
        for (const auto &s : snmp->sentWithKey(QStringLiteral("raw_Uptime")))
            ids << s.requestId;
        return ids;
    }
    void answerUptime(int requestId)
    {
        snmp->reply(requestId, { { QStringLiteral("1.3.6.1.4.1.63.501.3.1.4.0"), "4711" } });
    }
    // Replies arrive queued on the main thread.
    void deliver() { QCoreApplication::processEvents(); }
    // Answers the newest request as the station would (the values do not matter here).
    void answerNewest()
    {
        const RecordingSNMPInterface::Sent &newest = snmp->sent.constLast();
        QList<std::pair<QString, QString>> objects;
        for (const QString &oid : newest.oids)
            objects << std::pair { oid, QStringLiteral("1") };
        snmp->reply(newest.requestId, objects);
        deliver();
    }

    // The station's interface table (mgi0, mgi1, wlan0-2), as its rows would come back.
    void answerInterfaceTable()
    {
        const QStringList names { "mgi0", "mgi1", "wlan0", "wlan1", "wlan2" };
        for (int i = 0; i < names.size(); ++i)
            apbs.setRawValue(QStringLiteral("raw_InterfaceInfo"), interfaceInfo(i + 1, names[i]));
    }

    void startAndVerify(bool debugMode = false, bool withInterfaceTable = true)
    {
        QVERIFY(apbs.start());
        apbs.setDebugMode(debugMode);
        if (withInterfaceTable)
            answerInterfaceTable();
        sentBeforeVerification = snmp->sent.size();
        answerUptime(uptimeRequests().constFirst());
        QTRY_COMPARE(outcomes.verified, 1);
        seen = sentBeforeVerification;
    }

    // The kinds of request sent since the last call, in order of their first send.
    QString keysSinceLastCall()
    {
        QStringList keys;
        for (qsizetype i = seen; i < snmp->sent.size(); ++i) {
            const QString key
                = snmp->requestIDs().value(QString::number(snmp->sent.at(i).requestId)).requestKey;
            const QString shortKey = key == QLatin1String("raw_InterfaceCount") ? "I"
                : key == QLatin1String("raw_ThroughputForInterface")            ? "T"
                : key == QLatin1String("raw_NumberOfWiFiClientsForAllInfo")     ? "W"
                : key == QLatin1String("raw_InterfaceCountDebugInfo")           ? "D"
                                                                                : key;
            if (!keys.contains(shortKey))
                keys << shortKey;
        }
        seen = snmp->sent.size();
        return keys.join(QLatin1Char(' '));
    }
    qsizetype seen = 0;
};

} // namespace

// The polling engine on an injected clock, with the model's requests recorded.
class TestAPBSStateEngine : public QObject
{
    Q_OBJECT

private slots:
    void givesUpAfterThreeSilentTries()
    {
        Fixture f;
        QVERIFY(f.apbs.start());
        QCOMPARE(f.engine()->stateEngineMode(), int(APBSStateEngine::Verifying));
        QCOMPARE(f.uptimeRequests().size(), 1);
        f.clock.advance(4.9);
        QCOMPARE(f.outcomes.couldNot, 0);
        f.clock.advance(60.0);
        QCOMPARE(f.outcomes.couldNotAt, (QList<double> { 5.0, 10.0, 15.0 }));
        QCOMPARE(f.outcomes.gaveUp, 1);
        QCOMPARE(f.uptimeRequests().size(), 3);
        QCOMPARE(f.clock.pendingCount(), 0);
        QCOMPARE(f.cycles, 0);
        // It waits, still verifying, until it is stopped.
        QVERIFY(f.engine()->shouldBeRunning());
        QCOMPARE(f.engine()->stateEngineMode(), int(APBSStateEngine::Verifying));
    }

    void lateReplyLeavesOneCycleChain()
    {
        Fixture f;
        QVERIFY(f.apbs.start());
        f.clock.advance(5.0); // the second try is out
        const QList<int> tries = f.uptimeRequests();
        QCOMPARE(tries.size(), 2);
        f.answerUptime(tries.at(0));
        QTRY_COMPARE(f.outcomes.verified, 1);
        QCOMPARE(f.cycles, 1); // the first cycle runs at once
        f.clock.advance(0.5);
        f.answerUptime(tries.at(1));
        QTRY_COMPARE(f.outcomes.verified, 2);
        QCOMPARE(f.engine()->stateEngineMode(), int(APBSStateEngine::Analysing));
        QCOMPARE(f.engine()->cycleCounter(), 1);
        QCOMPARE(f.cycles, 2);
        QCOMPARE(f.clock.pendingCount(), 1);
        f.clock.advance(10.0);
        QCOMPARE(f.cycles, 12);
        QCOMPARE(f.outcomes.couldNot, 1); // the time-out of the first try only
        QCOMPARE(f.outcomes.gaveUp, 0);
    }

    void cyclesFollowTheRound()
    {
        Fixture f;
        f.startAndVerify();
        QStringList recorded { f.keysSinceLastCall() }; // the cycle run at verification
        while (recorded.size() < 24) {
            f.clock.advance(1.0);
            recorded << f.keysSinceLastCall();
        }
        const QStringList round { "I W", "I", "I", "I", "T", "T", "T", "T W", "T", "T", "T", "T W",
            "T", "T", "I", "T W", "T", "T", "T", "T W", "T", "T", "T", "T W" };
        QCOMPARE(recorded, round);
        QCOMPARE(f.cycles, 24);
        QCOMPARE(f.engine()->stateEngineMode(), int(APBSStateEngine::Monitoring));
        // Capabilities nobody confirmed were settled as inactive in the fifth cycle.
        QCOMPARE(f.apbs.diskSharingActive(), 0);
        QCOMPARE(f.apbs.airTunesActive(), 2); // not offered by this model
    }

    // Debug mode stands in for the monitoring cycles only: the start-up (port check,
    // capabilities) runs in it too, and the round goes on where it stopped once it is off.
    // Its records' counters keep the role interfaces' speeds moving, with no throughput request
    // of their own beside the debug one, and each cycle gives a role interface one sample, also
    // in the start-up's cycles that ask the interface table as well.
    void debugCyclesKeepTheStartUpAndTheRound_data()
    {
        QTest::addColumn<int>("debugOnAfter"); // cycles run before; 0: before verifying
        QTest::addColumn<int>("debugOffAfter");
        QTest::addColumn<QStringList>("expected");
        const QStringList debugCycles(20, QStringLiteral("D"));
        QTest::newRow("debug from the start")
            << 0 << 8
            << QStringList { "I W D", "I D", "I D", "I D", "D", "D", "D", "D", "T", "T", "T", "T W",
                   "T", "T", "T", "T W", "T", "T", "I", "T W" };
        QTest::newRow("debug for longer than a round")
            << 8 << 28
            << QStringList { "I W", "I", "I", "I", "T", "T", "T", "T W" } + debugCycles
                + QStringList { "T", "T", "T", "T W", "T", "T", "I", "T W" };
    }
    void debugCyclesKeepTheStartUpAndTheRound()
    {
        QFETCH(int, debugOnAfter);
        QFETCH(int, debugOffAfter);
        QFETCH(QStringList, expected);
        Fixture f;
        f.startAndVerify(debugOnAfter == 0);
        QStringList recorded { f.keysSinceLastCall() };
        APBSNetworkInterface *wan = f.apbs.wanInterface();
        qsizetype intervalsAtDebugOn = wan->calculatedSpeedArray().size();
        while (recorded.size() < expected.size()) {
            if (recorded.size() == debugOnAfter) {
                f.apbs.setDebugMode(true);
                intervalsAtDebugOn = wan->calculatedSpeedArray().size();
            }
            if (recorded.size() == debugOffAfter) {
                // The ports were checked and the capabilities settled meanwhile.
                QCOMPARE(f.engine()->stateEngineMode(), int(APBSStateEngine::Monitoring));
                QVERIFY(f.device.analysed);
                QCOMPARE(f.apbs.wanInterface()->speedModifier(), 0.5);
                QCOMPARE(f.apbs.diskSharingActive(), 0);
                // Every debug cycle had two samples to compute a speed from, once the first
                // two replies were in.
                QVERIFY(wan->calculatedSpeedArray().size()
                    >= intervalsAtDebugOn + (debugOffAfter - debugOnAfter) - 2);
                QVERIFY(wan->calculatedSpeedArray().constFirst()->inSpeed > 0);
                QVERIFY(wan->calculatedSpeedArray().constFirst()->outSpeed > 0);
                f.apbs.setDebugMode(false);
            }
            // The station's replies to the cycle just run for the WAN port, ten kB a second:
            // its row of the interface table (a tick later), its debug record.
            const qint64 second = recorded.size();
            const auto &samples = wan->speedSnaphotsArray();
            const qint64 newest = samples.isEmpty() ? -1 : samples.constFirst().timestamp;
            bool answered = false;
            if (recorded.constLast().split(QLatin1Char(' ')).contains(QStringLiteral("I"))) {
                f.apbs.setRawValue(QStringLiteral("raw_InterfaceInfo"),
                    interfaceInfo(
                        2, wan->bsdName(), 101 + 100 * second, 10240 * second, 20480 * second));
                answered = true;
            }
            if (f.apbs.debugMode()) {
                f.apbs.setRawValue(QStringLiteral("raw_InterfaceDebugInfo"),
                    debugInfo(
                        1, wan->bsdName(), 100 + 100 * second, 10240 * second, 20480 * second));
                answered = true;
            }
            const auto added = std::count_if(samples.cbegin(), samples.cend(),
                [newest](const auto &sample) { return sample.timestamp > newest; });
            QVERIFY2(added == (answered ? 1 : 0),
                qPrintable(QStringLiteral("cycle %1 (%2): %3 samples")
                               .arg(second)
                               .arg(recorded.constLast())
                               .arg(added)));
            f.clock.advance(1.0);
            recorded << f.keysSinceLastCall();
        }
        QCOMPARE(recorded, expected);
    }

    // A polled station that falls silent no longer counts as answering once five cycles went
    // by without a reply, and does again with its next reply; stopped, it counts anew.
    void silentStationStopsAnswering()
    {
        Fixture f;
        f.startAndVerify();
        QSignalSpy changes(&f.apbs, &APBSRepresentation::answeringChanged);
        for (int i = 0; i < 8; ++i) {
            f.answerNewest();
            f.clock.advance(1.0);
        }
        QVERIFY(f.apbs.answering());
        f.clock.advance(APBSRepresentation::kSilentCyclesBeforeNoAnswer - 1);
        QVERIFY(f.apbs.answering());
        QVERIFY(changes.isEmpty());
        f.clock.advance(1.0);
        QVERIFY(!f.apbs.answering());
        QCOMPARE(changes.size(), 1);
        QVERIFY(f.apbs.lastReplyTime().isValid());
        f.clock.advance(20.0);
        f.answerNewest();
        QVERIFY(f.apbs.answering());
        QCOMPARE(changes.size(), 2);
        f.clock.advance(APBSRepresentation::kSilentCyclesBeforeNoAnswer + 1);
        QVERIFY(!f.apbs.answering());
        f.apbs.stop();
        QVERIFY(f.apbs.answering());
    }

    // A station that falls silent right after it was verified: the start-up goes on asking for
    // the interface table instead of settling the capabilities as inactive, and ends once the
    // table came (the ports checked, Wi-Fi and guest Wi-Fi found active).
    void startUpWaitsForTheInterfaceTable()
    {
        Fixture f;
        f.startAndVerify(false, false);
        f.clock.advance(12.0);
        QCOMPARE(f.engine()->stateEngineMode(), int(APBSStateEngine::Analysing));
        QCOMPARE(f.apbs.diskSharingActive(), 4);
        QCOMPARE(f.apbs.wifiStatus()->wifiInterfaceStatus(), 4);
        QVERIFY(!f.device.analysed);
        QVERIFY(f.keysSinceLastCall().contains(QLatin1Char('I')));
        f.answerInterfaceTable();
        f.clock.advance(2.0);
        QCOMPARE(f.engine()->stateEngineMode(), int(APBSStateEngine::Monitoring));
        QVERIFY(f.device.analysed);
        QCOMPARE(f.apbs.wanInterface()->speedModifier(), 0.5);
        QCOMPARE(f.apbs.wifiStatus()->wifiInterfaceStatus(), 1);
        QCOMPARE(f.apbs.wifiStatus()->guestWiFiActive(), 1);
        QCOMPARE(f.apbs.diskSharingActive(), 0);
    }

    void nothingFiresAfterStop()
    {
        // Stopped while verifying: no time-out, and a reply that comes after is not heard.
        Fixture f;
        QVERIFY(f.apbs.start());
        f.engine()->stop();
        QCOMPARE(f.clock.pendingCount(), 0);
        f.answerUptime(f.uptimeRequests().constFirst());
        f.deliver();
        f.clock.advance(30.0);
        QCOMPARE(f.outcomes.couldNot, 0);
        QCOMPARE(f.outcomes.verified, 0);
        QCOMPARE(f.cycles, 0);

        // Stopped while polling.
        Fixture g;
        g.startAndVerify();
        g.clock.advance(7.0);
        const int cycles = g.cycles;
        APBSStateEngine *engine = g.engine();
        engine->stop();
        QCOMPARE(engine->stateEngineMode(), int(APBSStateEngine::Stopped));
        QCOMPARE(g.clock.pendingCount(), 0);
        QVERIFY(!engine->diskSharingBonjourChecker());
        const qsizetype sent = g.snmp->sent.size();
        g.clock.advance(30.0);
        QCOMPARE(g.cycles, cycles);
        QCOMPARE(g.snmp->sent.size(), sent);

        // The model's stop ends its polling too.
        Fixture h;
        h.startAndVerify();
        h.apbs.stop();
        QVERIFY(!h.apbs.hasStateEngine());
        QCOMPARE(h.clock.pendingCount(), 0);
    }

    void airTunesNameRule_data()
    {
        QTest::addColumn<QString>("wanMac");
        QTest::addColumn<QString>("serviceName");
        QTest::addColumn<int>("state");
        QTest::newRow("own") << "00-11-32-AA-bb-01"
                             << "001132AABB01@Speaker" << 1;
        QTest::newRow("other device") << "00-11-32-AA-BB-01"
                                      << "001132AABB02@Speaker" << 4;
        QTest::newRow("lower case name") << "00-11-32-AA-BB-01"
                                         << "001132aabb01@Speaker" << 4;
        QTest::newRow("no at") << "00-11-32-AA-BB-01"
                               << "001132AABB01 Speaker" << 4;
        QTest::newRow("two ats") << "00-11-32-AA-BB-01"
                                 << "001132AABB01@a@b" << 4;
        QTest::newRow("no identifier") << ""
                                       << "@Speaker" << 4;
    }

    void airTunesNameRule()
    {
        QFETCH(QString, wanMac);
        QFETCH(QString, serviceName);
        QFETCH(int, state);
        Fixture f(115); // AirTunes, no disk
        f.apbs.setTxtData({ { QStringLiteral("waMA"), wanMac } });
        QVERIFY(f.apbs.start());
        APBSStateEngine *engine = f.engine();
        QVERIFY(!engine->diskSharingBonjourChecker());
        QCOMPARE(f.apbs.diskSharingActive(), 2);
        BonjourServiceChecker *airTunes = engine->airTunesBonjourChecker();
        QVERIFY(airTunes);
        QVERIFY(static_cast<SilentChecker *>(airTunes)->started);
        QCOMPARE(airTunes->serviceType(), QStringLiteral("_raop._tcp."));
        QCOMPARE(f.apbs.airTunesActive(), 4);
        engine->bonjourServiceCheckerDidFindService(
            airTunes, QStringLiteral("_raop._tcp."), serviceName);
        QCOMPARE(f.apbs.airTunesActive(), state);
        // What nobody confirmed is inactive once the analysis ends; "not offered" stays.
        engine->finalizeCapabilityState();
        QCOMPARE(f.apbs.airTunesActive(), state == 1 ? 1 : 0);
        QCOMPARE(f.apbs.diskSharingActive(), 2);
    }

    void diskSharingResolves()
    {
        Fixture f(114); // disk, no AirTunes
        QVERIFY(f.apbs.start());
        APBSStateEngine *engine = f.engine();
        QVERIFY(!engine->airTunesBonjourChecker());
        BonjourServiceChecker *disk = engine->diskSharingBonjourChecker();
        QVERIFY(disk);
        QVERIFY(disk->allInformationAvailableMode());
        QCOMPARE(disk->serviceType(), QStringLiteral("_afpovertcp._tcp."));
        QCOMPARE(f.apbs.diskSharingActive(), 4);
        QCOMPARE(f.apbs.wifiStatus()->wifiInterfaceStatus(), 4);
        QCOMPARE(f.apbs.wifiStatus()->guestWiFiActive(), 4);
        engine->bonjourServiceCheckerDidFindService(disk);
        QCOMPARE(f.apbs.diskSharingActive(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAPBSStateEngine)
#include "TestAPBSStateEngine.moc"
