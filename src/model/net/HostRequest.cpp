/*
 * Runs one GET by looking up the URL's host with HostLookup and then sending the request to one
 * address at a time until one of them gives an HTTP status. get() starts the timer for the whole
 * request and starts the look-up. The look-up's answer fills m_addresses and calls
 * tryNextAddress(), which sends the request to the next address with its share of the time left.
 * The first reply with a status emits answered() and stops the trying; when that reply ends,
 * finished() is emitted. Running out of addresses or time emits failed(). m_reply, m_answered and
 * the two timers hold the shared state, which cancel() and dropReply() reset.
 */
#include "model/net/HostRequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

HostRequest::HostRequest(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_network(network)
{
    m_timeLimit.setSingleShot(true);
    m_attemptLimit.setSingleShot(true);
    // Runs at the limit for the whole request. With no status yet, the request fails. With a
    // status, the answering reply is cut off and still handed to finished().
    connect(&m_timeLimit, &QTimer::timeout, this, [this] {
        if (!m_answered) {
            fail();
            return;
        }
        // The answer began in time but its body did not come: the reply ends with an error.
        QNetworkReply *reply = m_reply;
        // The reply is kept in a local because dropReply() clears m_reply and disconnects the
        // reply before aborting it, so the abort does not run replyFinished() as well.
        dropReply();
        m_answered = false;
        if (!reply)
            return;
        emit finished(reply);
        reply->deleteLater();
    });
    connect(&m_attemptLimit, &QTimer::timeout, this, &HostRequest::giveUpAttempt);
}

HostRequest::~HostRequest()
{
    cancel();
}

void HostRequest::get(const QNetworkRequest &request, int timeLimitMs)
{
    cancel();
    m_request = request;
    m_timeLimitMs = timeLimitMs;
    m_started.start();
    m_timeLimit.start(timeLimitMs);
    m_lookup.lookUp(request.url().host(), [this](const QStringList &addresses) {
        m_addresses = addresses;
        tryNextAddress();
    });
}

void HostRequest::cancel()
{
    m_timeLimit.stop();
    m_attemptLimit.stop();
    m_lookup.cancel();
    m_addresses.clear();
    m_answered = false;
    if (QNetworkReply *reply = m_reply) {
        dropReply();
        reply->deleteLater();
    }
}

int HostRequest::remainingMs() const
{
    // Clamped at zero. A 5000 ms limit after 5200 ms have elapsed gives 0, which tryNextAddress()
    // treats as out of time.
    return int(qMax<qint64>(0, m_timeLimitMs - m_started.elapsed()));
}

void HostRequest::dropReply()
{
    QNetworkReply *reply = m_reply;
    m_reply.clear();
    m_attemptLimit.stop();
    if (!reply)
        return;
    // Disconnected before abort(), so the signals the abort raises no longer reach this object.
    reply->disconnect(this);
    if (!reply->isFinished())
        reply->abort();
}

void HostRequest::tryNextAddress()
{
    const int remaining = remainingMs();
    if (m_addresses.isEmpty() || remaining <= 0) {
        fail();
        return;
    }
    const QString address = m_addresses.takeFirst();
    QNetworkRequest request = requestToAddress(m_request, address);
    // The transfer timeout is the time left, so the network manager also stops a stalled transfer
    // inside the overall limit.
    request.setTransferTimeout(remaining);
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        // Headers can arrive before a status does. Only the current reply counts as the answer,
        // only once, and only when it carries a status.
        if (m_answered || m_reply != reply
            || !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            return;
        m_answered = true;
        m_attemptLimit.stop();
        emit answered(reply);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { replyFinished(reply); });
    // Each address gets an even share of the time left. With 9000 ms left and two addresses still
    // untried after this one, this attempt gets 9000 / 3 = 3000 ms.
    m_attemptLimit.start(remaining / int(m_addresses.size() + 1));
}

void HostRequest::replyFinished(QNetworkReply *reply)
{
    if (m_reply != reply)
        return;
    const bool hasStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (!m_answered && hasStatus) {
        // A status that came with the end of the reply, not before it.
        m_answered = true;
        emit answered(reply);
        if (m_reply != reply)
            return; // cancelled by the caller
    }
    // The state is reset before finished() is emitted, so a slot can start a new get() without
    // this call undoing it afterwards.
    m_reply.clear();
    m_attemptLimit.stop();
    reply->disconnect(this);
    reply->deleteLater();
    if (m_answered) {
        m_timeLimit.stop();
        m_answered = false;
        emit finished(reply);
        return;
    }
    // Nothing answered at this address (refused, unreachable, reset): the next one.
    tryNextAddress();
}

void HostRequest::giveUpAttempt()
{
    // The current address used up its share without a status. Its reply is aborted and the next
    // address is tried; when no address or no time is left, the request fails.
    if (QNetworkReply *reply = m_reply) {
        dropReply();
        reply->deleteLater();
    }
    tryNextAddress();
}

void HostRequest::fail()
{
    // cancel() runs first, so a slot connected to failed() sees the request stopped and can start
    // another.
    cancel();
    emit failed();
}
