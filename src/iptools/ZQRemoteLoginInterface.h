#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <QByteArray>
#include <QString>

class ZQRemoteLoginInterface;

// Reports of a runner, each made on the main thread while the runner waits for it to return.
// Every method is optional: the defaults do nothing.
class ZQRemoteLoginInterfaceDelegate
{
public:
    virtual ~ZQRemoteLoginInterfaceDelegate() = default;

    virtual void zqRemoteLoginInterfaceErrorOccured(
        ZQRemoteLoginInterface *runner, const QString &message)
    {
        Q_UNUSED(runner)
        Q_UNUSED(message)
    }
    virtual void didConnect(ZQRemoteLoginInterface *runner) { Q_UNUSED(runner) }
    virtual void didLogin(ZQRemoteLoginInterface *runner) { Q_UNUSED(runner) }
    virtual void didFinish(ZQRemoteLoginInterface *runner) { Q_UNUSED(runner) }

    // The host showed a key that the known-hosts file does not hold yet. A delegate that asks
    // the user keeps `answer` and calls it once, later or at once, with true to trust and store
    // the key; it answers true here. The session waits for the answer; an answer that is never
    // given (the function dropped) refuses the key, and so does a delegate that answers false.
    virtual bool zqRemoteLoginInterfaceShouldAcceptHostKey(ZQRemoteLoginInterface *runner,
        const QString &host, int port, const QString &fingerprint, std::function<void(bool)> answer)
    {
        Q_UNUSED(runner)
        Q_UNUSED(host)
        Q_UNUSED(port)
        Q_UNUSED(fingerprint)
        Q_UNUSED(answer)
        return false;
    }
};

// Runs one command on a host over SSH, synchronously on the calling thread (never the main
// thread): a TCP connection with a time-out, an SSH session whose host key must be in our
// known-hosts file (or be accepted through the delegate), keyboard-interactive login with
// the password, the command on an "exec" channel, then disconnect. Neither the password nor
// the command's output is ever logged; the output is only counted.
class ZQRemoteLoginInterface
{
public:
    enum OperationType
    {
        Sleep = 1,
        Shutdown = 2,
        CustomCommand = 3,
        Reboot = 4,
    };

    static const char *const kSleepCommand;
    static const char *const kShutdownCommand;
    static const char *const kRebootCommand;
    static constexpr int kConnectTimeoutMs = 10000;
    // How long the SSH handshake may take, and then again the login up to the started command.
    static constexpr int kLoginTimeoutMs = 20000;
    // While the command runs, the host is asked for a sign of life after this many quiet
    // seconds; when it has not answered several of these questions it is taken for dead.
    static constexpr int kKeepAliveIntervalSeconds = 15;
    static constexpr int kUnansweredKeepAlives = 3;

    ZQRemoteLoginInterface(const QString &ip, const QString &username, const QString &password);
    ~ZQRemoteLoginInterface();
    ZQRemoteLoginInterface(const ZQRemoteLoginInterface &) = delete;
    ZQRemoteLoginInterface &operator=(const ZQRemoteLoginInterface &) = delete;

    QString hostIP() const { return m_hostIP; }
    void setHostIP(const QString &ip) { m_hostIP = ip; }
    QString hostUsername() const { return m_hostUsername; }
    void setHostUsername(const QString &name) { m_hostUsername = name; }
    void setHostPasssword(const QString &password);
    int port() const { return m_port; }
    void setPort(int port) { m_port = port; }
    QString currentActivityString() const;
    bool active() const;
    int operationType() const { return m_operationType; }
    QString uniqueID() const { return m_uniqueID; }
    void setUniqueID(const QString &id) { m_uniqueID = id; }
    ZQRemoteLoginInterfaceDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQRemoteLoginInterfaceDelegate *delegate) { m_delegate = delegate; }

    // The command's exit status, when the host sent one (none after a signal or a failure).
    std::optional<int> exitStatus() const;
    // The signal that ended the command, as the host names it ("KILL"), when it sent one.
    QString exitSignal() const;
    // Bytes of standard output the command wrote.
    qint64 outputByteCount() const { return m_byteCount; }

    // The host keys we trust, in OpenSSH's format, by address and port: a file beside the
    // settings. Tests point a runner at another file.
    static QString defaultKnownHostsPath();
    QString knownHostsPath() const { return m_knownHostsPath; }
    void setKnownHostsPath(const QString &path) { m_knownHostsPath = path; }
    void setConnectTimeoutMs(int ms) { m_connectTimeoutMs = ms; }
    void setLoginTimeoutMs(int ms) { m_loginTimeoutMs = ms; }
    // At least 2 seconds.
    void setKeepAliveIntervalSeconds(int seconds) { m_keepAliveIntervalSeconds = seconds; }

    void sleep();
    void shutdown();
    void reboot();
    void customCommand(const QString &command);

    // The TCP step: true with the socket connected and blocking again.
    bool connectToHost(const QString &address);
    // The SSH step on the connected socket; closes it. Always false, as callers ignore it.
    bool sendCommand(const QByteArray &address, const QByteArray &command);

    void presentErrorMessageToDelegate(const QString &message);
    void presentDidConnectMessageToDelegate();
    void presentDidLoginMessageToDelegate();
    void presentDidFinishMessageToDelegate();

    // From any thread, while the operation runs on another: the owner goes away. A wait for
    // the network or for the main thread ends at once, and no report reaches the delegate
    // from then on; the operation returns soon after.
    void cancel();
    bool isCancelled() const;

private:
    struct Control;
    struct Session;

    void run(OperationType type, const QByteArray &command);
    void setActivity(const QString &text);
    void setActive(bool active);
    // Runs fn on the main thread and waits; skipped once cancelled.
    void deliver(const std::function<void()> &fn);
    bool waitForWritable(int fd);
    void closeSocket();
    enum class HostKeyVerdict
    {
        Trusted, // known already
        Accepted, // new, and the user accepted it (the host waited meanwhile)
        Refused,
    };
    HostKeyVerdict checkHostKey(Session &session);
    enum class CommandEnd
    {
        Finished,
        Failed,
        PeerSilent,
        Cancelled,
    };
    // Reads (and counts) the output of the session's command until it ends, asking a quiet
    // host for signs of life on the way.
    CommandEnd readUntilEnd(Session &session, int fd, qint64 *byteCount);
    bool askToAcceptHostKey(const QString &fingerprint);

    QString m_hostIP;
    QString m_hostUsername;
    QString m_hostPassword;
    int m_port = 22;
    int m_operationType = 0;
    QString m_uniqueID;
    ZQRemoteLoginInterfaceDelegate *m_delegate = nullptr;
    QString m_knownHostsPath;
    int m_connectTimeoutMs = kConnectTimeoutMs;
    int m_loginTimeoutMs = kLoginTimeoutMs;
    int m_keepAliveIntervalSeconds = kKeepAliveIntervalSeconds;

    mutable std::mutex m_stateMutex; // the activity and flags the main thread reads
    QString m_activity;
    bool m_active = false;
    std::optional<int> m_exitStatus;
    QString m_exitSignal;
    qint64 m_byteCount = 0;

    std::shared_ptr<Control> m_control;
};
