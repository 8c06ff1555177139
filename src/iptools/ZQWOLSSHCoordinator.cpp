/*
 * Wakes favourites and runs SSH actions on them. Each entry point copies the favourite's fields
 * out of the store through a private-queue context, resolves an internet host name to an IPv4
 * address when needed, and then hands the network work to the thread pool. A wake result comes
 * back to the main thread through runOnMain, finds its caller's report in m_wakeReports by a
 * counter, and ends in endWake. An SSH action is keyed by a job string in m_jobs; the runner
 * reports through the delegate methods, and each pool task schedules endJob on the main thread
 * once the runner returns. m_sessions, guarded by m_sessionsMutex, lets the destructor cancel
 * runners that are still going.
 */
#include "iptools/ZQWOLSSHCoordinator.h"

#include "iptools/FavoritePassword.h"
#include "iptools/IpToolsLogging.h"
#include "model/entities/GlobalData.h"
#include "model/entities/NameText.h"
#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQFavoriteWOL.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "scan/probes/ZQWakeOnLanExecutor.h"

#include <arpa/inet.h>

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>

namespace {

bool isIPv4(const QString &text)
{
    in_addr address {};
    return ::inet_pton(AF_INET, text.toLatin1().constData(), &address) == 1;
}

// The answer may list IPv6 addresses first; the runner speaks IPv4 only.
QString firstIPv4Address(const QStringList &addresses)
{
    // An empty result stands for "no IPv4 address"; the callers of lookUpIPv4 treat it as a failed
    // look-up.
    for (const QString &address : addresses) {
        if (isIPv4(address))
            return address;
    }
    return {};
}

// A host text fit for a URL: not empty, nothing a URL cannot hold.
bool formsURL(const QString &host)
{
    // The trimmed check rejects a blank host; StrictMode rejects text holding characters a URL
    // cannot carry.
    return !host.trimmed().isEmpty() && QUrl(host, QUrl::StrictMode).isValid();
}

// Maps an operation type to the favourite's own flag for that action. An unknown type is never
// busy. The caller must pass a non-null favourite.
bool isBusy(ZQFavoriteWOL *favorite, int operationType)
{
    switch (operationType) {
    case ZQRemoteLoginInterface::Sleep:
        return favorite->isPerformingSleep();
    case ZQRemoteLoginInterface::Shutdown:
        return favorite->isPerformingShutdown();
    case ZQRemoteLoginInterface::CustomCommand:
        return favorite->isPerformingCustomCommand();
    case ZQRemoteLoginInterface::Reboot:
        return favorite->isPerformingRestart();
    default:
        return false;
    }
}

// Null-tolerant because endJob, didFinish and endWithError may pass a Job's QPointer, which is
// null once the favourite object is destroyed or the job is not found.
void setBusy(ZQFavoriteWOL *favorite, int operationType, bool busy)
{
    if (!favorite)
        return;
    switch (operationType) {
    case ZQRemoteLoginInterface::Sleep:
        favorite->setIsPerformingSleep(busy);
        break;
    case ZQRemoteLoginInterface::Shutdown:
        favorite->setIsPerformingShutdown(busy);
        break;
    case ZQRemoteLoginInterface::CustomCommand:
        favorite->setIsPerformingCustomCommand(busy);
        break;
    case ZQRemoteLoginInterface::Reboot:
        favorite->setIsPerformingRestart(busy);
        break;
    default:
        break;
    }
}

} // namespace

// What a job needs of the favourite, read from the store on the main thread.
struct ZQWOLSSHCoordinator::FavoriteCopy
{
    // The favourite's store address, used on the main thread to find the same object again after
    // the work is done.
    QUrl uri;
    ZQWakeOnLanTarget wake;
    QString host;
    bool connectViaInternetEnabled = false;
    // Kept only for the internet route; the local route always uses port 22.
    int internetPortSSH = 22;
    QString sshUsername;
};

