/*
 * Sends one command to a remote host over SSH inside a blocking run(). run() connects a TCP socket
 * within a time limit, runs the libssh2 handshake and checks the host key against an OpenSSH
 * known-hosts file. It then logs in by keyboard-interactive with the password, starts the command
 * and counts its output until it ends. Every report to the delegate goes through deliver(), which
 * runs it on the main thread and waits for it. cancel() may come from another thread at any time:
 * the shared Control carries the flag, the socket to shut down and a wake pipe that ends the
 * polls.
 */
#include "iptools/ZQRemoteLoginInterface.h"

#include "iptools/IpToolsLogging.h"
#include "model/entities/NameText.h"
#include "platform/Dispatch.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <libssh2.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Looks text up under the ZQRemoteLoginInterface translation context.
QString tr(const char *text)
{
    return QCoreApplication::translate("ZQRemoteLoginInterface", text);
}

// The host as the user typed it or a look-up gave it, as every message shows a name: nothing
// in it turns the message around.
QString shown(const QString &host)
{
    return model::escapedForDisplay(host);
}

// Used for any failure before the TCP connection is up: a text that is no IPv4 address, socket or
// fcntl errors, a refused or failed connect, or a failed poll.
QString notConnectedMessage(const QString &host)
{
    return tr("Could not connect to %1. This works only with computers running OSX. Make sure "
              "'Remote Login' is enabled in your Sharing Preference Pane")
        .arg(shown(host));
}

// Used when libssh2 runs out of the handshake or login time that sendCommand allows.
QString notAnsweringMessage(const QString &host)
{
    return tr("The host %1 did not answer in time. It accepted the connection but did not go "
              "on with the remote login.")
        .arg(shown(host));
}

// Used only when readUntilEnd gives up on a host that sent neither output nor keep-alive answers
// for too long.
QString stoppedAnsweringMessage(const QString &host)
{
    return tr("The host %1 stopped answering while the command ran. The command may not have "
              "finished.")
        .arg(shown(host));
}

// Used when waitForWritable runs past m_connectTimeoutMs.
QString timedOutMessage(const QString &host)
{
    return tr("Could not connect to %1. Connection timed out. This works only with computers "
              "running OSX. Make sure 'Remote Login' is enabled in your Sharing Preference Pane")
        .arg(shown(host));
}

// The host closed the connection, or it broke.
bool connectionLost(int code)
{
    return code == LIBSSH2_ERROR_SOCKET_DISCONNECT || code == LIBSSH2_ERROR_SOCKET_RECV
        || code == LIBSSH2_ERROR_SOCKET_SEND;
}

// libssh2_init must run before the first session, and call_once makes concurrent runners do it
// only once.
void initLibssh2Once()
{
    static std::once_flag once;
    std::call_once(once, [] { libssh2_init(0); });
}

// libssh2 keeps the password and the login packets in memory it frees itself; these
// allocators clear every block before it goes back to the heap.
struct BlockHeader
{
    // The byte count asked for, which wipingFree clears and wipingRealloc copies.
    size_t size;
    size_t padding; // keeps the payload aligned as malloc's is
};

void wipe(void *p, size_t n)
{
    // Writing through volatile keeps the compiler from dropping the zeroing as stores to memory
    // about to be freed.
    volatile unsigned char *bytes = static_cast<volatile unsigned char *>(p);
    while (n--)
        *bytes++ = 0;
}

// Zeroes the array's bytes and then leaves it empty.
void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        wipe(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

// Places a BlockHeader just before each block and hands out the address after it, so that the size
// is at hand when the block is wiped. The abstract argument is not used.
void *wipingAlloc(size_t count, void **)
{
    auto *header = static_cast<BlockHeader *>(std::malloc(sizeof(BlockHeader) + count));
    if (!header)
        return nullptr;
    header->size = count;
    return header + 1;
}

// Steps back from the handed-out pointer to its header, so it accepts only pointers that came from
// wipingAlloc or wipingRealloc.
void wipingFree(void *ptr, void **)
{
    if (!ptr)
        return;
    BlockHeader *header = static_cast<BlockHeader *>(ptr) - 1;
    wipe(ptr, header->size);
    std::free(header);
}

// Always moves to a new block, so the old contents are wiped on every resize. Shrinking from 64 to
// 16 bytes copies 16. If the new block cannot be had, null comes back and the old block is left as
// it was, as with realloc. A null ptr makes this a plain wipingAlloc.
void *wipingRealloc(void *ptr, size_t count, void **abstract)
{
    void *fresh = wipingAlloc(count, abstract);
    if (fresh && ptr) {
        const size_t old = (static_cast<BlockHeader *>(ptr) - 1)->size;
        std::memcpy(fresh, ptr, std::min(old, count));
        wipingFree(ptr, abstract);
    }
    return fresh;
}

// The session's abstract pointer: what the keyboard-interactive responder answers with.
struct LoginSecret
{
    QByteArray password; // UTF-8, wiped once the login is over
};

// Fills the one response with a NUL-terminated copy of the password held in the session's
// LoginSecret. The copy comes from wipingAlloc, so it is zeroed when released through the
// session's wiping free. Without a secret, or when the copy cannot be allocated, no response is
// given.
void keyboardInteractiveResponder(const char *, int, const char *, int, int numPrompts,
    const LIBSSH2_USERAUTH_KBDINT_PROMPT *, LIBSSH2_USERAUTH_KBDINT_RESPONSE *responses,
    void **abstract)
{
    // Only a challenge of exactly one prompt is answered, and with the password.
    if (numPrompts != 1 || !abstract || !*abstract)
        return;
    const QByteArray &password = static_cast<LoginSecret *>(*abstract)->password;
    auto *text = static_cast<char *>(wipingAlloc(size_t(password.size()) + 1, nullptr));
    if (!text)
        return;
    std::memcpy(text, password.constData(), size_t(password.size()));
    text[password.size()] = '\0';
    responses[0].text = text;
    responses[0].length = unsigned(password.size());
}

// Maps the key type reported by libssh2_session_hostkey to the key flag that the known-hosts calls
// take. Any type outside this list gives the unknown flag.
int knownHostKeyType(int hostKeyType)
{
    switch (hostKeyType) {
    case LIBSSH2_HOSTKEY_TYPE_RSA:
        return LIBSSH2_KNOWNHOST_KEY_SSHRSA;
    case LIBSSH2_HOSTKEY_TYPE_DSS:
        return LIBSSH2_KNOWNHOST_KEY_SSHDSS;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_256:
        return LIBSSH2_KNOWNHOST_KEY_ECDSA_256;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_384:
        return LIBSSH2_KNOWNHOST_KEY_ECDSA_384;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_521:
        return LIBSSH2_KNOWNHOST_KEY_ECDSA_521;
    case LIBSSH2_HOSTKEY_TYPE_ED25519:
        return LIBSSH2_KNOWNHOST_KEY_ED25519;
    default:
        return LIBSSH2_KNOWNHOST_KEY_UNKNOWN;
    }
}

// Runners of several favourites may learn keys at the same time: each reads, adds and writes
// the file whole under this lock.
std::mutex &knownHostsFileMutex()
{
    // A function-local static: it is created on first use and shared by every instance in the
    // process.
    static std::mutex mutex;
    return mutex;
}

} // namespace

