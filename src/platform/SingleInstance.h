#pragma once

#include <chrono>
#include <memory>

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

namespace platform {

// One running copy of the program per home. Two copies would write the same scan database
// (each numbering its new rows on its own, so the later save fails) and the same settings, and
// one deleting the database would leave the other writing into a removed file. The first copy
// holds a lock beside the settings and listens on a local socket; a later start asks it to come
// to the front and then ends.
//
//     platform::SingleInstance guard;
//     if (guard.start() == platform::SingleInstance::Outcome::HandedOver)
//         return 0;
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        First, // this copy runs; later starts arrive as activationRequested()
        HandedOver, // another copy runs and was asked to show itself
        NoAnswer, // another copy holds the lock but did not answer in time
        Unguarded, // the lock cannot be written (a read-only home): runs without the guard
    };

    // `lockPath`: the lock file; the socket's name is made from it, so each home has its own.
    explicit SingleInstance(const QString &lockPath = defaultLockPath(), QObject *parent = nullptr);
    ~SingleInstance() override;

    Outcome start(std::chrono::milliseconds answerTimeout = std::chrono::seconds(5));
    // The process that holds the lock (0 when unknown), for telling the user after NoAnswer.
    qint64 holderPid() const;
    QString socketPath() const { return m_socketPath; }

    // <XDG config home>/Tarvik/TarvikX.lock, beside the settings (the store's folder is removed
    // whole when the database is deleted, so the lock does not live there).
    static QString defaultLockPath();

signals:
    // Another start of the program asked this copy to show itself.
    void activationRequested();

private:
    bool listen();
    bool askRunningCopy(std::chrono::milliseconds timeout) const;

    QString m_socketPath;
    QLockFile m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace platform
