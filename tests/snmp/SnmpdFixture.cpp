/*
 * Runs a real net-snmp snmpd for the tests. start writes snmpd.conf into a temporary folder from
 * the communities, the user list and extra lines, then picks a UDP port free on both IPv4 and IPv6
 * loopback. launch starts the daemon there and waits until its log shows the version banner.
 * restartAs stops it and, to keep the engine, feeds back the state file the daemon saved, without
 * its usmUser lines and optionally its engineBoots line, as an extra configuration file. runTool
 * and walkWithPeer run the net-snmp command-line tools with no MIB modules loaded.
 */
#include "SnmpdFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

namespace {

// Binds a UDP socket of `family` to loopback on `port` (0 = any); returns the bound port, or
// 0 when the port is taken.
int bindLoopback(int family, int port)
{
    const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_storage ss {};
    socklen_t len;
    if (family == AF_INET) {
        auto &sin = reinterpret_cast<sockaddr_in &>(ss);
        sin.sin_family = AF_INET;
        sin.sin_port = htons(uint16_t(port));
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        len = sizeof sin;
    } else {
        auto &sin6 = reinterpret_cast<sockaddr_in6 &>(ss);
        sin6.sin6_family = AF_INET6;
        sin6.sin6_port = htons(uint16_t(port));
        sin6.sin6_addr = in6addr_loopback;
        len = sizeof sin6;
    }
    int bound = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&ss), len) == 0
        && getsockname(fd, reinterpret_cast<sockaddr *>(&ss), &len) == 0) {
        bound = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in &>(ss).sin_port
                                        : reinterpret_cast<sockaddr_in6 &>(ss).sin6_port);
    }
    ::close(fd);
    return bound;
}

QProcessEnvironment toolEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Debian ships few MIB modules: load none, everything is numeric.
    env.insert(QStringLiteral("MIBS"), QString());
    env.insert(QStringLiteral("MIBDIRS"), QString());
    return env;
}

// Lets a caller fail in one statement; `error` may be null.
bool failWith(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// 1 maps to MD5 and any other code to SHA; configText never calls this for 0.
QString authName(int protocol)
{
    return protocol == 1 ? QStringLiteral("MD5") : QStringLiteral("SHA");
}

// 1 maps to DES and any other code to AES.
QString privName(int algorithm)
{
    return algorithm == 1 ? QStringLiteral("DES") : QStringLiteral("AES");
}

} // namespace

const QList<SnmpdFixture::User> &SnmpdFixture::users()
{
    // Built once on first use: protocol 0 means none, and both passwords are given only where the
    // protocol is set.
    static const QList<User> all {
        { QStringLiteral("noauthuser"), 0, QString(), 0, QString() },
        { QStringLiteral("md5user"), 1, QStringLiteral("md5authpass"), 0, QString() },
        { QStringLiteral("shauser"), 2, QStringLiteral("shaauthpass"), 0, QString() },
        { QStringLiteral("md5desuser"), 1, QStringLiteral("md5desauthpass"), 1,
            QStringLiteral("md5desprivpass") },
        { QStringLiteral("shaaesuser"), 2, QStringLiteral("shaaesauthpass"), 2,
            QStringLiteral("shaaesprivpass") },
    };
    return all;
}

SnmpdFixture::User SnmpdFixture::user(const QString &name)
{
    for (const User &u : users()) {
        if (u.name == name)
            return u;
    }
    // An unknown name gives a default User with an empty name.
    return {};
}

SnmpdFixture::SnmpdFixture() = default;

SnmpdFixture::~SnmpdFixture()
{
    stop();
}

bool SnmpdFixture::insideHarness()
{
    return qEnvironmentVariable("TARVIK_TEST_HARNESS") == QLatin1String("1");
}

int SnmpdFixture::freeUdpPort()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        // The port must bind on IPv6 loopback too, since snmpd listens on both; after 20 misses
        // the result is 0.
        const int port = bindLoopback(AF_INET, 0);
        if (port != 0 && bindLoopback(AF_INET6, port) == port)
            return port;
    }
    return 0;
}

void SnmpdFixture::setAuthPassword(const QString &userName, const QString &password)
{
    // Changes only the fixture's list, so it takes effect at the next start or restart; every user
    // of that name changes.
    for (User &u : m_users) {
        if (u.name == userName)
            u.authPassword = password;
    }
}

void SnmpdFixture::removeUser(const QString &userName)
{
    m_users.removeIf([&](const User &u) { return u.name == userName; });
}

