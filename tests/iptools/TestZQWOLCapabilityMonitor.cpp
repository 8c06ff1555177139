// This computer's wake capability: the power keys over a fixture sysfs tree, the wireless
// answer from kernel replies built here, the sleep-proxy browse against a lab responder, and
// the task wrapper.
#include "InheritableDescriptors.h"
#include "iptools/WakeOnWirelessCheck.h"
#include "iptools/WiphyReplies.h"
#include "iptools/ZQNSTaskWrapper.h"
#include "iptools/ZQWOLCapabilityMonitor.h"
#include "lab/Lab.h"
#include "platform/UserDefaults.h"
#include "platform/netlink/DynamicStore.h"
#include "platform/netlink/Sysfs.h"

#include <linux/nl80211.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using platform::Sysfs;

namespace {

void writeFile(const QString &root, const QString &relative, const QByteArray &content)
{
    const QString path = root + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content + '\n');
}

// A GET_WIPHY reply as the kernel sends it: the device's index, and its wake-on-wireless
// triggers when `triggers` is not empty.
QByteArray wiphyReply(quint32 index, const QList<int> &triggers, bool withTriggers = true)
{
    nl_msg *msg = nlmsg_alloc();
    genlmsg_put(msg, 0, 1, 0x1c, 0, NLM_F_MULTI, NL80211_CMD_NEW_WIPHY, 1);
    nla_put_u32(msg, NL80211_ATTR_WIPHY, index);
    nla_put_string(msg, NL80211_ATTR_WIPHY_NAME, qPrintable(QStringLiteral("phy%1").arg(index)));
    if (withTriggers) {
        nlattr *nest = nla_nest_start(msg, NL80211_ATTR_WOWLAN_TRIGGERS_SUPPORTED);
        for (int trigger : triggers)
            nla_put_flag(msg, trigger);
        nla_nest_end(msg, nest);
    }
    const nlmsghdr *header = nlmsg_hdr(msg);
    QByteArray bytes(reinterpret_cast<const char *>(header), qsizetype(header->nlmsg_len));
    nlmsg_free(msg);
    return bytes;
}

class TaskLog : public ZQNSTaskWrapperDelegate
{
public:
    void taskDidFinishWithOutput(ZQNSTaskWrapper *, const QByteArray &output) override
    {
        outputs << output;
    }
    QList<QByteArray> outputs;
};

} // namespace

class TestZQWOLCapabilityMonitor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void desktopWithoutSupplies();
    void laptopOnBatteryThenPluggedIn();
    void wakeOnWireless_data();
    void wakeOnWireless();
    void failedWirelessCheckStoresNothing();
    void liveWirelessDumpAnswers();
    void sleepProxyBrowse();
    void taskWrapperPassesArgumentsAsTheyAre();
    void taskWrapperHandsOnOnlyStandardDescriptors();

private:
    void setPowerAdapter(bool online);

    std::unique_ptr<QTemporaryDir> m_sysfs;
    int m_dumps = 0;
};

void TestZQWOLCapabilityMonitor::init()
{
    platform::UserDefaults::standard().remove(ZQWOLCapabilityMonitor::kWOWIsSupportedKey);
    m_dumps = 0;
    // Unless a test says otherwise: a machine without wireless devices.
    ZQWOLCapabilityMonitor::setWiphyDumpForTests([this] {
        ++m_dumps;
        return std::optional<QList<QByteArray>>(QList<QByteArray>());
    });
    m_sysfs = std::make_unique<QTemporaryDir>();
    Sysfs::setRoot(m_sysfs->path());
}

void TestZQWOLCapabilityMonitor::cleanup()
{
    ZQWOLCapabilityMonitor::setWiphyDumpForTests(nullptr);
    Sysfs::setRoot(QStringLiteral("/sys"));
    platform::DynamicStore::shared().refreshPowerKeys();
    m_sysfs.reset();
}

void TestZQWOLCapabilityMonitor::setPowerAdapter(bool online)
{
    writeFile(m_sysfs->path(), "class/power_supply/AC/online", online ? "1" : "0");
    platform::DynamicStore::shared().refreshPowerKeys();
}

// No supplies at all, a NIC without a wakeup switch: permanent power, no wake on LAN.
void TestZQWOLCapabilityMonitor::desktopWithoutSupplies()
{
    writeFile(m_sysfs->path(), "class/net/eno1/type", "1");
    writeFile(m_sysfs->path(), "class/net/eno1/ifindex", "2");
    writeFile(m_sysfs->path(), "class/net/eno1/device/vendor", "0x8086");
    platform::DynamicStore::shared().refreshPowerKeys();
    ZQWOLCapabilityMonitor monitor;
    QVERIFY(!monitor.runningOnLaptop());
    QVERIFY(monitor.permanentPowerSource());
    QVERIFY(!monitor.wakeForNetworkAccess());
    QVERIFY(!monitor.wolPossible());
}

