#include "InheritableDescriptors.h"
#include "ui/IsolatedTestMain.h"
#include "ui/NoLinkHandler.h"
#include "ui/UiTestSupport.h"
#include "ui/widgets/DesktopLinks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QUrl>
#include <QWidget>
#include <QtTest>

// The desktop's link opener decides whether a link opens: the window goes on while it works,
// and says so, naming the link, only when it ends saying the link did not open.
class TestDesktopLinks : public QObject
{
    Q_OBJECT

private slots:
    void openerDecides_data();
    void openerDecides();
    void realOpenerWithoutDesktop_data();
    void realOpenerWithoutDesktop();
    void openerHandsOnOnlyStandardDescriptors();
    void quittingLeavesTheOpenerRunning();
    void longLinkWrapsInsideTheAlert();
};

namespace {

constexpr const char *kOpenThenQuit = "TARVIK_OPEN_THEN_QUIT";

QString noApplication(const QString &link)
{
    return QStringLiteral("No application on this computer opens the link \u201c%1\u201d.")
        .arg(link);
}

QString notOpened(const QString &link)
{
    return QStringLiteral("The link \u201c%1\u201d could not be opened.").arg(link);
}

// Once every opener has ended and its end is handled.
bool openersEnded()
{
    if (!QCoreApplication::instance()
             ->findChildren<QObject *>(QStringLiteral("linkOpener"))
             .isEmpty())
        return false;
    QCoreApplication::sendPostedEvents();
    return true;
}

// The program the quitting test starts: it hands the link on and ends at once, as a program
// quit right after a click does.
int openThenQuit(int argc, char **argv)
{
    QApplication app(argc, argv);
    ui::openLink(QUrl(qEnvironmentVariable(kOpenThenQuit)), nullptr, {});
    return 0;
}

// The real xdg-open in a session without a desktop: a folder's handlers alone, no browser
// to fall back on, and ssh: links going to a handler that runs `handler` (a shell script's
// body) when one is given. The session's environment is back as it was when this goes.
class SessionWithoutDesktop
{
public:
    SessionWithoutDesktop(bool display, const QByteArray &handler)
    {
        const QByteArray data = QFile::encodeName(m_dir.filePath(QStringLiteral("data")));
        const QByteArray config = QFile::encodeName(m_dir.filePath(QStringLiteral("config")));
        const QByteArray none = QFile::encodeName(m_dir.filePath(QStringLiteral("none")));
        const QString script = m_dir.filePath(QStringLiteral("handler"));
        m_valid = QFileInfo(QStringLiteral("/usr/bin/xdg-open")).isExecutable() && m_dir.isValid()
            && QDir().mkpath(m_dir.filePath(QStringLiteral("data/applications")))
            && QDir().mkpath(m_dir.filePath(QStringLiteral("config")))
            && write(script, "#!/bin/sh\n" + handler)
            && QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner)
            && write(m_dir.filePath(QStringLiteral("data/applications/tarvik-link.desktop")),
                "[Desktop Entry]\nType=Application\nName=Link\nExec=" + QFile::encodeName(script)
                    + " %u\n")
            && write(m_dir.filePath(QStringLiteral("config/mimeapps.list")),
                handler.isEmpty()
                    ? QByteArray()
                    : "[Default Applications]\nx-scheme-handler/ssh=tarvik-link.desktop\n");
        const QList<QPair<QByteArray, QByteArray>> session {
            { "XDG_DATA_HOME", data },
            { "XDG_DATA_DIRS", none },
            { "XDG_CONFIG_HOME", config },
            { "XDG_CONFIG_DIRS", none },
            { "XDG_CURRENT_DESKTOP", "X-Generic" },
            { "DISPLAY", display ? ":97" : "" },
            { "WAYLAND_DISPLAY", "" },
            { "BROWSER", "false" },
            { "PATH", "/usr/bin:/bin" },
        };
        for (const auto &[name, value] : session) {
            m_before.append({ name, qgetenv(name.constData()) });
            qputenv(name.constData(), value);
        }
    }
    ~SessionWithoutDesktop()
    {
        for (const auto &[name, value] : m_before)
            qputenv(name.constData(), value);
    }
    Q_DISABLE_COPY(SessionWithoutDesktop)

