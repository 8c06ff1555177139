#include "platform/SingleInstance.h"

#include "platform/Logging.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace platform {

namespace {

const QByteArray kActivate = QByteArrayLiteral("activate\n");
const QByteArray kDone = QByteArrayLiteral("ok\n");

// The lock's folder made first, so that two spellings of one home give one name.
QString canonicalLockPath(const QString &lockPath)
{
    const QFileInfo info(lockPath);
    QDir().mkpath(info.absolutePath());
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

// In the user's private runtime folder when there is one; otherwise in the temporary folder,
// where the socket is made accessible to this user only.
QString socketPathFor(const QString &canonicalLock)
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::tempPath();
    const QByteArray digest
        = QCryptographicHash::hash(canonicalLock.toUtf8(), QCryptographicHash::Sha256).toHex();
    return folder
        + QStringLiteral("/tarvikx-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest.left(16)));
}

} // namespace

SingleInstance::SingleInstance(const QString &lockPath, QObject *parent)
    : QObject(parent)
    , m_socketPath(socketPathFor(canonicalLockPath(lockPath)))
    , m_lock(lockPath)
{
    // Held for the program's whole life: only a lock whose process is gone counts as stale.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::defaultLockPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Tarvik/TarvikX.lock");
}

SingleInstance::Outcome SingleInstance::start(std::chrono::milliseconds answerTimeout)
{
    if (m_lock.tryLock()) {
        if (!listen())
            qCWarning(lcPlatform).noquote()
                << "later starts cannot reach this copy:" << m_server->errorString();
        return Outcome::First;
    }
    if (m_lock.error() != QLockFile::LockFailedError) {
        qCWarning(lcPlatform).noquote()
            << "cannot write the lock" << m_lock.fileName() << "- running unguarded";
        return Outcome::Unguarded;
    }
    return askRunningCopy(answerTimeout) ? Outcome::HandedOver : Outcome::NoAnswer;
}

qint64 SingleInstance::holderPid() const
{
    qint64 pid = 0;
    QString host, app;
    return m_lock.getLockInfo(&pid, &host, &app) ? pid : 0;
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        // Left behind by a copy that ended without closing it: the lock says none runs now.
        QLocalServer::removeServer(m_socketPath);
        if (!m_server->listen(m_socketPath))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // A caller that never says anything is not kept.
            QTimer::singleShot(5000, socket, &QLocalSocket::abort);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > kActivate.size())
                        socket->abort();
                    return;
                }
                const QByteArray line = socket->readLine(kActivate.size() + 1);
                if (line == kActivate) {
                    emit activationRequested();
                    socket->write(kDone);
                }
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

bool SingleInstance::askRunningCopy(std::chrono::milliseconds timeout) const
{
    // The running copy may be starting itself: it listens once its lock is taken, and answers
    // once its event loop runs.
    const QDeadlineTimer deadline(timeout);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            socket.write(kActivate);
            socket.waitForBytesWritten(int(deadline.remainingTime()));
            while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState
                && socket.waitForReadyRead(int(deadline.remainingTime()))) { }
            return socket.canReadLine() && socket.readLine() == kDone;
        }
        QThread::msleep(50);
    }
    return false;
}

} // namespace platform
