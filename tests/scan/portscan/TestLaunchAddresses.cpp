#include "../../model/entities/EntityFixture.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetService.h"
#include "platform/UserDefaults.h"
#include "scan/portscan/ZQLaunchURLInterface.h"
#include "scan/portscan/ZQNetHostHelpers.h"

#include <pwd.h>
#include <unistd.h>

#include <QtTest>

class TestLaunchAddresses : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void serviceTypes_data();
    void serviceTypes();
    void serviceAddresses_data();
    void serviceAddresses();
    void portAddresses_data();
    void portAddresses();
    void settingsWithAnotherSchemeAreIgnored();
    void protocolsOfAHost();
    void storedServiceAddresses_data();
    void storedServiceAddresses();
    void protocolsOfAStoredHost();
};

void TestLaunchAddresses::initTestCase()
{
    QVERIFY(platform::UserDefaults::standard().registerBundledDefaults());
}

void TestLaunchAddresses::serviceTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("connectable");
    QTest::addColumn<QString>("icon");
    QTest::newRow("afp") << "_afpovertcp._tcp."
                         << "_afpovertcp" << true << "_afpovertcp";
    QTest::newRow("telnet is not connectable") << "_telnet._tcp."
                                               << "_telnet" << false << "_ssh";
    QTest::newRow("rdp") << "_rdp._tcp."
                         << "_rdp" << true << "";
    QTest::newRow("printer") << "_ipp._tcp."
                             << "_ipp" << false << "";
    QTest::newRow("first label only") << "_ssh"
                                      << "_ssh" << true << "_ssh";
    QTest::newRow("empty") << ""
                           << "" << false << "";
}

void TestLaunchAddresses::serviceTypes()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(bool, connectable);
    QFETCH(QString, icon);
    QCOMPARE(ZQNetHostHelpers::serviceNameStringFromServiceType(type), name);
    QCOMPARE(ZQNetHostHelpers::canConnectWithServiceType(type), connectable);
    QCOMPARE(ZQNetHostHelpers::iconNameForBonjourServiceType(name), icon);
}

void TestLaunchAddresses::serviceAddresses_data()
{
    const QString user = QString::fromLocal8Bit(getpwuid(getuid())->pw_name);
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("host");
    QTest::addColumn<qint64>("port");
    QTest::addColumn<QString>("url");
    QTest::newRow("afp") << "_afpovertcp"
                         << "nas.local" << qint64(548) << "afp://nas.local:548";
    QTest::newRow("ssh with the user")
        << "_ssh"
        << "pi.local." << qint64(22) << QString("ssh://%1@pi.local:22").arg(user);
    QTest::newRow("telnet form exists")
        << "_telnet"
        << "10.0.0.5" << qint64(23) << QString("telnet://%1@10.0.0.5:23").arg(user);
    QTest::newRow("rdp has none") << "_rdp"
                                  << "pc.local" << qint64(3389) << "";
    QTest::newRow("IPv6 literal") << "_http"
                                  << "fe80::1" << qint64(80) << "http://[fe80::1]:80";
    QTest::newRow("internationalised .local") << "_http" << QString::fromUtf8("drücker.local")
                                              << qint64(80) << "http://xn--drcker-4ya.local:80";
    QTest::newRow("hostile: path") << "_http"
                                   << "evil.com/x?y" << qint64(80) << "";
    QTest::newRow("hostile: user part") << "_http"
                                        << "a@evil.com" << qint64(80) << "";
    QTest::newRow("hostile: space") << "_smb"
                                    << "my nas" << qint64(445) << "";
    QTest::newRow("hostile: scheme") << "_http"
                                     << "javascript:alert(1)" << qint64(80) << "";
    QTest::newRow("bad port") << "_http"
                              << "nas.local" << qint64(70000) << "";
}

void TestLaunchAddresses::serviceAddresses()
{
    QFETCH(QString, service);
    QFETCH(QString, host);
    QFETCH(qint64, port);
    QFETCH(QString, url);
    QCOMPARE(ZQNetHostHelpers::launchURLForServiceTypeString(service, host, port), url);
}

void TestLaunchAddresses::portAddresses_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("canOpen");
    QTest::addColumn<QString>("url");
    QTest::newRow("8888") << 8888 << "10.0.0.5" << true << "http://10.0.0.5:8888";
    QTest::newRow("443") << 443 << "10.0.0.5" << true << "https://10.0.0.5:443";
    QTest::newRow("ssh from the setting") << 22 << "10.0.0.5" << true << "ssh://10.0.0.5:22";
    QTest::newRow("3389") << 3389 << "10.0.0.5" << false << "";
    QTest::newRow("hostile address") << 80 << "10.0.0.5/../x" << true << "";
}

void TestLaunchAddresses::portAddresses()
{
    QFETCH(int, port);
    QFETCH(QString, address);
    QFETCH(bool, canOpen);
    QFETCH(QString, url);
    QCOMPARE(ZQLaunchURLInterface::canOpenPort(port), canOpen);
    QCOMPARE(ZQLaunchURLInterface::launchURLForPort(port, address), url);
}

