#include "model/keychain/SecretServiceKeychainBackend.h"

#include "platform/Logging.h"

#include <functional>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QMap>
#include <QStringList>

// GLib names a structure member `signals`, a word Qt defines.
#pragma push_macro("signals")
#undef signals
// The calls by object path (search, unlock, read, create, delete) are the library's lower layer:
// stable for years, but marked as open to change.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace keychain {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kBusName[] = "org.freedesktop.secrets";
constexpr char kServicePath[] = "/org/freedesktop/secrets";
constexpr char kDefaultAlias[] = "default";
constexpr char kServiceInterface[] = "org.freedesktop.Secret.Service";
constexpr char kItemInterface[] = "org.freedesktop.Secret.Item";
constexpr char kCollectionInterface[] = "org.freedesktop.Secret.Collection";
constexpr char kPromptInterface[] = "org.freedesktop.Secret.Prompt";
// The attributes every entry carries (the scheme earlier versions wrote, kept so that their
// entries are found, and new ones found by them).
constexpr char kSchema[] = "org.qt.keychain";
constexpr char kSchemaAttribute[] = "xdg:schema";
constexpr char kServiceAttribute[] = "server";
constexpr char kAccountAttribute[] = "user";
constexpr char kTypeAttribute[] = "type";
// The secret is written in Base64, as text.
constexpr char kBase64Type[] = "base64";
// A locked collection on disk shows its items' attributes only as hashes, under this prefix.
constexpr char kHashedPrefix[] = "gkr:compat:hashed:";
// Our own wait for an unlock prompt ends this much before the caller's, so that the caller
// hears why it ended instead of "no answer".
constexpr std::chrono::milliseconds kMargin { 500 };
// How long a call cut off at its deadline may take to end.
constexpr std::chrono::milliseconds kCancelTime { 1000 };

struct ErrorFree
{
    void operator()(GError *error) const { g_error_free(error); }
};
struct ObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct VariantUnref
{
    void operator()(GVariant *variant) const { g_variant_unref(variant); }
};
struct HashUnref
{
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
struct StrvFree
{
    void operator()(gchar **strings) const { g_strfreev(strings); }
};
struct GFree
{
    void operator()(gpointer data) const { g_free(data); }
};
struct ValueUnref
{
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};

using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using ResultPtr = std::unique_ptr<GAsyncResult, ObjectUnref>;
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;
using StrvPtr = std::unique_ptr<gchar *, StrvFree>;
using StringPtr = std::unique_ptr<gchar, GFree>;

using Attributes = QMap<QString, QString>;
// Starts one asynchronous call with the cancellable, to end in the callback with the data.
using Begin = std::function<void(GCancellable *, GAsyncReadyCallback, gpointer)>;

QStringList toList(gchar **strings)
{
    QStringList list;
    for (gchar **s = strings; s && *s; ++s)
        list.append(QString::fromUtf8(*s));
    return list;
}

// One call on its way: the callback fills in the result, or, when the wait was abandoned,
// cleans up after itself.
struct Pending
{
    GAsyncResult *result = nullptr;
    bool abandoned = false;
};

void finished(GObject *, GAsyncResult *result, gpointer data)
{
    auto *pending = static_cast<Pending *>(data);
    if (pending->abandoned) {
        delete pending;
        return;
    }
    pending->result = G_ASYNC_RESULT(g_object_ref(result));
}

struct Cut
{
    GCancellable *cancellable;
    bool *cutOff;
};

gboolean cutOffCall(gpointer data)
{
    auto *cut = static_cast<Cut *>(data);
    *cut->cutOff = true;
    g_cancellable_cancel(cut->cancellable);
    return G_SOURCE_REMOVE;
}

guint millisecondsUntil(Clock::time_point until)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    return guint(std::clamp<qint64>(left, 0, 3600 * 1000));
}

QString noAnswerText()
{
    return QCoreApplication::translate("ZQKeychain", "The keychain did not answer.");
}

} // namespace

// The conversation with the Secret Service. Lives on the keychain thread (one request at a
// time); the main context is its own and runs only while a request does.
class SecretServiceKeychainBackend::Client
{
public:
    explicit Client(std::chrono::milliseconds promptTime)
        : m_promptTime(promptTime)
        , m_context(g_main_context_new())
    { }

    ~Client()
    {
        g_main_context_push_thread_default(m_context);
        drop();
        // What is still on its way on this context (a call that was cut off, the session's
        // end) finishes here, so nothing of it outlives the client.
        while (g_main_context_iteration(m_context, FALSE)) { }
        g_main_context_pop_thread_default(m_context);
        g_main_context_unref(m_context);
    }

