#pragma once

#include <QObject>

class QSocketNotifier;

namespace platform {

// Requests to end the program that arrive as POSIX signals — SIGTERM from a logout, a shutdown
// or `kill`, SIGHUP when its terminal closes, SIGINT from Ctrl+C in it — handed to the thread
// that made this object as terminationRequested(), so the program can end as its Quit command
// does instead of dying with unsaved work. A second signal of the same kind ends the program
// at once (a program stuck while ending can still be stopped). One object at a time; its
// destruction gives the signals back their default handling.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace platform
