/*
 * Builds the test lab through its shell scripts and answers questions about its address plan. The
 * plan is read from plan.env, overlaid by the current variant's file, and cached until the variant
 * changes; value(), host() and the address getters all go through that cache. A recursive mutex
 * guards the shared flags, the current variant and the cache, so useVariant() can call ensureUp()
 * while it holds the lock. ensureUp() exports the variant before running lab-up.sh and registers
 * an atexit teardown the first time it gets that far.
 */
#include "lab/Lab.h"

#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QRecursiveMutex>

extern char **environ;

namespace lab {

namespace {

const char kVariantVariable[] = "TARVIK_LAB_VARIANT";
const QString kBase = QStringLiteral("base");

// Recursive because useVariant() calls ensureUp(), which locks again, while it already holds the
// lock.
QRecursiveMutex g_mutex;
// True only after lab-up.sh succeeded through ensureUp(); down() and useVariant() clear it, and
// the atexit teardown checks it.
bool g_up = false;
bool g_teardownRegistered = false;

// An unset or empty TARVIK_LAB_VARIANT means the base lab.
QString variantFromEnvironment()
{
    const QString name = qEnvironmentVariable(kVariantVariable);
    return name.isEmpty() ? kBase : name;
}

QString &currentVariant()
{
    // Read from the environment once, on first use; after that only useVariant() changes it.
    static QString variant = variantFromEnvironment();
    return variant;
}

QString variantFile(const QString &name)
{
    return Lab::scriptsDir() + QStringLiteral("/variants/") + name + QStringLiteral(".env");
}

// Adds the KEY=value lines of one file to the plan; false when it cannot be read.
bool readPlanFile(const QString &path, QHash<QString, QString> *plan)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // A line with no '=' (eq of -1) or starting with one (eq of 0) has no key and is skipped.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        QString v = line.mid(eq + 1);
        // One pair of enclosing double quotes is removed, so "a b" becomes a b; a value that is a
        // single quote character (size 1) stays as it is.
        if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
            v = v.mid(1, v.size() - 2);
        // A later line or later file with the same key replaces the earlier value; this is how a
        // variant overrides the base.
        plan->insert(line.left(eq), v);
    }
    return true;
}

// The base plan with the variant's changes, as lab-common.sh reads them.
QHash<QString, QString> readPlan(const QString &variant)
{
    QHash<QString, QString> plan;
    // A failed read is ignored: a missing plan.env leaves the plan empty and value() returns empty
    // strings.
    readPlanFile(Lab::scriptsDir() + QStringLiteral("/plan.env"), &plan);
    if (variant != kBase)
        readPlanFile(variantFile(variant), &plan);
    return plan;
}

QHash<QString, QString> &planCache()
{
    static QHash<QString, QString> cache;
    return cache;
}

QString &planCacheVariant()
{
    static QString variant;
    return variant;
}

QHash<QString, QString> plan()
{
    QMutexLocker lock(&g_mutex);
    // An empty cache is reread on every call, so a plan that could not be read is tried again
    // rather than kept.
    if (planCacheVariant() != currentVariant() || planCache().isEmpty()) {
        planCache() = readPlan(currentVariant());
        planCacheVariant() = currentVariant();
    }
    return planCache();
}

// At exit Qt may be gone already: a plain spawn and wait.
void runScriptAtExit(const char *script)
{
    const QByteArray path
        = (Lab::scriptsDir() + QLatin1Char('/') + QLatin1String(script)).toLocal8Bit();
    char *argv[] = { const_cast<char *>(path.constData()), nullptr };
    pid_t pid = 0;
    // The script is run by its full path, with no shell and no search path, and with this
    // process's environment, which carries the variant exported by ensureUp().
    if (posix_spawn(&pid, path.constData(), nullptr, nullptr, argv, environ) != 0)
        return;
    int status = 0;
    // Retries only when a signal interrupts the wait; any other failure ends it without the exit
    // status.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
}

void tearDownAtExit()
{
    // Nothing runs when the lab never came up or down() already took it away.
    if (g_up)
        runScriptAtExit("lab-down.sh");
}

