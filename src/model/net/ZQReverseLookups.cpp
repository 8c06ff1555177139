/*
 * Reverse look-ups go through one c-ares channel driven by Qt's event loop: c-ares reports each
 * socket it wants watched through socketStateChanged, watchSocket keeps one read and one write
 * QSocketNotifier per socket, and their activity or the single-shot timer calls process, which
 * runs ares_process_fd and re-arms the timer by scheduleTimeout. Each look-up is keyed by a
 * growing id in m_answers; the c-ares callback answered gets a heap Query carrying owner and id
 * and posts the names back through answerLater. An answer is delivered only if its id is still in
 * m_answers, so emptying that map abandons everything at once.
 */
#include "model/net/ZQReverseLookups.h"

#include "platform/Logging.h"

#include <ares.h>
#include <arpa/inet.h>
#include <mutex>
#include <netdb.h>
#include <resolv.h>

#include <QSocketNotifier>

namespace {

// Allocated once per look-up and handed to c-ares as the callback argument; answered() takes it
// back and frees it on every status, cancelled or destroyed included.
struct Query
{
    ZQReverseLookups *owner;
    quint64 id;
};

// Starts the c-ares library once per process under call_once; every later call returns that first
// result, and a failure leaves each object without a channel.
bool libraryReady()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = ares_library_init(ARES_LIB_INIT_ALL) == ARES_SUCCESS; });
    return ready;
}

} // namespace

ZQReverseLookups::ZQReverseLookups(QObject *parent)
    : QObject(parent)
{
    m_timeout.setSingleShot(true);
    // No socket is ready when the timer fires: passing ARES_SOCKET_BAD for both lets
    // ares_process_fd handle only expired waits and retries.
    connect(
        &m_timeout, &QTimer::timeout, this, [this] { process(ARES_SOCKET_BAD, ARES_SOCKET_BAD); });
    if (!libraryReady()) {
        qCWarning(lcModel) << "the name resolver library could not start";
        return;
    }
    ares_options options {};
    options.sock_state_cb = &ZQReverseLookups::socketStateChanged;
    options.sock_state_cb_data = this;
    // The hosts table, then DNS: names the machine's own table gives still count.
    char lookups[] = "fb";
    options.lookups = lookups;
    int mask = ARES_OPT_SOCK_STATE_CB | ARES_OPT_LOOKUPS;
    // The time-out and tries of resolv.conf's "options", as the system resolver reads them
    // (c-ares of this age reads neither, and would try four times with growing waits).
    struct __res_state conf = {};
    // retrans is in seconds and c-ares takes milliseconds, e.g. retrans 5 becomes 5000; if
    // res_ninit fails, c-ares keeps its own defaults.
    if (res_ninit(&conf) == 0) {
        options.timeout = conf.retrans * 1000;
        options.tries = conf.retry;
        mask |= ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES;
        res_nclose(&conf);
    }
    ares_channel channel = nullptr;
    const int status = ares_init_options(&channel, &options, mask);
    if (status != ARES_SUCCESS) {
        qCWarning(lcModel) << "no name resolver for reverse look-ups:" << ares_strerror(status);
        return;
    }
    m_channel = channel;
}

ZQReverseLookups::~ZQReverseLookups()
{
    m_answers.clear();
    m_timeout.stop();
    if (m_channel)
        ares_destroy(m_channel); // every query ends now, its answer unheard
    m_channel = nullptr;
    for (auto &[fd, notifiers] : m_notifiers) {
        delete notifiers.read;
        delete notifiers.write;
    }
}

void ZQReverseLookups::lookUpHostnamesForAddress(const QString &address, Answer answer)
{
    // Ids start at 1 and only grow, so an abandoned look-up's id is never reused and its late
    // answer cannot reach a newer owner.
    const quint64 id = m_nextId++;
    // Registered before the address is checked, so even a refused text answers through the same
    // queued path, never from inside this call.
    m_answers.emplace(id, std::move(answer));
    const QByteArray text = address.toLatin1();
    in6_addr bytes {};
    int family = AF_INET;
    int length = sizeof(in_addr);
    if (text.contains('\0') || inet_pton(AF_INET, text.constData(), &bytes) != 1) {
        family = AF_INET6;
        length = sizeof(in6_addr);
        if (text.contains('\0') || inet_pton(AF_INET6, text.constData(), &bytes) != 1) {
            answerLater(id, {});
            return;
        }
    }
    if (!m_channel) {
        answerLater(id, {});
        return;
    }
    ares_gethostbyaddr(
        m_channel, &bytes, length, family, &ZQReverseLookups::answered, new Query { this, id });
    scheduleTimeout();
}