bool SnmpdFixture::writeConfig(QString *error) const
{
    // Needs m_dir, which start creates; Truncate replaces any earlier configuration.
    QFile conf(m_dir->filePath(QStringLiteral("snmpd.conf")));
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || conf.write(configText().toUtf8()) < 0)
        return failWith(error, QStringLiteral("cannot write snmpd.conf"));
    return true;
}

QString SnmpdFixture::configText() const
{
    QStringList lines {
        QStringLiteral("view all included .1"),
        QStringLiteral("view systemonly included .1.3.6.1.2.1.1"),
        QStringLiteral("rocommunity %1 default -V all").arg(QLatin1String(readCommunity)),
        QStringLiteral("rwcommunity %1 default -V all").arg(QLatin1String(writeCommunity)),
        QStringLiteral("rocommunity6 %1 default -V all").arg(QLatin1String(readCommunity)),
        QStringLiteral("rwcommunity6 %1 default -V all").arg(QLatin1String(writeCommunity)),
        QStringLiteral("rocommunity sysonly default -V systemonly"),
        // Every request would otherwise add a line to the log.
        QStringLiteral("dontLogTCPWrappersConnects yes"),
    };
    // md5desuser gives `createUser md5desuser MD5 "md5desauthpass" DES "md5desprivpass"` and
    // `rwuser md5desuser priv -V all`. A user with a privacy algorithm but no authentication
    // protocol stays noauth, and its privacy part is left out.
    for (const User &u : m_users) {
        QString create = QStringLiteral("createUser %1").arg(u.name);
        QString level = QStringLiteral("noauth");
        if (u.authProtocol != 0) {
            create += QStringLiteral(" %1 \"%2\"").arg(authName(u.authProtocol), u.authPassword);
            level = QStringLiteral("auth");
            if (u.privAlgorithm != 0) {
                create
                    += QStringLiteral(" %1 \"%2\"").arg(privName(u.privAlgorithm), u.privPassword);
                level = QStringLiteral("priv");
            }
        }
        lines << create << QStringLiteral("rwuser %1 %2 -V all").arg(u.name, level);
    }
    lines << m_extraLines;
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool SnmpdFixture::start(QString *error)
{
    if (!insideHarness())
        return failWith(
            error, QStringLiteral("snmpd starts only inside the harness (scripts/test.sh)"));
    // Any earlier daemon is stopped and replacing m_dir removes the previous temporary folder.
    stop();
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid())
        return failWith(error, QStringLiteral("no temporary folder"));

    if (!writeConfig(error))
        return false;

    // A port can be taken between the probe and snmpd's bind: try a few.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = freeUdpPort();
        if (m_port == 0)
            return failWith(error, QStringLiteral("no free UDP port"));
        QString why;
        if (launch(QStringList(), &why))
            return true;
        // An empty reason means snmpd started but never logged its banner, so another port is
        // tried; a reason means it could not start at all, which ends the attempts.
        if (!why.isEmpty())
            return failWith(error, why);
    }
    return failWith(error, QStringLiteral("snmpd did not come up"));
}

bool SnmpdFixture::restart(bool sameEngine, QString *error)
{
    return restartAs(sameEngine ? Comeback::SameEngine : Comeback::NewEngine, error);
}

bool SnmpdFixture::restartWithoutBoots(QString *error)
{
    return restartAs(Comeback::SameEngineWithoutBoots, error);
}

bool SnmpdFixture::restartAs(Comeback comeback, QString *error)
{
    // Restarting needs the folder and port from an earlier start.
    if (!m_dir || m_port == 0)
        return failWith(error, QStringLiteral("snmpd was never started"));
    stop();
    // With -C snmpd reads no persistent state of its own; what it saved at shutdown (engine
    // id, boots) is handed back as a configuration file, as a system daemon would read it.
    const QString state = m_dir->filePath(QStringLiteral("state"));
    const QString saved = m_dir->filePath(QStringLiteral("saved.conf"));
    // The old saved.conf is removed, and snmpd.conf rewritten, so only this comeback's state and
    // the current users apply.
    QFile::remove(saved);
    if (!writeConfig(error))
        return false;
    QStringList extra;
    if (comeback != Comeback::NewEngine) {
        // The saved users go: the configuration creates them again, as they are now (a user
        // removed or its password changed), with the same engine's keys.
        const bool keepBoots = comeback == Comeback::SameEngine;
        QFile savedState(state + QStringLiteral("/snmpd.conf"));
        QFile out(saved);
        if (!savedState.open(QIODevice::ReadOnly))
            return failWith(error, QStringLiteral("snmpd saved no state"));
        if (!out.open(QIODevice::WriteOnly))
            return failWith(error, QStringLiteral("cannot write saved.conf"));
        while (!savedState.atEnd()) {
            const QByteArray line = savedState.readLine();
            // Every line but usmUser is kept; engineBoots is also dropped when the boots should
            // not carry over.
            if (!line.startsWith("usmUser ") && (keepBoots || !line.startsWith("engineBoots ")))
                out.write(line);
        }
        extra << saved;
    } else {
        // With no saved state the daemon makes up a new engine.
        QDir(state).removeRecursively();
    }
    QString why;
    if (launch(extra, &why))
        return true;
    return failWith(error, why.isEmpty() ? QStringLiteral("snmpd did not come back") : why);
}