// Kills what it started when it goes.
class LabProcess : public QProcess
{
public:
    ~LabProcess() override
    {
        // The program gets 3 s to die after kill(); the destructor proceeds either way.
        if (state() != QProcess::NotRunning) {
            kill();
            waitForFinished(3000);
        }
    }
};

QStringList inNamespace(const QString &ns, const QStringList &argv)
{
    // An empty ns runs the program in this process's own namespace, unchanged.
    if (ns.isEmpty())
        return argv;
    // For example ns "tx-h1" and argv {"ping", ip} become ip netns exec tx-h1 ping ip.
    return QStringList { QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), ns }
    + argv;
}

} // namespace

QString Lab::scriptsDir()
{
    // A non-empty TARVIK_SOURCE_DIR wins over the scripts folder fixed at build time.
    const QByteArray source = qgetenv("TARVIK_SOURCE_DIR");
    if (!source.isEmpty())
        return QString::fromLocal8Bit(source) + QStringLiteral("/scripts/lab");
    return QStringLiteral(TARVIK_LAB_SCRIPTS_DIR);
}

QString Lab::unavailableReason()
{
    // Checked in this order, so a non-root run outside the harness reports the root problem.
    if (geteuid() != 0)
        return QStringLiteral("the network lab needs root: run the suite with scripts/test.sh");
    if (qgetenv("TARVIK_TEST_HARNESS") != "1")
        return QStringLiteral(
            "the network lab runs only inside the test harness's private namespace: "
            "run the suite with scripts/test.sh");
    return {};
}

bool Lab::ensureUp(QString *error)
{
    QMutexLocker lock(&g_mutex);
    // Once up, later calls return at once without touching the environment or the scripts.
    if (g_up)
        return true;
    // The scripts build (and tear down) the variant this process has chosen.
    qputenv(kVariantVariable, currentVariant().toLocal8Bit());
    const QString reason = unavailableReason();
    if (!reason.isEmpty()) {
        if (error)
            *error = reason;
        return false;
    }
    // Registered only once per process; each atexit registration would run the teardown again.
    if (!g_teardownRegistered) {
        std::atexit(tearDownAtExit);
        g_teardownRegistered = true;
    }
    // Waits up to 180000 ms; a script still running then is killed and counts as a failure.
    const LabRun run = runIn(QString(), { scriptsDir() + QStringLiteral("/lab-up.sh") }, 180000);
    if (!run.finished || run.exitCode != 0) {
        // A test's failure message is cut short; the log keeps all the scripts said.
        qWarning().noquote() << "lab-up.sh" << (run.finished ? "failed" : "did not finish")
                             << "with this output:\n"
                             << QString::fromLocal8Bit(run.err);
        if (error)
            *error = QStringLiteral("the network lab did not come up (lab-up.sh exit %1): %2")
                         .arg(run.exitCode)
                         .arg(QString::fromLocal8Bit(run.err).trimmed());
        return false;
    }
    g_up = true;
    return true;
}

bool Lab::down(QString *error)
{
    QMutexLocker lock(&g_mutex);
    const LabRun run = runIn(QString(), { scriptsDir() + QStringLiteral("/lab-down.sh") }, 30000);
    // Cleared even when the script fails, so the next ensureUp() runs lab-up.sh again and the
    // atexit teardown runs nothing.
    g_up = false;
    if (!run.finished || run.exitCode != 0) {
        if (error)
            *error = QString::fromLocal8Bit(run.err).trimmed();
        return false;
    }
    return true;
}

QString Lab::value(const QString &key)
{
    return plan().value(key);
}

QString Lab::variant()
{
    QMutexLocker lock(&g_mutex);
    return currentVariant();
}

QStringList Lab::variants()
{
    QStringList names = QDir(scriptsDir() + QStringLiteral("/variants"))
                            .entryList({ QStringLiteral("*.env") }, QDir::Files, QDir::Name);
    // chop(4) removes the ".env" suffix, so "x.env" becomes "x".
    for (QString &name : names)
        name.chop(4);
    return names;
}

