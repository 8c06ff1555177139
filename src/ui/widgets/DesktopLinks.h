#pragma once

#include <functional>

class QObject;
class QString;
class QUrl;
class QWidget;

namespace ui {

// Hands `url` to the desktop's link opener (xdg-open, whatever the scheme: the desktop's file
// manager opens smb:, sftp: and the like without a handler of their own) and returns without
// waiting for it, as it may take a while and on some desktops lasts as long as the application
// it started. Answers false, handing nothing on, when `url` is no link. Should the opener end
// saying that nothing opens the link, or not start at all, `notOpened` runs afterwards on the
// main thread, unless `context` has gone by then.
bool openLink(const QUrl &url, QObject *context, std::function<void()> notOpened);

// openLink, and when nothing opens the link the one "nothing opens this link" alert on
// `window`, titled `title`, saying what to set up.
void openLinkOrSay(QWidget *window, const QString &title, const QUrl &url);

} // namespace ui
