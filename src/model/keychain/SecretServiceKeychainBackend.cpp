#include "model/keychain/SecretServiceKeychainBackend.h"

#include "platform/Logging.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace keychain {

namespace {

const QString kSecretsService = QStringLiteral("org.freedesktop.secrets");
// The schema and attribute names under which QtKeychain files its items.
const QString kSchema = QStringLiteral("org.qt.keychain");
const QString kServiceAttribute = QStringLiteral("server");
const QString kAccountAttribute = QStringLiteral("user");

// A Secret Service that waits on an unlock prompt nobody can answer must not hang the caller.
constexpr int kJobTimeoutMs = 20000;

using StringMap = QMap<QString, QString>;

// Runs the job to its end in a local event loop; `collect` reads a successful job's result.
// The job deletes itself when it finishes, also when it finishes only after the time-out, and
// then reaches nothing of this call.
bool runJob(
    QKeychain::Job *job, Status *status, const std::function<void(QKeychain::Job *)> &collect = {})
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString errorText;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *done) {
        finished = true;
        error = done->error();
        errorText = done->errorString();
        if (error == QKeychain::NoError && collect)
            collect(done);
        loop.quit();
    });
    QTimer::singleShot(kJobTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec();
    if (!finished) {
        *status = { QKeychain::OtherError,
            QCoreApplication::translate("ZQKeychain", "The keychain did not answer.") };
        return false;
    }
    if (error != QKeychain::NoError) {
        *status = { error, errorText };
        return false;
    }
    return true;
}

QDBusMessage callSecrets(const QString &path, const QString &interface, const QString &method,
    const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kSecretsService, path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

QVariant itemProperty(const QString &path, const QString &name)
{
    const QDBusMessage reply = callSecrets(path, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"), { QStringLiteral("org.freedesktop.Secret.Item"), name });
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// Hears how an unlock prompt of the Secret Service ended.
class PromptWatcher : public QObject
{
    Q_OBJECT

public:
    bool completed = false;
    bool dismissed = false;

public slots:
    void completedWith(bool wasDismissed, const QDBusVariant &)
    {
        completed = true;
        dismissed = wasDismissed;
        emit ended();
    }

signals:
    void ended();
};

// QtKeychain lets the Secret Service library unlock a locked item by a prompt of its own, and
// that library reports a dismissed prompt as "no such item", and keeps a prompt nobody
// answered on screen after our time-out (the next read adds a second one). So the item is
// unlocked here first, by a prompt this program holds: dismissed, it is said as such;
// unanswered, it is withdrawn. False with *status set when the item stays locked.
bool unlockItem(const QString &service, const QString &account, Status *status)
{
    static const int registered = [] {
        qDBusRegisterMetaType<StringMap>();
        return 0;
    }();
    Q_UNUSED(registered);
    const StringMap query { { QStringLiteral("xdg:schema"), kSchema },
        { kServiceAttribute, service }, { kAccountAttribute, account } };
    const QDBusMessage found = callSecrets(QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"),
        { QVariant::fromValue(query) });
    if (found.type() != QDBusMessage::ReplyMessage || found.arguments().size() < 2)
        return true; // the read itself says what is wrong
    const auto locked
        = qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(1).value<QDBusArgument>());
    if (locked.isEmpty())
        return true;
    const QDBusMessage unlocked = callSecrets(QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Unlock"),
        { QVariant::fromValue(locked) });
    if (unlocked.type() != QDBusMessage::ReplyMessage || unlocked.arguments().size() < 2)
        return true;
    const QString prompt = unlocked.arguments().at(1).value<QDBusObjectPath>().path();
    if (prompt.isEmpty() || prompt == QLatin1String("/"))
        return true;

    const QString promptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
    PromptWatcher watcher;
    // clang-format off
    QDBusConnection::sessionBus().connect(kSecretsService, prompt, promptInterface,
        QStringLiteral("Completed"), &watcher, SLOT(completedWith(bool,QDBusVariant)));
    // clang-format on
    QEventLoop loop;
    QObject::connect(&watcher, &PromptWatcher::ended, &loop, &QEventLoop::quit);
    QTimer::singleShot(kJobTimeoutMs, &loop, &QEventLoop::quit);
    const QDBusMessage shown
        = callSecrets(prompt, promptInterface, QStringLiteral("Prompt"), { QString() });
    if (shown.type() != QDBusMessage::ReplyMessage) {
        *status = { QKeychain::AccessDenied,
            QCoreApplication::translate("ZQKeychain",
                "The keychain is locked, and its unlock prompt could not be shown.") };
        return false;
    }
    if (!watcher.completed)
        loop.exec();
    if (!watcher.completed) {
        callSecrets(prompt, promptInterface, QStringLiteral("Dismiss"), {});
        *status = { QKeychain::OtherError,
            QCoreApplication::translate(
                "ZQKeychain", "The keychain did not answer: nobody answered its unlock prompt.") };
        return false;
    }
    if (watcher.dismissed) {
        *status = { QKeychain::AccessDenied,
            QCoreApplication::translate(
                "ZQKeychain", "The keychain stayed locked: its unlock prompt was dismissed.") };
        return false;
    }
    return true;
}

} // namespace

bool SecretServiceKeychainBackend::isAvailable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(kSecretsService))
        return true;
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kSecretsService);
}