// The background context may stay null when there is no store yet; copyFavorite creates it on
// first use.
ZQWOLSSHCoordinator::ZQWOLSSHCoordinator(QObject *parent)
    : QObject(parent)
    , m_knownHostsPath(ZQRemoteLoginInterface::defaultKnownHostsPath())
{
    m_actionQueue.setObjectName(QStringLiteral("com.quillmoss.Tarvik.wolSSHCoordinator.action"));
    // Each SSH action holds a thread for its whole session.
    m_actionQueue.setMaxThreadCount(32);
    if (auto coordinator = GlobalData::sharedInstance()->persistentStoreCoordinator())
        m_cdBackgroundContext = std::make_unique<platform::store::ManagedObjectContext>(
            platform::store::ManagedObjectContext::ConcurrencyType::PrivateQueue,
            std::move(coordinator));
}

// m_closing is set under the lock, so a pool task that has not yet registered its runner returns
// without starting it. Runners already registered are cancelled. waitForDone then blocks until
// every pool task, wake sends included, has returned. Their runOnMain closures hold a QPointer,
// which is null by then, so no report follows.
ZQWOLSSHCoordinator::~ZQWOLSSHCoordinator()
{
    {
        std::lock_guard lock(m_sessionsMutex);
        m_closing = true;
        for (const auto &runner : m_sessions)
            runner->cancel();
    }
    m_actionQueue.waitForDone();
}

// Returns false for a null favourite, one outside any context, one never saved (temporary ID), or
// one the background context cannot fetch by URI. performAndWait blocks the main thread until the
// copy is filled.
bool ZQWOLSSHCoordinator::copyFavorite(ZQFavoriteWOL *favorite, FavoriteCopy *copy)
{
    auto *main = favorite ? favorite->managedObjectContext() : nullptr;
    if (!main || favorite->objectID().isTemporaryID())
        return false;
    // The scan database may have been deleted and started anew since this coordinator was made
    // (the menus' one lives as long as the program): the copy is read from the store that holds
    // the favourite now.
    const std::shared_ptr<platform::store::StoreCoordinator> store
        = main->persistentStoreCoordinator();
    if (store
        && (!m_cdBackgroundContext || m_cdBackgroundContext->persistentStoreCoordinator() != store))
        m_cdBackgroundContext = std::make_unique<platform::store::ManagedObjectContext>(
            platform::store::ManagedObjectContext::ConcurrencyType::PrivateQueue, store);
    // Still null only when neither the favourite nor GlobalData gave a store.
    if (!m_cdBackgroundContext)
        return false;
    copy->uri = main->uriForObject(favorite);
    bool found = false;
    m_cdBackgroundContext->performAndWait([&] {
        auto *again
            = qobject_cast<ZQFavoriteWOL *>(m_cdBackgroundContext->objectWithURI(copy->uri));
        if (!again)
            return;
        // What the main context saved since this context last looked.
        m_cdBackgroundContext->refreshObject(again, false);
        found = true;
        copy->wake.ipAddress = again->ipAddress();
        copy->wake.subnet = again->subnet();
        copy->wake.macAddress = again->macAddress();
        copy->wake.internetPortWOL = quint16(again->internetPortWOL());
        copy->host = again->host();
        copy->connectViaInternetEnabled = again->connectViaInternetEnabled();
        copy->internetPortSSH = int(again->internetPortSSH());
        copy->sshUsername = again->sshUsername();
    });
    return found;
}

// Both the favourite's own switch and the global user default must be on; otherwise everything
// goes over the local network.
bool ZQWOLSSHCoordinator::usesInternetRoute(const FavoriteCopy &copy) const
{
    return copy.connectViaInternetEnabled
        && platform::UserDefaults::standard().boolValue(kInternetConnectModeKey);
}

QString ZQWakeOutcome::headline() const
{
    return sent ? ZQWOLSSHCoordinator::tr("Waking %1...").arg(name)
                : ZQWOLSSHCoordinator::tr("Nothing was sent to %1.").arg(name);
}

// Three cases: nothing sent gives the failure message; no internet address gives the local-only
// sentence; otherwise the sentence names the internet address and port as well.
QString ZQWakeOutcome::details() const
{
    if (!sent)
        return message;
    if (internetAddress.isEmpty())
        return ZQWOLSSHCoordinator::tr("The wake packet for %1 was sent on the local network.")
            .arg(macAddress);
    return ZQWOLSSHCoordinator::tr(
        "The wake packet for %1 was sent on the local network and to %2, port %3.")
        .arg(macAddress, model::escapedForDisplay(internetAddress), QString::number(internetPort));
}