// These are sent as the text of the exec request, and the host's shell runs them.
const char *const ZQRemoteLoginInterface::kSleepCommand
    = "osascript -e 'tell application \"System Events\" to sleep'\n";
const char *const ZQRemoteLoginInterface::kShutdownCommand
    = "osascript -e 'tell application \"Finder\" to shut down'";
const char *const ZQRemoteLoginInterface::kRebootCommand
    = "osascript -e 'tell application \"Finder\" to restart'";

// What the owner's thread shares with the operation's: the cancel flag, the socket it may
// shut down, a pipe that wakes the connection wait, and the condition the waits sleep on.
struct ZQRemoteLoginInterface::Control
{
    // If the wake pipe cannot be made, both ends stay -1 and the waits poll the socket alone.
    Control()
    {
        if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
            wake[0] = wake[1] = -1;
    }
    ~Control()
    {
        for (int fd : wake) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    // Guards every field here; the waits on changed sleep under it, and closeSocket and cancel()
    // take it too.
    std::mutex mutex;
    std::condition_variable changed;
    // Set by cancel() and never reset in this file, so one cancel ends the whole operation.
    bool cancelled = false;
    // The socket being connected or in use, or -1 when there is none. It is set by connectToHost
    // and closed only in closeSocket, so cancel() can shut it down under the mutex without racing
    // a close.
    int socket = -1;
    // wake[0] is polled and wake[1] is written by cancel(). Nothing here reads the byte back, so
    // the read end stays readable from then on.
    int wake[2] = { -1, -1 };
};

// The libssh2 handles of one pass through sendCommand; the channel stays null until it opens.
struct ZQRemoteLoginInterface::Session
{
    LIBSSH2_SESSION *session = nullptr;
    LIBSSH2_CHANNEL *channel = nullptr;
    QString host;
};

// m_control is shared so that calls posted to the main thread and host-key replies can still reach
// the flag and the condition after this object is gone.
ZQRemoteLoginInterface::ZQRemoteLoginInterface(
    const QString &ip, const QString &username, const QString &password)
    : m_hostIP(ip)
    , m_hostUsername(username)
    , m_hostPassword(password)
    , m_knownHostsPath(defaultKnownHostsPath())
    , m_activity(tr("Idle"))
    , m_control(std::make_shared<Control>())
{ }

ZQRemoteLoginInterface::~ZQRemoteLoginInterface()
{
    // Closes any socket still left open.
    closeSocket();
    // Only a copy of our own can be cleared in place; a shared one belongs to the caller too.
    if (m_hostPassword.isDetached())
        m_hostPassword.fill(QChar(0));
    m_hostPassword.clear();
}

void ZQRemoteLoginInterface::setHostPasssword(const QString &password)
{
    m_hostPassword = password;
}

// These getters take m_stateMutex because the operation's thread writes the same fields while the
// owner reads them.
QString ZQRemoteLoginInterface::currentActivityString() const
{
    std::lock_guard lock(m_stateMutex);
    return m_activity;
}

bool ZQRemoteLoginInterface::active() const
{
    std::lock_guard lock(m_stateMutex);
    return m_active;
}

std::optional<int> ZQRemoteLoginInterface::exitStatus() const
{
    std::lock_guard lock(m_stateMutex);
    return m_exitStatus;
}

QString ZQRemoteLoginInterface::exitSignal() const
{
    std::lock_guard lock(m_stateMutex);
    return m_exitSignal;
}

void ZQRemoteLoginInterface::setActivity(const QString &text)
{
    std::lock_guard lock(m_stateMutex);
    m_activity = text;
}

void ZQRemoteLoginInterface::setActive(bool active)
{
    std::lock_guard lock(m_stateMutex);
    m_active = active;
}

// Puts ssh_known_hosts in the directory of the user defaults file.
QString ZQRemoteLoginInterface::defaultKnownHostsPath()
{
    return QFileInfo(platform::UserDefaults::standard().filePath()).absolutePath()
        + QStringLiteral("/ssh_known_hosts");
}

// sleep(), shutdown() and reboot() each run their fixed command, and like customCommand() each
// blocks until run() returns.
void ZQRemoteLoginInterface::sleep()
{
    run(Sleep, kSleepCommand);
}

void ZQRemoteLoginInterface::shutdown()
{
    run(Shutdown, kShutdownCommand);
}

void ZQRemoteLoginInterface::reboot()
{
    run(Reboot, kRebootCommand);
}

void ZQRemoteLoginInterface::customCommand(const QString &command)
{
    run(CustomCommand, command.toUtf8());
}

// Blocks for the whole operation. The delegate gets didConnect twice, once when connecting starts
// and once when authentication starts. didFinish comes only once sendCommand has been reached and
// the run was not cancelled. An earlier failure ends with its error report alone, and an early
// cancel ends with no report.
void ZQRemoteLoginInterface::run(OperationType type, const QByteArray &command)
{
    setActive(true);
    m_operationType = type;
    // Both go to the host as C strings: a NUL would silently cut them short.
    if (command.contains('\0') || m_hostPassword.contains(QChar(0))) {
        presentErrorMessageToDelegate(
            tr("The command or the password contains a NUL character, which cannot be sent."));
        return;
    }
    setActivity(tr("Connecting..."));
    presentDidConnectMessageToDelegate();
    if (isCancelled() || !connectToHost(m_hostIP))
        return;
    setActivity(tr("Authenticating..."));
    presentDidConnectMessageToDelegate();
    // The socket is already connected at this point, so a cancel here must close it before
    // returning.
    if (isCancelled()) {
        closeSocket();
        return;
    }
    // sendCommand reports its own failures to the delegate.
    sendCommand(m_hostIP.toLatin1(), command);
    setActive(false);
    presentDidFinishMessageToDelegate();
}

// Connects within m_connectTimeoutMs: a non-blocking connect, a wait until the socket is writable,
// then SO_ERROR for the outcome, and back to blocking mode for libssh2. Each failure closes the
// socket and is reported, except a cancel during the wait, which closes it without a report.
bool ZQRemoteLoginInterface::connectToHost(const QString &address)
{
    sockaddr_in target {};
    target.sin_family = AF_INET;
    target.sin_port = htons(quint16(m_port));
    // A text that is no IPv4 address would otherwise leave 0.0.0.0: this computer.
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &target.sin_addr) != 1) {
        qCInfo(lcIpTools, "Not an IPv4 address: %s", qPrintable(address));
        presentErrorMessageToDelegate(notConnectedMessage(m_hostIP));
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        qCInfo(lcIpTools, "Error creating socket (%d %s)", errno, std::strerror(errno));
        presentErrorMessageToDelegate(notConnectedMessage(m_hostIP));
        return false;
    }
    {
        // Published before connect() so that cancel() can shut down a connection still in
        // progress.
        std::lock_guard lock(m_control->mutex);
        m_control->socket = fd;
    }
    // The original flags are kept so that the later F_SETFL clears only O_NONBLOCK.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        qCInfo(lcIpTools, "Error fcntl(..., %s) (%s)", flags < 0 ? "F_GETFL" : "F_SETFL",
            std::strerror(errno));
        closeSocket();
        presentErrorMessageToDelegate(notConnectedMessage(m_hostIP));
        return false;
    }
    // A connect that completes at once skips the wait.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&target), sizeof target) != 0) {
        if (errno != EINPROGRESS) {
            qCInfo(lcIpTools, "Error connecting %d - %s", errno, std::strerror(errno));
            closeSocket();
            presentErrorMessageToDelegate(notConnectedMessage(m_hostIP));
            return false;
        }
        qCInfo(lcIpTools, "EINPROGRESS in connect() - selecting");
        if (!waitForWritable(fd)) {
            closeSocket();
            return false;
        }
        // Being writable only says that the attempt ended. SO_ERROR says whether it failed, and a
        // failing getsockopt counts as a failure too.
        int pending = 0;
        socklen_t length = sizeof pending;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) < 0) {
            qCInfo(lcIpTools, "Error in getsockopt() %d - %s", errno, std::strerror(errno));
            pending = -1;
        } else if (pending != 0) {
            qCInfo(lcIpTools, "Error in delayed connection() %d - %s", pending,
                std::strerror(pending));
        }
        if (pending != 0) {
            closeSocket();
            presentErrorMessageToDelegate(notConnectedMessage(m_hostIP));
            return false;
        }
    }
    // libssh2 then drives the socket in blocking mode with its own timeouts, so the socket must
    // block again.
    if (::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        qCInfo(lcIpTools, "Error fcntl(..., F_SETFL) (%s)", std::strerror(errno));
        closeSocket();
        presentErrorMessageToDelegate(notConnectedMessage(m_hostIP));
        return false;
    }
    return true;
}