std::optional<QByteArray> SecretServiceKeychainBackend::read(
    const QString &service, const QString &account, Status *status)
{
    if (!unlockItem(service, account, status))
        return std::nullopt;
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setKey(account);
    QByteArray data;
    const bool ok = runJob(job, status, [&data](QKeychain::Job *done) {
        data = static_cast<QKeychain::ReadPasswordJob *>(done)->binaryData();
    });
    if (!ok)
        return std::nullopt;
    return data;
}

bool SecretServiceKeychainBackend::write(
    const QString &service, const QString &account, const QByteArray &data, Status *status)
{
    // The Secret Service replaces an item with the same attributes in the one call that
    // stores the new secret, so a failed write leaves the old password in place.
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setKey(account);
    job->setBinaryData(data);
    return runJob(job, status);
}

bool SecretServiceKeychainBackend::remove(
    const QString &service, const QString &account, Status *status)
{
    // Clearing an absent item succeeds in the Secret Service; callers must hear "not found".
    Status readStatus;
    if (!read(service, account, &readStatus)) {
        *status = readStatus;
        return false;
    }
    auto *job = new QKeychain::DeletePasswordJob(service);
    job->setKey(account);
    return runJob(job, status);
}

std::optional<QList<QVariantMap>> SecretServiceKeychainBackend::items(
    const QString &service, Status *status)
{
    static const int registered = [] {
        qDBusRegisterMetaType<StringMap>();
        return 0;
    }();
    Q_UNUSED(registered);

    StringMap query { { QStringLiteral("xdg:schema"), kSchema } };
    if (!service.isNull())
        query.insert(kServiceAttribute, service);
    const QDBusMessage reply = callSecrets(QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"),
        { QVariant::fromValue(query) });
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
        *status = { QKeychain::OtherError, reply.errorMessage() };
        return std::nullopt;
    }
    QList<QVariantMap> result;
    for (const QVariant &paths : reply.arguments()) {
        const auto items = qdbus_cast<QList<QDBusObjectPath>>(paths.value<QDBusArgument>());
        for (const QDBusObjectPath &item : items) {
            const auto attributes = qdbus_cast<StringMap>(
                itemProperty(item.path(), "Attributes").value<QDBusArgument>());
            result.append({ { "svce", attributes.value(kServiceAttribute) },
                { "acct", attributes.value(kAccountAttribute) },
                { "labl", itemProperty(item.path(), "Label").toString() } });
        }
    }
    return result;
}

} // namespace keychain

#include "SecretServiceKeychainBackend.moc"
