#pragma once

class QString;
class QUrl;
class QWidget;

namespace ui {

// Hands `url` to the desktop and answers whether something there opens it. The desktop's own
// answer only tells whether its link opener could start: one that then finds no application
// for the scheme ends with an error nobody sees. So the scheme's handler is asked for first,
// as the desktop records it (x-scheme-handler/<scheme>); without one the link is not handed
// on and the answer is false.
bool openLink(const QUrl &url);

// openLink, and when nothing opens the link the one "nothing opens this link" alert on
// `window`, titled `title`, saying what to set up.
void openLinkOrSay(QWidget *window, const QString &title, const QUrl &url);

} // namespace ui