// The report is called on every path. The early ones call it synchronously, before this method
// returns; the others call it later on the main thread.
void ZQWOLSSHCoordinator::wakeFavorite(ZQFavoriteWOL *favorite, WakeReport report)
{
    ZQWakeOutcome outcome;
    const ZQFavoriteContainer *node = favorite ? favorite->container() : nullptr;
    // Told to the user as lists show it: the name may have come from the network.
    outcome.name = node ? model::escapedForDisplay(node->name()) : QString();
    FavoriteCopy copy;
    // With no copy there is no usable URI for endWake, so the failure is posted here with the
    // favourite itself as target.
    if (!copyFavorite(favorite, &copy)) {
        qCWarning(lcIpTools, "Wake: the favourite is not saved, nothing sent");
        outcome.message = tr("Save the favorite before waking it.");
        platform::NotificationCenter::defaultCenter().post(kNotificationWakeFailed, nullptr,
            { { QStringLiteral("target"), QVariant::fromValue(favorite) },
                { QStringLiteral("message"), outcome.message } });
        if (report)
            report(outcome);
        return;
    }
    outcome.macAddress = copy.wake.macAddress;
    // The packet carries the MAC address sixteen times: without one there is nothing to send.
    if (ZQWakeOnLanExecutor::assembleMagicPacket(copy.wake.macAddress).isEmpty()) {
        outcome.message = copy.wake.macAddress.trimmed().isEmpty()
            ? tr("%1 cannot be woken without a MAC address.").arg(outcome.name)
            : tr("%1 cannot be woken: \"%2\" is not a MAC address.")
                  .arg(outcome.name, copy.wake.macAddress);
        endWake(copy.uri, outcome, report);
        return;
    }
    if (!usesInternetRoute(copy)) {
        sendWake(copy, QString(), std::move(outcome), std::move(report));
        return;
    }
    // The host is checked only on the internet route; a local wake never reads it.
    if (!formsURL(copy.host)) {
        qCInfo(lcIpTools, "URL is invalid, aborting wol over internet");
        outcome.message = tr("The internet address \"%1\" is not valid.").arg(copy.host);
        endWake(copy.uri, outcome, report);
        return;
    }
    // A name may keep the wake waiting as long as the name servers do; an address does not.
    if (!isIPv4(copy.host))
        platform::NotificationCenter::defaultCenter().post(kNotificationWakeLookingUp, nullptr,
            { { QStringLiteral("target"), QVariant::fromValue(favorite) },
                { QStringLiteral("host"), copy.host } });
    // The lambda is mutable so it can move outcome and report on into sendWake.
    lookUpIPv4(copy.host,
        [this, copy, outcome = std::move(outcome), report = std::move(report)](
            const QString &address) mutable {
            if (!address.isEmpty()) {
                sendWake(copy, address, std::move(outcome), std::move(report));
                return;
            }
            outcome.message = tr("The address of %1 could not be found.").arg(copy.host);
            endWake(copy.uri, outcome, report);
        });
}

void ZQWOLSSHCoordinator::sendWake(const FavoriteCopy &copy, const QString &internetAddress,
    ZQWakeOutcome outcome, WakeReport report)
{
    // The report stays here, on the main thread, with whatever its caller gave it to hold.
    const quint64 wake = ++m_lastWake;
    m_wakeReports.insert(wake, std::move(report));
    if (!internetAddress.isEmpty()) {
        outcome.internetAddress = internetAddress;
        outcome.internetPort = copy.wake.internetPortWOL;
    }
    const QPointer<ZQWOLSSHCoordinator> self(this);
    // The pool task captures only the QPointer, never this, so it touches nothing of the
    // coordinator off the main thread.
    m_actionQueue.start([self, copy, internetAddress, outcome, wake] {
        const bool sent = internetAddress.isEmpty()
            ? ZQWakeOnLanExecutor::wakeHostLocally(copy.wake)
            : ZQWakeOnLanExecutor::wakeHostViaInternet(copy.wake, internetAddress);
        // Told once the packets left, so that nobody reads "Waking" while nothing was sent.
        platform::runOnMain([self, uri = copy.uri, sent, outcome, wake]() mutable {
            if (!self)
                return;
            outcome.sent = sent;
            if (!sent)
                outcome.message = tr("The wake packet could not be sent.");
            // take removes the entry, so each report is called at most once.
            self->endWake(uri, outcome, self->m_wakeReports.take(wake));
        });
    });
}

