#include "model/keychain/SecretServiceKeychainBackend.h"

#include "model/keychain/KeychainThread.h"
#include "platform/Logging.h"

#include <functional>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace keychain {

namespace {

const QString kSecretsService = QStringLiteral("org.freedesktop.secrets");
const QString kSecretsPath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
// The schema and attribute names under which QtKeychain files its items.
const QString kSchema = QStringLiteral("org.qt.keychain");
const QString kServiceAttribute = QStringLiteral("server");
const QString kAccountAttribute = QStringLiteral("user");

using StringMap = QMap<QString, QString>;
using Paths = QList<QDBusObjectPath>;

void registerTypes()
{
    static const int registered = [] {
        qDBusRegisterMetaType<StringMap>();
        return 0;
    }();
    Q_UNUSED(registered);
}

// The keychain thread's own connection to the session bus: the program's other D-Bus traffic
// never waits behind it, nor it behind them. Kept to the end of the process.
QDBusConnection bus()
{
    static const auto *connection = new QDBusConnection(QDBusConnection::connectToBus(
        QDBusConnection::SessionBus, QStringLiteral("tarvik-keychain")));
    return *connection;
}

Answer failure(int code, const QString &description)
{
    return { false, { code, description }, {}, {} };
}

Answer noAnswer()
{
    return failure(
        kNoAnswerCode, QCoreApplication::translate("ZQKeychain", "The keychain did not answer."));
}

// A call the keychain thread waits for, as long as a store that answers at all takes.
QDBusMessage callSecrets(const QString &path, const QString &interface, const QString &method,
    const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kSecretsService, path, interface, method);
    call.setArguments(arguments);
    return bus().call(call, QDBus::Block, int(kAnswerTime.count()));
}

