#include "model/net/HostLookup.h"

#include "model/net/ZQHostResolver.h"

#include <mutex>
#include <system_error>
#include <thread>

#include <QHostAddress>
#include <QMetaObject>
#include <QUrl>

struct HostLookup::Ticket
{
    std::mutex mutex;
    bool cancelled = false; // guarded by mutex
};

HostLookup::HostLookup(QObject *context)
    : m_context(context)
{ }

HostLookup::~HostLookup()
{
    cancel();
}

void HostLookup::cancel()
{
    if (!m_ticket)
        return;
    std::lock_guard lock(m_ticket->mutex);
    m_ticket->cancelled = true;
    m_ticket.reset();
}

void HostLookup::lookUp(const QString &hostname, Answer answer)
{
    cancel();
    auto ticket = std::make_shared<Ticket>();
    m_ticket = ticket;
    // Runs on the context's thread, only while this look-up is the one wanted.
    auto deliver = [this, ticket, answer = std::move(answer)](const QStringList &addresses) {
        {
            std::lock_guard lock(ticket->mutex);
            if (ticket->cancelled)
                return;
        }
        m_ticket.reset();
        answer(addresses);
    };
    if (!QHostAddress(hostname).isNull()) {
        QMetaObject::invokeMethod(
            m_context, [deliver, hostname] { deliver({ hostname }); }, Qt::QueuedConnection);
        return;
    }
    QObject *context = m_context;
    try {
        startThread(ticket, context, hostname, deliver);
    } catch (const std::system_error &error) {
        // No thread for the look-up (the process is at its limit of threads): the name has no
        // address this time, which the caller reports as it reports any name without one.
        qWarning("HostLookup: no thread for the look-up of a name: %s", error.what());
        QMetaObject::invokeMethod(
            context, [deliver] { deliver({}); }, Qt::QueuedConnection);
    }
}

void HostLookup::startThread(const std::shared_ptr<Ticket> &ticket, QObject *context,
    const QString &hostname, const std::function<void(const QStringList &)> &deliver)
{
    std::thread([ticket, context, hostname, deliver] {
        const QStringList addresses = ZQHostResolver::addressesForHostname(hostname);
        // Cancelling takes the same lock, and the owner cancels before its context goes: the
        // context is alive while the answer is posted to it.
        std::lock_guard lock(ticket->mutex);
        if (ticket->cancelled)
            return;
        QMetaObject::invokeMethod(
            context, [deliver, addresses] { deliver(addresses); }, Qt::QueuedConnection);
    }).detach();
}

QNetworkRequest requestToAddress(QNetworkRequest request, const QString &address)
{
    QUrl url = request.url();
    const QString name = url.host();
    if (name.isEmpty() || name == address)
        return request;
    url.setHost(address);
    request.setUrl(url);
    const int port = url.port();
    const bool defaultPort = port < 0 || (url.scheme() == QLatin1String("http") && port == 80)
        || (url.scheme() == QLatin1String("https") && port == 443);
    request.setRawHeader("Host",
        (defaultPort ? name : QStringLiteral("%1:%2").arg(name, QString::number(port))).toUtf8());
    request.setPeerVerifyName(name);
    return request;
}