    void run(const Request &request, Reply &reply)
    {
        g_main_context_push_thread_default(m_context);
        m_reply = &reply;
        m_mayUnlock = request.mayUnlock;
        m_until = reply.deadline();
        // What happened since the last request: the service's bus owner may have changed.
        while (g_main_context_iteration(m_context, FALSE)) { }
        if (m_service && owner() != m_owner)
            drop();
        Answer answer;
        for (int attempt = 0; attempt < 2; ++attempt) {
            m_trouble = Trouble::None;
            answer = perform(request);
            if (answer.ok || m_trouble != Trouble::SessionGone)
                break;
            // A daemon that was replaced no longer knows our session or its objects.
            qCInfo(lcKeychain) << "the keychain's session is gone; opening a new one";
            drop();
        }
        if (!answer.ok && m_trouble == Trouble::NoAnswer) {
            // The caller hears "no answer" now (also when its deadline is still far off, as
            // while a prompt was on screen), and every later caller at once, until this
            // answer: it waits until the service answers again.
            reply.stillWorking(std::chrono::milliseconds(0));
            qCWarning(lcKeychain) << "the keychain did not answer; waiting until it does";
            waitForService();
        }
        m_reply = nullptr;
        g_main_context_pop_thread_default(m_context);
        reply.answer(answer);
    }

private:
    enum class Trouble
    {
        None,
        NoAnswer,
        SessionGone,
        StayedLocked,
        NotFound,
        Failed
    };

    // Where a request looks for our items. A read looks everywhere, and unlocks what may hide
    // the item when nothing was found; a write or a removal changes only our own collection
    // (the default one), which it unlocks; a listing looks everywhere and unlocks only what it
    // found locked.
    enum class Scope
    {
        Read,
        Change,
        List
    };

    struct Facts
    {
        Attributes attributes;
        QString label;
        quint64 modified = 0;
    };

    Answer perform(const Request &request)
    {
        Answer answer;
        if (!open())
            return failure();
        const Attributes query { { kServiceAttribute, request.service },
            { kAccountAttribute, request.account } };
        switch (request.kind) {
        case Request::Kind::Read:
            if (auto data = read(query)) {
                answer.ok = true;
                answer.data = *data;
            }
            break;
        case Request::Kind::Write:
            answer.ok = write(query, request.data);
            break;
        case Request::Kind::Remove:
            answer.ok = remove(query);
            break;
        case Request::Kind::Items:
            if (auto items = this->items(request.service)) {
                answer.ok = true;
                answer.items = *items;
            }
            break;
        }
        return answer.ok ? answer : failure();
    }

    Answer failure() const
    {
        switch (m_trouble) {
        case Trouble::NoAnswer:
            return { false, { kNoAnswerCode, noAnswerText() }, {}, {} };
        case Trouble::StayedLocked:
            return { false, { kStayedLockedCode, m_text }, {}, {} };
        case Trouble::NotFound:
            return { false,
                { kNotFoundCode,
                    QCoreApplication::translate("ZQKeychain", "The password was not found.") },
                {}, {} };
        case Trouble::None:
        case Trouble::SessionGone:
        case Trouble::Failed:
            break;
        }
        return { false,
            { kFailedCode,
                m_text.isEmpty() ? QCoreApplication::translate("ZQKeychain", "The keychain failed.")
                                 : m_text },
            {}, {} };
    }

    bool fail(Trouble trouble, const QString &text = {})
    {
        m_trouble = trouble;
        m_text = text;
        return false;
    }

