// Quitting while a favourite named by a host name is woken or sent a command "via Internet"
// and the name server never answers: the coordinator's end, which waits for its jobs, does not
// wait for the look-up, and nothing is reported afterwards.
#include "SshLab.h"
#include "iptools/ZQWOLSSHCoordinator.h"
#include "lab/Lab.h"
#include "model/entities/GlobalData.h"
#include "model/entities/TarvikDataModel.h"
#include "model/entities/ZQFavoriteWOL.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreStack.h"
#include "scan/scanner/LabNameService.h"

#include <QTemporaryDir>
#include <QtTest>

using lab::Lab;

namespace {

class Recorder : public ZQWOLSSHCoordinatorDelegate
{
public:
    void zqWOLSSHCoordinatorErrorDuringSSHWithMessage(
        ZQWOLSSHCoordinator *, const QString &message, ZQFavoriteWOL *) override
    {
        errors << message;
    }
    QStringList errors;
};

} // namespace

class TestZQWOLSSHCoordinatorQuit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void quitDoesNotWaitForTheLookUp_data();
    void quitDoesNotWaitForTheLookUp();
};

void TestZQWOLSSHCoordinatorQuit::initTestCase()
{
    TARVIK_REQUIRE_LAB();
    QString error;
    QVERIFY2(Lab::useVariant(QStringLiteral("dns-drop"), &error), qPrintable(error));
    // A look-up waited for would hold the end for minutes.
    QVERIFY(setLabResolverConf("timeout:30 attempts:5"));
}

void TestZQWOLSSHCoordinatorQuit::cleanupTestCase()
{
    setLabResolverConf();
    platform::UserDefaults::standard().remove(ZQWOLSSHCoordinator::kInternetConnectModeKey);
}

void TestZQWOLSSHCoordinatorQuit::quitDoesNotWaitForTheLookUp_data()
{
    QTest::addColumn<bool>("wake"); // else an SSH command
    QTest::newRow("wake") << true;
    QTest::newRow("shut down") << false;
}

void TestZQWOLSSHCoordinatorQuit::quitDoesNotWaitForTheLookUp()
{
    QFETCH(bool, wake);
    QTemporaryDir dir;
    platform::store::StoreStack stack(
        [] { return model::entities::tarvikDataModel(); }, dir.filePath("Tarvik"));
    GlobalData::setStoreStack(&stack);
    const auto detach = qScopeGuard([] { GlobalData::setStoreStack(nullptr); });
    platform::UserDefaults::standard().setValue(ZQWOLSSHCoordinator::kInternetConnectModeKey, true);

    auto *ctx = GlobalData::sharedInstance()->managedObjectContext();
    auto *f = ctx->insertNewObject<ZQFavoriteWOL>();
    f->setIpAddress(sshlab::host().ip);
    f->setSubnet(QStringLiteral("255.255.255.0"));
    f->setMacAddress(sshlab::host().mac);
    f->setSshEnabled(true);
    f->setSshUsername(sshlab::user());
    f->setStorePasswordInKeychain(false);
    f->setSshPassword(sshlab::password());
    f->setConnectViaInternetEnabled(true);
    f->setHost(QStringLiteral("imac.unanswered.example"));
    QVERIFY(ctx->save());

    auto coordinator = std::make_unique<ZQWOLSSHCoordinator>();
    Recorder recorder;
    coordinator->setDelegate(&recorder);
    int reports = 0;
    QObject observing;
    for (const QString &name : { ZQWOLSSHCoordinator::kNotificationWakeStarted,
             ZQWOLSSHCoordinator::kNotificationWakeFailed,
             ZQWOLSSHCoordinator::kNotificationSSHOperationChangedStatus,
             ZQWOLSSHCoordinator::kNotificationSSHOperationFinished })
        platform::NotificationCenter::defaultCenter().addObserver(
            name, [&](const platform::Notification &) { ++reports; }, &observing);
    if (wake)
        coordinator->wakeFavorite(f);
    else
        coordinator->shutdownFavorite(f);
    QCoreApplication::processEvents();
    // An SSH command says it looks the name up; nothing else is told before the end.
    QCOMPARE(reports, wake ? 0 : 1);

    // The look-up waits on the name server; none of the jobs the end waits for does.
    QCOMPARE(coordinator->actionQueue()->activeThreadCount(), 0);
    reports = 0;
    coordinator.reset();
    QCoreApplication::processEvents();
    QCOMPARE(reports, 0);
    QVERIFY(recorder.errors.isEmpty());
}

int main(int argc, char **argv)
{
    // Before Qt starts any thread.
    useLabNameServiceInThisProcess();
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
    QCoreApplication app(argc, argv);
    TestZQWOLSSHCoordinatorQuit test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestZQWOLSSHCoordinatorQuit.moc"
