#include "ui/widgets/DesktopLinks.h"

#include "platform/Logging.h"
#include "ui/widgets/LinkNotOpenedAlert.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

extern char **environ;

namespace ui {

namespace {

// xdg-open's exit statuses when it found no application for the link (3) or the one it found
// failed (4); 1 and 2 are about its command line and a missing file.
constexpr int kNoOpenerStatus = 3;
constexpr int kOpenFailedStatus = 4;

// One opener on its way, heard through a pidfd and reaped when it ends. Not a QProcess: one
// is killed when it is destroyed, and the program's end destroys it while xdg-open may still
// be starting the application, which then never comes. Going with the application object, this
// only stops listening: the opener runs on.
class OpenerWatch : public QObject
{
    Q_DISABLE_COPY(OpenerWatch)

public:
    using Ended = std::function<void(int status, std::chrono::milliseconds ran)>;

    OpenerWatch(int pidfd, Ended ended)
        : QObject(QCoreApplication::instance())
        , m_pidfd(pidfd)
        , m_ended(std::move(ended))
    {
        setObjectName(QStringLiteral("linkOpener"));
        m_running.start();
        auto *notifier = new QSocketNotifier(pidfd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
            notifier->setEnabled(false);
            reap();
        });
    }
    ~OpenerWatch() override { ::close(m_pidfd); }

private:
    void reap()
    {
        siginfo_t info {};
        int rc;
        do
            rc = ::waitid(P_PIDFD, id_t(m_pidfd), &info, WEXITED);
        while (rc != 0 && errno == EINTR);
        // Killed by a signal, it said nothing about the link.
        const int status = rc == 0 && info.si_code == CLD_EXITED ? info.si_status : -1;
        const auto ran = std::chrono::milliseconds(m_running.elapsed());
        deleteLater();
        if (m_ended)
            m_ended(status, ran);
    }

    int m_pidfd;
    Ended m_ended;
    QElapsedTimer m_running;
};

// Starts `program` with `argument` (no shell: the link is passed as it is), its standard input
// on /dev/null, no other descriptor of this program's but standard output and error, and the
// signals it starts with at their defaults; `ended` hears its exit status (-1 when a signal
// ended it). False when it could not be started.
bool startOpener(const QString &program, const QString &argument, OpenerWatch::Ended ended)
{
    const QByteArray path = QFile::encodeName(program);
    QByteArray arg = argument.toLocal8Bit();
    char *argv[] = { const_cast<char *>(path.constData()), arg.data(), nullptr };
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // What this program holds without close-on-exec would otherwise stay open in the opener
    // and in the application it starts, a browser that may run for days.
    posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1);
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // Signals this program ignores (a closed pipe) are no business of the opener's.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.constData(), &files, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) {
        qCWarning(lcUi).noquote() << "The link opener" << program
                                  << "could not be started:" << std::strerror(rc);
        return false;
    }
    // Through the system call: glibc's wrapper is missing on older systems.
    const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        // A kernel without pidfds: the link is on its way, though its end goes unheard.
        qCWarning(lcUi) << "The link opener's end cannot be followed:" << std::strerror(errno);
        std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
        return true;
    }
    new OpenerWatch(pidfd, std::move(ended));
    return true;
}

} // namespace

bool openLink(const QUrl &url, QObject *context, std::function<void(LinkNotOpened)> notOpened,
    std::chrono::milliseconds failureWindow)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    QPointer<QObject> guard(context ? context : QCoreApplication::instance());
    // Always told from the event loop, after the caller is done with its click.
    const auto tell = [guard, notOpened = std::move(notOpened)](LinkNotOpened why) {
        if (guard && notOpened)
            QMetaObject::invokeMethod(
                guard.data(), [notOpened, why] { notOpened(why); }, Qt::QueuedConnection);
    };
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    const auto ended = [tell, failureWindow](int status, std::chrono::milliseconds ran) {
        if (status != kNoOpenerStatus && status != kOpenFailedStatus)
            return;
        if (ran > failureWindow) {
            qCInfo(lcUi) << "The link's application ended with status" << status << "after"
                         << ran.count() << "ms";
            return;
        }
        tell(status == kNoOpenerStatus ? LinkNotOpened::NoApplication : LinkNotOpened::Failed);
    };
    if (xdgOpen.isEmpty() || !startOpener(xdgOpen, QString::fromLatin1(url.toEncoded()), ended))
        tell(LinkNotOpened::NoApplication);
    return true;
}

void openLinkOrSay(QWidget *window, const QString &title, const QUrl &url)
{
    const QPointer<QWidget> where(window);
    const auto say = [where, title, url](LinkNotOpened why) {
        showLinkNotOpenedAlert(where, title, url, why,
            QCoreApplication::translate(
                "LinkNotOpenedAlert", "Set up an application for “%1:” links to open it from here.")
                .arg(url.scheme()));
    };
    if (!openLink(url, window, say))
        say(LinkNotOpened::NoApplication);
}

} // namespace ui
