#include "ui/widgets/DesktopLinks.h"

#include "ui/widgets/LinkNotOpenedAlert.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace ui {

namespace {

// xdg-mime is a shell script that may ask the desktop's own tool in turn; on a busy desktop
// that takes a moment, and a query that hangs must not hold the window for longer.
constexpr int kHandlerQueryLimitMs = 3000;

enum class SchemeHandler
{
    Found,
    None,
    Unknown
};

SchemeHandler handlerForScheme(const QString &scheme)
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return SchemeHandler::Unknown; // a desktop without the tools: its link opener decides
    QProcess query;
    query.setStandardInputFile(QProcess::nullDevice());
    query.setStandardErrorFile(QProcess::nullDevice());
    // An argument list, no shell: the scheme is passed as it is.
    query.start(xdgMime,
        { QStringLiteral("query"), QStringLiteral("default"),
            QStringLiteral("x-scheme-handler/") + scheme });
    if (!query.waitForFinished(kHandlerQueryLimitMs)) {
        query.kill();
        query.waitForFinished();
        return SchemeHandler::Unknown;
    }
    if (query.exitStatus() != QProcess::NormalExit)
        return SchemeHandler::Unknown;
    // It names the handler's desktop file, or prints nothing (exit 0, or 4 on some desktops)
    // when the scheme has none.
    if (!query.readAllStandardOutput().trimmed().isEmpty())
        return SchemeHandler::Found;
    return query.exitCode() == 0 || query.exitCode() == 4 ? SchemeHandler::None
                                                          : SchemeHandler::Unknown;
}

} // namespace

bool openLink(const QUrl &url)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    if (!url.isLocalFile() && handlerForScheme(url.scheme()) == SchemeHandler::None)
        return false;
    return QDesktopServices::openUrl(url);
}

void openLinkOrSay(QWidget *window, const QString &title, const QUrl &url)
{
    if (openLink(url))
        return;
    showLinkNotOpenedAlert(window, title, url,
        QCoreApplication::translate(
            "LinkNotOpenedAlert", "Set up an application for “%1:” links to open it from here.")
            .arg(url.scheme()));
}

} // namespace ui
