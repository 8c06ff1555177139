/*
 * Looks up the external address with one request at a time. fetch cancels any earlier request,
 * rejects a URL that is not http or https, and hands a GET with the time limit to HostRequest.
 * Each reply HostRequest answers with is aborted once it has received more than 64 KiB. A finished
 * reply is parsed by read; a failure reports an empty address.
 */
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
    , m_request(m_network)
{
    // Each reply gets its own size watch.
    connect(&m_request, &HostRequest::answered, this, [this](QNetworkReply *reply) {
        connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
            if (received > kMaxPageBytes)
                reply->abort();
        });
    });
    connect(&m_request, &HostRequest::finished, this, &ExternalAddressLookup::read);
    connect(&m_request, &HostRequest::failed, this, [this] { emit finished(QString()); });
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
    m_request.cancel();
}

void ExternalAddressLookup::fetch(const QUrl &url)
{
    cancel();
    // An invalid URL or another scheme reports an empty address at once, from within fetch.
    if (!url.isValid()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        emit finished(QString());
        return;
    }
    QNetworkRequest request(url);
    // Redirects are followed, except from https to http.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_request.get(request, kTimeLimitMs);
}

void ExternalAddressLookup::read(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only an HTTP 200 without a network error is parsed.
    const bool read = reply->error() == QNetworkReply::NoError && status == 200;
    // At most kMaxPageBytes of the body are read.
    emit finished(
        read ? ExternalAddressPage::lastValidDottedQuad(reply->read(kMaxPageBytes)) : QString());
}