// Waits for the connection with the time that is left after each interruption; a cancel
// ends the wait without a report.
bool ZQRemoteLoginInterface::waitForWritable(int fd)
{
    using Clock = std::chrono::steady_clock;
    // With a 5000 ms limit and a signal after 2000 ms, poll is entered again for about 3000 ms.
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_connectTimeoutMs);
    for (;;) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        int ready = 0;
        pollfd fds[2] = { { fd, POLLOUT, 0 }, { m_control->wake[0], POLLIN, 0 } };
        // Once no time is left, poll is skipped and ready stays 0, which reports the timeout
        // unless a cancel came first.
        if (left.count() > 0)
            ready = ::poll(fds, m_control->wake[0] >= 0 ? 2 : 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // Checked before the result, so a wake from the pipe or a shut-down socket ends the wait
        // without a report.
        if (isCancelled())
            return false;
        if (ready == 0) {
            qCInfo(lcIpTools, "Timeout in select() - Cancelling!");
            presentErrorMessageToDelegate(timedOutMessage(m_hostIP));
            return false;
        }
        if (ready < 0) {
            qCInfo(lcIpTools, "Error connecting %d - %s", errno, std::strerror(errno));
            presentErrorMessageToDelegate(notConnectedMessage(m_hostIP));
            return false;
        }
        // ready > 0 only means the socket or the pipe is ready. connectToHost reads SO_ERROR to
        // tell success from failure.
        return true;
    }
}

