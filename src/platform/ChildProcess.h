#pragma once

class QProcess;

namespace platform {

// A program this one starts gets standard input, output and error from it, nothing more. Any
// other descriptor this process holds without close-on-exec (one a library opened so, one this
// program was itself handed by whatever started it) would live on in that program and in
// whatever it starts: a pipe's writer kept open that way keeps its reader waiting for an end
// that never comes.
void keepOnlyStandardDescriptors(QProcess &process);

// Between fork and exec: every descriptor above standard error closes at exec, while those
// the child still needs until then (the one that reports a failed exec) stay usable.
// Async-signal-safe: it allocates nothing and takes no lock.
void closeDescriptorsAtExec();

} // namespace platform