// The favourite is looked up again in GlobalData's main context. If it has been removed, the name
// stays as it was when the wake was asked for.
void ZQWOLSSHCoordinator::endWake(const QUrl &uri, ZQWakeOutcome outcome, const WakeReport &report)
{
    auto &center = platform::NotificationCenter::defaultCenter();
    ZQFavoriteWOL *favorite = favoriteForURI(uri.toString());
    // Renamed while its address was looked up or its packets went: told as it is named now.
    if (const ZQFavoriteContainer *node = favorite ? favorite->container() : nullptr)
        outcome.name = model::escapedForDisplay(node->name());
    // WakeStarted needs a live target. WakeFailed is posted even with a null target, so a failure
    // is still told.
    if (outcome.sent) {
        if (favorite)
            center.post(kNotificationWakeStarted, nullptr,
                { { QStringLiteral("target"), QVariant::fromValue(favorite) } });
    } else {
        qCInfo(lcIpTools) << "Wake: nothing sent:" << outcome.message;
        center.post(kNotificationWakeFailed, nullptr,
            { { QStringLiteral("target"), QVariant::fromValue(favorite) },
                { QStringLiteral("message"), outcome.message } });
    }
    if (report)
        report(outcome);
}

// Each look-up is owned by m_lookups under an increasing id, with the coordinator as its parent.
void ZQWOLSSHCoordinator::lookUpIPv4(
    const QString &host, std::function<void(const QString &address)> then)
{
    const quint64 id = ++m_lastLookupID;
    auto lookup = std::make_unique<HostLookup>(this);
    HostLookup *running = lookup.get();
    m_lookups.emplace(id, std::move(lookup));
    running->lookUp(host, [this, id, then = std::move(then)](const QStringList &addresses) {
        // Done with: the look-up goes once this answer has been handled.
        auto done = m_lookups.extract(id);
        then(firstIPv4Address(addresses));
    });
}

void ZQWOLSSHCoordinator::sleepFavorite(
    ZQFavoriteWOL *favorite, const std::optional<QString> &password)
{
    // The three fixed actions pass an empty command; only the custom command uses one.
    runSSHAction(favorite, ZQRemoteLoginInterface::Sleep, {}, password);
}

void ZQWOLSSHCoordinator::shutdownFavorite(
    ZQFavoriteWOL *favorite, const std::optional<QString> &password)
{
    runSSHAction(favorite, ZQRemoteLoginInterface::Shutdown, {}, password);
}

void ZQWOLSSHCoordinator::restartFavorite(
    ZQFavoriteWOL *favorite, const std::optional<QString> &password)
{
    runSSHAction(favorite, ZQRemoteLoginInterface::Reboot, {}, password);
}

void ZQWOLSSHCoordinator::executeCustomCommandOnFavorite(
    ZQFavoriteWOL *favorite, const QString &command, const std::optional<QString> &password)
{
    runSSHAction(favorite, ZQRemoteLoginInterface::CustomCommand, command, password);
}

