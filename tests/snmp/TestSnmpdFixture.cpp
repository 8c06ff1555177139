/*
 * Checks that the snmpd agent held by SnmpdFixture answers the snmpget and snmpset tools as it was
 * configured. initTestCase starts the agent once, and every later slot reaches that one m_agent
 * through peerAddress or walkWithPeer. The principal test builds snmpget arguments for v2c over
 * IPv4 and IPv6, and for each v3 user the fixture lists, taking the security level and algorithms
 * from the user's protocol numbers. The other slots check that only the write community may set a
 * value, and that walks over the two address families return the same list.
 */
#include "SnmpdFixture.h"

#include <QtTest>

// The agent that every SNMP test talks to must answer as configured, or those tests would
// chase faults that are the fixture's.
class TestSnmpdFixture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips every slot of the class, since none of them can run without
        // the agent.
        if (!SnmpdFixture::insideHarness())
            QSKIP("needs the private namespace of scripts/test.sh");
        QString error;
        // start gives its reason through error, which becomes the failure message, so a failed
        // start stops the run before any slot uses m_agent.
        QVERIFY2(m_agent.start(&error), qPrintable(error));
    }

    void answersEveryConfiguredPrincipal_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<bool>("ipv6");
        // An empty userName marks a v2c row that uses the read community instead of a v3 user.
        QTest::newRow("v2c over IPv4") << QString() << false;
        QTest::newRow("v2c over IPv6") << QString() << true;
        // Each configured user gets its own v3 row, all over IPv4, so a user added to the fixture
        // is tested here without further changes.
        for (const SnmpdFixture::User &u : SnmpdFixture::users())
            QTest::newRow(qPrintable("v3 " + u.name)) << u.name << false;
    }
    void answersEveryConfiguredPrincipal()
    {
        QFETCH(QString, userName);
        QFETCH(bool, ipv6);
        QStringList args;
        if (userName.isEmpty()) {
            args << "-v2c"
                 << "-c" << SnmpdFixture::readCommunity;
        } else {
            const SnmpdFixture::User u = SnmpdFixture::user(userName);
            args << "-v3"
                 << "-u" << u.name;
            // An authProtocol of 0 gives noAuthNoPriv, 1 gives MD5 and any other value SHA;
            // privAlgorithm picks none, DES or AES in the same way, and the -l level is chosen to
            // match the passwords passed.
            if (u.authProtocol == 0) {
                args << "-l"
                     << "noAuthNoPriv";
            } else {
                args << "-a" << (u.authProtocol == 1 ? "MD5" : "SHA") << "-A" << u.authPassword;
                if (u.privAlgorithm == 0) {
                    args << "-l"
                         << "authNoPriv";
                } else {
                    args << "-l"
                         << "authPriv"
                         << "-x" << (u.privAlgorithm == 1 ? "DES" : "AES") << "-X"
                         << u.privPassword;
                }
            }
        }
        // -On prints the OID numerically, so the reply can be matched against the fixed prefix
        // below, and -t 2 limits each try to two seconds.
        args << "-On"
             << "-t"
             << "2" << m_agent.peerAddress(ipv6) << "1.3.6.1.2.1.1.5.0";
        int exitCode = 0;
        const QByteArray out = SnmpdFixture::runTool("snmpget", args, &exitCode);
        QCOMPARE(exitCode, 0);
        // The tool's output becomes the failure message, so an error text or a different type is
        // visible.
        QVERIFY2(out.startsWith(".1.3.6.1.2.1.1.5.0 = STRING:"), out.constData());
    }

    void writesOnlyWithTheWriteCommunity()
    {
        int exitCode = 0;
        // This set uses the write community and must succeed; it stores the value that is read
        // back at the end.
        SnmpdFixture::runTool("snmpset",
            { "-v2c", "-c", SnmpdFixture::writeCommunity, "-On", "-t", "2", m_agent.peerAddress(),
                "1.3.6.1.2.1.1.6.0", "s", "lab shelf" },
            &exitCode);
        QCOMPARE(exitCode, 0);
        // -t 1 and -r 0 keep the refused attempt short, with one second and no retries.
        SnmpdFixture::runTool("snmpset",
            { "-v2c", "-c", SnmpdFixture::readCommunity, "-On", "-t", "1", "-r", "0",
                m_agent.peerAddress(), "1.3.6.1.2.1.1.6.0", "s", "refused" },
            &exitCode);
        QVERIFY(exitCode != 0);
        const QByteArray out = SnmpdFixture::runTool("snmpget",
            { "-v2c", "-c", SnmpdFixture::readCommunity, "-On", m_agent.peerAddress(),
                "1.3.6.1.2.1.1.6.0" });
        // The first value is still there when read back, which shows that the refused set did not
        // overwrite it.
        QVERIFY2(out.contains("\"lab shelf\""), out.constData());
    }

    void walksSeeTheSameSubtree()
    {
        const QStringList walked = m_agent.walkWithPeer("1.3.6.1.2.1.2.2.1.2");
        // An empty walk would make the comparison below pass on its own, so the subtree must have
        // entries first.
        QVERIFY(!walked.isEmpty());
        QCOMPARE(m_agent.walkWithPeer("1.3.6.1.2.1.2.2.1.2", true), walked);
    }

private:
    // Shared by all slots and started once in initTestCase.
    SnmpdFixture m_agent;
};

QTEST_GUILESS_MAIN(TestSnmpdFixture)
#include "TestSnmpdFixture.moc"