// The only place that closes the socket. Holding the mutex keeps it from being closed during a
// concurrent cancel().
void ZQRemoteLoginInterface::closeSocket()
{
    std::lock_guard lock(m_control->mutex);
    if (m_control->socket >= 0) {
        ::close(m_control->socket);
        m_control->socket = -1;
    }
}

// Runs the SSH part on the socket that connectToHost left open: handshake, host-key check, login,
// starting the command and reading its output until it ends. It then stores the exit status, the
// signal and the byte count. Each path zeroes the password copy, frees the session and closes the
// socket. Failures up to the start of the command are reported to the delegate unless the run was
// cancelled.
bool ZQRemoteLoginInterface::sendCommand(const QByteArray &address, const QByteArray &command)
{
    Q_UNUSED(address)
    using Clock = std::chrono::steady_clock;
    initLibssh2Once();
    int fd;
    {
        std::lock_guard lock(m_control->mutex);
        fd = m_control->socket;
    }
    // The UTF-8 copy of the password that the responder answers with. It lives on this stack and
    // reaches the responder as the session's abstract pointer.
    LoginSecret secret { m_hostPassword.toUtf8() };
    Session s;
    s.host = m_hostIP;
    // Every allocation libssh2 makes for this session goes through the wiping allocators, so keys
    // and login packets are zeroed when freed.
    s.session = libssh2_session_init_ex(wipingAlloc, wipingFree, wipingRealloc, &secret);
    if (!s.session) {
        wipe(secret.password);
        closeSocket();
        presentErrorMessageToDelegate(tr("Could not load SSH protocol."));
        return false;
    }
    // Says goodbye, frees the session and closes the socket; it is used on every path after a
    // successful handshake.
    const auto finish = [&] {
        libssh2_session_disconnect_ex(
            s.session, SSH_DISCONNECT_BY_APPLICATION, "Normal Shutdown, Thank you for playing", "");
        libssh2_session_free(s.session);
        closeSocket();
        qCInfo(lcIpTools, "all done");
    };
    // A host that accepts the connection and then says nothing must not hold this thread (and
    // the favourite's action) for ever: the handshake has its own limit, and so has the login
    // up to the started command. libssh2 waits in every call only as long as the limit left.
    Clock::time_point deadline;
    // Starts a new budget of m_loginTimeoutMs from now.
    const auto startLimit
        = [&] { deadline = Clock::now() + std::chrono::milliseconds(m_loginTimeoutMs); };
    // Gives the next libssh2 call what is left of the budget, but at least 1 ms, because 0 would
    // mean no timeout at all. A 10000 ms budget with 3500 ms spent sets 6500 ms; once the budget
    // is spent, each call gets 1 ms.
    const auto withinLimit = [&] {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        libssh2_session_set_timeout(s.session, std::max<long>(1, long(left.count())));
    };
    // Set once the host has waited for the user's answer about its key.
    bool waitedForTheUser = false;
    // Says nothing after a cancel. Otherwise a timeout or a lost connection replaces the caller's
    // message with one that names what happened.
    const auto reportFailure = [&](int code, const QString &message) {
        if (isCancelled())
            return;
        if (code == LIBSSH2_ERROR_TIMEOUT)
            presentErrorMessageToDelegate(notAnsweringMessage(m_hostIP));
        else if (connectionLost(code))
            presentErrorMessageToDelegate(waitedForTheUser
                    ? tr("The connection to %1 closed while waiting for the answer about its "
                         "key. Nothing was sent to the host; try again.")
                          .arg(shown(m_hostIP))
                    : tr("The connection to %1 closed during the remote login; the command was "
                         "not sent.")
                          .arg(shown(m_hostIP)));
        else
            presentErrorMessageToDelegate(message);
    };

    int rc;
    startLimit();
    withinLimit();
    // Calls the handshake again for as long as libssh2 asks for that.
    while ((rc = libssh2_session_handshake(s.session, fd)) == LIBSSH2_ERROR_EAGAIN) { }
    if (rc != 0) {
        qCInfo(lcIpTools, "Failure establishing SSH session: %d", rc);
        wipe(secret.password);
        // No SSH session was set up, so there is no disconnect to send and the session is freed
        // directly.
        libssh2_session_free(s.session);
        closeSocket();
        reportFailure(rc, tr("Failure establishing SSH session with %1.").arg(shown(m_hostIP)));
        return false;
    }

    // The password has not gone to the host yet, so a refusal here sends it nothing.
    const HostKeyVerdict verdict = checkHostKey(s);
    if (verdict == HostKeyVerdict::Refused) {
        wipe(secret.password);
        finish();
        return false;
    }
    // Only a key the user had to accept means the host was kept waiting; a trusted key cost no
    // time.
    waitedForTheUser = verdict == HostKeyVerdict::Accepted;

    // The user may have taken a while to accept the key: the login counts from here. The host
    // may have given up on us meanwhile; that is no wrong password.
    startLimit();
    withinLimit();
    // The user name goes to the host as UTF-8 bytes with an explicit length.
    const QByteArray user = m_hostUsername.toUtf8();
    // The method list itself is not used. A failed call stops the run only when the connection is
    // gone, so a host that dropped the connection while the user decided is reported as such and
    // not as a wrong password.
    if (!libssh2_userauth_list(s.session, user.constData(), unsigned(user.size()))
        && connectionLost(libssh2_session_last_errno(s.session))) {
        wipe(secret.password);
        reportFailure(libssh2_session_last_errno(s.session), QString());
        finish();
        return false;
    }
    withinLimit();
    rc = libssh2_userauth_keyboard_interactive_ex(
        s.session, user.constData(), unsigned(user.size()), keyboardInteractiveResponder);
    // Zeroed right after the login, whether the login succeeded or not.
    wipe(secret.password);
    if (rc != 0) {
        qCInfo(lcIpTools, "\tAuthentication by keyboard-interactive failed!");
        reportFailure(rc, tr("Could not authenticate. Username or password are incorrect."));
        finish();
        return false;
    }
    setActivity(tr("Executing command..."));
    qCInfo(lcIpTools, "\tAuthentication by keyboard-interactive succeeded.");
    presentDidLoginMessageToDelegate();
    if (isCancelled()) {
        finish();
        return false;
    }

    withinLimit();
    do {
        // Opens a session channel with a 64 KiB window and 32 KiB packets, trying again while
        // libssh2 asks for that.
        s.channel = libssh2_channel_open_ex(
            s.session, "session", sizeof "session" - 1, 65536, 32768, nullptr, 0);
    } while (!s.channel && libssh2_session_last_errno(s.session) == LIBSSH2_ERROR_EAGAIN);
    // A null channel leaves its error in the session's last errno.
    rc = s.channel ? 0 : libssh2_session_last_errno(s.session);
    if (s.channel) {
        // The output is only counted; what the command writes to its error stream is
        // dropped as it comes, so it can never fill the window and stall the command.
        libssh2_channel_handle_extended_data2(s.channel, LIBSSH2_CHANNEL_EXTENDED_DATA_IGNORE);
        withinLimit();
        // Starts the command as an exec request; rc 0 means the host accepted it.
        while ((rc = libssh2_channel_process_startup(s.channel, "exec", sizeof "exec" - 1,
                    command.constData(), unsigned(command.size())))
            == LIBSSH2_ERROR_EAGAIN) { }
    }
    // Covers both a channel that did not open and a command that did not start; the channel is
    // freed only if it opened.
    if (rc != 0) {
        qCInfo(lcIpTools, "Error starting the command: %d", rc);
        if (s.channel)
            libssh2_channel_free(s.channel);
        reportFailure(rc, tr("Could not run the command on %1.").arg(shown(m_hostIP)));
        finish();
        return false;
    }
    // We send the command nothing to read: its input ends at once, as with a non-interactive
    // ssh, so `cat` or `read` go on instead of waiting for ever. A session that broke here
    // shows when the output is read.
    while ((rc = libssh2_channel_send_eof(s.channel)) == LIBSSH2_ERROR_EAGAIN) { }
    if (rc != 0)
        qCInfo(lcIpTools, "Could not close the command's input: %d", rc);

    // The command itself may run as long as it needs, on a host that shows it is alive.
    qint64 byteCount = 0;
    // No time limit applies while the command runs; readUntilEnd checks instead that the host
    // still answers.
    const CommandEnd end = readUntilEnd(s, fd, &byteCount);
    // Closing gets a fresh login-length budget, so a host that goes quiet now cannot hold the
    // thread.
    startLimit();
    withinLimit();
    if (end == CommandEnd::PeerSilent || end == CommandEnd::Cancelled) {
        if (end == CommandEnd::PeerSilent) {
            qCInfo(lcIpTools, "The host stopped answering while the command ran");
            presentErrorMessageToDelegate(stoppedAnsweringMessage(m_hostIP));
        }
        // Nobody answers the goodbyes: the connection is cut first, so freeing waits for none.
        ::shutdown(fd, SHUT_RDWR);
        libssh2_channel_free(s.channel);
        {
            std::lock_guard lock(m_stateMutex);
            m_byteCount = byteCount;
        }
        finish();
        return false;
    }

    // 127 is only logged, and only when the channel does not close cleanly; in that case no status
    // and no signal are stored.
    int exitCode = 127;
    std::optional<int> sent;
    QString signalName;
    // Waits for the host to close the channel, after which its exit-status or exit-signal message
    // can be read.
    while ((rc = libssh2_channel_close(s.channel)) == LIBSSH2_ERROR_EAGAIN) { }
    if (rc == 0 && libssh2_channel_wait_closed(s.channel) == 0) {
        exitCode = libssh2_channel_get_exit_status(s.channel);
        char *signal = nullptr;
        size_t signalLength = 0;
        libssh2_channel_get_exit_signal(
            s.channel, &signal, &signalLength, nullptr, nullptr, nullptr, nullptr);
        if (signal) {
            // A command ended by a signal has no exit status: the host names the signal.
            signalName = QString::fromLatin1(signal, qsizetype(signalLength));
            // An empty name would read as no signal in m_exitSignal, so it becomes "?".
            if (signalName.isEmpty())
                signalName = QStringLiteral("?");
            // The name was allocated through the session's allocator, so it goes back through the
            // matching wiping free.
            wipingFree(signal, nullptr);
        } else {
            sent = exitCode;
        }
    }
    qCInfo(lcIpTools, "EXIT: %d bytecount: %d", exitCode, int(byteCount));
    if (!signalName.isEmpty())
        qCInfo(lcIpTools, "Ended by signal %s", qPrintable(signalName));
    libssh2_channel_free(s.channel);
    {
        std::lock_guard lock(m_stateMutex);
        // Published together under m_stateMutex, so that exitStatus() and exitSignal() are read as
        // a matching pair.
        m_exitStatus = sent;
        m_exitSignal = signalName;
        m_byteCount = byteCount;
    }
    finish();
    return false;
}

