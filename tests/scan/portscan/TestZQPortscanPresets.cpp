#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "scan/portscan/ZQPortscanPresets.h"

#include <QtTest>

class TestZQPortscanPresets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void fileByLanguage_data();
    void fileByLanguage();
    void presetSizes();
    void customRange_data();
    void customRange();
    void selectedPorts_data();
    void selectedPorts();
    void nothingChosenFallsBackToCommonOnce();

private:
    void choose(const QStringList &keys);
};

static const QStringList kChoiceKeys { "kCommonPortsChosen", "kFileSharingPortsChosen",
    "kWellKnownPortsChosen", "kRegisteredPortsChosen", "kPrivatePortsChosen", "kPortRangeChosen" };

void TestZQPortscanPresets::initTestCase()
{
    QVERIFY(platform::UserDefaults::standard().registerBundledDefaults());
}

void TestZQPortscanPresets::init()
{
    for (const QString &key : kChoiceKeys)
        platform::UserDefaults::standard().setValue(key, false);
}

void TestZQPortscanPresets::choose(const QStringList &keys)
{
    for (const QString &key : keys)
        platform::UserDefaults::standard().setValue(key, true);
}

void TestZQPortscanPresets::fileByLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("file");
    QTest::newRow("de") << "de"
                        << "PortscanPresetsDefault_de.plist";
    QTest::newRow("de-DE") << "de-DE"
                           << "PortscanPresetsDefault_de.plist";
    QTest::newRow("de-AT") << "de-AT"
                           << "PortscanPresetsDefault.plist";
    QTest::newRow("zh") << "zh"
                        << "PortscanPresetsDefault_zhs.plist";
    QTest::newRow("zh-Hans-CN") << "zh-Hans-CN"
                                << "PortscanPresetsDefault_zhs.plist";
    QTest::newRow("zh-Hant") << "zh-Hant"
                             << "PortscanPresetsDefault.plist";
    QTest::newRow("en-GB") << "en-GB"
                           << "PortscanPresetsDefault.plist";
}

void TestZQPortscanPresets::fileByLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, file);
    QCOMPARE(ZQPortscanPresets::nameOfPortscanPresetsFileForLanguage(language), file);
}

void TestZQPortscanPresets::presetSizes()
{
    // The port-scan queue counts on these sizes.
    QCOMPARE(ZQPortscanPresets::commonPorts().size(), 36);
    QCOMPARE(ZQPortscanPresets::fileSharingPorts().size(), 27);
    QCOMPARE(ZQPortscanPresets::wellKnownPorts().size(), 1024);
    QCOMPARE(ZQPortscanPresets::privatePorts().size(), 16384);
    QVERIFY(ZQPortscanPresets::registeredPorts().size() > 20);
    QVERIFY(ZQPortscanPresets::commonPorts().contains(22));
    QCOMPARE(ZQPortscanPresets::privatePorts().first(), 49152);
    QCOMPARE(ZQPortscanPresets::privatePorts().last(), 65535);
    for (const char *file :
        { "PortscanPresetsDefault_de.plist", "PortscanPresetsDefault_zhs.plist" })
        QVERIFY(QFile::exists(QString(":/") + file));
}

void TestZQPortscanPresets::customRange_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<int>>("ports");
    QTest::newRow("one port") << 1 << 0 << QList<int> { 1 };
    QTest::newRow("three") << 8000 << 2 << QList<int> { 8000, 8001, 8002 };
    QTest::newRow("to the top") << 65534 << 1 << QList<int> { 65534, 65535 };
    QTest::newRow("past the top") << 65535 << 1 << QList<int> {};
}

void TestZQPortscanPresets::customRange()
{
    QFETCH(int, location);
    QFETCH(int, length);
    QFETCH(QList<int>, ports);
    QCOMPARE(ZQPortscanPresets::customPortsInRange(location, length), ports);
}

void TestZQPortscanPresets::selectedPorts_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("count");
    QTest::newRow("common and 8000-8010")
        << QStringList { "kCommonPortsChosen", "kPortRangeChosen" } << 8000 << 8010 << 36 + 11;
    QTest::newRow("range of one port adds that port")
        << QStringList { "kPortRangeChosen" } << 80 << 80 << 1;
    QTest::newRow("start port alone adds that port")
        << QStringList { "kPortRangeChosen" } << 80 << 0 << 1;
    QTest::newRow("unset range adds nothing") << QStringList { "kPortRangeChosen" } << 0 << 0 << 0;
    QTest::newRow("reversed range adds nothing")
        << QStringList { "kPortRangeChosen" } << 90 << 80 << 0;
    QTest::newRow("common and file sharing overlap")
        << QStringList { "kCommonPortsChosen", "kFileSharingPortsChosen" } << 1 << 1 << -1;
}

void TestZQPortscanPresets::selectedPorts()
{
    QFETCH(QStringList, chosen);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, count);
    choose(chosen);
    platform::UserDefaults::standard().setValue("kStartPortOSX", start);
    platform::UserDefaults::standard().setValue("kEndPortOSX", end);
    const QList<int> ports = ZQPortscanPresets::selectedPorts();
    QVERIFY(std::is_sorted(ports.begin(), ports.end()));
    QCOMPARE(QSet<int>(ports.begin(), ports.end()).size(), ports.size());
    if (count >= 0) {
        QCOMPARE(ports.size(), count);
    } else {
        const QList<int> common = ZQPortscanPresets::commonPorts();
        QSet<int> expected(common.begin(), common.end());
        for (int p : ZQPortscanPresets::fileSharingPorts())
            expected.insert(p);
        QCOMPARE(ports.size(), expected.size());
    }
}

void TestZQPortscanPresets::nothingChosenFallsBackToCommonOnce()
{
    int posted = 0;
    QObject context;
    platform::NotificationCenter::defaultCenter().addObserver(
        ZQPortscanPresets::kUpdatePortscanPresetsViewToUseCommonPorts,
        [&](const platform::Notification &) { ++posted; }, &context);
    QList<int> common = ZQPortscanPresets::commonPorts();
    std::sort(common.begin(), common.end());
    QCOMPARE(ZQPortscanPresets::selectedPorts(), common);
    QCOMPARE(posted, 1);
    QVERIFY(platform::UserDefaults::standard().boolValue("kCommonPortsChosen"));
    QCOMPARE(ZQPortscanPresets::selectedPorts(), common);
    QCOMPARE(posted, 1);
}

QTEST_GUILESS_MAIN(TestZQPortscanPresets)
#include "TestZQPortscanPresets.moc"