// Wake on LAN armed (the NIC's wakeup switch, as ethtool cannot be asked for a device this
// kernel does not have), on battery: not possible until the adapter is plugged in.
void TestZQWOLCapabilityMonitor::laptopOnBatteryThenPluggedIn()
{
    writeFile(m_sysfs->path(), "class/net/eno1/type", "1");
    writeFile(m_sysfs->path(), "class/net/eno1/ifindex", "2");
    writeFile(m_sysfs->path(), "class/net/eno1/device/power/wakeup", "enabled");
    writeFile(m_sysfs->path(), "class/power_supply/BAT0/type", "Battery");
    writeFile(m_sysfs->path(), "class/power_supply/AC/type", "Mains");
    setPowerAdapter(false);

    ZQWOLCapabilityMonitor monitor;
    QVERIFY(monitor.runningOnLaptop());
    QVERIFY(monitor.wakeForNetworkAccess());
    QVERIFY(!monitor.permanentPowerSource());
    QVERIFY(!monitor.wolPossible());

    monitor.startMonitoring();
    QSignalSpy possible(&monitor, &ZQWOLCapabilityMonitor::wolPossibleChanged);
    setPowerAdapter(true);
    QCOMPARE(possible.count(), 1);
    QVERIFY(monitor.permanentPowerSource());
    QVERIFY(monitor.wolPossible());

    setPowerAdapter(false);
    QCOMPARE(possible.count(), 2);
    QVERIFY(!monitor.wolPossible());

    writeFile(m_sysfs->path(), "class/net/eno1/device/power/wakeup", "disabled");
    setPowerAdapter(true);
    QVERIFY(monitor.permanentPowerSource());
    QVERIFY(!monitor.wakeForNetworkAccess());
    QVERIFY(!monitor.wolPossible());

    monitor.stopMonitoring();
    setPowerAdapter(false);
    QVERIFY(monitor.permanentPowerSource());
}

void TestZQWOLCapabilityMonitor::wakeOnWireless_data()
{
    QTest::addColumn<QList<QByteArray>>("replies");
    QTest::addColumn<bool>("supported");
    const int magic = NL80211_WOWLAN_TRIG_MAGIC_PKT;
    const int disconnect = NL80211_WOWLAN_TRIG_DISCONNECT;
    QTest::newRow("magic packet among the triggers")
        << QList<QByteArray> { wiphyReply(0, { disconnect, magic }) } << true;
    QTest::newRow("triggers without the magic packet")
        << QList<QByteArray> { wiphyReply(0, { disconnect }) } << false;
    QTest::newRow("no wake-on-wireless at all")
        << QList<QByteArray> { wiphyReply(0, {}, false) } << false;
    QTest::newRow("no wireless device") << QList<QByteArray>() << false;
    QTest::newRow("split dump: the triggers come in a later message")
        << QList<QByteArray> { wiphyReply(3, {}, false), wiphyReply(3, { magic }) } << true;
    QTest::newRow("only the second device has it")
        << QList<QByteArray> { wiphyReply(0, { disconnect }), wiphyReply(1, { magic }) } << false;
    QByteArray cut = wiphyReply(0, { magic });
    cut.chop(8);
    QTest::newRow("a cut message is skipped")
        << QList<QByteArray> { cut, QByteArray(3, 'x'), wiphyReply(0, { magic }) } << true;
}

// The answer is stored once; later monitors take it without asking the kernel again.
void TestZQWOLCapabilityMonitor::wakeOnWireless()
{
    QFETCH(QList<QByteArray>, replies);
    QFETCH(bool, supported);
    ZQWOLCapabilityMonitor::setWiphyDumpForTests([this, replies] {
        ++m_dumps;
        return std::optional<QList<QByteArray>>(replies);
    });
    ZQWOLCapabilityMonitor monitor;
    QSignalSpy stored(&monitor, &ZQWOLCapabilityMonitor::wakeOnWirelessSupportedByHardwareChanged);
    QVERIFY(!monitor.wakeOnWirelessStatusKnown());
    QVERIFY(stored.wait(10000));
    QVERIFY(monitor.wakeOnWirelessStatusKnown());
    QCOMPARE(monitor.wakeOnWirelessSupportedByHardware(), supported);

    ZQWOLCapabilityMonitor later;
    QVERIFY(!later.isCheckingWakeOnWireless());
    QCOMPARE(later.wakeOnWirelessSupportedByHardware(), supported);
    QCOMPARE(m_dumps, 1);
}

