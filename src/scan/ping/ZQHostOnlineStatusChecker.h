#pragma once

#include "scan/ping/ZQPing.h"

#include <QObject>

class ZQHostOnlineStatusChecker;

class ZQHostOnlineStatusCheckerDelegate
{
public:
    virtual ~ZQHostOnlineStatusCheckerDelegate() = default;
    virtual void didStartCheck(ZQHostOnlineStatusChecker *) { }
    virtual void hostIsAlive(ZQHostOnlineStatusChecker *) { }
    virtual void hostDisappeared(ZQHostOnlineStatusChecker *) { }
    virtual void hostNotFoundAfterThreePings(ZQHostOnlineStatusChecker *) { }
    virtual void gaveUpLookingForHost(ZQHostOnlineStatusChecker *) { }
    // No echo can be sent, so the host cannot be checked at all: this process may not ping
    // (state 6), or the pinger could not be set up for another reason (state 7, pingFailure()
    // says what failed).
    virtual void cannotPingHost(ZQHostOnlineStatusChecker *) { }
};

// Watches whether one host answers pings: one echo a second, three seconds for each answer,
// turned into a small host state (checking, alive, disappeared, not found, gave up, not
// permitted to ping at all, or no pinger at all).
class ZQHostOnlineStatusChecker : public QObject, public ZQPingDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQHostOnlineStatusChecker)

public:
    enum HostStatus : qint32
    {
        Idle = 0,
        Checking = 1,
        Alive = 2,
        Disappeared = 3,
        NotFoundAfterPings = 4,
        GaveUp = 5,
        PingNotPermitted = 6,
        PingFailed = 7,
    };

    ZQHostOnlineStatusChecker(const QString &ipAddress, ZQHostOnlineStatusCheckerDelegate *delegate,
        QObject *parent = nullptr);
    ~ZQHostOnlineStatusChecker() override;

    void start();
    void performPing();
    void stop();

    QString targetIPAddress() const { return m_targetIPAddress; }
    ZQHostOnlineStatusCheckerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQHostOnlineStatusCheckerDelegate *delegate) { m_delegate = delegate; }
    ZQPing *pingScanner() const { return m_pingScanner; }
    bool hostIsOnline() const { return m_hostIsOnline; }
    qint32 pingCount() const { return m_pingCount; }
    bool keepPinging() const { return m_keepPinging; }
    void setKeepPinging(bool keep) { m_keepPinging = keep; }
    qint32 hostStatus() const { return m_hostStatus; }
    void setHostStatus(qint32 status) { m_hostStatus = status; }
    // Why the pinger could not be set up (states 6 and 7); null otherwise.
    platform::Error pingFailure() const { return m_pingFailure; }

    // ZQPingDelegate
    void pingDidFailWithError(ZQPing *, const platform::Error &) override;
    void pingDidSendPingWithSummary(ZQPing *, const ZQPingSummary &) override;
    void pingDidFailToSendPingWithSummary(
        ZQPing *, const ZQPingSummary &, const platform::Error &) override;
    void pingDidTimeoutWithSummary(ZQPing *, const ZQPingSummary &) override;
    void pingDidReceiveReplyWithSummary(ZQPing *, const ZQPingSummary &) override;

private:
    void checkPingStatus();
    void cannotPing(const platform::Error &failure);

    QString m_targetIPAddress;
    ZQHostOnlineStatusCheckerDelegate *m_delegate; // non-owning
    ZQPing *m_pingScanner; // child
    bool m_hostIsOnline = false;
    qint32 m_pingCount = 0;
    bool m_keepPinging = false;
    qint32 m_hostStatus = Idle;
    bool m_hasReply = false;
    quint64 m_lastReplySequence = 0; // the newest echo the host answered
    platform::Error m_pingFailure;
};