bool SnmpdFixture::launch(const QStringList &extraConfigs, QString *error)
{
    const QString conf = m_dir->filePath(QStringLiteral("snmpd.conf"));
    const QString logPath = m_dir->filePath(QStringLiteral("snmpd.log"));
    QFile::remove(logPath);
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = toolEnvironment();
    // The state folder set here is where restartAs reads the daemon's saved state.
    env.insert(QStringLiteral("SNMP_PERSISTENT_DIR"), m_dir->filePath(QStringLiteral("state")));
    m_process->setProcessEnvironment(env);
    m_process->setStandardOutputFile(logPath);
    // Standard output and standard error share one log, which the banner wait reads.
    m_process->setStandardErrorFile(logPath, QIODevice::Append);
    m_process->start(QStringLiteral("/usr/sbin/snmpd"),
        { QStringLiteral("-f"), QStringLiteral("-Lo"), QStringLiteral("-C"), QStringLiteral("-c"),
            (QStringList(conf) + extraConfigs).join(QLatin1Char(',')),
            QStringLiteral("udp:127.0.0.1:%1,udp6:[::1]:%1").arg(m_port) });
    if (!m_process->waitForStarted(5000)) {
        *error = QStringLiteral("snmpd did not start: %1").arg(m_process->errorString());
        return false;
    }

    // snmpd prints its version once its ports are bound.
    const QDeadlineTimer deadline(10000);
    // The log is reread every 20 ms for up to 10 s while the process runs. If it exits or time
    // runs out, the daemon is stopped and false returned with `error` untouched.
    while (!deadline.hasExpired() && m_process->state() == QProcess::Running) {
        QFile log(logPath);
        if (log.open(QIODevice::ReadOnly) && log.readAll().contains("NET-SNMP version"))
            return true;
        m_process->waitForFinished(20);
    }
    stop();
    return false;
}

void SnmpdFixture::stop()
{
    if (!m_process)
        return;
    // terminate first, then kill if the process is still there after 3 s.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
    }
    // Resetting even when the process already exited lets isRunning report false.
    m_process.reset();
}

bool SnmpdFixture::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QString SnmpdFixture::peerAddress(bool ipv6) const
{
    return ipv6 ? QStringLiteral("udp6:[::1]:%1").arg(m_port)
                : QStringLiteral("udp:127.0.0.1:%1").arg(m_port);
}

QString SnmpdFixture::folder() const
{
    return m_dir ? m_dir->path() : QString();
}

QByteArray SnmpdFixture::runTool(
    const QString &program, const QStringList &arguments, int *exitCode, int timeoutMs)
{
    QProcess tool;
    tool.setProcessEnvironment(toolEnvironment());
    tool.start(program, arguments);
    const bool finished = tool.waitForStarted(5000) && tool.waitForFinished(timeoutMs);
    if (!finished) {
        tool.kill();
        tool.waitForFinished(3000);
    }
    if (exitCode)
        *exitCode = finished && tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    return tool.readAllStandardOutput();
}

QStringList SnmpdFixture::walkWithPeer(const QString &oid, bool bulk, bool ipv6) const
{
    // -On keeps OIDs numeric and -t 2 gives each request a two-second timeout; empty lines are
    // dropped from the output.
    const QByteArray out
        = runTool(bulk ? QStringLiteral("snmpbulkwalk") : QStringLiteral("snmpwalk"),
            { QStringLiteral("-v2c"), QStringLiteral("-c"), QLatin1String(readCommunity),
                QStringLiteral("-On"), QStringLiteral("-t"), QStringLiteral("2"), peerAddress(ipv6),
                oid });
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