bool isUnanswered(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::ErrorMessage
        && (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")
            || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout"));
}

QVariant itemProperty(const QString &path, const QString &name)
{
    const QDBusMessage reply = callSecrets(path, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"), { QStringLiteral("org.freedesktop.Secret.Item"), name });
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// The locked items filed under (service, account); nullopt when the store did not answer.
std::optional<Paths> lockedItems(const QString &service, const QString &account)
{
    const StringMap query { { QStringLiteral("xdg:schema"), kSchema },
        { kServiceAttribute, service }, { kAccountAttribute, account } };
    const QDBusMessage found = callSecrets(kSecretsPath, kServiceInterface,
        QStringLiteral("SearchItems"), { QVariant::fromValue(query) });
    if (isUnanswered(found))
        return std::nullopt;
    if (found.type() != QDBusMessage::ReplyMessage || found.arguments().size() < 2)
        return Paths {}; // the job itself says what is wrong
    return qdbus_cast<Paths>(found.arguments().at(1).value<QDBusArgument>());
}

// The collection new items go to; nullopt when the store did not answer.
std::optional<Paths> defaultCollection()
{
    const QDBusMessage alias = callSecrets(kSecretsPath, kServiceInterface,
        QStringLiteral("ReadAlias"), { QStringLiteral("default") });
    if (isUnanswered(alias))
        return std::nullopt;
    if (alias.type() != QDBusMessage::ReplyMessage || alias.arguments().isEmpty())
        return Paths {};
    const QDBusObjectPath path = alias.arguments().first().value<QDBusObjectPath>();
    if (path.path().isEmpty() || path.path() == QLatin1String("/"))
        return Paths {};
    return Paths { path };
}

// One unlock prompt of the Secret Service on screen: hears how it ends, or withdraws it when
// nobody answers it in time. Deletes itself once it is over.
class PromptWait : public QObject
{
    Q_OBJECT

public:
    PromptWait(const QString &prompt, std::shared_ptr<Reply> reply, std::function<void()> next)
        : m_prompt(prompt)
        , m_reply(std::move(reply))
        , m_next(std::move(next))
    {
        // clang-format off
        bus().connect(kSecretsService, m_prompt, kPromptInterface, QStringLiteral("Completed"),
            this, SLOT(completedWith(bool,QDBusVariant)));
        // clang-format on
        QTimer::singleShot(kPromptTime, this, [this] {
            callSecrets(m_prompt, kPromptInterface, QStringLiteral("Dismiss"), {});
            end(failure(QKeychain::OtherError,
                QCoreApplication::translate("ZQKeychain",
                    "The keychain did not answer: nobody answered its unlock prompt.")));
        });
    }

    // False when the prompt could not be shown (the reply has heard why).
    bool show()
    {
        const QDBusMessage shown
            = callSecrets(m_prompt, kPromptInterface, QStringLiteral("Prompt"), { QString() });
        if (shown.type() != QDBusMessage::ReplyMessage) {
            end(failure(QKeychain::AccessDenied,
                QCoreApplication::translate("ZQKeychain",
                    "The keychain is locked, and its unlock prompt could not be shown.")));
            return false;
        }
        if (!m_over)
            m_reply->stillWorking(kPromptTime);
        return true;
    }

public slots:
    void completedWith(bool dismissed, const QDBusVariant &)
    {
        if (dismissed) {
            end(failure(QKeychain::AccessDenied,
                QCoreApplication::translate(
                    "ZQKeychain", "The keychain stayed locked: its unlock prompt was dismissed.")));
            return;
        }
        // The user took their time; the store itself answers as fast as ever.
        m_reply->stillWorking(kAnswerTime);
        const std::function<void()> next = m_next;
        end(std::nullopt);
        next();
    }

private:
    void end(std::optional<Answer> answer)
    {
        if (m_over)
            return;
        m_over = true;
        // clang-format off
        bus().disconnect(kSecretsService, m_prompt, kPromptInterface, QStringLiteral("Completed"),
            this, SLOT(completedWith(bool,QDBusVariant)));
        // clang-format on
        if (answer)
            m_reply->answer(*answer);
        deleteLater();
    }

    const QString m_prompt;
    const std::shared_ptr<Reply> m_reply;
    const std::function<void()> m_next;
    bool m_over = false;
};

// QtKeychain lets the Secret Service library unlock a locked item by a prompt of its own, and
// that library reports a dismissed prompt as "no such item", and keeps a prompt nobody
// answered on screen after our time-out (the next read adds a second one). So what is locked
// is unlocked here first, by a prompt this program holds: dismissed, it is said as such;
// unanswered, it is withdrawn. `next` runs once nothing is locked any more; otherwise the
// reply hears why.
void unlockThen(const std::optional<Paths> &locked, const std::shared_ptr<Reply> &reply,
    std::function<void()> next)
{
    if (!locked)
        return reply->answer(noAnswer());
    if (locked->isEmpty())
        return next();
    const QDBusMessage unlocked = callSecrets(kSecretsPath, kServiceInterface,
        QStringLiteral("Unlock"), { QVariant::fromValue(*locked) });
    if (isUnanswered(unlocked))
        return reply->answer(noAnswer());
    if (unlocked.type() != QDBusMessage::ReplyMessage || unlocked.arguments().size() < 2)
        return next(); // the job itself says what is wrong
    const QString prompt = unlocked.arguments().at(1).value<QDBusObjectPath>().path();
    if (prompt.isEmpty() || prompt == QLatin1String("/"))
        return next();
    (new PromptWait(prompt, reply, std::move(next)))->show();
}

Answer jobAnswer(const QKeychain::Job *job)
{
    if (!job)
        return noAnswer();
    if (job->error() != QKeychain::NoError)
        return failure(job->error(), job->errorString());
    return { true, {}, {}, {} };
}

// Runs a QtKeychain job on this thread's event loop; `done` hears how it ended, or a null job
// when it has not ended in time. The job deletes itself when it finishes, also when that is
// after the time-out, and then reaches nothing of this request.
void runJob(QKeychain::Job *job, std::function<void(QKeychain::Job *)> done)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    auto *wait = new QObject;
    QTimer::singleShot(kAnswerTime, wait, [wait, done] {
        done(nullptr);
        wait->deleteLater();
    });
    QObject::connect(job, &QKeychain::Job::finished, wait, [wait, done](QKeychain::Job *ended) {
        done(ended);
        wait->deleteLater();
    });
    job->start();
}

void readItem(
    const QString &service, const QString &account, std::function<void(const Answer &)> done)
{
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setKey(account);
    runJob(job, [done](QKeychain::Job *ended) {
        Answer answer = jobAnswer(ended);
        if (answer.ok)
            answer.data = static_cast<QKeychain::ReadPasswordJob *>(ended)->binaryData();
        done(answer);
    });
}

Answer items(const QString &service)
{
    StringMap query { { QStringLiteral("xdg:schema"), kSchema } };
    if (!service.isNull())
        query.insert(kServiceAttribute, service);
    const QDBusMessage reply = callSecrets(kSecretsPath, kServiceInterface,
        QStringLiteral("SearchItems"), { QVariant::fromValue(query) });
    if (isUnanswered(reply))
        return noAnswer();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return failure(QKeychain::OtherError, reply.errorMessage());
    Answer answer { true, {}, {}, {} };
    for (const QVariant &paths : reply.arguments()) {
        const auto items = qdbus_cast<Paths>(paths.value<QDBusArgument>());
        for (const QDBusObjectPath &item : items) {
            const auto attributes = qdbus_cast<StringMap>(
                itemProperty(item.path(), "Attributes").value<QDBusArgument>());
            answer.items.append({ { "svce", attributes.value(kServiceAttribute) },
                { "acct", attributes.value(kAccountAttribute) },
                { "labl", itemProperty(item.path(), "Label").toString() } });
        }
    }
    return answer;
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

void SecretServiceKeychainBackend::start(
    const Request &request, const std::shared_ptr<Reply> &reply)
{
    registerTypes();
    const QString service = request.service;
    const QString account = request.account;
    const auto answer = [reply](const Answer &answer) { reply->answer(answer); };
    switch (request.kind) {
    case Request::Kind::Read:
        unlockThen(lockedItems(service, account), reply,
            [service, account, answer] { readItem(service, account, answer); });
        break;
    case Request::Kind::Write:
        // The Secret Service replaces an item with the same attributes in the one call that
        // stores the new secret, so a failed write leaves the old password in place.
        unlockThen(defaultCollection(), reply, [service, account, data = request.data, answer] {
            auto *job = new QKeychain::WritePasswordJob(service);
            job->setKey(account);
            job->setBinaryData(data);
            runJob(job, [answer](QKeychain::Job *ended) { answer(jobAnswer(ended)); });
        });
        break;
    case Request::Kind::Remove:
        // Clearing an absent item succeeds in the Secret Service; callers must hear "not
        // found", so the item is read first.
        unlockThen(lockedItems(service, account), reply, [service, account, answer] {
            readItem(service, account, [service, account, answer](const Answer &found) {
                if (!found.ok)
                    return answer(found);
                auto *job = new QKeychain::DeletePasswordJob(service);
                job->setKey(account);
                runJob(job, [answer](QKeychain::Job *ended) { answer(jobAnswer(ended)); });
            });
        });
        break;
    case Request::Kind::Items:
        reply->answer(items(request.service));
        break;
    }
}

} // namespace keychain

#include "SecretServiceKeychainBackend.moc"
