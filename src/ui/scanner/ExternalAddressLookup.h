#pragma once

#include "model/net/HostRequest.h"

#include <QObject>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Fetches the page that states this machine's external IPv4 address, without blocking, within
// a few seconds. Each fetch replaces the one before; a cancelled or replaced fetch reports
// nothing.
class ExternalAddressLookup : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ExternalAddressLookup)

public:
    // The page's address is a setting of its own.
    static inline const QString kLookupURLKey = QStringLiteral("pExternalIPLookupURL");
    static constexpr int kTimeLimitMs = 5000;

    explicit ExternalAddressLookup(QObject *parent = nullptr);
    ~ExternalAddressLookup() override;

    static QUrl lookupURL();
    void fetch(const QUrl &url = lookupURL());
    void cancel();
    bool isFetching() const { return m_request.isRunning(); }

signals:
    // The address found, or empty when the page could not be read or stated none.
    void finished(const QString &address);

private:
    void read(QNetworkReply *reply);

    QNetworkAccessManager *m_network;
    // The page's host is looked up by us, not by the request, so that a name server that does
    // not answer cannot hold up the program's end; its addresses are tried in turn.
    HostRequest m_request;
};