void TestLaunchAddresses::settingsWithAnotherSchemeAreIgnored()
{
    auto &defaults = platform::UserDefaults::standard();
    defaults.setValue("pSSHLaunchURL", "file://");
    QCOMPARE(ZQLaunchURLInterface::launchURLForPort(22, "10.0.0.5"), QString());
    defaults.setValue("pSSHLaunchURL", "sftp://");
    QCOMPARE(ZQLaunchURLInterface::launchURLForPort(22, "10.0.0.5"), QString("sftp://10.0.0.5:22"));
    defaults.remove("pSSHLaunchURL");
    QCOMPARE(ZQLaunchURLInterface::getAvailableLaunchURLs().size(), 6);
}

void TestLaunchAddresses::protocolsOfAHost()
{
    QVERIFY(ZQNetHostHelpers::doServiceTypesSupportProtocol({ "_sftp-ssh" }, "ftp"));
    QVERIFY(!ZQNetHostHelpers::doServiceTypesSupportProtocol({ "_ftp" }, "ftp"));
    QVERIFY(!ZQNetHostHelpers::doServiceTypesSupportProtocol({}, "ssh"));
    QCOMPARE(ZQNetHostHelpers::protocolForBonjourServiceType("_afpovertcp._tcp."), QString("afp"));
    QCOMPARE(ZQNetHostHelpers::connectableBonjourServiceNames().size(), 9);
}

void TestLaunchAddresses::storedServiceAddresses_data()
{
    // Names and ports of a stored service came from the network as announced.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("host");
    QTest::addColumn<qint64>("port");
    QTest::addColumn<QString>("url");
    QTest::newRow("afp") << "_afpovertcp"
                         << "nas.local." << qint64(548) << "afp://nas.local:548";
    QTest::newRow("whole type") << "_http._tcp."
                                << "printer.local" << qint64(8080) << "http://printer.local:8080";
    QTest::newRow("internationalised .local") << "_smb" << QString::fromUtf8("Büro-NAS.local")
                                              << qint64(445) << "smb://xn--bro-nas-n2a.local:445";
    QTest::newRow("IPv4 literal") << "_ftp"
                                  << "198.51.100.24" << qint64(21) << "ftp://198.51.100.24:21";
    QTest::newRow("hostile: port in the name") << "_http"
                                               << "nas.local:8000" << qint64(80) << "";
    QTest::newRow("hostile: query") << "_https"
                                    << "nas.local?next=evil.com" << qint64(443) << "";
    QTest::newRow("hostile: fragment") << "_http"
                                       << "nas.local#x" << qint64(80) << "";
    QTest::newRow("hostile: user info") << "_afpovertcp"
                                        << "guest@nas.local" << qint64(548) << "";
    QTest::newRow("hostile: backslash") << "_smb"
                                        << "nas\\evil" << qint64(445) << "";
    QTest::newRow("hostile: new line") << "_http"
                                       << "nas.local\nLocation: x" << qint64(80) << "";
    QTest::newRow("hostile: label too long")
        << "_http" << QString(64, QLatin1Char('a')) + ".local" << qint64(80) << "";
    QTest::newRow("hostile: empty label") << "_http"
                                          << "nas..local" << qint64(80) << "";
    QTest::newRow("no host") << "_http"
                             << "" << qint64(80) << "";
    QTest::newRow("port 0") << "_http"
                            << "nas.local" << qint64(0) << "";
    QTest::newRow("unknown type") << "_ipp"
                                  << "printer.local" << qint64(631) << "";
}

void TestLaunchAddresses::storedServiceAddresses()
{
    QFETCH(QString, type);
    QFETCH(QString, host);
    QFETCH(qint64, port);
    QFETCH(QString, url);
    EntityFixture store;
    auto *service = store.ctx->insertNewObject<ZQNetService>();
    service->setType(type);
    service->setHostName(host);
    service->setPort(port);
    QCOMPARE(ZQNetHostHelpers::launchURLForZQNetService(service), url);
}

void TestLaunchAddresses::protocolsOfAStoredHost()
{
    EntityFixture store;
    auto *host = store.ctx->insertNewObject<ZQNetHost>();
    QVERIFY(!ZQNetHostHelpers::doesNetHostSupportProtocol(host, "ssh"));
    QCOMPARE(ZQNetHostHelpers::numberOfSupportedProtocolsForDeviceAndHost(host), 0);
    for (const char *type : { "_sftp-ssh", "_http", "_ipp" }) {
        auto *service = store.ctx->insertNewObject<ZQNetService>();
        service->setType(type);
        host->addBonjourServicesObject(service);
    }
    // "ftp" is carried by the SFTP service, "ssh" is not.
    QVERIFY(ZQNetHostHelpers::doesNetHostSupportProtocol(host, "ftp"));
    QVERIFY(ZQNetHostHelpers::doesDeviceAndNetHostSupportProtocol(host, "http"));
    QVERIFY(!ZQNetHostHelpers::doesNetHostSupportProtocol(host, "ssh"));
    QVERIFY(!ZQNetHostHelpers::doesNetHostSupportProtocol(host, "ipp"));
    QCOMPARE(ZQNetHostHelpers::numberOfSupportedProtocolsForDeviceAndHost(host), 2);
}

QTEST_GUILESS_MAIN(TestLaunchAddresses)
#include "TestLaunchAddresses.moc"
