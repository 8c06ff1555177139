#pragma once

// What the tests share that run the program in a child process: this test binary started again
// with what to do in its environment. The child starts as main() does, drives the program as a
// user does, and ends through the program's own end; a step it cannot take ends it with
// kStepFailed after saying which. The parent gives it a new user's home and reads its stderr.

#include <functional>

#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>

class MainWindowController;
class QTemporaryDir;
class ScanInteractionController;

namespace childprogram {

// A child that gives up on a step ends with this status.
constexpr int kStepFailed = 86;
// The first scan of the lab, a station's first answers, a port scan's start: each takes a
// few seconds in the lab; a step that waits longer has failed, and says so at once.
constexpr int kPatienceMs = 30000;

// ----- the child -----

// Says on stderr which step failed and why, and what was on screen then, and ends the child.
[[noreturn]] void giveUp(const QString &step, const QString &why);
void waitOrGiveUp(const QString &step, const QString &what, const std::function<bool()> &done,
    int ms = kPatienceMs);
// The window the program opened at its start (later windows come and go).
MainWindowController *firstWindow();
// The row of the lab's host with open ports, clicked in the scanner's host list.
int clickPortsHost(const QString &step, ScanInteractionController *mode);

// ----- the parent -----

// This process's environment with `home` as a new user's home (no session bus: the child
// keeps its passwords in memory).
QProcessEnvironment newUserEnvironment(const QTemporaryDir &home);
// A report of AddressSanitizer or UndefinedBehaviorSanitizer in what a child said.
const QRegularExpression &sanitizerReport();

} // namespace childprogram