// The order matters. The busy flag is set before the password is read, which may wait on the
// keychain, so a second press meanwhile is refused as still running. Every early exit after this
// point clears the flag, either directly or through endWithError.
void ZQWOLSSHCoordinator::runSSHAction(ZQFavoriteWOL *favorite, int operationType,
    const QString &command, const std::optional<QString> &knownPassword)
{
    if (!favorite)
        return;
    if (isBusy(favorite, operationType)) {
        qCInfo(lcIpTools, "The same action is still running on this favourite; not sent");
        if (m_delegate)
            m_delegate->zqWOLSSHCoordinatorActionStillRunning(this, favorite, operationType);
        return;
    }
    setBusy(favorite, operationType, true);
    QString trouble;
    // A password handed over is used only while the favourite still exists; otherwise the password
    // is read again.
    const std::optional<QString> password = knownPassword && !iptools::isGone(favorite)
        ? knownPassword
        : iptools::readSshPassword(favorite, &trouble);
    // When no password comes back, the flag is cleared and nothing is reported.
    if (!password) {
        setBusy(favorite, operationType, false);
        return;
    }
    if (!trouble.isEmpty()) {
        endWithError(favorite, operationType, trouble);
        return;
    }
    FavoriteCopy copy;
    if (!copyFavorite(favorite, &copy)) {
        setBusy(favorite, operationType, false);
        if (m_delegate)
            m_delegate->zqWOLSSHCoordinatorErrorDuringSSHWithMessage(
                this, tr("Save the favorite before sending it a command."), favorite);
        return;
    }
    const bool internet = usesInternetRoute(copy);
    if (internet && !formsURL(copy.host)) {
        qCInfo(lcIpTools, "URL is invalid, aborting wol over internet");
        endWithError(favorite, operationType,
            tr("The internet address \"%1\" is not valid.").arg(copy.host));
        return;
    }
    if (!internet && !isIPv4(copy.wake.ipAddress)) {
        endWithError(
            favorite, operationType, tr("\"%1\" is not an IPv4 address.").arg(copy.wake.ipAddress));
        return;
    }
    // Example: with the internet route and internetPortSSH 2222, the session uses 2222; on the
    // local route it always uses 22.
    const int port = internet ? copy.internetPortSSH : 22;
    // The job id is a decimal counter string. It becomes the runner's unique ID, which is how the
    // runner's reports find their favourite again.
    const QString job = QString::number(++m_lastJob);
    // Recorded before any session or look-up starts, so every later report and endJob can find it.
    m_jobs.insert(job, { favorite, operationType });
    if (!internet) {
        startSession(job, copy, copy.wake.ipAddress, port, *password, operationType, command);
        return;
    }
    if (!isIPv4(copy.host))
        platform::NotificationCenter::defaultCenter().post(kNotificationSSHOperationChangedStatus,
            nullptr,
            { { QStringLiteral("status"),
                  tr("Looking up the address of %1...").arg(model::escapedForDisplay(copy.host)) },
                { QStringLiteral("target"), QVariant::fromValue(favorite) } });
    // The copy from the store has no password kept in memory only: the caller's favourite has.
    lookUpIPv4(copy.host,
        [this, job, copy, port, password = *password, operationType, command](
            const QString &address) {
            if (!address.isEmpty()) {
                startSession(job, copy, address, port, password, operationType, command);
                return;
            }
            // The favourite is taken from the job, which is null if it has gone. endJob then
            // forgets the job; its second setBusy does no harm.
            endWithError(m_jobs.value(job).favorite, operationType,
                tr("The address of %1 could not be found.").arg(copy.host));
            endJob(job);
        });
}

void ZQWOLSSHCoordinator::startSession(const QString &job, const FavoriteCopy &copy,
    const QString &address, int port, const QString &password, int operationType,
    const QString &command)
{
    const QPointer<ZQWOLSSHCoordinator> self(this);
    // The runner is shared by the pool task and m_sessions, so the destructor can cancel it while
    // it runs.
    auto runner = std::make_shared<ZQRemoteLoginInterface>(address, copy.sshUsername, password);
    runner->setDelegate(this);
    runner->setUniqueID(job);
    runner->setPort(port);
    runner->setKnownHostsPath(m_knownHostsPath);
    runner->setLoginTimeoutMs(m_loginTimeoutMs);
    runner->setKeepAliveIntervalSeconds(m_keepAliveIntervalSeconds);
    // The pool task uses this for the mutex and m_sessions; the destructor waits on the pool
    // before these members go.
    m_actionQueue.start([this, self, runner, job, operationType, command] {
        // Every way out ends the job, after the runner's last report (each is delivered
        // before the runner goes on).
        const auto end = qScopeGuard([self, job] {
            platform::runOnMain([self, job] {
                if (self)
                    self->endJob(job);
            });
        });
        {
            std::lock_guard lock(m_sessionsMutex);
            // When the coordinator is closing, the runner never starts. Because it is not in
            // m_sessions, no cancel reaches it either.
            if (m_closing)
                return;
            m_sessions.insert(runner);
        }
        switch (operationType) {
        case ZQRemoteLoginInterface::Sleep:
            runner->sleep();
            break;
        case ZQRemoteLoginInterface::Shutdown:
            runner->shutdown();
            break;
        case ZQRemoteLoginInterface::Reboot:
            runner->reboot();
            break;
        // CustomCommand and any unlisted type both run the custom command.
        default:
            runner->customCommand(command);
            break;
        }
        // Removed once the action returns, so the destructor cancels only runners that are still
        // running.
        std::lock_guard lock(m_sessionsMutex);
        m_sessions.erase(runner);
    });
}

