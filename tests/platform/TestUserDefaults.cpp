#include "platform/UserDefaults.h"

#include <QtTest>

#include <QSignalSpy>
#include <QTemporaryDir>

using platform::UserDefaults;

class TestUserDefaults : public QObject
{
    Q_OBJECT

private slots:
    void registeredValuesAndRemoval();
    void typesSurviveTheFile();
    void bundledTableLoads();
};

void TestUserDefaults::registeredValuesAndRemoval()
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("t.conf"));
    defaults.registerDefaults({{"pCount", 3}});
    QCOMPARE(defaults.intValue("pCount"), 3);
    QSignalSpy spy(&defaults, &UserDefaults::changed);
    defaults.setValue("pCount", 9);
    QCOMPARE(defaults.intValue("pCount"), 9);
    defaults.remove("pCount");
    QCOMPARE(defaults.intValue("pCount"), 3);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toString(), QString("pCount"));
    QVERIFY(!defaults.value("pNeverRegistered").isValid());
}

void TestUserDefaults::typesSurviveTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.conf");
    {
        UserDefaults defaults(path);
        defaults.setValue("kTimeout", 0.25);
        defaults.setValue("pFlag", true);
        defaults.setValue("pIndex", 4);
        defaults.sync();
    }
    UserDefaults reopened(path);
    reopened.registerDefaults({{"kTimeout", 0.03}, {"pFlag", false}, {"pIndex", 0}});
    QCOMPARE(reopened.value("kTimeout").metaType().id(), QMetaType::Double);
    QCOMPARE(reopened.doubleValue("kTimeout"), 0.25);
    QCOMPARE(reopened.value("pFlag").metaType().id(), QMetaType::Bool);
    QCOMPARE(reopened.boolValue("pFlag"), true);
    QCOMPARE(reopened.value("pIndex").metaType().id(), QMetaType::Int);
    QCOMPARE(reopened.intValue("pIndex"), 4);
}

void TestUserDefaults::bundledTableLoads()
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("t.conf"));
    QVERIFY(defaults.registerBundledDefaults());
    QCOMPARE(defaults.boolValue("NSQuitAlwaysKeepsWindows"), true);
}

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "TestUserDefaults.moc"
