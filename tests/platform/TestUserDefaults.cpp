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
    void unreadableFileIsKeptBeforeItIsWritten_data();
    void unreadableFileIsKeptBeforeItIsWritten();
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

void TestUserDefaults::unreadableFileIsKeptBeforeItIsWritten_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("kept");
    QByteArray noise(3000, 0);
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    QTest::newRow("binary noise") << noise << true;
    QTest::newRow("section cut short") << QByteArray("[General]\npIndex=4\n[Gen") << true;
    QTest::newRow("readable") << QByteArray("[General]\npIndex=4\n") << false;
}

void TestUserDefaults::unreadableFileIsKeptBeforeItIsWritten()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    const QString path = dir.filePath("t.conf");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    if (kept)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be read, kept as"));
    {
        UserDefaults defaults(path);
        defaults.setValue("pFlag", true);
        defaults.sync();
    }
    const QStringList copies = QDir(dir.path()).entryList({ "t.conf.unreadable-*" }, QDir::Files);
    QCOMPARE(copies.size(), kept ? 1 : 0);
    if (kept) {
        QFile copy(dir.filePath(copies.first()));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), content);
    }
    // The program goes on with a file it can read.
    UserDefaults reopened(path);
    QVERIFY(reopened.boolValue("pFlag"));
}

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "TestUserDefaults.moc"