// A check that fails leaves the answer unknown, so the next monitor asks again.
void TestZQWOLCapabilityMonitor::failedWirelessCheckStoresNothing()
{
    ZQWOLCapabilityMonitor::setWiphyDumpForTests([this] {
        ++m_dumps;
        return std::optional<QList<QByteArray>>();
    });
    {
        ZQWOLCapabilityMonitor monitor;
        QSignalSpy failed(&monitor, &ZQWOLCapabilityMonitor::wakeOnWirelessCheckFailedChanged);
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.isCheckingWakeOnWireless(), 10000);
        QVERIFY(!monitor.wakeOnWirelessStatusKnown());
        // Said, so that nobody waits for an answer.
        QVERIFY(monitor.wakeOnWirelessCheckFailed());
        QCOMPARE(failed.size(), 1);
    }
    ZQWOLCapabilityMonitor next;
    QTRY_VERIFY_WITH_TIMEOUT(!next.isCheckingWakeOnWireless(), 10000);
    QCOMPARE(m_dumps, 2);
    QVERIFY(
        !platform::UserDefaults::standard().contains(ZQWOLCapabilityMonitor::kWOWIsSupportedKey));
}

// The kernel answers here too; without wireless hardware that is an empty list, not a failure.
void TestZQWOLCapabilityMonitor::liveWirelessDumpAnswers()
{
    const auto replies = iptools::WakeOnWirelessCheck::dumpWiphys();
    QVERIFY(replies.has_value());
}

// Nothing in the program browses for sleep proxies; asked to, it counts them as they come and
// go.
void TestZQWOLCapabilityMonitor::sleepProxyBrowse()
{
    TARVIK_REQUIRE_LAB();
    const lab::LabHost host = lab::Lab::hostWithRole(QStringLiteral("ssh"));
    auto publisher = lab::Lab::startIn(host.ns,
        { QStringLiteral("/usr/bin/python3"),
            lab::Lab::scriptsDir() + QStringLiteral("/fixtures/mdns_publish.py"),
            QStringLiteral("--address"), host.ip, QStringLiteral("--host"), host.name,
            QStringLiteral("--service"),
            QStringLiteral("_sleep-proxy._udp|70-35-60-63 Lab Proxy|5353|"),
            QStringLiteral("--lifetime"), QStringLiteral("60") });
    // Browsing starts once the service is announced.
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT(
        (output += publisher->readAllStandardOutput()).contains("ready"), 20000);
    ZQWOLCapabilityMonitor monitor;
    QSignalSpy changed(&monitor, &ZQWOLCapabilityMonitor::sleepProxyAvailableChanged);
    monitor.searchForSleepProxy();
    QTRY_VERIFY_WITH_TIMEOUT(monitor.sleepProxyAvailable(), 20000);
    QCOMPARE(monitor.sleepProxyServiceCount(), quint64(1));

    publisher->terminate();
    QVERIFY(publisher->waitForFinished(10000));
    QTRY_VERIFY2_WITH_TIMEOUT(!monitor.sleepProxyAvailable(),
        qPrintable(QString::number(monitor.sleepProxyServiceCount())), 20000);
    QCOMPARE(monitor.sleepProxyServiceCount(), quint64(0));
    QCOMPARE(changed.count(), 2);
}

// Arguments reach the program as they are, with no shell between; a program that cannot
// start still reports, with no output.
void TestZQWOLCapabilityMonitor::taskWrapperPassesArgumentsAsTheyAre()
{
    TaskLog log;
    ZQNSTaskWrapper printf(QStringLiteral("/usr/bin/printf"),
        { QStringLiteral("%s|%s"), QStringLiteral("two words"), QStringLiteral("$(id -u); *") });
    printf.setDelegate(&log);
    printf.start();
    ZQNSTaskWrapper missing(QStringLiteral("/nonexistent/tool"), {});
    missing.setDelegate(&log);
    missing.start();
    QTRY_COMPARE_WITH_TIMEOUT(log.outputs.size(), 2, 10000);
    QVERIFY(log.outputs.contains(QByteArray("two words|$(id -u); *")));
    QVERIFY(log.outputs.contains(QByteArray()));
}

// The program a task runs holds standard input, output and error, and nothing else this
// program holds.
void TestZQWOLCapabilityMonitor::taskWrapperHandsOnOnlyStandardDescriptors()
{
    InheritableDescriptors held;
    QVERIFY(held.isValid());
    TaskLog log;
    ZQNSTaskWrapper list(
        QStringLiteral("/bin/bash"), { QStringLiteral("-c"), heldDescriptorsCommand() });
    list.setDelegate(&log);
    list.start();
    QTRY_COMPARE_WITH_TIMEOUT(log.outputs.size(), 1, 10000);
    QCOMPARE(log.outputs.first(), QByteArray("0 1 2\n"));
}

QTEST_GUILESS_MAIN(TestZQWOLCapabilityMonitor)
#include "TestZQWOLCapabilityMonitor.moc"
