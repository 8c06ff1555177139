#include "ui/IsolatedTestMain.h"
#include "ui/NoLinkHandler.h"
#include "ui/UiTestSupport.h"
#include "ui/widgets/DesktopLinks.h"

#include <sys/stat.h>

#include <QProcess>
#include <QUrl>
#include <QWidget>
#include <QtTest>

// The desktop's link opener decides whether a link opens: the window goes on while it works,
// and says so, naming the link, only when it ends saying nothing opened it.
class TestDesktopLinks : public QObject
{
    Q_OBJECT

private slots:
    void openerDecides_data();
    void openerDecides();
};

void TestDesktopLinks::openerDecides_data()
{
    QTest::addColumn<QString>("link");
    // What the opener ends with: its exit status, or -1 when it cannot start.
    QTest::addColumn<int>("status");
    // How the alert names the link; none when nothing is said.
    QTest::addColumn<QString>("said");
    // The file manager opens these without an x-scheme-handler of their own.
    QTest::newRow("smb opened") << "smb://nas.lab.example/share" << 0 << QString();
    QTest::newRow("afp opened") << "afp://nas.lab.example/Media" << 0 << QString();
    QTest::newRow("ftp opened") << "ftp://nas.lab.example:21" << 0 << QString();
    QTest::newRow("sftp opened") << "sftp://nas.lab.example/$(touch x);y" << 0 << QString();
    QTest::newRow("no application")
        << "ssh://198.51.100.24:22" << 3 << QString("ssh://198.51.100.24:22");
    QTest::newRow("application failed")
        << "smb://nas.lab.example/share" << 4 << QString("smb://nas.lab.example/share");
    QTest::newRow("opener cannot start")
        << "http://macbook.local:80" << -1 << QString("http://macbook.local:80");
    // Read as a person reads it, but nothing that would change how the line reads.
    QTest::newRow("escapes") << "mailto:a@nas.lab.example?subject=A%20%26%20B%0A%E2%80%AEtxt.exe"
                             << 3
                             << QString(
                                    "mailto:a@nas.lab.example?subject=A & B%0A%E2%80%AEtxt.exe");
}

void TestDesktopLinks::openerDecides()
{
    QFETCH(QString, link);
    QFETCH(int, status);
    QFETCH(QString, said);
    const QUrl url(link);
    QVERIFY(url.isValid());

    // The opener waits for the test to tell it how to end, so the window is seen going on
    // while it runs; one that cannot start has a missing interpreter.
    const bool starts = status >= 0;
    uitest::DesktopLinkTools tools(starts ? "read status < \"$0.gate\"; exit $status\n" : "",
        starts ? "/bin/sh" : "/nonexistent/sh");
    const QString gate = tools.filePath(QStringLiteral("xdg-open.gate"));
    QCOMPARE(mkfifo(QFile::encodeName(gate).constData(), 0600), 0);

    QWidget window;
    window.show();
    ui::openLinkOrSay(&window, QStringLiteral("Connect"), url);
    QVERIFY(uitest::visibleAlerts().isEmpty());
    if (starts) {
        // The link is handed on as it is, whatever its scheme.
        QTRY_COMPARE(tools.calls(), "xdg-open " + url.toEncoded() + '\n');
        QCoreApplication::processEvents();
        QVERIFY(uitest::visibleAlerts().isEmpty());
        QFile opener(gate);
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write(QByteArray::number(status) + '\n');
        opener.close();
    }
    if (!said.isEmpty()) {
        QMessageBox *alert = nullptr;
        QTRY_VERIFY((alert = uitest::openAlert(QStringLiteral("linkNotOpenedAlert"))));
        QCOMPARE(alert->parentWidget(), &window);
        QCOMPARE(alert->text(),
            QStringLiteral("No application on this computer opens the link \u201c%1\u201d.")
                .arg(said));
        QCOMPARE(uitest::visibleAlerts().size(), 1);
    } else {
        // Once the opener has ended and its end is handled, nothing is said.
        QTRY_VERIFY(QCoreApplication::instance()->findChildren<QProcess *>().isEmpty());
        QCoreApplication::sendPostedEvents();
        QVERIFY(uitest::visibleAlerts().isEmpty());
    }
}

TARVIK_ISOLATED_TEST_MAIN(TestDesktopLinks)
#include "TestDesktopLinks.moc"
