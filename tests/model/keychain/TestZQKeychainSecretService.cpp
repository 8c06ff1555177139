#include "model/keychain/ZQKeychain.h"

#include <QUuid>
#include <QtTest>

// Stores, reads, replaces and deletes a password in a real Secret Service: the one the test
// harness starts (gnome-keyring on a private session bus). Inside the harness a missing
// Secret Service is a failure, not a reason to skip.
class TestZQKeychainSecretService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip();

private:
    const QString m_service = QStringLiteral("Tarvik SSH Login: %1")
                                  .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
};

void TestZQKeychainSecretService::initTestCase()
{
    if (qEnvironmentVariable("TARVIK_TEST_HARNESS") != "1")
        QSKIP("needs the Secret Service that scripts/test.sh starts");
    QVERIFY2(ZQKeychain::remembersPasswords(),
        "no Secret Service on the session bus: the harness did not start gnome-keyring");
}

void TestZQKeychainSecretService::roundTrip()
{
    ZQKeychainError error;
    QVERIFY2(ZQKeychain::setPassword("first secret", m_service, "admin", &error),
        qPrintable(error.localizedDescription));
    QCOMPARE(ZQKeychain::passwordForService(m_service, "admin"), "first secret");

    QVERIFY2(ZQKeychain::setPassword("zweites Geheimnis", m_service, "admin", &error),
        qPrintable(error.localizedDescription));
    QCOMPARE(ZQKeychain::passwordForService(m_service, "admin"), "zweites Geheimnis");
    // Replacing left one item, not two.
    const auto items = ZQKeychain::accountsForService(m_service, &error);
    QVERIFY2(items, qPrintable(error.localizedDescription));
    QCOMPARE(items->size(), 1);
    QCOMPARE(items->first().value("acct").toString(), "admin");
    QCOMPARE(items->first().value("svce").toString(), m_service);

    QVERIFY(ZQKeychain::deletePasswordForService(m_service, "admin", &error));
    error = {};
    QVERIFY(ZQKeychain::passwordForService(m_service, "admin", &error).isNull());
    QCOMPARE(error.code, 1); // entry not found
    QVERIFY(!ZQKeychain::deletePasswordForService(m_service, "admin"));
    QVERIFY(ZQKeychain::accountsForService(m_service)->isEmpty());
}

QTEST_GUILESS_MAIN(TestZQKeychainSecretService)
#include "TestZQKeychainSecretService.moc"
