/*
 * Drives HostOnlineStatusCheckerView against loopback and the lab's network namespaces, recording
 * through a delegate each state the view reports together with the status label's text at that
 * moment. Each test then checks that sequence, which of the status image or the unknown-status
 * indicator is visible, and whether the pulse animation runs. One test takes a lab host's link
 * down and brings it back. Another counts outgoing ICMP echo requests with an nftables counter to
 * show that views given no usable address send nothing. Screenshots of each look are saved along
 * the way.
 */
#include "lab/Lab.h"
#include "lab/NoPingPermission.h"
#include "ui/IsolatedTestMain.h"
#include "ui/widgets/HostOnlineStatusCheckerView.h"
#include "ui/widgets/WidgetTestSupport.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QtTest>

using namespace widgettest;

namespace {

// Every state the view passes on, with the text shown at that moment.
struct StateLog : HostOnlineStatusCheckerViewDelegate
{
    // Appended together with texts, so entry i of both lists describes the same change;
    // hostGoesAwayAndComesBack relies on this when it reads the text at the index of state 3.
    QList<qint32> states;
    QStringList texts;
    void statusOnlineCheckerHostDidChangeState(
        HostOnlineStatusCheckerView *view, qint32 state) override
    {
        states << state;
        texts << view->statusLabel()->text();
    }
};

// The settled look: status image shown, unknown-status indicator hidden. isVisibleTo(&view) judges
// visibility relative to the view, so it works although the view is never shown.
bool showsLight(HostOnlineStatusCheckerView &view)
{
    return view.onlineStatusImageView()->isVisibleTo(&view)
        && !view.hostStatusUnknownIndicatorContainerView()->isVisibleTo(&view);
}

// The checking look: the reverse of showsLight, with the pulse animation actually running.
bool pulses(HostOnlineStatusCheckerView &view)
{
    return view.hostStatusUnknownIndicatorContainerView()->isVisibleTo(&view)
        && !view.onlineStatusImageView()->isVisibleTo(&view)
        && view.pulseAnimation()->state() == QAbstractAnimation::Running;
}

// Echo requests this namespace sends to any address but `spared`, counted by the kernel.
class EchoCounter
{
public:
    bool install(const QString &spared, QString *error)
    {
        // Clears a table left by an earlier run; its result is ignored because the delete fails
        // when no such table exists.
        lab::Lab::runIn({}, { "nft", "delete", "table", "ip", "tarvik_echo_count" });
        const QList<QStringList> commands {
            { "nft", "add", "table", "ip", "tarvik_echo_count" },
            { "nft", "add", "chain", "ip", "tarvik_echo_count", "out",
                "{ type filter hook output priority 0 ; }" },
            { "nft", "add", "rule", "ip", "tarvik_echo_count", "out", "ip", "daddr", "!=", spared,
                "icmp", "type", "echo-request", "counter" },
        };
        for (const QStringList &command : commands) {
            const lab::LabRun run = lab::Lab::runIn({}, command);
            // Stops at the first failing command and passes its standard error back, so the test
            // reports why nftables refused.
            if (run.exitCode != 0) {
                *error = QString::fromLocal8Bit(run.err);
                return false;
            }
        }
        return true;
    }
    qint64 packets() const
    {
        const lab::LabRun run
            = lab::Lab::runIn({}, { "nft", "list", "chain", "ip", "tarvik_echo_count", "out" });
        const auto match
            = QRegularExpression("counter packets (\\d+)").match(QString::fromLocal8Bit(run.out));
        // Returns -1 when the listing holds no counter, for example when the table is missing,
        // which makes the caller's check of before > 0 fail.
        return match.hasMatch() ? match.captured(1).toLongLong() : -1;
    }
    // Removes the table when the test's scope ends, also when a check returns early, so later
    // tests run without the rule.
    ~EchoCounter() { lab::Lab::runIn({}, { "nft", "delete", "table", "ip", "tarvik_echo_count" }); }
};

} // namespace

class TestHostOnlineStatusCheckerView : public QObject
{
    Q_OBJECT

private slots:
    void answeringHosts_data();
    void answeringHosts();
    void hostGoesAwayAndComesBack();
    void silentHost();
    void noAddressSendsNothing();
    void pingNotPermitted_data();
    void pingNotPermitted();
};

void TestHostOnlineStatusCheckerView::answeringHosts_data()
{
    QTest::addColumn<QString>("host"); // a lab host key, or an address
    QTest::newRow("loopback") << "127.0.0.1";
    QTest::newRow("lab host") << "h1";
}

