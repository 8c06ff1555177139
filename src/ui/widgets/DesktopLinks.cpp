#include "ui/widgets/DesktopLinks.h"

#include "ui/widgets/LinkNotOpenedAlert.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

namespace ui {

namespace {

// xdg-open's exit statuses when it found no application for the link (3) or the one it found
// failed (4); 1 and 2 are about its command line and a missing file.
constexpr int kNoOpenerStatus = 3;
constexpr int kOpenFailedStatus = 4;

} // namespace

bool openLink(const QUrl &url, QObject *context, std::function<void()> notOpened)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    QPointer<QObject> guard(context ? context : QCoreApplication::instance());
    // Always told from the event loop, after the caller is done with its click.
    const auto tell = [guard, notOpened = std::move(notOpened)] {
        if (guard && notOpened)
            QMetaObject::invokeMethod(guard.data(), notOpened, Qt::QueuedConnection);
    };
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) {
        tell();
        return true;
    }
    // Owned by the application, not by the window: closing the window must not end an opener
    // that is still starting the application.
    auto *opener = new QProcess(QCoreApplication::instance());
    opener->setProgram(xdgOpen);
    // An argument list, no shell: the link is passed as it is.
    opener->setArguments({ QString::fromLatin1(url.toEncoded()) });
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(
        opener, &QProcess::finished, opener, [opener, tell](int status, QProcess::ExitStatus how) {
            opener->deleteLater();
            if (how == QProcess::NormalExit
                && (status == kNoOpenerStatus || status == kOpenFailedStatus))
                tell();
        });
    // A crash is followed by finished(); only a start that failed ends here.
    QObject::connect(
        opener, &QProcess::errorOccurred, opener, [opener, tell](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            opener->deleteLater();
            tell();
        });
    opener->start();
    return true;
}

void openLinkOrSay(QWidget *window, const QString &title, const QUrl &url)
{
    const QPointer<QWidget> where(window);
    const auto say = [where, title, url] {
        showLinkNotOpenedAlert(where, title, url,
            QCoreApplication::translate(
                "LinkNotOpenedAlert", "Set up an application for “%1:” links to open it from here.")
                .arg(url.scheme()));
    };
    if (!openLink(url, window, say))
        say();
}

} // namespace ui