bool Lab::useVariant(const QString &name, QString *error)
{
    QMutexLocker lock(&g_mutex);
    // The name is checked before anything changes, so an unknown name leaves the lab and the
    // variant as they were; "base" has no file of its own but is accepted.
    if (name != kBase && !variants().contains(name)) {
        if (error)
            *error = QStringLiteral("there is no lab variant named \"%1\" (see %2/variants)")
                         .arg(name, scriptsDir());
        return false;
    }
    const QString before = currentVariant();
    currentVariant() = name;
    // lab-up.sh builds this variant afresh unless a lab of it is up already.
    g_up = false;
    if (!ensureUp(error)) {
        // Both the in-process variant and the exported variable are put back; g_up stays false, so
        // the next ensureUp() builds the earlier variant again.
        currentVariant() = before;
        qputenv(kVariantVariable, before.toLocal8Bit());
        return false;
    }
    return true;
}

QList<LabHost> Lab::hosts()
{
    QList<LabHost> result;
    // LAB_HOSTS is a space-separated list of keys; repeated spaces give no empty entries.
    const QStringList keys
        = value(QStringLiteral("LAB_HOSTS")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &k : keys)
        result.append(host(k));
    return result;
}

LabHost Lab::host(const QString &key)
{
    // Key "h1" reads H1_NS, H1_IP, H1_MAC, H1_NAME and H1_ROLE; a key the plan lacks gives empty
    // fields.
    const QString p = key.toUpper() + QLatin1Char('_');
    LabHost h;
    h.key = key;
    h.ns = value(p + QStringLiteral("NS"));
    h.ip = value(p + QStringLiteral("IP"));
    h.mac = value(p + QStringLiteral("MAC"));
    h.name = value(p + QStringLiteral("NAME"));
    h.role = value(p + QStringLiteral("ROLE"));
    return h;
}

LabHost Lab::hostWithRole(const QString &role)
{
    // The first host in LAB_HOSTS order with that role; a LabHost with empty fields when none has
    // it.
    for (const LabHost &h : hosts()) {
        if (h.role == role)
            return h;
    }
    return {};
}

QString Lab::stateDir()
{
    struct stat st
    {
    };
    // The inode of this process's network namespace names the folder, so each namespace gets its
    // own; empty when it cannot be read.
    if (::stat("/proc/self/ns/net", &st) != 0)
        return {};
    const QByteArray tmp = qgetenv("TMPDIR");
    // For example TMPDIR unset and inode 12345 give /tmp/tarvik-lab-12345.
    return (tmp.isEmpty() ? QStringLiteral("/tmp") : QString::fromLocal8Bit(tmp))
        + QStringLiteral("/tarvik-lab-%1").arg(static_cast<qulonglong>(st.st_ino));
}

LabRun Lab::runIn(const QString &ns, const QStringList &argv, int timeoutMs)
{
    LabRun result;
    // An empty argv returns the defaults: finished false, exit code -1, no output.
    if (argv.isEmpty())
        return result;
    const QStringList full = inNamespace(ns, argv);
    QProcess process;
    process.start(full.first(), full.mid(1));
    // A program that does not start leaves finished false with Qt's error text in err.
    if (!process.waitForStarted(5000)) {
        result.err = process.errorString().toLocal8Bit();
        return result;
    }
    // Closing stdin lets a program that reads it see end of input instead of waiting.
    process.closeWriteChannel();
    // On time-out the program is killed, the output so far is kept and finished stays false.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(3000);
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }
    // A crash counts as not finished even though the program ended.
    result.finished = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

std::unique_ptr<QProcess> Lab::startIn(const QString &ns, const QStringList &argv)
{
    // A LabProcess, so the program is killed when the caller drops the pointer.
    auto process = std::make_unique<LabProcess>();
    // With an empty argv the process is returned without ever being started.
    if (argv.isEmpty())
        return process;
    const QStringList full = inNamespace(ns, argv);
    process->start(full.first(), full.mid(1));
    return process;
}

} // namespace lab