    // Says what went wrong with a call, from its error (owned) and whether we cut it off.
    bool fail(GError *raw, bool cutOff)
    {
        const ErrorPtr error(raw);
        if (cutOff || !error || g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)
            || g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)
            || g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY)
            || g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT)
            || g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_TIMED_OUT))
            return fail(Trouble::NoAnswer);
        const StringPtr remote(g_dbus_error_get_remote_error(error.get()));
        const QByteArray remoteName(remote ? remote.get() : "");
        g_dbus_error_strip_remote_error(error.get());
        const QString message
            = QCoreApplication::translate("ZQKeychain", "The keychain refused: %1")
                  .arg(QString::fromUtf8(error->message));
        if (g_error_matches(error.get(), SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT)
            || g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN)
            || g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)
            || g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT)
            || g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)
            || remoteName == "org.freedesktop.Secret.Error.NoSession"
            || remoteName == "org.freedesktop.Secret.Error.NoSuchObject"
            || remoteName == "org.freedesktop.DBus.Error.UnknownObject")
            return fail(Trouble::SessionGone, message);
        if (g_error_matches(error.get(), SECRET_ERROR, SECRET_ERROR_IS_LOCKED)
            || remoteName == "org.freedesktop.Secret.Error.IsLocked")
            return fail(Trouble::StayedLocked,
                QCoreApplication::translate("ZQKeychain", "The keychain is locked."));
        return fail(Trouble::Failed, message);
    }

    // Runs one call on this context until it ends. At `until` it is cut off (cancelled), and
    // ends soon after; one that still does not end is left to end on its own: null result.
    ResultPtr await(const Begin &begin, Clock::time_point until, bool *cutOff)
    {
        const std::unique_ptr<GCancellable, ObjectUnref> cancellable(g_cancellable_new());
        auto *pending = new Pending;
        *cutOff = false;
        begin(cancellable.get(), &finished, pending);
        Cut cut { cancellable.get(), cutOff };
        GSource *timer = g_timeout_source_new(millisecondsUntil(until));
        g_source_set_callback(timer, &cutOffCall, &cut, nullptr);
        g_source_attach(timer, m_context);
        std::optional<Clock::time_point> giveUp;
        while (!pending->result) {
            if (*cutOff && !giveUp)
                giveUp = Clock::now() + kCancelTime;
            if (giveUp && Clock::now() >= *giveUp)
                break;
            if (giveUp) {
                GSource *wake = g_timeout_source_new(millisecondsUntil(*giveUp));
                g_source_set_callback(
                    wake, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
                g_source_attach(wake, m_context);
                g_main_context_iteration(m_context, TRUE);
                g_source_destroy(wake);
                g_source_unref(wake);
            } else {
                g_main_context_iteration(m_context, TRUE);
            }
        }
        g_source_destroy(timer);
        g_source_unref(timer);
        if (!pending->result) {
            pending->abandoned = true;
            return nullptr;
        }
        ResultPtr result(pending->result);
        delete pending;
        return result;
    }

    bool open()
    {
        if (m_service)
            return true;
        bool cutOff = false;
        const ResultPtr result = await(
            [](GCancellable *cancellable, GAsyncReadyCallback callback, gpointer data) {
                secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION,
                    cancellable, callback, data);
            },
            m_until, &cutOff);
        if (!result)
            return fail(Trouble::NoAnswer);
        GError *error = nullptr;
        m_service = secret_service_open_finish(result.get(), &error);
        if (!m_service)
            return fail(error, cutOff);
        m_owner = owner();
        return true;
    }

    void drop()
    {
        forgetPrompt();
        if (m_service)
            g_object_unref(m_service);
        m_service = nullptr;
        m_owner.clear();
    }

    QString owner() const
    {
        const StringPtr name(g_dbus_proxy_get_name_owner(G_DBUS_PROXY(m_service)));
        return name ? QString::fromUtf8(name.get()) : QString();
    }

    GDBusConnection *bus() const { return g_dbus_proxy_get_connection(G_DBUS_PROXY(m_service)); }

    // The paths of the items whose attributes include `query`, unlocked and locked.
    bool search(const Attributes &query, QStringList *unlocked, QStringList *locked)
    {
        const std::unique_ptr<GHashTable, HashUnref> table(
            g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
        for (auto it = query.cbegin(); it != query.cend(); ++it)
            g_hash_table_insert(table.get(), g_strdup(it.key().toUtf8().constData()),
                g_strdup(it.value().toUtf8().constData()));
        bool cutOff = false;
        const ResultPtr result = await(
            [this, &table](GCancellable *cancellable, GAsyncReadyCallback callback, gpointer data) {
                secret_service_search_for_dbus_paths(
                    m_service, nullptr, table.get(), cancellable, callback, data);
            },
            m_until, &cutOff);
        if (!result)
            return fail(Trouble::NoAnswer);
        GError *error = nullptr;
        gchar **unlockedPaths = nullptr;
        gchar **lockedPaths = nullptr;
        if (!secret_service_search_for_dbus_paths_finish(
                m_service, result.get(), &unlockedPaths, &lockedPaths, &error))
            return fail(error, cutOff);
        const StrvPtr ownedUnlocked(unlockedPaths);
        const StrvPtr ownedLocked(lockedPaths);
        *unlocked = toList(unlockedPaths);
        *locked = toList(lockedPaths);
        return true;
    }

    // The properties of an object of the service, of the given interface.
    std::optional<VariantPtr> properties(const QString &path, const char *interface)
    {
        const auto all = call(path.toUtf8().constData(), "org.freedesktop.DBus.Properties",
            "GetAll", g_variant_new("(s)", interface), "(a{sv})");
        if (!all)
            return std::nullopt;
        return VariantPtr(g_variant_get_child_value(all->get(), 0));
    }

    std::optional<Facts> facts(const QString &path)
    {
        const auto all = properties(path, kItemInterface);
        if (!all)
            return std::nullopt;
        Facts facts;
        if (const VariantPtr attributes {
                g_variant_lookup_value(all->get(), "Attributes", G_VARIANT_TYPE("a{ss}")) }) {
            GVariantIter iter;
            g_variant_iter_init(&iter, attributes.get());
            const gchar *key = nullptr;
            const gchar *value = nullptr;
            while (g_variant_iter_next(&iter, "{&s&s}", &key, &value))
                facts.attributes.insert(QString::fromUtf8(key), QString::fromUtf8(value));
        }
        const gchar *label = nullptr;
        if (g_variant_lookup(all->get(), "Label", "&s", &label))
            facts.label = QString::fromUtf8(label);
        guint64 modified = 0;
        if (g_variant_lookup(all->get(), "Modified", "t", &modified))
            facts.modified = modified;
        return facts;
    }

    // Whether an item's attribute reads `value`: as itself, or, while its collection is
    // locked on disk, as the hash that is all that shows of it then.
    static bool carries(const Attributes &attributes, const QString &name, const QString &value)
    {
        const auto hashed = attributes.constFind(QLatin1String(kHashedPrefix) + name);
        if (hashed != attributes.cend())
            return *hashed
                == QString::fromLatin1(
                    QCryptographicHash::hash(value.toUtf8(), QCryptographicHash::Md5).toHex());
        const auto plain = attributes.constFind(name);
        return plain != attributes.cend() && *plain == value;
    }

    // Whether an item is one of ours filed under `query`: it carries our schema and every
    // attribute of the query. Another program's item with the same server and user is not
    // (a search by those finds it too), whatever else it carries.
    static bool isOurs(const Facts &facts, const Attributes &query)
    {
        if (!carries(facts.attributes, kSchemaAttribute, kSchema))
            return false;
        for (auto it = query.cbegin(); it != query.cend(); ++it) {
            if (!carries(facts.attributes, it.key(), it.value()))
                return false;
        }
        return true;
    }

    // Keeps of `paths` our items filed under `query`, in `collection` only when one is given.
    bool keepOurs(QStringList *paths, const Attributes &query, const QString &collection)
    {
        QStringList ours;
        for (const QString &path : std::as_const(*paths)) {
            if (!collection.isEmpty() && !path.startsWith(collection + QLatin1Char('/')))
                continue;
            const auto found = facts(path);
            if (!found)
                return false;
            if (isOurs(*found, query))
                ours.append(path);
        }
        *paths = ours;
        return true;
    }

    // Our items filed under `query` (in `collection` only, when one is given), unlocked and
    // locked. The search goes by server and user alone: in a collection locked on disk the
    // schema does not show as itself.
    bool searchOurs(const Attributes &query, const QString &collection, QStringList *unlocked,
        QStringList *locked)
    {
        return search(query, unlocked, locked) && keepOurs(unlocked, query, collection)
            && keepOurs(locked, query, collection);
    }

    bool collectionLocked(const QString &path, bool *locked)
    {
        const auto all = properties(path, kCollectionInterface);
        if (!all)
            return false;
        gboolean isLocked = FALSE;
        g_variant_lookup(all->get(), "Locked", "b", &isLocked);
        *locked = isLocked;
        return true;
    }

    // The locked collections that may hold what a search did not find: the default one, and
    // every other that shows no items, or items without attributes, while it is locked (a
    // password manager's locked database). One whose items show their attributes while it is
    // locked (a keyring locked on disk shows their hashes) was searched.
    bool hidingCollections(QStringList *paths)
    {
        QString standard;
        bool standardLocked = false;
        if (!defaultCollection(&standard, &standardLocked))
            return false;
        if (standardLocked)
            paths->append(standard);
        const auto service = properties(QString::fromLatin1(kServicePath), kServiceInterface);
        if (!service)
            return false;
        const VariantPtr collections { g_variant_lookup_value(
            service->get(), "Collections", G_VARIANT_TYPE("ao")) };
        StrvPtr list(collections ? g_variant_dup_objv(collections.get(), nullptr) : nullptr);
        for (const QString &path : toList(list.get())) {
            if (path == standard)
                continue;
            const auto all = properties(path, kCollectionInterface);
            if (!all)
                return false;
            gboolean locked = FALSE;
            g_variant_lookup(all->get(), "Locked", "b", &locked);
            if (!locked)
                continue;
            const VariantPtr items { g_variant_lookup_value(
                all->get(), "Items", G_VARIANT_TYPE("ao")) };
            bool searched = false;
            if (items && g_variant_n_children(items.get()) > 0) {
                const gchar *first = nullptr;
                g_variant_get_child(items.get(), 0, "&o", &first);
                const auto found = facts(QString::fromUtf8(first));
                if (!found)
                    return false;
                searched = !found->attributes.isEmpty();
            }
            if (!searched)
                paths->append(path);
        }
        return true;
    }

    // The default collection, and whether it is locked; an empty path when there is none.
    bool defaultCollection(QString *path, bool *locked)
    {
        bool cutOff = false;
        const ResultPtr result = await(
            [this](GCancellable *cancellable, GAsyncReadyCallback callback, gpointer data) {
                secret_service_read_alias_dbus_path(
                    m_service, kDefaultAlias, cancellable, callback, data);
            },
            m_until, &cutOff);
        if (!result)
            return fail(Trouble::NoAnswer);
        GError *error = nullptr;
        const StringPtr collection(
            secret_service_read_alias_dbus_path_finish(m_service, result.get(), &error));
        if (error)
            return fail(error, cutOff);
        path->clear();
        *locked = false;
        if (!collection || QByteArray(collection.get()) == "/")
            return true;
        *path = QString::fromUtf8(collection.get());
        return collectionLocked(*path, locked);
    }

    // Unlocks through the service's prompt, which its user gets m_promptTime to answer. A
    // prompt nobody answered in that time stays on screen (withdrawing it makes the keyring
    // daemon end itself, which the next call would start locked again with a new prompt); the
    // next request that needs to unlock waits for that one instead of raising a second.
    bool unlock(const QStringList &paths)
    {
        if (m_prompt.isEmpty()) {
            GVariantBuilder objects;
            g_variant_builder_init(&objects, G_VARIANT_TYPE("ao"));
            for (const QString &path : paths)
                g_variant_builder_add(&objects, "o", path.toUtf8().constData());
            const auto unlocked = call(kServicePath, kServiceInterface, "Unlock",
                g_variant_new("(ao)", &objects), "(aoo)");
            if (!unlocked)
                return false;
            const gchar *prompt = nullptr;
            g_variant_get_child(unlocked->get(), 1, "&o", &prompt);
            if (!prompt || QByteArray(prompt) == "/") // unlocked without asking anyone
                return true;
            if (!showPrompt(prompt))
                return false;
        } else if (!waitsForItsUser()) {
            return false;
        }
        switch (waitForPrompt()) {
        case PromptEnd::Answered:
            return true;
        case PromptEnd::Dismissed:
            return stayedLocked();
        case PromptEnd::NoAnswer:
            return fail(Trouble::NoAnswer);
        case PromptEnd::Unanswered:
            break;
        }
        return fail(Trouble::StayedLocked,
            QCoreApplication::translate(
                "ZQKeychain", "The keychain stayed locked: nobody answered its unlock prompt."));
    }

    // Makes the default collection, where there is none (a new user's first password); the
    // service asks its user for the new keyring's password.
    bool createDefaultCollection(QString *collection)
    {
        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Collection.Label",
            g_variant_new_string("Default keyring"));
        const auto created = call(kServicePath, kServiceInterface, "CreateCollection",
            g_variant_new("(a{sv}s)", &properties, kDefaultAlias), "(oo)");
        if (!created)
            return false;
        const gchar *path = nullptr;
        const gchar *prompt = nullptr;
        g_variant_get(created->get(), "(&o&o)", &path, &prompt);
        if (path && QByteArray(path) != "/") {
            *collection = QString::fromUtf8(path);
            return true;
        }
        if (!prompt || QByteArray(prompt) == "/")
            return fail(Trouble::Failed,
                QCoreApplication::translate(
                    "ZQKeychain", "The keychain has no keyring to store the password in."));
        if (!showPrompt(prompt))
            return false;
        const PromptEnd end = waitForPrompt(collection);
        if (end == PromptEnd::Answered && !collection->isEmpty())
            return true;
        if (end == PromptEnd::NoAnswer)
            return fail(Trouble::NoAnswer);
        return fail(Trouble::Failed,
            QCoreApplication::translate("ZQKeychain",
                "The keychain has no keyring to store the password in, and none was made: its "
                "prompt was not answered."));
    }

    // The caller waits for the user from now on; false (no answer) when it has stopped waiting
    // already: no prompt is put on screen, or waited for, for nobody.
    bool waitsForItsUser()
    {
        if (m_reply->stillWorking(m_promptTime + kMargin))
            return true;
        return fail(Trouble::NoAnswer);
    }

    // Shows a prompt of the service, whose end arrives on this context (m_promptEnded). Only
    // one prompt is followed: one still on screen is no longer waited for.
    bool showPrompt(const char *prompt)
    {
        forgetPrompt();
        if (!waitsForItsUser())
            return false;
        m_prompt = QString::fromUtf8(prompt);
        m_promptEnded = false;
        m_promptDismissed = false;
        m_promptResult.clear();
        m_promptConnection = G_DBUS_CONNECTION(g_object_ref(bus()));
        m_promptSubscription = g_dbus_connection_signal_subscribe(m_promptConnection, nullptr,
            kPromptInterface, "Completed", prompt, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            &Client::promptCompleted, this, nullptr);
        if (!call(prompt, kPromptInterface, "Prompt", g_variant_new("(s)", ""), "()")) {
            forgetPrompt();
            return false;
        }
        return true;
    }

    enum class PromptEnd
    {
        Answered,
        Dismissed,
        Unanswered,
        NoAnswer // the service stopped answering meanwhile, or the caller stopped waiting
    };

    // Waits for the prompt on screen, up to m_promptTime, while the service itself still
    // answers; `result`, when given, hears the object path it answered with.
    PromptEnd waitForPrompt(QString *result = nullptr)
    {
        const Clock::time_point end = Clock::now() + m_promptTime;
        while (!m_promptEnded && Clock::now() < end) {
            if (!answersWhilePrompting(std::min(end, Clock::now() + kAnswerTime)))
                return PromptEnd::NoAnswer; // the prompt stays followed, as one unanswered
        }
        const bool ended = m_promptEnded;
        const bool dismissed = m_promptDismissed;
        if (ended && result)
            *result = m_promptResult;
        if (ended)
            forgetPrompt();
        // The user took their time; the service itself answers as fast as ever.
        m_until = Clock::now() + kAnswerTime;
        if (!m_reply->stillWorking(kAnswerTime))
            return PromptEnd::NoAnswer;
        if (!ended)
            return PromptEnd::Unanswered;
        return dismissed ? PromptEnd::Dismissed : PromptEnd::Answered;
    }

    // Runs this context until the prompt ends or `until`, asking the service meanwhile whether
    // it answers at all: false when it did not by `until` (a daemon stopped while its prompt is
    // on screen is not waiting for its user).
    bool answersWhilePrompting(Clock::time_point until)
    {
        const std::unique_ptr<GCancellable, ObjectUnref> cancellable(g_cancellable_new());
        auto *ping = new Pending;
        g_dbus_connection_call(bus(), g_dbus_proxy_get_name(G_DBUS_PROXY(m_service)), kServicePath,
            "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
            -1, cancellable.get(), &finished, ping);
        runUntil([this] { return m_promptEnded; }, until);
        // Any answer counts, an error too: the service, or the bus for it, spoke.
        const bool answered = ping->result || m_promptEnded;
        if (ping->result) {
            g_object_unref(ping->result);
            delete ping;
        } else {
            ping->abandoned = true;
            g_cancellable_cancel(cancellable.get());
        }
        return answered;
    }

    static void promptCompleted(GDBusConnection *, const gchar *, const gchar *, const gchar *,
        const gchar *, GVariant *parameters, gpointer data)
    {
        auto *client = static_cast<Client *>(data);
        gboolean dismissed = TRUE;
        if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(bv)"))) {
            GVariant *result = nullptr;
            g_variant_get(parameters, "(bv)", &dismissed, &result);
            const VariantPtr owned(result);
            if (result && g_variant_is_of_type(result, G_VARIANT_TYPE_OBJECT_PATH))
                client->m_promptResult = QString::fromUtf8(g_variant_get_string(result, nullptr));
        }
        client->m_promptEnded = true;
        client->m_promptDismissed = dismissed;
    }

    void forgetPrompt()
    {
        if (m_promptConnection) {
            g_dbus_connection_signal_unsubscribe(m_promptConnection, m_promptSubscription);
            g_object_unref(m_promptConnection);
        }
        m_promptConnection = nullptr;
        m_promptSubscription = 0;
        m_prompt.clear();
        m_promptEnded = false;
    }

    // Runs this context until `done` or `until`.
    void runUntil(const std::function<bool()> &done, Clock::time_point until)
    {
        bool late = false;
        GSource *timer = g_timeout_source_new(millisecondsUntil(until));
        g_source_set_callback(
            timer,
            [](gpointer data) -> gboolean {
                *static_cast<bool *>(data) = true;
                return G_SOURCE_REMOVE;
            },
            &late, nullptr);
        g_source_attach(timer, m_context);
        while (!done() && !late)
            g_main_context_iteration(m_context, TRUE);
        g_source_destroy(timer);
        g_source_unref(timer);
    }

    // One method call to the service, answered by its deadline; the reply, or nullopt with the
    // trouble said. Takes `arguments` (floating).
    std::optional<VariantPtr> call(const char *path, const char *interface, const char *method,
        GVariant *arguments, const char *replyType)
    {
        bool cutOff = false;
        const ResultPtr result = await(
            [&](GCancellable *cancellable, GAsyncReadyCallback callback, gpointer data) {
                g_dbus_connection_call(bus(), g_dbus_proxy_get_name(G_DBUS_PROXY(m_service)), path,
                    interface, method, arguments, G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE,
                    -1, cancellable, callback, data);
            },
            m_until, &cutOff);
        if (!result) {
            fail(Trouble::NoAnswer);
            return std::nullopt;
        }
        GError *error = nullptr;
        VariantPtr reply(g_dbus_connection_call_finish(bus(), result.get(), &error));
        if (!reply) {
            fail(error, cutOff);
            return std::nullopt;
        }
        return reply;
    }

    bool stayedLocked()
    {
        return fail(Trouble::StayedLocked,
            QCoreApplication::translate(
                "ZQKeychain", "The keychain stayed locked: its unlock prompt was dismissed."));
    }

    // The unlocked paths of our items filed under `query`, once what was locked of them (and
    // of the collections `scope` needs open) is unlocked through one prompt. `collection`, when
    // given, hears our own collection (Change only; empty when there is none yet).
    std::optional<QStringList> findUnlocked(
        const Attributes &query, Scope scope, QString *collection = nullptr)
    {
        QString ours;
        bool oursLocked = false;
        if (scope == Scope::Change) {
            if (!defaultCollection(&ours, &oursLocked))
                return std::nullopt;
            if (collection)
                *collection = ours;
            // Nothing of ours can be in a collection that is not there.
            if (ours.isEmpty())
                return QStringList();
        }
        QStringList unlocked;
        QStringList locked;
        if (!searchOurs(query, ours, &unlocked, &locked))
            return std::nullopt;
        QStringList collections;
        if (oursLocked)
            collections.append(ours);
        // "Not found" only once every collection that could hold the item was open to the
        // search.
        if (scope == Scope::Read && unlocked.isEmpty() && locked.isEmpty()
            && !hidingCollections(&collections))
            return std::nullopt;
        if (locked.isEmpty() && collections.isEmpty())
            return unlocked;
        if (!m_mayUnlock) {
            fail(Trouble::StayedLocked,
                QCoreApplication::translate("ZQKeychain", "The keychain is locked."));
            return std::nullopt;
        }
        if (!unlock(locked + collections))
            return std::nullopt;
        // A dismissed prompt unlocks nothing, and says so only by what is still locked.
        if (!searchOurs(query, ours, &unlocked, &locked))
            return std::nullopt;
        if (!locked.isEmpty()) {
            stayedLocked();
            return std::nullopt;
        }
        for (const QString &path : std::as_const(collections)) {
            bool stillLocked = false;
            if (!collectionLocked(path, &stillLocked))
                return std::nullopt;
            if (stillLocked) {
                stayedLocked();
                return std::nullopt;
            }
        }
        return unlocked;
    }

    std::optional<QByteArray> read(const Attributes &query)
    {
        const auto paths = findUnlocked(query, Scope::Read);
        if (!paths)
            return std::nullopt;
        if (paths->isEmpty()) {
            fail(Trouble::NotFound);
            return std::nullopt;
        }
        // Of several (in several collections, or written by an earlier version), the newest.
        QString newest;
        Facts newestFacts;
        for (const QString &path : *paths) {
            const auto found = facts(path);
            if (!found)
                return std::nullopt;
            if (newest.isEmpty() || found->modified > newestFacts.modified) {
                newest = path;
                newestFacts = *found;
            }
        }
        const QByteArray itemPath = newest.toUtf8();
        bool cutOff = false;
        const ResultPtr result = await(
            [this, &itemPath](
                GCancellable *cancellable, GAsyncReadyCallback callback, gpointer data) {
                secret_service_get_secret_for_dbus_path(
                    m_service, itemPath.constData(), cancellable, callback, data);
            },
            m_until, &cutOff);
        if (!result) {
            fail(Trouble::NoAnswer);
            return std::nullopt;
        }
        GError *error = nullptr;
        const std::unique_ptr<SecretValue, ValueUnref> value(
            secret_service_get_secret_for_dbus_path_finish(m_service, result.get(), &error));
        if (!value) {
            if (error)
                fail(error, cutOff);
            else
                unreadable(newest);
            return std::nullopt;
        }
        gsize length = 0;
        const gchar *bytes = secret_value_get(value.get(), &length);
        QByteArray data(bytes ? bytes : "", qsizetype(length));
        if (newestFacts.attributes.value(kTypeAttribute) == QLatin1String(kBase64Type)) {
            auto decoded
                = QByteArray::fromBase64Encoding(data, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) {
                fail(Trouble::Failed,
                    QCoreApplication::translate(
                        "ZQKeychain", "The password stored in the keychain is damaged."));
                return std::nullopt;
            }
            data = *decoded;
        }
        return data;
    }

    // The service answered without the secret of an item its search had found, and without
    // an error. The item is there, so this is never "not found": it was locked again meanwhile
    // (its collection locked after the search), or the service keeps its secret to itself. An
    // item that went meanwhile is looked for again (the object is unknown: the request is
    // tried once more).
    void unreadable(const QString &path)
    {
        const auto all = properties(path, kItemInterface);
        if (!all)
            return;
        gboolean locked = FALSE;
        g_variant_lookup(all->get(), "Locked", "b", &locked);
        if (locked)
            fail(Trouble::StayedLocked,
                QCoreApplication::translate(
                    "ZQKeychain", "The keychain was locked again before the password was read."));
        else
            fail(Trouble::Failed,
                QCoreApplication::translate(
                    "ZQKeychain", "The keychain found the password but did not hand it out."));
    }

    bool write(const Attributes &query, const QByteArray &data)
    {
        QString collection;
        const auto earlier = findUnlocked(query, Scope::Change, &collection);
        if (!earlier)
            return false;
        if (collection.isEmpty() && !createDefaultCollection(&collection))
            return false;
        const QByteArray collectionPath = collection.toUtf8();
        const QString service = query.value(kServiceAttribute);
        GVariantBuilder attributes;
        g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
        g_variant_builder_add(&attributes, "{ss}", kSchemaAttribute, kSchema);
        g_variant_builder_add(&attributes, "{ss}", kServiceAttribute, service.toUtf8().constData());
        g_variant_builder_add(&attributes, "{ss}", kAccountAttribute,
            query.value(kAccountAttribute).toUtf8().constData());
        g_variant_builder_add(&attributes, "{ss}", kTypeAttribute, kBase64Type);
        const std::unique_ptr<GHashTable, HashUnref> properties(g_hash_table_new_full(
            g_str_hash, g_str_equal, g_free, reinterpret_cast<GDestroyNotify>(g_variant_unref)));
        g_hash_table_insert(properties.get(), g_strdup("org.freedesktop.Secret.Item.Label"),
            g_variant_ref_sink(g_variant_new_string(service.toUtf8().constData())));
        g_hash_table_insert(properties.get(), g_strdup("org.freedesktop.Secret.Item.Attributes"),
            g_variant_ref_sink(g_variant_builder_end(&attributes)));
        const QByteArray encoded = data.toBase64();
        const std::unique_ptr<SecretValue, ValueUnref> value(
            secret_value_new(encoded.constData(), encoded.size(), "text/plain"));
        bool cutOff = false;
        // Replaces an item with the same attributes in the same step: when this fails, the old
        // password is still there.
        const ResultPtr result = await(
            [this, &collectionPath, &properties, &value](
                GCancellable *cancellable, GAsyncReadyCallback callback, gpointer data) {
                secret_service_create_item_dbus_path(m_service, collectionPath.constData(),
                    properties.get(), value.get(), SECRET_ITEM_CREATE_REPLACE, cancellable,
                    callback, data);
            },
            m_until, &cutOff);
        if (!result)
            return fail(Trouble::NoAnswer);
        GError *error = nullptr;
        const StringPtr created(
            secret_service_create_item_dbus_path_finish(m_service, result.get(), &error));
        if (!created)
            return fail(error, cutOff);
        // Other items of ours in this collection (an earlier writer's other type) would be
        // read in its place when newer; they go. One that cannot go is older than the new item.
        // Other programs' items, and ours in other collections, are not this program's to
        // change.
        for (const QString &path : *earlier) {
            if (path != QString::fromUtf8(created.get()) && !deleteItem(path))
                qCWarning(lcKeychain) << "an older copy of a password stays in the keychain";
        }
        m_trouble = Trouble::None;
        return true;
    }

    bool deleteItem(const QString &path)
    {
        const QByteArray itemPath = path.toUtf8();
        bool cutOff = false;
        const ResultPtr result = await(
            [this, &itemPath](
                GCancellable *cancellable, GAsyncReadyCallback callback, gpointer data) {
                secret_service_delete_item_dbus_path(
                    m_service, itemPath.constData(), cancellable, callback, data);
            },
            m_until, &cutOff);
        if (!result)
            return fail(Trouble::NoAnswer);
        GError *error = nullptr;
        if (!secret_service_delete_item_dbus_path_finish(m_service, result.get(), &error))
            return fail(error, cutOff);
        return true;
    }

    bool remove(const Attributes &query)
    {
        const auto paths = findUnlocked(query, Scope::Change);
        if (!paths)
            return false;
        if (paths->isEmpty())
            return nothingToRemove(query);
        for (const QString &path : *paths) {
            if (!deleteItem(path))
                return false;
        }
        return true;
    }

    // Nothing of ours in our collection: "not found", unless the password is kept in another
    // collection, which this program does not change (a read still finds it there).
    bool nothingToRemove(const Attributes &query)
    {
        QStringList unlocked;
        QStringList locked;
        if (!searchOurs(query, {}, &unlocked, &locked))
            return false;
        if (unlocked.isEmpty() && locked.isEmpty())
            return fail(Trouble::NotFound);
        return fail(Trouble::Failed,
            QCoreApplication::translate("ZQKeychain",
                "The password is kept in another keyring than this program's, and stays there."));
    }

    std::optional<QList<QVariantMap>> items(const QString &service)
    {
        // Every item of ours, or those of one service.
        const Attributes query
            = service.isNull() ? Attributes {} : Attributes { { kServiceAttribute, service } };
        const auto paths = findUnlocked(query, Scope::List);
        if (!paths)
            return std::nullopt;
        QList<QVariantMap> items;
        for (const QString &path : *paths) {
            const auto found = facts(path);
            if (!found)
                return std::nullopt;
            items.append({ { "svce", found->attributes.value(kServiceAttribute) },
                { "acct", found->attributes.value(kAccountAttribute) }, { "labl", found->label } });
        }
        return items;
    }

    // Waits until the service answers anything at all (or is gone from the bus).
    void waitForService()
    {
        std::unique_ptr<GDBusConnection, ObjectUnref> connection(m_service
                ? G_DBUS_CONNECTION(g_object_ref(bus()))
                : g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        if (!connection)
            return;
        for (;;) {
            bool cutOff = false;
            const ResultPtr result = await(
                [&connection](
                    GCancellable *cancellable, GAsyncReadyCallback callback, gpointer data) {
                    g_dbus_connection_call(connection.get(), kBusName, kServicePath,
                        "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr,
                        G_DBUS_CALL_FLAGS_NO_AUTO_START, G_MAXINT, cancellable, callback, data);
                },
                Clock::now() + std::chrono::hours(1), &cutOff);
            if (!result)
                continue;
            GError *raw = nullptr;
            const VariantPtr reply(
                g_dbus_connection_call_finish(connection.get(), result.get(), &raw));
            const ErrorPtr error(raw);
            if (!cutOff && !g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY)
                && !g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT))
                return;
        }
    }

    const std::chrono::milliseconds m_promptTime;
    bool m_mayUnlock = true; // the running request's own
    GMainContext *const m_context;
    SecretService *m_service = nullptr;
    QString m_owner; // the bus owner m_service's session belongs to
    Reply *m_reply = nullptr; // of the request running
    Clock::time_point m_until; // when the running call is cut off
    Trouble m_trouble = Trouble::None;
    QString m_text;
    // The unlock prompt on screen, and how it ended (set on this context).
    QString m_prompt;
    GDBusConnection *m_promptConnection = nullptr;
    guint m_promptSubscription = 0;
    bool m_promptEnded = false;
    bool m_promptDismissed = false;
    QString m_promptResult; // the object the prompt answered with
};

SecretServiceKeychainBackend::SecretServiceKeychainBackend(std::chrono::milliseconds promptTime)
    : m_client(std::make_unique<Client>(promptTime))
{ }

SecretServiceKeychainBackend::~SecretServiceKeychainBackend() = default;

bool SecretServiceKeychainBackend::isAvailable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString name = QString::fromLatin1(kBusName);
    if (bus.interface()->isServiceRegistered(name))
        return true;
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(name);
}

void SecretServiceKeychainBackend::start(
    const Request &request, const std::shared_ptr<Reply> &reply)
{
    m_client->run(request, *reply);
}

} // namespace keychain