// Reads the command's output without blocking and counts the bytes, dropping them, while sending
// keep-alives. It stops at end of file, on a read error or on a cancel. A host heard from neither
// by output nor by a keep-alive answer for silentFor gives PeerSilent.
ZQRemoteLoginInterface::CommandEnd ZQRemoteLoginInterface::readUntilEnd(
    Session &s, int fd, qint64 *byteCount)
{
    using Clock = std::chrono::steady_clock;
    // At least 2 s. An interval of 5 s with kUnansweredKeepAlives of 2 would give a silentFor of
    // 15 s.
    const std::chrono::seconds interval(std::max(2, m_keepAliveIntervalSeconds));
    // Every byte from the host, an answer to a keep-alive as much as output, shows it alive.
    const auto silentFor = interval * (kUnansweredKeepAlives + 1);
    // want_reply 1 makes the host answer each keep-alive, and those answers keep lastHeard moving
    // while the command prints nothing.
    libssh2_keepalive_config(s.session, 1, unsigned(interval.count()));
    // Non-blocking, so reads return EAGAIN and the loop gets the chance to send keep-alives and
    // check the cancel flag.
    libssh2_session_set_blocking(s.session, 0);
    char buffer[16384];
    // The silence clock starts when the command starts.
    Clock::time_point lastHeard = Clock::now();
    CommandEnd end = CommandEnd::Failed;
    ssize_t n = 0;
    for (;;) {
        n = libssh2_channel_read(s.channel, buffer, sizeof buffer);
        if (n > 0) {
            *byteCount += n;
            lastHeard = Clock::now();
            continue;
        }
        // A read of 0 without end of file is only a pause, handled like EAGAIN.
        if (n == 0 && libssh2_channel_eof(s.channel)) {
            end = CommandEnd::Finished;
            break;
        }
        // Any other error ends as Failed, which sendCommand handles like a normal end: it goes on
        // to close the channel.
        if (n < 0 && n != LIBSSH2_ERROR_EAGAIN) {
            end = CommandEnd::Failed;
            break;
        }
        if (isCancelled()) {
            end = CommandEnd::Cancelled;
            break;
        }
        int secondsToNext = 0;
        // Sends a keep-alive when the interval has passed and puts in secondsToNext how long until
        // the next one is due.
        libssh2_keepalive_send(s.session, &secondsToNext);
        const auto quiet = Clock::now() - lastHeard;
        if (quiet >= silentFor) {
            end = CommandEnd::PeerSilent;
            break;
        }
        // Sleeps until the next keep-alive, but never past the silence limit, and at least 1 s
        // when one is due at once. With silentFor 15 s, 9 s of quiet and the next keep-alive in 5
        // s, the wait is min(6 s, 5 s) = 5 s.
        const auto wait = std::min<Clock::duration>(
            silentFor - quiet, std::chrono::seconds(std::max(1, secondsToNext)));
        // libssh2 says which way it is stuck. POLLOUT is added only when it waits to send, since a
        // writable socket would otherwise end every poll at once.
        const int directions = libssh2_session_block_directions(s.session);
        short events = POLLIN;
        if (directions & LIBSSH2_SESSION_BLOCK_OUTBOUND)
            events |= POLLOUT;
        // The wake pipe ends this wait when cancel() runs.
        pollfd fds[2] = { { fd, events, 0 }, { m_control->wake[0], POLLIN, 0 } };
        const int ready = ::poll(fds, m_control->wake[0] >= 0 ? 2 : 1,
            int(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
        // A readable socket counts as hearing from the host before libssh2 decodes the bytes. A
        // hang-up or error counts too, so the next read reports it instead of the loop waiting out
        // the silence.
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            lastHeard = Clock::now();
    }
    qCInfo(lcIpTools, "libssh2_channel_read returned %d", int(n));
    // The buffer held command output and is zeroed before the stack frame goes.
    wipe(buffer, sizeof buffer);
    // Back to blocking mode for the close, exit-status and free calls in sendCommand.
    libssh2_session_set_blocking(s.session, 1);
    return end;
}

// Compares the host's key with our known-hosts file by address and port. A key seen for the
// first time is stored only when the delegate's user accepts it; a changed key ends the
// session before the password is sent.
ZQRemoteLoginInterface::HostKeyVerdict ZQRemoteLoginInterface::checkHostKey(Session &s)
{
    size_t keyLength = 0;
    int keyType = 0;
    const char *key = libssh2_session_hostkey(s.session, &keyLength, &keyType);
    // The MD5 digest is only logged, as 16 hex bytes; the user is shown the SHA-256 form.
    const auto *md5 = reinterpret_cast<const unsigned char *>(
        libssh2_hostkey_hash(s.session, LIBSSH2_HOSTKEY_HASH_MD5));
    if (md5) {
        QByteArray line("Fingerprint: ");
        for (int i = 0; i < 16; ++i)
            line += QByteArray::number(md5[i], 16).rightJustified(2, '0').toUpper() + ' ';
        qCInfo(lcIpTools, "%s", line.constData());
    }
    const char *sha256 = libssh2_hostkey_hash(s.session, LIBSSH2_HOSTKEY_HASH_SHA256);
    // Without the key or its SHA-256 digest there is nothing to check, so the run is refused.
    if (!key || !sha256) {
        presentErrorMessageToDelegate(
            tr("Failure establishing SSH session with %1.").arg(shown(m_hostIP)));
        return HostKeyVerdict::Refused;
    }
    // OpenSSH's fingerprint form: "SHA256:" and then the 32-byte digest in base64 without trailing
    // '='.
    const QString fingerprint = QStringLiteral("SHA256:")
        + QString::fromLatin1(
            QByteArray(sha256, 32)
                .toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
    // Host names are stored and compared as plain text, and keys as raw bytes.
    const int typeMask
        = LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW | knownHostKeyType(keyType);
    // The address as typed is the known-hosts name, and the port is passed to checkp separately.
    const QByteArray host = m_hostIP.toLatin1();
    const QByteArray path = QFile::encodeName(m_knownHostsPath);

    // A missing file counts as an empty list, so the check gives NOTFOUND. A file that exists but
    // cannot be read gives FAILURE.
    const auto lookUp = [&](LIBSSH2_KNOWNHOSTS *hosts) {
        if (QFileInfo::exists(m_knownHostsPath)
            && libssh2_knownhost_readfile(hosts, path.constData(), LIBSSH2_KNOWNHOST_FILE_OPENSSH)
                < 0)
            return LIBSSH2_KNOWNHOST_CHECK_FAILURE;
        return libssh2_knownhost_checkp(
            hosts, host.constData(), m_port, key, keyLength, typeMask, nullptr);
    };

    int verdict;
    {
        // The lock covers only this read. It is released before the user is asked, so other
        // runners are not held up while the user decides.
        std::lock_guard lock(knownHostsFileMutex());
        LIBSSH2_KNOWNHOSTS *hosts = libssh2_knownhost_init(s.session);
        verdict = hosts ? lookUp(hosts) : LIBSSH2_KNOWNHOST_CHECK_FAILURE;
        if (hosts)
            libssh2_knownhost_free(hosts);
    }
    switch (verdict) {
    // A matching key needs no question and no write.
    case LIBSSH2_KNOWNHOST_CHECK_MATCH:
        return HostKeyVerdict::Trusted;
    case LIBSSH2_KNOWNHOST_CHECK_MISMATCH:
        qCWarning(lcIpTools, "Host key of %s port %d does not match %s", host.constData(), m_port,
            path.constData());
        presentErrorMessageToDelegate(
            tr("The SSH host key of %1 (port %2) has changed: it is not the key stored for it in "
               "%3. Nothing was sent to the host. If the host's key was changed on purpose, "
               "remove its line from that file and try again.")
                .arg(shown(m_hostIP), QString::number(m_port),
                    QDir::toNativeSeparators(m_knownHostsPath)));
        return HostKeyVerdict::Refused;
    // An unknown key goes on to the question to the user.
    case LIBSSH2_KNOWNHOST_CHECK_NOTFOUND:
        break;
    // Any other outcome, a read failure among them, is a refusal without asking the user.
    default:
        presentErrorMessageToDelegate(tr("The file of known SSH host keys %1 cannot be read.")
                                          .arg(QDir::toNativeSeparators(m_knownHostsPath)));
        return HostKeyVerdict::Refused;
    }

    qCInfo(lcIpTools, "New host key of %s port %d: %s", host.constData(), m_port,
        qPrintable(fingerprint));
    if (!askToAcceptHostKey(fingerprint)) {
        // After a cancel the refusal is silent.
        if (!isCancelled())
            presentErrorMessageToDelegate(
                tr("The SSH host key of %1 (port %2) is not known and was not accepted; nothing "
                   "was sent to the host.")
                    .arg(shown(m_hostIP), QString::number(m_port)));
        return HostKeyVerdict::Refused;
    }

    // OpenSSH's form: the bare address on port 22, "[address]:port" elsewhere.
    const QByteArray entry = m_port == 22 ? host : "[" + host + "]:" + QByteArray::number(m_port);
    bool stored = false;
    {
        std::lock_guard lock(knownHostsFileMutex());
        // Creates the file's directory if needed, so that the first key can be written.
        QDir().mkpath(QFileInfo(m_knownHostsPath).absolutePath());
        LIBSSH2_KNOWNHOSTS *hosts = libssh2_knownhost_init(s.session);
        if (hosts) {
            // Read again: another runner may have learnt a key meanwhile.
            const bool readable = !QFileInfo::exists(m_knownHostsPath)
                || libssh2_knownhost_readfile(
                       hosts, path.constData(), LIBSSH2_KNOWNHOST_FILE_OPENSSH)
                    >= 0;
            // The key counts as stored only if the second read, the add and the write all succeed.
            stored = readable
                && libssh2_knownhost_addc(hosts, entry.constData(), nullptr, key, keyLength,
                       nullptr, 0, typeMask, nullptr)
                    == 0
                && libssh2_knownhost_writefile(
                       hosts, path.constData(), LIBSSH2_KNOWNHOST_FILE_OPENSSH)
                    == 0;
            libssh2_knownhost_free(hosts);
        }
    }
    // The user accepted the key but it could not be recorded, so the run is refused all the same.
    if (!stored) {
        presentErrorMessageToDelegate(
            tr("The SSH host key of %1 could not be stored in %2.")
                .arg(shown(m_hostIP), QDir::toNativeSeparators(m_knownHostsPath)));
        return HostKeyVerdict::Refused;
    }
    return HostKeyVerdict::Accepted;
}

// Asks the delegate on the main thread, then waits here (never there) for the answer.
bool ZQRemoteLoginInterface::askToAcceptHostKey(const QString &fingerprint)
{
    // The answer slot shared by this wait and the delegate's callback. give() keeps only the first
    // answer and wakes the wait.
    struct Reply
    {
        std::shared_ptr<Control> control;
        std::optional<bool> accepted;
        void give(bool value)
        {
            std::lock_guard lock(control->mutex);
            // A later answer, or the destructor's refusal after an answer, changes nothing.
            if (!accepted) {
                accepted = value;
                control->changed.notify_all();
            }
        }
        // A question dropped without an answer is a refusal.
        ~Reply() { give(false); }
    };
    auto reply = std::make_shared<Reply>();
    reply->control = m_control;
    // The delegate's copies keep the reply alive; the last one to go answers for them.
    std::function<void(bool)> answer = [holder = reply](bool accepted) { holder->give(accepted); };

    bool willAnswer = false;
    // deliver() returns only after the delegate has been asked, so willAnswer is set before it is
    // read. After a cancel, deliver() skips the question and willAnswer stays false.
    deliver([&] {
        if (m_delegate)
            willAnswer = m_delegate->zqRemoteLoginInterfaceShouldAcceptHostKey(
                this, m_hostIP, m_port, fingerprint, answer);
    });
    // Drops this thread's copy of the callback, so only the copies the delegate kept remain.
    answer = nullptr;
    // A delegate that will not answer, or no delegate at all, means a refusal.
    if (!willAnswer) {
        reply->give(false);
        return false;
    }
    std::unique_lock lock(m_control->mutex);
    // Wakes on an answer or on cancel(), which notifies the same condition.
    m_control->changed.wait(lock, [&] { return reply->accepted || m_control->cancelled; });
    // A cancel wins over an acceptance that arrived with it.
    return reply->accepted.value_or(false) && !m_control->cancelled;
}

// Runs fn on the main thread and returns once it has run, or as soon as a cancel comes. On the
// main thread, or when there is no application object, fn runs right here.
void ZQRemoteLoginInterface::deliver(const std::function<void()> &fn)
{
    if (isCancelled())
        return;
    if (platform::isMainThread() || !QCoreApplication::instance()) {
        fn();
        return;
    }
    // Shared, so that the posted call can still set it after this wait has ended on a cancel.
    auto done = std::make_shared<bool>(false);
    // The posted call holds its own reference, so Control stays alive even if the call runs after
    // this object is gone.
    std::shared_ptr<Control> control = m_control;
    platform::runOnMain([control, done, fn] {
        {
            std::lock_guard lock(control->mutex);
            // Checked under the mutex, so fn never starts once cancel() has set the flag.
            if (control->cancelled) {
                *done = true;
                control->changed.notify_all();
                return;
            }
        }
        fn();
        std::lock_guard lock(control->mutex);
        *done = true;
        control->changed.notify_all();
    });
    std::unique_lock lock(control->mutex);
    control->changed.wait(lock, [&] { return *done || control->cancelled; });
}

// Marks the object idle and inactive on the main thread just before the delegate hears of the
// error, so a delegate that reads active() sees false.
void ZQRemoteLoginInterface::presentErrorMessageToDelegate(const QString &message)
{
    deliver([this, message] {
        setActivity(tr("Idle"));
        setActive(false);
        if (m_delegate)
            m_delegate->zqRemoteLoginInterfaceErrorOccured(this, QString(message));
    });
}

// run() sends this twice, once at Connecting... and once at Authenticating..., after
// currentActivityString() has been updated each time.
void ZQRemoteLoginInterface::presentDidConnectMessageToDelegate()
{
    deliver([this] {
        if (m_delegate)
            m_delegate->didConnect(this);
    });
}

// Sent once the login has succeeded, with the activity already set to Executing command....
void ZQRemoteLoginInterface::presentDidLoginMessageToDelegate()
{
    deliver([this] {
        if (m_delegate)
            m_delegate->didLogin(this);
    });
}

void ZQRemoteLoginInterface::presentDidFinishMessageToDelegate()
{
    deliver([this] {
        if (m_delegate)
            m_delegate->didFinish(this);
    });
}

// May be called from any thread while run() blocks; a second call does nothing.
void ZQRemoteLoginInterface::cancel()
{
    std::lock_guard lock(m_control->mutex);
    if (m_control->cancelled)
        return;
    m_control->cancelled = true;
    // Ends a blocking read or write of the session at once; the operation's thread closes it.
    if (m_control->socket >= 0)
        ::shutdown(m_control->socket, SHUT_RDWR);
    // The byte wakes the poll in waitForWritable or readUntilEnd. The write end is non-blocking,
    // so a full pipe only drops the write.
    if (m_control->wake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_control->wake[1], &byte, 1);
    }
    // Wakes the waits in askToAcceptHostKey and deliver().
    m_control->changed.notify_all();
}

bool ZQRemoteLoginInterface::isCancelled() const
{
    std::lock_guard lock(m_control->mutex);
    return m_control->cancelled;
}