void TestHostOnlineStatusCheckerView::answeringHosts()
{
    TARVIK_REQUIRE_LAB();
    QFETCH(QString, host);
    // A value containing a dot is used as an address; anything else is a lab host key resolved to
    // that host's IP.
    const QString address = host.contains('.') ? host : lab::Lab::host(host).ip;
    StateLog log;
    HostOnlineStatusCheckerView view;
    view.resize(220, 20);
    view.setDelegate(&log);
    view.startLookingForHostWithIPAddress(address);
    // Checked straight after the call, without running the event loop: the checking text and pulse
    // appear at once.
    QCOMPARE(view.statusLabel()->text(), QString("Checking..."));
    QVERIFY(pulses(view));
    QVERIFY(saveScreenshot(view, "online-status-checking.png"));

    QTRY_VERIFY_WITH_TIMEOUT(log.states.contains(2), 5000);
    // Only the first two states are pinned: 1 with "Checking..." and then 2 with "Online".
    QCOMPARE(log.states.mid(0, 2), QList<qint32>({ 1, 2 }));
    QCOMPARE(log.texts.mid(0, 2), QStringList({ "Checking...", "Online" }));
    QVERIFY(showsLight(view));
    QVERIFY(view.pulseAnimation()->state() != QAbstractAnimation::Running);
    QVERIFY(saveScreenshot(view, "online-status-online.png"));
}

void TestHostOnlineStatusCheckerView::hostGoesAwayAndComesBack()
{
    TARVIK_REQUIRE_LAB();
    const lab::LabHost host = lab::Lab::host("h1");
    StateLog log;
    HostOnlineStatusCheckerView view;
    view.resize(220, 20);
    view.setDelegate(&log);
    view.startLookingForHostWithIPAddress(host.ip);
    QTRY_VERIFY_WITH_TIMEOUT(log.states.contains(2), 5000);

    // The host comes back even when a check below fails, for the tests after this one.
    auto bringUp = [&] {
        lab::Lab::runIn(host.ns, { "ip", "link", "set", "eth0", "up" });
        lab::Lab::runIn(
            host.ns, { "ip", "route", "replace", "default", "via", lab::Lab::gatewayIp() });
    };
    // Scope guard: &log is only a non-null pointer so that the deleter runs at scope exit and
    // calls bringUp, even when a check below returns early.
    const std::unique_ptr<void, std::function<void(void *)>> restore(
        &log, [&](void *) { bringUp(); });

    QCOMPARE(lab::Lab::runIn(host.ns, { "ip", "link", "set", "eth0", "down" }).exitCode, 0);
    QTRY_VERIFY_WITH_TIMEOUT(log.states.contains(3), 8000);
    // Gone early in the watch, the host may also be reported not found right after.
    QCOMPARE(log.texts.at(log.states.indexOf(3)), QString("Offline"));
    QVERIFY(showsLight(view));
    // The screenshot is taken only while Offline is still the latest state, since a later state
    // changes the look.
    if (log.states.last() == 3)
        QVERIFY(saveScreenshot(view, "online-status-offline.png"));

    bringUp();
    // Two Online reports: the first one before the link went down and one after it came back.
    QTRY_VERIFY_WITH_TIMEOUT(log.states.count(2) == 2, 10000);
    QCOMPARE(log.states.last(), 2);
    QCOMPARE(view.statusLabel()->text(), QString("Online"));
}

void TestHostOnlineStatusCheckerView::silentHost()
{
    TARVIK_REQUIRE_LAB();
    StateLog log;
    HostOnlineStatusCheckerView view;
    view.resize(220, 20);
    view.setDelegate(&log);
    view.startLookingForHostWithIPAddress(lab::Lab::hostWithRole("silent").ip);
    QTRY_VERIFY_WITH_TIMEOUT(log.states.contains(4), 8000);
    // The silent host must go from 1 to 4 with no 2 in between.
    QCOMPARE(log.states.first(), 1);
    QVERIFY(!log.states.contains(2));
    QCOMPARE(view.statusLabel()->text(), QString("Unknown status..."));
    QVERIFY(showsLight(view));
    QVERIFY(saveScreenshot(view, "online-status-unknown.png"));
}

