#pragma once

#include <optional>

#include <QString>

class ZQFavoriteWOL;

namespace iptools {

// True when the favourite is no more to act on: deleted (alone or with its node), or out of
// its context.
bool isGone(const ZQFavoriteWOL *favorite);

// The favourite's SSH password. The keychain may keep the caller waiting while it asks to be
// unlocked, and the event loop runs meanwhile: the favourite can be deleted before the answer
// comes. Then there is nothing (not even an empty password) to act on. Whether the caller
// itself is still there, and still about this favourite, is for the caller to check.
std::optional<QString> readSshPassword(ZQFavoriteWOL *favorite);

} // namespace iptools
