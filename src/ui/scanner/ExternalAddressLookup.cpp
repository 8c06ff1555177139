#include "ui/scanner/ExternalAddressLookup.h"

#include "platform/UserDefaults.h"
#include "ui/scanner/ExternalAddressPage.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// A page that states the caller's address needs no more than this.
constexpr qint64 kMaxPageBytes = 64 * 1024;

} // namespace

ExternalAddressLookup::ExternalAddressLookup(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
    m_timeLimit.setSingleShot(true);
    m_timeLimit.setInterval(kTimeLimitMs);
    connect(&m_timeLimit, &QTimer::timeout, this, [this] {
        cancel();
        emit finished(QString());
    });
}

ExternalAddressLookup::~ExternalAddressLookup()
{
    cancel();
}

QUrl ExternalAddressLookup::lookupURL()
{
    return QUrl(platform::UserDefaults::standard().stringValue(kLookupURLKey));
}

void ExternalAddressLookup::cancel()
{
    m_timeLimit.stop();
    m_lookup.cancel();
    if (QNetworkReply *reply = m_reply) {
        m_reply.clear();
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void ExternalAddressLookup::fetch(const QUrl &url)
{
    cancel();
    if (!url.isValid()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        emit finished(QString());
        return;
    }
    m_timeLimit.start();
    m_lookup.lookUp(
        url.host(), [this, url](const QStringList &addresses) { request(url, addresses); });
}

void ExternalAddressLookup::request(const QUrl &url, const QStringList &addresses)
{
    if (addresses.isEmpty()) {
        m_timeLimit.stop();
        emit finished(QString());
        return;
    }
    QNetworkRequest request = requestToAddress(QNetworkRequest(url), addresses.first());
    request.setTransferTimeout(kTimeLimitMs);
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > kMaxPageBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (m_reply != reply)
            return;
        m_reply.clear();
        m_timeLimit.stop();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool read = reply->error() == QNetworkReply::NoError && status == 200;
        emit finished(read ? ExternalAddressPage::lastValidDottedQuad(reply->read(kMaxPageBytes))
                           : QString());
    });
}
