#include "model/entities/TarvikDataModel.h"
#include "platform/store/ManagedObject.h"

#include <QMetaProperty>
#include <QtTest>

using namespace platform::store;

class TestTarvikDataModel : public QObject
{
    Q_OBJECT

private slots:
    void everyEntityIsDeclaredOnce();
    void classesMatchTheSchema();
    void defaultsAndTransients();
};

void TestTarvikDataModel::everyEntityIsDeclaredOnce()
{
    auto model = model::entities::tarvikDataModel();
    QString error;
    QVERIFY2(model->finish(&error), qPrintable(error));
    const QStringList expected { "ZQNetworkScan", "ZQNetHost", "ZQNetworkInterface", "ZQIPAddress",
        "ZQMACAddress", "ZQHostDisplayFormatter", "ZQNetHostNote",
        "ZQNetworkOverviewHostDisplayContainer", "ZQNetbiosScan", "ZQLocation", "IconForModelStore",
        "ZQNetwork", "ZQUniqueHostInstance", "ZQWiFiNetwork", "ZQCoreDataDefaults",
        "ZQFavoriteContainer", "ZQFavoriteWOL", "ZQWSScanResult", "ZQWSScanResultEntry",
        "ZQWSAntenna", "ZQWSNetwork", "ZQNetService", "ZQPortScan", "ZQNetworkPort" };
    QStringList names = model->entityNames();
    QCOMPARE(names.size(), 24);
    names.sort();
    QStringList sorted = expected;
    sorted.sort();
    QCOMPARE(names, sorted);
}

// Each entity's objects are of the class of the same name, and every attribute is a property
// of that class with a change signal.
void TestTarvikDataModel::classesMatchTheSchema()
{
    auto model = model::entities::tarvikDataModel();
    QVERIFY(model->finish());
    for (int i = 0; i < model->entityCount(); ++i) {
        const EntityDescription *e = model->entityAt(i);
        std::unique_ptr<ManagedObject> object(e->factory());
        QCOMPARE(QString::fromLatin1(object->metaObject()->className()), e->name);
        for (const AttributeDescription &a : e->attributes) {
            const int p = object->metaObject()->indexOfProperty(a.name.toLatin1().constData());
            QVERIFY2(p >= 0, qPrintable(e->name + "." + a.name));
            QVERIFY2(a.notifySignal.isValid(), qPrintable(e->name + "." + a.name));
        }
        for (const RelationshipDescription &r : e->relationships)
            QVERIFY2(r.inverse && r.inverse->inverse == &r, qPrintable(e->name + "." + r.name));
    }
}

void TestTarvikDataModel::defaultsAndTransients()
{
    auto model = model::entities::tarvikDataModel();
    QVERIFY(model->finish());
    QCOMPARE(model->entityNamed("ZQNetHost")->attribute("hidden")->defaultValue.toBool(), true);
    const EntityDescription *wol = model->entityNamed("ZQFavoriteWOL");
    for (const char *busy : { "isPerformingWOL", "isPerformingSleep", "isPerformingRestart",
             "isPerformingCustomCommand", "isPerformingShutdown", "remoteLoginActivity" })
        QVERIFY(wol->attribute(busy)->transient);
    QCOMPARE(wol->attribute("remoteLoginActivity")->defaultValue.toString(), QString(""));
    QVERIFY(model->entityNamed("ZQNetwork")->relationship("uniqueHostsInNetwork")->isManyToMany());
    QCOMPARE(model->entityNamed("ZQNetHost")->relationship("interfaces")->deleteRule,
        DeleteRule::Cascade);
    QCOMPARE(model->entityNamed("ZQNetworkInterface")->relationship("macAddress")->deleteRule,
        DeleteRule::Nullify);
    QCOMPARE(model->entityNamed("ZQFavoriteContainer")->relationship("children")->deleteRule,
        DeleteRule::Cascade);
}

QTEST_MAIN(TestTarvikDataModel)
#include "TestTarvikDataModel.moc"
