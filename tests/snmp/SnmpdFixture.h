#pragma once

#include <memory>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Debian's snmpd on loopback high ports, with a configuration of its own in a temporary
// folder: communities "public" (read-only) and "private" (read-write) over IPv4 and IPv6,
// one view of everything, and v3 users of every security level. Only inside the test
// harness's private network namespace; the daemon stops when the fixture is destroyed.
class SnmpdFixture
{
public:
    // One v3 user of the agent. Protocols as the engine numbers them: authentication 0 none,
    // 1 MD5, 2 SHA; privacy 0 none, 1 DES, 2 AES.
    struct User
    {
        QString name;
        int authProtocol;
        QString authPassword;
        int privAlgorithm;
        QString privPassword;
    };
    static const QList<User> &users();
    static User user(const QString &name);

    static constexpr const char *readCommunity = "public";
    static constexpr const char *writeCommunity = "private";

    SnmpdFixture();
    ~SnmpdFixture();
    SnmpdFixture(const SnmpdFixture &) = delete;
    SnmpdFixture &operator=(const SnmpdFixture &) = delete;

    // True when the process runs inside the harness's namespace, where daemons may start.
    static bool insideHarness();

    // Lines added to the configuration before start (traps, extra views, ...).
    void addConfigLine(const QString &line) { m_extraLines << line; }
    // The agent's users as an administrator changes them; they apply from the next start or
    // restart, as the same engine too.
    void setAuthPassword(const QString &userName, const QString &password);
    void removeUser(const QString &userName);

    // Picks a free port, writes the configuration and waits (bounded) until the agent
    // listens on 127.0.0.1 and [::1]. False with a reason when it could not.
    bool start(QString *error = nullptr);
    // Stops the agent and starts it again on the same port. As the same engine it keeps its
    // engine id and its engine boots rise by one; otherwise it comes back as a new engine.
    bool restart(bool sameEngine = true, QString *error = nullptr);
    // Restarts it as the same engine that kept no boots count (as devices that lose it at each
    // power cycle): the engine id stays, its engine boots start again at 1.
    bool restartWithoutBoots(QString *error = nullptr);
    void stop();
    bool isRunning() const;

    int port() const { return m_port; }
    QString host4() const { return QStringLiteral("127.0.0.1"); }
    QString host6() const { return QStringLiteral("::1"); }
    // "udp:127.0.0.1:<port>" or "udp6:[::1]:<port>", as the peer tools take it.
    QString peerAddress(bool ipv6 = false) const;
    QString folder() const;

    // Runs one of net-snmp's tools, bounded in time, with numeric output and no MIB loading.
    // Returns its standard output; the exit code goes to *exitCode (-1 when it did not end).
    static QByteArray runTool(const QString &program, const QStringList &arguments,
        int *exitCode = nullptr, int timeoutMs = 20000);
    // The lines of `snmpwalk -v2c -On` (or snmpbulkwalk) of a subtree of this agent.
    QStringList walkWithPeer(const QString &oid, bool bulk = false, bool ipv6 = false) const;

    // A free UDP port on both loopback addresses.
    static int freeUdpPort();

private:
    QString configText() const;
    enum class Comeback
    {
        SameEngine,
        SameEngineWithoutBoots,
        NewEngine
    };
    bool restartAs(Comeback comeback, QString *error);
    bool writeConfig(QString *error) const;
    // Starts snmpd on m_port with the configuration and `extraConfigs`, and waits until it
    // listens. False when it did not come up; `error` says why when it could not even start.
    bool launch(const QStringList &extraConfigs, QString *error);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    QStringList m_extraLines;
    QList<User> m_users = users();
    int m_port = 0;
};
