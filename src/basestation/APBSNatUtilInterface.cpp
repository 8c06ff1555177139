/*
 * Runs the external port-mapping tool for one base station and turns its property-list output into
 * port forwardings and WAN, LAN and USB status. updateData starts one run at a time on the thread
 * pool: runTool runs the process under a deadline and an output cap, resultsFromOutput parses and
 * type-checks the answer, and the outcome is posted back to the main thread. There it reaches the
 * delegate only if cancel was not called since the run began. The generation counter, the
 * in-progress flag and the last failure text are the state these calls share on the main thread.
 */
#include "basestation/APBSNatUtilInterface.h"

#include "basestation/BaseStationContract.h"
#include "basestation/BaseStationLog.h"
#include "platform/ChildProcess.h"
#include "platform/Dispatch.h"
#include "platform/PropertyList.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace {

// How a run ended; every outcome but Ok skips parsing and becomes a failure message in updateData.
enum class Outcome
{
    Ok,
    NotStarted,
    TimedOut,
    TooMuch,
    BadExit
};

struct Run
{
    Outcome outcome = Outcome::Ok;
    QByteArray output;
};

Run runTool(const QStringList &arguments, int timeoutMs)
{
    Run run;
    // The tool is looked up by name on the search path for each run; not finding it counts the
    // same as failing to start.
    const QString program = QStandardPaths::findExecutable(basestation::contract::kNatTool);
    if (program.isEmpty()) {
        run.outcome = Outcome::NotStarted;
        return run;
    }
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    platform::keepOnlyStandardDescriptors(process);
    process.start(program, arguments);
    if (!process.waitForStarted(5000)) {
        run.outcome = Outcome::NotStarted;
        return run;
    }
    // Closing stdin gives the tool end of file at once, so a tool that reads input does not wait
    // for more.
    process.closeWriteChannel();
    const QDeadlineTimer deadline(timeoutMs);
    // Waits in slices of at most one second so the deadline and the output cap are checked often;
    // e.g. a 30000 ms timeout allows about thirty waits while the tool stays silent.
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) {
            run.outcome = Outcome::TimedOut;
            break;
        }
        process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
        run.output += process.readAllStandardOutput();
        if (run.output.size() > APBSNatUtilInterface::kMaxOutputBytes) {
            run.outcome = Outcome::TooMuch;
            break;
        }
    }
    // A timed-out or oversized run is killed and reaped, and updateData never parses what it
    // printed.
    if (run.outcome != Outcome::Ok) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    // Picks up output written between the last read and exit, so the cap is checked once more on
    // the full text.
    run.output += process.readAllStandardOutput();
    // A run within the cap still fails when the tool crashed or exited with a non-zero code.
    if (run.output.size() > APBSNatUtilInterface::kMaxOutputBytes)
        run.outcome = Outcome::TooMuch;
    else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        run.outcome = Outcome::BadExit;
    return run;
}

// Values "as the tool gives them": a text, a number or a truth value, nothing nested.
bool isScalar(const QVariant &v)
{
    // Only these four variant types pass; an integer held as QMetaType::Int, or a nested list or
    // dictionary, fails.
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isString(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}

bool isBool(const QVariant &v)
{
    return v.typeId() == QMetaType::Bool;
}

bool isStringList(const QVariant &v)
{
    // An empty list passes, since all_of holds when there are no elements.
    if (v.typeId() != QMetaType::QVariantList)
        return false;
    const QVariantList list = v.toList();
    return std::all_of(list.cbegin(), list.cend(), isString);
}

bool isMap(const QVariant &v)
{
    return v.typeId() == QMetaType::QVariantMap;
}

// Checks each present key of a dictionary with its test; false names the first bad key.
template<typename Check>
bool checkKeys(
    const QVariantMap &map, std::initializer_list<const char *> keys, Check check, QString *bad)
{
    // Absent keys pass, so every key is optional, and keys are tried in the listed order.
    for (const char *key : keys) {
        const auto it = map.constFind(QLatin1String(key));
        if (it != map.constEnd() && !check(*it)) {
            *bad = QLatin1String(key);
            return false;
        }
    }
    return true;
}

bool fail(QString *error, const QString &why)
{
    // error may be null, in which case only false comes back.
    if (error)
        *error = why;
    return false;
}

} // namespace

APBSStaticPortForwarding APBSStaticPortForwarding::portForwardingWithDictionary(
    const QVariantMap &entry)
{
    APBSStaticPortForwarding f;
    // Called on rows that resultsFromPropertyList has type-checked; missing keys become empty
    // strings or false.
    f.advertiseService = entry.value(QStringLiteral("advertiseService")).toBool();
    f.description = entry.value(QStringLiteral("description")).toString();
    f.entryEnabled = entry.value(QStringLiteral("entryEnabled")).toBool();
    f.hosts = entry.value(QStringLiteral("hosts")).toStringList();
    // ipAddress is the first host; with no hosts it keeps its default.
    if (!f.hosts.isEmpty())
        f.ipAddress = f.hosts.first();
    f.serviceName = entry.value(QStringLiteral("serviceName")).toString();
    f.serviceType = entry.value(QStringLiteral("serviceType")).toString();
    f.tcpPrivatePorts = entry.value(QStringLiteral("tcpPrivatePorts")).toString();
    f.tcpPublicPorts = entry.value(QStringLiteral("tcpPublicPorts")).toString();
    f.udpPrivatePorts = entry.value(QStringLiteral("udpPrivatePorts")).toString();
    f.udpPublicPorts = entry.value(QStringLiteral("udpPublicPorts")).toString();
    return f;
}