    // Whether xdg-utils is installed and the session's files were written.
    bool isValid() const { return m_valid; }

private:
    static bool write(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

    QTemporaryDir m_dir;
    bool m_valid = false;
    QList<QPair<QByteArray, QByteArray>> m_before;
};

} // namespace

void TestDesktopLinks::openerDecides_data()
{
    QTest::addColumn<QString>("link");
    // What the opener ends with: its exit status, or -1 when it cannot start.
    QTest::addColumn<int>("status");
    // The alert's message; none when nothing is said.
    QTest::addColumn<QString>("said");
    // The file manager opens these without an x-scheme-handler of their own.
    QTest::newRow("smb opened") << "smb://nas.lab.example/share" << 0 << QString();
    QTest::newRow("afp opened") << "afp://nas.lab.example/Media" << 0 << QString();
    QTest::newRow("ftp opened") << "ftp://nas.lab.example:21" << 0 << QString();
    QTest::newRow("sftp opened") << "sftp://nas.lab.example/$(touch x);y" << 0 << QString();
    QTest::newRow("no application")
        << "ssh://198.51.100.24:22" << 3 << noApplication("ssh://198.51.100.24:22");
    // The application was there and failed (a share that cannot be mounted): not "nothing
    // opens it", which would send the user to set up what is set up.
    QTest::newRow("application failed")
        << "smb://nas.lab.example/share" << 4 << notOpened("smb://nas.lab.example/share");
    QTest::newRow("opener cannot start")
        << "http://macbook.local:80" << -1 << noApplication("http://macbook.local:80");
    // Read as a person reads it, but nothing that would change how the line reads.
    QTest::newRow("escapes") << "mailto:a@nas.lab.example?subject=A%20%26%20B%0A%E2%80%AEtxt.exe"
                             << 3
                             << noApplication(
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
        QCOMPARE(uitest::shownText(alert), said);
        QCOMPARE(uitest::visibleAlerts().size(), 1);
    } else {
        QTRY_VERIFY(openersEnded());
        QVERIFY(uitest::visibleAlerts().isEmpty());
    }
}

void TestDesktopLinks::realOpenerWithoutDesktop_data()
{
    // Whether the session has a display: without one, xdg-open asks no scheme handler at all.
    QTest::addColumn<bool>("display");
    // How the link's application ends; -1 when there is none for the scheme.
    QTest::addColumn<int>("handlerStatus");
    // How long a failure may come after the start and still be the link's.
    QTest::addColumn<int>("windowMs");
    QTest::addColumn<int>("told"); // a ui::LinkNotOpened, or -1 when nothing is said
    const int none = -1;
    const int noApplication = int(ui::LinkNotOpened::NoApplication);
    const int failed = int(ui::LinkNotOpened::Failed);
    const int window = int(ui::kLinkFailureWindow.count());
    QTest::newRow("opened") << true << 0 << window << none;
    QTest::newRow("no handler") << true << -1 << window << noApplication;
    QTest::newRow("no display") << false << 0 << window << noApplication;
    QTest::newRow("handler failed at once") << true << 1 << window << failed;
    // As an ssh: session ends with its status after a while: that is no link failing.
    QTest::newRow("handler failed later") << true << 255 << 0 << none;
}

// The real xdg-open of a session without a desktop: it runs the scheme's handler in the
// foreground and ends with 4 when the handler ends non-zero, with 3 when it finds none.
void TestDesktopLinks::realOpenerWithoutDesktop()
{
    QFETCH(bool, display);
    QFETCH(int, handlerStatus);
    QFETCH(int, windowMs);
    QFETCH(int, told);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString calls = dir.filePath(QStringLiteral("calls"));
    const QByteArray handler = "echo \"handler $*\" >> '" + QFile::encodeName(calls) + "'\nexit "
        + QByteArray::number(qMax(handlerStatus, 0)) + "\n";
    SessionWithoutDesktop session(display, handlerStatus >= 0 ? handler : QByteArray());
    QVERIFY2(session.isValid(), "xdg-utils is not installed, or the session could not be written");

    QList<int> heard;
    const QUrl url(QStringLiteral("ssh://admin@198.51.100.24:22"));
    QVERIFY(ui::openLink(
        url, this, [&heard](ui::LinkNotOpened why) { heard << int(why); },
        std::chrono::milliseconds(windowMs)));
    QTRY_VERIFY_WITH_TIMEOUT(openersEnded(), 15000);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(heard, told < 0 ? QList<int>() : QList<int> { told });
    QFile called(calls);
    const bool handlerRan = called.open(QIODevice::ReadOnly)
        && called.readAll() == "handler " + url.toEncoded() + '\n';
    QCOMPARE(handlerRan, display && handlerStatus >= 0);
}

