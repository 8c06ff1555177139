#pragma once

#include "model/net/HostLookup.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QNetworkAccessManager;

// One GET of a URL whose host is looked up by HostLookup (so that a silent name server cannot
// hold up the program's end) and then tried address by address, as a request by host name
// would: a broken IPv6 route listed first, or one address of several down, does not decide
// the answer. One time limit covers the look-up and every attempt; each address that has not
// answered gets an even share of what is left, so a silent one leaves time for the next.
// Each get() replaces the one before; a cancelled one reports nothing.
class HostRequest : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(HostRequest)

public:
    HostRequest(QNetworkAccessManager *network, QObject *parent = nullptr);
    ~HostRequest() override;

    void get(const QNetworkRequest &request, int timeLimitMs);
    void cancel();
    bool isRunning() const { return m_lookup.isRunning() || m_reply; }

signals:
    // An address answered: the reply has its status and headers; its body may follow. From
    // here on no other address is tried; finished() follows unless the caller cancels first.
    void answered(QNetworkReply *reply);
    // The answering reply ended (or was given up at the time limit, with an error).
    void finished(QNetworkReply *reply);
    // No address answered: the name has none, none could be reached, or the time ran out.
    void failed();

private:
    void tryNextAddress();
    void replyFinished(QNetworkReply *reply);
    void giveUpAttempt();
    void fail();
    void dropReply();
    int remainingMs() const;

    QNetworkAccessManager *m_network;
    HostLookup m_lookup { this };
    QNetworkRequest m_request;
    QStringList m_addresses; // not tried yet
    QPointer<QNetworkReply> m_reply;
    bool m_answered = false;
    int m_timeLimitMs = 0;
    QElapsedTimer m_started;
    QTimer m_timeLimit; // the whole request
    QTimer m_attemptLimit; // the current address's share
};
