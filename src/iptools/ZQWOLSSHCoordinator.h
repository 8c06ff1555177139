#pragma once

#include "iptools/ZQRemoteLoginInterface.h"
#include "model/net/HostLookup.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

class ZQFavoriteWOL;
class ZQWOLSSHCoordinator;

// How one wake asked for ended: the packets left, or why none did.
struct ZQWakeOutcome
{
    bool sent = false;
    // The favourite's name at the end (renamed meanwhile, it is told by its new name), or when
    // the wake was asked for, should it be gone by the end.
    QString name;
    QString macAddress;
    // The internet address the second packet went to; empty on the local network alone.
    QString internetAddress;
    quint16 internetPort = 0;
    // Why nothing was sent.
    QString message;

    // One line for an alert's title, and the sentence under it.
    QString headline() const;
    QString details() const;
};

namespace platform::store {
class ManagedObjectContext;
}

class ZQWOLSSHCoordinatorDelegate
{
public:
    virtual ~ZQWOLSSHCoordinatorDelegate() = default;

    // An SSH action on the favourite (of the main context) failed; its busy flag is cleared.
    virtual void zqWOLSSHCoordinatorErrorDuringSSHWithMessage(
        ZQWOLSSHCoordinator *coordinator, const QString &message, ZQFavoriteWOL *wolFavorite)
        = 0;

    // An action of the same kind (a ZQRemoteLoginInterface::OperationType) still runs on the
    // favourite, so this one was not sent.
    virtual void zqWOLSSHCoordinatorActionStillRunning(
        ZQWOLSSHCoordinator *coordinator, ZQFavoriteWOL *wolFavorite, int operationType)
    {
        Q_UNUSED(coordinator)
        Q_UNUSED(wolFavorite)
        Q_UNUSED(operationType)
    }

    // The favourite's host showed an SSH key seen for the first time (see
    // ZQRemoteLoginInterfaceDelegate::zqRemoteLoginInterfaceShouldAcceptHostKey). Without an
    // answer the key is refused.
    virtual bool zqWOLSSHCoordinatorShouldAcceptHostKey(ZQWOLSSHCoordinator *coordinator,
        ZQFavoriteWOL *wolFavorite, const QString &host, int port, const QString &fingerprint,
        std::function<void(bool)> answer)
    {
        Q_UNUSED(coordinator)
        Q_UNUSED(wolFavorite)
        Q_UNUSED(host)
        Q_UNUSED(port)
        Q_UNUSED(fingerprint)
        Q_UNUSED(answer)
        return false;
    }
};

// Wakes a favourite or runs an SSH action on it, over the local network or through the
// internet, each action as one job on a thread pool of its own. Entry points and reports are
// on the main thread; progress goes out as notifications (object nil), SSH errors to the
// delegate, and a wake's end also to the report its caller gave. A host name is looked up before
// the job starts, by a look-up that is abandoned when the coordinator goes: a name server that does
// not answer never holds up the end. A favourite's "performing" flag for an action is set while it
// runs and cleared at every end; a second action of the same kind on a favourite that is still busy
// is not sent, and the delegate is told. Destroying the coordinator ends running sessions without
// any further report.
class ZQWOLSSHCoordinator : public QObject, public ZQRemoteLoginInterfaceDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQWOLSSHCoordinator)