void ZQReverseLookups::cancelAll()
{
    // Emptied before ares_cancel, so the cancelled callbacks return early and any answer already
    // queued finds no entry.
    m_answers.clear();
    if (m_channel)
        ares_cancel(m_channel);
    scheduleTimeout();
}

void ZQReverseLookups::answered(void *arg, int status, int, hostent *host)
{
    const std::unique_ptr<Query> query(static_cast<Query *>(arg));
    // Abandoned, or the channel is going with its owner.
    if (status == ARES_ECANCELLED || status == ARES_EDESTRUCTION)
        return;
    QStringList names;
    // A host without a canonical name counts as no names at all.
    if (status == ARES_SUCCESS && host && host->h_name) {
        names << QString::fromUtf8(host->h_name);
        for (char **alias = host->h_aliases; alias && *alias; ++alias)
            names << QString::fromUtf8(*alias);
        // removeDuplicates keeps the first occurrence, so the canonical name stays first.
        names.removeDuplicates();
    } else if (status != ARES_ENOTFOUND) {
        qCInfo(lcModel, "reverse look-up failed: %s", ares_strerror(status));
    }
    query->owner->answerLater(query->id, names);
}

void ZQReverseLookups::answerLater(quint64 id, const QStringList &names)
{
    // With this as context, Qt drops the queued call if the object is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, id, names] {
            const auto it = m_answers.find(id);
            if (it == m_answers.end())
                return;
            // Moved out and erased before the call, so the answer may start new look-ups or call
            // cancelAll without touching a stale iterator.
            const Answer answer = std::move(it->second);
            m_answers.erase(it);
            answer(names);
        },
        Qt::QueuedConnection);
}

void ZQReverseLookups::socketStateChanged(void *data, int fd, int readable, int writable)
{
    static_cast<ZQReverseLookups *>(data)->watchSocket(fd, readable != 0, writable != 0);
}

void ZQReverseLookups::watchSocket(int fd, bool readable, bool writable)
{
    Notifiers &notifiers = m_notifiers[fd];
    // A notifier may be the one whose signal runs right now: it goes quiet at once and away
    // from the event loop.
    const auto retire = [](QSocketNotifier *&notifier) {
        if (!notifier)
            return;
        notifier->setEnabled(false);
        notifier->deleteLater();
        notifier = nullptr;
    };
    const auto watch = [this, fd](QSocketNotifier *&notifier, QSocketNotifier::Type type) {
        if (notifier)
            return;
        notifier = new QSocketNotifier(fd, type, this);
        const bool reads = type == QSocketNotifier::Read;
        connect(notifier, &QSocketNotifier::activated, this, [this, fd, reads] {
            // A read notifier passes its socket as the read side only, a write notifier as the
            // write side only.
            process(reads ? fd : ARES_SOCKET_BAD, reads ? ARES_SOCKET_BAD : fd);
        });
    };
    // Neither readable nor writable means c-ares is done with the socket: both notifiers go and so
    // does its entry.
    if (!readable && !writable) {
        retire(notifiers.read);
        retire(notifiers.write);
        m_notifiers.erase(fd);
        return;
    }
    if (readable)
        watch(notifiers.read, QSocketNotifier::Read);
    else
        retire(notifiers.read);
    if (writable)
        watch(notifiers.write, QSocketNotifier::Write);
    else
        retire(notifiers.write);
}

void ZQReverseLookups::process(int readFd, int writeFd)
{
    if (!m_channel)
        return;
    ares_process_fd(m_channel, readFd, writeFd);
    scheduleTimeout();
}

void ZQReverseLookups::scheduleTimeout()
{
    timeval next {};
    if (!m_channel || !ares_timeout(m_channel, nullptr, &next)) {
        m_timeout.stop();
        return;
    }
    // Microseconds round up to whole milliseconds so the timer never fires before c-ares'
    // deadline: 1 s and 1 µs gives 1001 ms. With nothing pending ares_timeout returns null and the
    // timer stops.
    m_timeout.start(int(next.tv_sec * 1000 + (next.tv_usec + 999) / 1000));
}