APBSNatUtilInterface::APBSNatUtilInterface(QObject *parent)
    : QObject(parent)
{ }

APBSNatUtilInterface::~APBSNatUtilInterface() = default;

QStringList APBSNatUtilInterface::argumentsFor(const QString &name, const QString &password)
{
    // Example: name "Office" and no password give -x -n Office -s -m; a password adds -a and the
    // password after the name.
    QStringList args { QStringLiteral("-x"), QStringLiteral("-n"), name };
    if (!password.isEmpty())
        args << QStringLiteral("-a") << password;
    args << QStringLiteral("-s") << QStringLiteral("-m");
    return args;
}

QString APBSNatUtilInterface::escapeString(const QString &text)
{
    static const QString special = QStringLiteral("\\!$&\"'*(){[|;<>?~` ");
    QString out = text;
    for (const QChar c : special)
        out.replace(c, QStringLiteral("\\") + c);
    return out;
}

void APBSNatUtilInterface::updateData()
{
    // A second call during a run is ignored; the flag is cleared only when the run's result
    // reaches the main thread, even after cancel.
    if (m_updateInProgress)
        return;
    m_updateInProgress = true;
    m_lastFailure.clear();
    emit updateInProgressChanged(true);
    // Name, password, timeout and generation are copied here so the worker reads no member of this
    // object.
    const QStringList arguments = argumentsFor(m_baseStationName, m_baseStationPassword);
    const int timeoutMs = m_timeoutMs;
    const quint64 generation = m_generation;
    // The QPointer lets the main-thread callback notice that this object was destroyed during the
    // run.
    QPointer<APBSNatUtilInterface> self(this);
    platform::runOnPool([self, generation, arguments, timeoutMs] {
        const Run run = runTool(arguments, timeoutMs);
        std::optional<APBSNatUtilResults> results;
        QString error;
        QString failure;
        switch (run.outcome) {
        case Outcome::Ok:
            // A parse or type error is logged and becomes a failure; results stays empty, which
            // sends the delegate the failure call.
            results = resultsFromOutput(run.output, &error);
            if (!results) {
                qCWarning(lcBaseStation, "Natutil: error reading plist: %s", qPrintable(error));
                failure = tr("The port-mapping tool's answer could not be read.");
            }
            break;
        case Outcome::NotStarted:
            qCWarning(lcBaseStation, "Natutil: the tool could not be started");
            failure = tr("The port-mapping tool could not be started.");
            break;
        case Outcome::TimedOut:
            qCWarning(lcBaseStation, "Natutil: no answer in time; the run was stopped");
            failure = tr("The port-mapping tool did not answer in time; its run was stopped.");
            break;
        case Outcome::TooMuch:
            qCWarning(lcBaseStation, "Natutil: output too long; the run was stopped");
            failure = tr("The port-mapping tool's answer was too long; its run was stopped.");
            break;
        case Outcome::BadExit:
            qCWarning(lcBaseStation, "Natutil: the tool failed");
            failure = tr("The port-mapping tool failed.");
            break;
        }
        platform::runOnMain([self, generation, results, failure] {
            if (!self)
                return;
            // A run started before cancel() has a stale generation: it still clears the
            // in-progress flag but leaves the last failure and the delegate alone.
            const bool current = self->m_generation == generation;
            if (current)
                self->m_lastFailure = failure;
            self->m_updateInProgress = false;
            emit self->updateInProgressChanged(false);
            if (!current || !self->m_delegate)
                return;
            // Exactly one of the two delegate calls is made for a current run.
            if (results)
                self->m_delegate->apbsNatUtilInterfaceDidGetResults(self, *results);
            else
                self->m_delegate->apbsNatUtilInterfaceDidFailToUpdate(self);
        });
    });
}

void APBSNatUtilInterface::cancel()
{
    // Does not stop the running tool; it only makes its result stale, and updateData stays blocked
    // until that run returns.
    ++m_generation;
    m_lastFailure.clear();
}

std::optional<APBSNatUtilResults> APBSNatUtilInterface::resultsFromOutput(
    const QByteArray &output, QString *error)
{
    QString parseError;
    const QVariant plist = platform::PropertyList::parse(output, &parseError);
    // An unreadable property list reports the parser's own error text.
    if (!plist.isValid()) {
        if (error)
            *error = parseError;
        return std::nullopt;
    }
    return resultsFromPropertyList(plist, error);
}