// Clears the flag first. The delegate gets the favourite only while it is still in a context and
// not deleted; otherwise it gets null.
void ZQWOLSSHCoordinator::endWithError(
    ZQFavoriteWOL *favorite, int operationType, const QString &message)
{
    setBusy(favorite, operationType, false);
    const bool shown = favorite && favorite->managedObjectContext() && !favorite->isDeleted();
    if (m_delegate)
        m_delegate->zqWOLSSHCoordinatorErrorDuringSSHWithMessage(
            this, message, shown ? favorite : nullptr);
}

// take gives a default Job with a null favourite when the id is unknown; setBusy ignores that.
void ZQWOLSSHCoordinator::endJob(const QString &job)
{
    const Job ended = m_jobs.take(job);
    // This end comes after the job's last report, which already cleared the mark: the same
    // command run again on the same favourite since then keeps its own.
    for (const Job &other : std::as_const(m_jobs))
        if (other.favorite == ended.favorite && other.operationType == ended.operationType)
            return;
    setBusy(ended.favorite, ended.operationType, false);
}

// Always looks in GlobalData's main context, whichever context the favourite was first read from.
ZQFavoriteWOL *ZQWOLSSHCoordinator::favoriteForURI(const QString &uri) const
{
    auto *main = GlobalData::sharedInstance()->managedObjectContext();
    return main ? qobject_cast<ZQFavoriteWOL *>(main->objectWithURI(QUrl(uri))) : nullptr;
}

ZQFavoriteWOL *ZQWOLSSHCoordinator::shownFavorite(const QString &job) const
{
    ZQFavoriteWOL *favorite = m_jobs.value(job).favorite;
    return favorite && favorite->managedObjectContext() && !favorite->isDeleted() ? favorite
                                                                                  : nullptr;
}

// The target is null once the favourite is removed. The exit status and exit signal are added only
// to the finished notification, and only when the runner has them.
void ZQWOLSSHCoordinator::postStatus(const QString &name, ZQRemoteLoginInterface *runner)
{
    QVariantMap info { { QStringLiteral("status"), runner->currentActivityString() },
        { QStringLiteral("target"), QVariant::fromValue(shownFavorite(runner->uniqueID())) } };
    if (name == kNotificationSSHOperationFinished && runner->exitStatus())
        info.insert(QStringLiteral("exitStatus"), *runner->exitStatus());
    if (name == kNotificationSSHOperationFinished && !runner->exitSignal().isEmpty())
        info.insert(QStringLiteral("exitSignal"), runner->exitSignal());
    platform::NotificationCenter::defaultCenter().post(name, nullptr, info);
}

void ZQWOLSSHCoordinator::zqRemoteLoginInterfaceErrorOccured(
    ZQRemoteLoginInterface *runner, const QString &message)
{
    // The operation type comes from the runner, and the favourite comes from the job its unique ID
    // names.
    endWithError(m_jobs.value(runner->uniqueID()).favorite, runner->operationType(), message);
}

void ZQWOLSSHCoordinator::didConnect(ZQRemoteLoginInterface *runner)
{
    postStatus(kNotificationSSHOperationChangedStatus, runner);
}

void ZQWOLSSHCoordinator::didLogin(ZQRemoteLoginInterface *runner)
{
    postStatus(kNotificationSSHOperationChangedStatus, runner);
}

void ZQWOLSSHCoordinator::didFinish(ZQRemoteLoginInterface *runner)
{
    // Cleared before the finished notification is posted, so listeners already see the favourite
    // free for the same action.
    setBusy(m_jobs.value(runner->uniqueID()).favorite, runner->operationType(), false);
    postStatus(kNotificationSSHOperationFinished, runner);
}

bool ZQWOLSSHCoordinator::zqRemoteLoginInterfaceShouldAcceptHostKey(ZQRemoteLoginInterface *runner,
    const QString &host, int port, const QString &fingerprint, std::function<void(bool)> answer)
{
    // With no delegate the key is refused and answer is never called.
    if (!m_delegate)
        return false;
    return m_delegate->zqWOLSSHCoordinatorShouldAcceptHostKey(
        this, shownFavorite(runner->uniqueID()), host, port, fingerprint, std::move(answer));
}
