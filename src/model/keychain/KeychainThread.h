#pragma once

#include "model/keychain/KeychainBackend.h"

#include <chrono>
#include <memory>

class QObject;

namespace keychain {

// A store that answers at all answers well within this; one that has not answered by then is
// taken for one that does not answer.
constexpr std::chrono::milliseconds kAnswerTime { 5000 };
// How long an unlock prompt on screen (another program's window) waits for its user.
constexpr std::chrono::milliseconds kPromptTime { 60000 };

// The status of a request that got no answer in time.
constexpr int kNoAnswerCode = -1002;
// The status of a request that needed the keychain unlocked, when its unlock prompt was
// dismissed or nobody answered it.
constexpr int kStayedLockedCode = -1003;
// The status of a request the keychain refused or failed, in its own words.
constexpr int kFailedCode = -1004;
// The status of a request for an item that is not there (in an unlocked keychain).
constexpr int kNotFoundCode = 1;

// Asks the store on the keychain's own thread and waits for its answer on the calling thread,
// which runs nothing else meanwhile (no event loop, so no click, timer or merge of the program
// acts on what the caller holds). The wait ends with the answer, or kAnswerTime after the
// request, or when the time the store last said it needs from then is up: then the answer is
// "no answer" (kNoAnswerCode), and until the store answers that request, every further request
// gets the same answer at once, so a store that hangs costs one wait, not one per click.
Answer ask(const std::shared_ptr<Backend> &backend, const Request &request);

// Forgets the requests a store never answered (the store is being replaced).
void forgetUnansweredRequests();

// An object living on the keychain thread, for queued calls there; null once the program ends.
QObject *threadContext();

} // namespace keychain