std::optional<APBSNatUtilResults> APBSNatUtilInterface::resultsFromPropertyList(
    const QVariant &plist, QString *error)
{
    // Every section is optional: a missing status, wan, lan, usb or portTable leaves that part of
    // the results empty, but a present one of the wrong type rejects the whole answer.
    if (!isMap(plist)) {
        fail(error, QStringLiteral("the output is not a dictionary"));
        return std::nullopt;
    }
    const QVariantMap top = plist.toMap();
    APBSNatUtilResults results;
    QString bad;
    // Builds the error with its path, e.g. "wrong type at status/wan/ipLink", and returns nullopt
    // for the caller to pass on.
    auto wrongType = [&](const QString &where) {
        fail(error, QStringLiteral("wrong type at %1").arg(where));
        return std::nullopt;
    };

    if (top.contains(QStringLiteral("status"))) {
        const QVariant statusValue = top.value(QStringLiteral("status"));
        if (!isMap(statusValue))
            return wrongType(QStringLiteral("status"));
        const QVariantMap status = statusValue.toMap();
        if (status.contains(QStringLiteral("wan"))) {
            const QVariant v = status.value(QStringLiteral("wan"));
            if (!isMap(v))
                return wrongType(QStringLiteral("status/wan"));
            const QVariantMap wan = v.toMap();
            if (!checkKeys(wan,
                    { "ipConnection", "ipLink", "link", "upSpeed", "downSpeed", "domain",
                        "ipAddress", "connection" },
                    isScalar, &bad))
                return wrongType(QStringLiteral("status/wan/") + bad);
            // DNSServers may be a single string or a list of strings.
            if (!checkKeys(
                    wan, { "DNSServers" },
                    [](const QVariant &d) { return isString(d) || isStringList(d); }, &bad))
                return wrongType(QStringLiteral("status/wan/") + bad);
            APBSNetworkInterfaceStatus s;
            // Values are kept as variants of whatever scalar type passed the check.
            s.ipConnection = wan.value(QStringLiteral("ipConnection"));
            s.ipLink = wan.value(QStringLiteral("ipLink"));
            s.link = wan.value(QStringLiteral("link"));
            s.upSpeed = wan.value(QStringLiteral("upSpeed"));
            s.downSpeed = wan.value(QStringLiteral("downSpeed"));
            s.domain = wan.value(QStringLiteral("domain"));
            s.ipAddress = wan.value(QStringLiteral("ipAddress"));
            s.connectionType = wan.value(QStringLiteral("connection"));
            s.dnsServer = wan.value(QStringLiteral("DNSServers"));
            results.wan = s;
        }
        if (status.contains(QStringLiteral("lan"))) {
            const QVariant v = status.value(QStringLiteral("lan"));
            if (!isMap(v))
                return wrongType(QStringLiteral("status/lan"));
            const QVariantMap lan = v.toMap();
            if (!checkKeys(lan, { "dhcpForwarding", "dhcpConfigurable" }, isBool, &bad)
                || !checkKeys(lan, { "netMask" }, isScalar, &bad))
                return wrongType(QStringLiteral("status/lan/") + bad);
            APBSNetworkInterfaceStatus s;
            // An absent flag reads as false.
            s.dhcpForwarding = lan.value(QStringLiteral("dhcpForwarding")).toBool();
            s.dhcpConfigurable = lan.value(QStringLiteral("dhcpConfigurable")).toBool();
            s.netmask = lan.value(QStringLiteral("netMask"));
            results.lan = s;
        }
        if (status.contains(QStringLiteral("usb"))) {
            const QVariant v = status.value(QStringLiteral("usb"));
            if (!isMap(v))
                return wrongType(QStringLiteral("status/usb"));
            const QVariantMap usb = v.toMap();
            if (!checkKeys(usb, { "usbFlags" }, isScalar, &bad))
                return wrongType(QStringLiteral("status/usb/") + bad);
            // usbFlags is set only when present, so an absent key leaves the field untouched.
            if (usb.contains(QStringLiteral("usbFlags")))
                results.usbFlags = usb.value(QStringLiteral("usbFlags"));
        }
    }

    if (top.contains(QStringLiteral("portTable"))) {
        const QVariant table = top.value(QStringLiteral("portTable"));
        if (table.typeId() != QMetaType::QVariantList)
            return wrongType(QStringLiteral("portTable"));
        const QVariantList rows = table.toList();
        for (int i = 0; i < rows.size(); ++i) {
            // One bad row fails the whole table, with a path such as portTable/2/hosts naming the
            // row index and the key.
            const QString where = QStringLiteral("portTable/%1").arg(i);
            if (!isMap(rows.at(i)))
                return wrongType(where);
            const QVariantMap row = rows.at(i).toMap();
            if (!checkKeys(row, { "advertiseService", "entryEnabled" }, isBool, &bad)
                || !checkKeys(row,
                    { "description", "serviceName", "serviceType", "tcpPrivatePorts",
                        "tcpPublicPorts", "udpPrivatePorts", "udpPublicPorts" },
                    isScalar, &bad)
                || !checkKeys(row, { "hosts" }, isStringList, &bad))
                return wrongType(where + QLatin1Char('/') + bad);
            // Rows are appended in table order.
            results.portForwardings.append(
                APBSStaticPortForwarding::portForwardingWithDictionary(row));
        }
    }
    return results;
}
