#pragma once

#include <chrono>
#include <functional>

class QObject;
class QString;
class QUrl;
class QWidget;

namespace ui {

// Why a link handed to the desktop did not open.
enum class LinkNotOpened
{
    // Nothing on this computer opens links of its kind (or the desktop's opener is missing).
    NoApplication,
    // The application for such links was found, and ended saying it could not open this one.
    Failed,
};

// How long the opener may have run and its failure still be the link's: without a desktop,
// xdg-open runs the application in the foreground and ends with it, so a failure after an
// ssh: session of hours is that session's end, not a link that would not open.
inline constexpr std::chrono::milliseconds kLinkFailureWindow { 5000 };

// Hands `url` to the desktop's link opener (xdg-open, whatever the scheme: the desktop's file
// manager opens smb:, sftp: and the like without a handler of their own) and returns without
// waiting for it, as it may take a while and on some desktops lasts as long as the application
// it started. The opener is left to finish when the program ends before it does. Answers
// false, handing nothing on, when `url` is no link. Should the opener not start, or end within
// `failureWindow` saying the link did not open, `notOpened` runs afterwards on the main
// thread, unless `context` has gone by then.
bool openLink(const QUrl &url, QObject *context, std::function<void(LinkNotOpened)> notOpened,
    std::chrono::milliseconds failureWindow = kLinkFailureWindow);

// openLink, and when the link did not open the one "link not opened" alert on `window`,
// titled `title`, saying what to set up when nothing opens such links.
void openLinkOrSay(QWidget *window, const QString &title, const QUrl &url);

} // namespace ui
