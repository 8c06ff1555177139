#pragma once

#include "platform/store/UndoStep.h"

#include <optional>

#include <QString>
#include <QUrl>

class ZQFavoriteWOL;

namespace platform::store {
class ManagedObjectContext;
}

namespace iptools {

// True when the favourite is no more to act on: deleted (alone or with its node), or out of
// its context.
bool isGone(const ZQFavoriteWOL *favorite);

// The favourite's SSH password; nothing (not even an empty password) for a favourite that is
// gone. When the keychain could not be read (locked, no answer) and no password is known
// otherwise, *trouble tells the user which password could not be read and why.
std::optional<QString> readSshPassword(ZQFavoriteWOL *favorite, QString *trouble = nullptr);

// What the user must be told when the keychain refused the favourite's password, which it now
// keeps only until the program ends; empty when the keychain took it. A former user name says
// that the entry kept under it stays.
QString refusedPasswordTrouble(const ZQFavoriteWOL *favorite, const QString &formerUser = {});

// Hands the favourite the login the user confirmed (in the editor or the login sheet): the
// password the user saw there, kept in the keychain or only in memory as `keep` says. Its user
// name is already the new one; until now it was `formerUser`. The keychain keeps the password
// under the user name, so the entry under the former name goes, but only once the new one is
// in place: when the keychain refuses the new entry, the former one stays and the answer says
// so (empty when all went well). An empty password removes the entry instead of keeping an
// empty secret. A removal the keychain refused is said too: the entry stays, unused. No entry
// goes that another favourite uses (ZQFavoriteWOL::keychainEntryUsedByAnother), nor the former
// one when the user name was cleared (Undo finds the password there); a new password written
// to an entry others share is theirs too, and the answer says so.
QString applyLogin(
    ZQFavoriteWOL *favorite, const QString &formerUser, bool keep, const QString &password);

// The same for a login confirmed in the editor while the password could not be read when it
// opened, and none was typed: what the keychain holds is never removed or replaced unseen. A
// new user name moves the entry only when it can be read now; unticking the keychain leaves
// the entry in place, unused. The answer tells the user what stayed where (empty when
// nothing did).
QString applyLoginWithUnreadPassword(ZQFavoriteWOL *favorite, const QString &formerUser, bool keep);

// Why the favourite keeps no SSH login, for the user; empty when it can keep one. An entry of
// "Last Scan" is made anew by each scan from what the scan found, so a login given to it would
// go with the next scan (and leave its keychain entry behind).
QString loginRefusal(const ZQFavoriteWOL *favorite);

// The part of a user-name change that Undo and Redo take along with the stored name: the
// keychain entry of the favourite's settings (`settings`, by URI) moves from the name the step
// leaves behind to the one it brings back, when the favourite keeps its password there; the
// entry left behind goes only when no other favourite uses it. Redo of a cleared user name does
// what the edit did: the entry stays under the former name, and Undo reads it there. A name
// given where there was none goes back to the favourite's memory with Undo, as the edit found
// it. The step keeps no password of its own. When the password cannot be read or stored under the
// other name, the step refuses (the name stays with its password, and the step stays offered)
// and says why.
platform::store::UndoStep keychainEntryFollowsUserName(
    const QUrl &settings, const QString &formerUser, const QString &newUser);

// Removes the keychain entries of favourites that are gone for good from the store `context`
// reads: the SSH login entries this store's favourites wrote (ZQFavoriteWOL remembers their
// keys by store, and every key a favourite there holds is remembered at each start) whose key
// no favourite there has any more. Two favourites of one name and MAC address share an entry:
// it stays while either is stored, or can come back by Undo or Redo. Entries of other stores
// stay. The keychain is asked only when a remembered key has gone, and never puts up its
// unlock prompt for this: nothing is removed when the favourites or the keychain's list cannot
// be read, and the next start tries again. For a store that was found sound, with no store set
// aside beside it, while nothing can bring a deleted favourite back. Answers how many entries
// went.
int removeEntriesOfGoneFavorites(platform::store::ManagedObjectContext *context);

} // namespace iptools