// The application a link opens gets standard input, output and error from the program and
// nothing else it holds: a pipe this program was handed without close-on-exec, kept open by
// a browser for its whole life, would keep that pipe's reader waiting for its end.
void TestDesktopLinks::openerHandsOnOnlyStandardDescriptors()
{
    InheritableDescriptors held;
    QVERIFY(held.isValid());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString listed = dir.filePath(QStringLiteral("descriptors"));
    SessionWithoutDesktop session(true,
        "exec bash -c '" + heldDescriptorsCommand().toUtf8() + "' > '" + QFile::encodeName(listed)
            + "'\n");
    QVERIFY2(session.isValid(), "xdg-utils is not installed, or the session could not be written");

    QList<int> heard;
    QVERIFY(ui::openLink(QUrl(QStringLiteral("ssh://198.51.100.24")), this,
        [&heard](ui::LinkNotOpened why) { heard << int(why); }));
    QTRY_VERIFY_WITH_TIMEOUT(openersEnded(), 15000);
    QCOMPARE(heard, QList<int>());
    QFile descriptors(listed);
    QVERIFY(descriptors.open(QIODevice::ReadOnly));
    QCOMPARE(descriptors.readAll(), QByteArray("0 1 2\n"));
}

// Quit right after a click: xdg-open may still be starting the application. It is left to
// finish, and the link opens after the program has gone.
void TestDesktopLinks::quittingLeavesTheOpenerRunning()
{
    // The opener waits until the program has ended, then opens the link.
    uitest::DesktopLinkTools tools("read line < \"$0.gate\"; echo opened >> \"${0%/*}/calls\"\n");
    const QString gate = tools.filePath(QStringLiteral("xdg-open.gate"));
    QCOMPARE(mkfifo(QFile::encodeName(gate).constData(), 0600), 0);

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kOpenThenQuit), QStringLiteral("ssh://198.51.100.24"));
    program.setProcessEnvironment(environment);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY(program.state() == QProcess::NotRunning);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(tools.calls(), QByteArray("xdg-open ssh://198.51.100.24\n"));

    // A gate nobody reads cannot be opened for writing: an opener killed with the program
    // never reads it.
    int fd = -1;
    QTRY_VERIFY2((fd = ::open(QFile::encodeName(gate).constData(), O_WRONLY | O_NONBLOCK)) >= 0,
        "the opener ended with the program");
    QCOMPARE(::write(fd, "go\n", 3), ssize_t(3));
    ::close(fd);
    QTRY_COMPARE(tools.calls(), QByteArray("xdg-open ssh://198.51.100.24\nopened\n"));
}

// A Bonjour host name of three 60-character labels: the alert wraps the link inside itself
// and stays on the screen; no part of the link is cut at its edge.
void TestDesktopLinks::longLinkWrapsInsideTheAlert()
{
    uitest::NoLinkHandler none;
    const auto label = [](char c) { return QString(60, QLatin1Char(c)); };
    const QString link
        = QStringLiteral("afp://%1.%2.%3.local:548").arg(label('a'), label('b'), label('c'));
    QWidget window;
    window.show();
    ui::openLinkOrSay(&window, QStringLiteral("Connect"), QUrl(link));
    QMessageBox *alert = nullptr;
    QTRY_VERIFY((alert = uitest::openAlert(QStringLiteral("linkNotOpenedAlert"))));
    QCOMPARE(uitest::shownText(alert), noApplication(link));
    QTRY_VERIFY(alert->isVisible() && alert->width() > 0);
    QVERIFY2(alert->width() <= alert->screen()->availableGeometry().width(),
        qPrintable(QString::number(alert->width())));

    auto *message = alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(message);
    QVERIFY(message->geometry().right() < alert->width());
    const QString cut = uitest::linesCutByTheLabel(message);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
    QVERIFY(message->heightForWidth(message->width()) > message->fontMetrics().height());
    QVERIFY(message->heightForWidth(message->width()) <= message->height());
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kOpenThenQuit))
        return openThenQuit(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Tarvik");
    QApplication::setApplicationName("TarvikX");
    TestDesktopLinks test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestDesktopLinks.moc"