public:
    // A wake packet left for the favourite ("target").
    static inline const QString kNotificationWakeStarted
        = QStringLiteral("kZQWOLSSHCoordinatorNotificationWakeStarted");
    // The wake of the favourite ("target") waits for the look-up of its internet address
    // ("host"), which may take as long as the name servers do.
    static inline const QString kNotificationWakeLookingUp
        = QStringLiteral("kZQWOLSSHCoordinatorNotificationWakeLookingUp");
    // No wake packet left for the favourite ("target"); "message" says why.
    static inline const QString kNotificationWakeFailed
        = QStringLiteral("kZQWOLSSHCoordinatorNotificationWakeFailed");
    // An SSH action's progress ("status") on the favourite ("target", nil once removed).
    static inline const QString kNotificationSSHOperationChangedStatus
        = QStringLiteral("kZQWOLSSHCoordinatorNotificationSSHOperationChangedStatus");
    static inline const QString kNotificationSSHOperationFinished
        = QStringLiteral("kZQWOLSSHCoordinatorNotificationSSHOperationFinished");
    static inline const QString kInternetConnectModeKey
        = QStringLiteral("pWOLInternetConnectModeEnabled");

    explicit ZQWOLSSHCoordinator(QObject *parent = nullptr);
    ~ZQWOLSSHCoordinator() override;

    ZQWOLSSHCoordinatorDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQWOLSSHCoordinatorDelegate *delegate) { m_delegate = delegate; }
    QThreadPool *actionQueue() { return &m_actionQueue; }
    platform::store::ManagedObjectContext *cdBackgroundContext() const
    {
        return m_cdBackgroundContext.get();
    }

    // Told once, on the main thread, how a wake ended, unless the coordinator goes first.
    using WakeReport = std::function<void(const ZQWakeOutcome &outcome)>;

    // Favourites of GlobalData's main context, on the main thread.
    void wakeFavorite(ZQFavoriteWOL *favorite, WakeReport report = {});
    // The SSH actions read the favourite's password, unless the caller has just read it for
    // the same press and hands it over: one press asks the keychain once, and waits on it once.
    void sleepFavorite(ZQFavoriteWOL *favorite, const std::optional<QString> &password = {});
    void shutdownFavorite(ZQFavoriteWOL *favorite, const std::optional<QString> &password = {});
    void restartFavorite(ZQFavoriteWOL *favorite, const std::optional<QString> &password = {});
    void executeCustomCommandOnFavorite(ZQFavoriteWOL *favorite, const QString &command,
        const std::optional<QString> &password = {});

    // Where runners keep the host keys they trust (tests move it).
    void setKnownHostsPath(const QString &path) { m_knownHostsPath = path; }
    // How long a host may keep runners waiting (see ZQRemoteLoginInterface; tests shorten it).
    void setSessionLimits(int loginTimeoutMs, int keepAliveIntervalSeconds)
    {
        m_loginTimeoutMs = loginTimeoutMs;
        m_keepAliveIntervalSeconds = keepAliveIntervalSeconds;
    }

    // ZQRemoteLoginInterfaceDelegate, on the main thread.
    void zqRemoteLoginInterfaceErrorOccured(
        ZQRemoteLoginInterface *runner, const QString &message) override;
    void didConnect(ZQRemoteLoginInterface *runner) override;
    void didLogin(ZQRemoteLoginInterface *runner) override;
    void didFinish(ZQRemoteLoginInterface *runner) override;
    bool zqRemoteLoginInterfaceShouldAcceptHostKey(ZQRemoteLoginInterface *runner,
        const QString &host, int port, const QString &fingerprint,
        std::function<void(bool)> answer) override;

private:
    struct FavoriteCopy;

    // One SSH action on its way: the favourite it runs on, held by identity. A favourite
    // removed meanwhile is not found again by its address, yet Undo brings back this very
    // object, which must then not stay busy.
    struct Job
    {
        QPointer<ZQFavoriteWOL> favorite;
        int operationType = 0;
    };

    void runSSHAction(ZQFavoriteWOL *favorite, int operationType, const QString &command,
        const std::optional<QString> &knownPassword);
    void startSession(const QString &job, const FavoriteCopy &copy, const QString &address,
        int port, const QString &password, int operationType, const QString &command);
    void sendWake(const FavoriteCopy &copy, const QString &internetAddress, ZQWakeOutcome outcome,
        WakeReport report);
    // The notification for the favourite at uri (none once it is removed), then the report.
    void endWake(const QUrl &uri, ZQWakeOutcome outcome, const WakeReport &report);
    // The host's first IPv4 address (empty when it has none) to `then`, on the main thread,
    // unless this coordinator goes first.
    void lookUpIPv4(const QString &host, std::function<void(const QString &address)> then);
    bool copyFavorite(ZQFavoriteWOL *favorite, FavoriteCopy *copy);
    bool usesInternetRoute(const FavoriteCopy &copy) const;
    void endWithError(ZQFavoriteWOL *favorite, int operationType, const QString &message);
    // The job's end, whatever way it went: its busy flag is cleared and it is forgotten.
    void endJob(const QString &job);
    // The job's favourite while it is in the main context (nil once removed).
    ZQFavoriteWOL *shownFavorite(const QString &job) const;
    // The wake target by its address in the store, once the packets left (nil once removed).
    ZQFavoriteWOL *favoriteForURI(const QString &uri) const;
    void postStatus(const QString &name, ZQRemoteLoginInterface *runner);

    ZQWOLSSHCoordinatorDelegate *m_delegate = nullptr;
    QThreadPool m_actionQueue;
    std::unique_ptr<platform::store::ManagedObjectContext> m_cdBackgroundContext;
    QString m_knownHostsPath;
    int m_loginTimeoutMs = ZQRemoteLoginInterface::kLoginTimeoutMs;
    int m_keepAliveIntervalSeconds = ZQRemoteLoginInterface::kKeepAliveIntervalSeconds;

    std::map<quint64, std::unique_ptr<HostLookup>> m_lookups; // <lookup id, running look-up>
    quint64 m_lastLookupID = 0;
    QHash<QString, Job> m_jobs; // <runner's unique ID, its job>; main thread
    // <wake, its report> while its packets go; main thread
    QHash<quint64, WakeReport> m_wakeReports;
    quint64 m_lastWake = 0;
    quint64 m_lastJob = 0;

    std::mutex m_sessionsMutex;
    std::set<std::shared_ptr<ZQRemoteLoginInterface>> m_sessions; // running SSH actions
    bool m_closing = false;
};