// An empty or malformed address, also one that replaces a watched host: state 0 at once, the
// unknown look, and no echo to anyone. A watch of the silent host, beside them, bounds the
// time: by its fourth unanswered echo any other watch would have sent several.
void TestHostOnlineStatusCheckerView::noAddressSendsNothing()
{
    TARVIK_REQUIRE_LAB();
    const QString silent = lab::Lab::hostWithRole("silent").ip;
    EchoCounter echoes;
    QString error;
    QVERIFY2(echoes.install(silent, &error), qPrintable(error));

    StateLog switchedLog;
    HostOnlineStatusCheckerView switched;
    switched.setDelegate(&switchedLog);
    switched.startLookingForHostWithIPAddress(lab::Lab::host("h1").ip);
    QTRY_VERIFY_WITH_TIMEOUT(switchedLog.states.contains(2), 5000);
    const qint64 before = echoes.packets();
    QVERIFY(before > 0);

    struct Case
    {
        const char *address;
        const char *text;
    };
    // Only the empty address has its own text; an octet of 300 and plain words both get the
    // generic unknown text.
    const QList<Case> cases { { "", "Unknown status (no IP address)" },
        { "198.51.100.300", "Unknown status..." }, { "not an address", "Unknown status..." } };
    std::vector<std::unique_ptr<HostOnlineStatusCheckerView>> views;
    std::vector<std::unique_ptr<StateLog>> logs;
    for (const Case &c : cases) {
        views.push_back(std::make_unique<HostOnlineStatusCheckerView>());
        logs.push_back(std::make_unique<StateLog>());
        views.back()->setDelegate(logs.back().get());
        views.back()->resize(220, 20);
        views.back()->startLookingForHostWithIPAddress(QString::fromLatin1(c.address));
        // Exactly one state, 0, delivered synchronously during the call.
        QCOMPARE(logs.back()->states, QList<qint32> { 0 });
        QCOMPARE(logs.back()->texts, QStringList { QString::fromLatin1(c.text) });
        QVERIFY(showsLight(*views.back()));
        // No checker object exists for a view without a usable address.
        QVERIFY(!views.back()->statusChecker());
    }
    QVERIFY(saveScreenshot(*views.front(), "online-status-no-address.png"));
    // Only states reported after the switch are compared, so h1's earlier history does not matter.
    const qsizetype seenBeforeSwitch = switchedLog.states.size();
    switched.startLookingForHostWithIPAddress(QString());
    QCOMPARE(switchedLog.states.mid(seenBeforeSwitch), QList<qint32> { 0 });
    QCOMPARE(switched.statusLabel()->text(), QString("Unknown status (no IP address)"));
    const qint64 atSwitch = echoes.packets();

    StateLog controlLog;
    HostOnlineStatusCheckerView control;
    control.setDelegate(&controlLog);
    control.startLookingForHostWithIPAddress(silent);
    // The control watch's echoes go to the spared address and are not counted; waiting for its
    // state 4 only lets enough time pass for a running watch to have sent more echoes.
    QTRY_VERIFY_WITH_TIMEOUT(controlLog.states.contains(4), 8000);

    // An echo of h1's watch already on its way at the switch may be counted just after it.
    QVERIFY(atSwitch - before <= 1);
    // No echo is counted after the switch, so the switched view stopped sending.
    QCOMPARE(echoes.packets(), atSwitch);
    QCOMPARE(switchedLog.states.mid(seenBeforeSwitch), QList<qint32> { 0 });
}

void TestHostOnlineStatusCheckerView::pingNotPermitted_data()
{
    QTest::addColumn<QString>("host"); // a lab host key, or an address
    QTest::newRow("answering host") << "h1";
    QTest::newRow("loopback") << "127.0.0.1";
}

// Without permission to ping the view cannot know, and says so instead of checking for ever.
void TestHostOnlineStatusCheckerView::pingNotPermitted()
{
    TARVIK_REQUIRE_LAB();
    QFETCH(QString, host);
    // A colon also marks an address, so IPv6 literals pass through unresolved.
    const QString address
        = host.contains('.') || host.contains(':') ? host : lab::Lab::host(host).ip;
    // Ping permission stays withdrawn for as long as noPing lives, which is the whole test.
    const lab::NoPingPermission noPing;
    QVERIFY(noPing.active());
    StateLog log;
    HostOnlineStatusCheckerView view;
    view.resize(260, 20);
    view.setDelegate(&log);
    view.startLookingForHostWithIPAddress(address);
    QTRY_VERIFY_WITH_TIMEOUT(log.states.contains(6), 5000);
    // Exactly 1 and then 6: no retries and no other state after the refusal.
    QCOMPARE(log.states, QList<qint32>({ 1, 6 }));
    QCOMPARE(view.statusLabel()->text(), QString("Cannot check: ping not permitted"));
    // The tooltip names the sysctl that grants ping permission.
    QVERIFY(view.statusLabel()->toolTip().contains(QLatin1String("net.ipv4.ping_group_range")));
    QVERIFY(showsLight(view));
    QVERIFY(view.pulseAnimation()->state() != QAbstractAnimation::Running);
    QVERIFY(saveScreenshot(view, "online-status-not-permitted.png"));
}

TARVIK_ISOLATED_TEST_MAIN(TestHostOnlineStatusCheckerView)
#include "TestHostOnlineStatusCheckerView.moc"
