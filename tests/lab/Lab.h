#pragma once

#include <memory>

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace lab {

// One machine of the lab's address plan (scripts/lab/plan.env).
struct LabHost
{
    QString key; // "h1" …
    QString ns; // network namespace name, "tx-h1"
    QString ip;
    QString mac; // lower case, colon separated
    QString name; // DNS host name under the lab domain
    QString role; // "netbios", "avahi", "zeroconf", "ports", "silent", "slow", "ssh"
};

struct LabRun
{
    bool finished = false; // false: could not start, or still running at the time-out (killed)
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The network lab for tests (scripts/lab). The first ensureUp() of a test binary builds the
// lab; it is torn down when the binary exits. Use TARVIK_REQUIRE_LAB() at the top of a test
// function or initTestCase().
//
// A variant is the same lab with some of its plan changed (scripts/lab/variants/<name>.env:
// the client without a broadcast address, another prefix, a silent name server ...). The
// variant of the environment's TARVIK_LAB_VARIANT counts from the start, so any lab test can
// run against one; useVariant() switches within a test binary. Every value below is the
// current variant's.
class Lab
{
public:
    // Empty when the lab can run here; otherwise why not (not root, not in the harness).
    static QString unavailableReason();
    // Brings the lab up once per process. False with the script's reason when that fails.
    static bool ensureUp(QString *error);
    // Tears the lab down now (it comes up again on the next ensureUp()).
    static bool down(QString *error = nullptr);

    // The base lab is "base". variants() lists the others.
    static QString variant();
    static QStringList variants();
    // Makes name the current variant and brings up a fresh lab of it (a lab of another
    // variant goes first; one of this variant that is up stays). False with the reason when
    // there is no such variant or the lab would not come up; the current variant is then
    // unchanged.
    static bool useVariant(const QString &name, QString *error);

    static QString scriptsDir();
    // A key of plan.env ("LAB_GW_IP", "H1_NETBIOS_NAME" …) as the current variant has it;
    // empty when unknown.
    static QString value(const QString &key);
    static QString clientIp() { return value(QStringLiteral("LAB_CLIENT_IP")); }
    static QString clientInterface() { return value(QStringLiteral("LAB_CLIENT_IF")); }
    static QString clientMac() { return value(QStringLiteral("LAB_CLIENT_MAC")); }
    static QString gatewayIp() { return value(QStringLiteral("LAB_GW_IP")); }
    static QString gatewayNs() { return value(QStringLiteral("LAB_GW_NS")); }
    static QString gatewayMac() { return value(QStringLiteral("LAB_GW_MAC")); }
    static QString wanIp() { return value(QStringLiteral("LAB_WAN_IP")); }
    static QString wanNs() { return value(QStringLiteral("LAB_WAN_NS")); }
    static QString networkAddress() { return value(QStringLiteral("LAB_NET")); }
    static QString broadcastAddress() { return value(QStringLiteral("LAB_BROADCAST")); }
    static QList<LabHost> hosts();
    static LabHost host(const QString &key);
    static LabHost hostWithRole(const QString &role);
    // The lab's state folder (daemon configurations and logs) while it is up.
    static QString stateDir();

    // Runs a program inside a lab namespace (an empty ns: the client, i.e. this namespace)
    // and waits at most timeoutMs.
    static LabRun runIn(const QString &ns, const QStringList &argv, int timeoutMs = 10000);
    // Starts a program inside a lab namespace; it is killed when the returned object goes.
    static std::unique_ptr<QProcess> startIn(const QString &ns, const QStringList &argv);
};

} // namespace lab

// Skips (outside the harness, or not root) or fails (the lab would not come up) the current
// test function unless the lab is up.
#define TARVIK_REQUIRE_LAB()                                                                       \
    do {                                                                                           \
        const QString labSkipReason_ = lab::Lab::unavailableReason();                              \
        if (!labSkipReason_.isEmpty())                                                             \
            QSKIP(qPrintable(labSkipReason_));                                                     \
        QString labError_;                                                                         \
        if (!lab::Lab::ensureUp(&labError_))                                                       \
            QFAIL(qPrintable(labError_));                                                          \
    } while (false)
