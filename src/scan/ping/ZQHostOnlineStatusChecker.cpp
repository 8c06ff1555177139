#include "scan/ping/ZQHostOnlineStatusChecker.h"

#include "model/net/ZQNetTools.h"
#include "scan/probes/ZQPingInterface.h"

#include <cerrno>

#include <QPointer>
#include <QTimer>

ZQHostOnlineStatusChecker::ZQHostOnlineStatusChecker(
    const QString &ipAddress, ZQHostOnlineStatusCheckerDelegate *delegate, QObject *parent)
    : QObject(parent)
    , m_targetIPAddress(ipAddress)
    , m_delegate(delegate)
    , m_pingScanner(new ZQPing(this))
{
    m_pingScanner->setHost(ipAddress);
    m_pingScanner->setDelegate(this);
    m_pingScanner->setTimeout(3.0);
    m_pingScanner->setPingPeriod(1.0);
}

ZQHostOnlineStatusChecker::~ZQHostOnlineStatusChecker()
{
    m_pingScanner->setDelegate(nullptr);
    m_pingScanner->stop();
}

void ZQHostOnlineStatusChecker::start()
{
    m_hostIsOnline = false;
    m_pingCount = 0;
    m_hasReply = false;
    m_pingFailure = {};
    m_hostStatus = Checking;
    if (!ZQNetTools::checkIPAddressValidity(m_targetIPAddress))
        return;
    if (m_delegate)
        m_delegate->didStartCheck(this);
    performPing();
}

void ZQHostOnlineStatusChecker::performPing()
{
    QPointer<ZQHostOnlineStatusChecker> self(this);
    m_pingScanner->setupWithBlock([self](bool success, const platform::Error &error) {
        if (!self)
            return;
        if (success)
            self->m_pingScanner->startPinging();
        // A set-up already under way (a second start) goes on for both; a pinger set up
        // before answers without an error and keeps running.
        else if (error && !(error.domain == platform::Error::PosixDomain && error.code == EALREADY))
            self->cannotPing(error);
    });
}

// Without a pinger no echo ever leaves: the watch would say "checking" for ever.
void ZQHostOnlineStatusChecker::cannotPing(const platform::Error &failure)
{
    m_pingFailure = failure;
    m_hostStatus = ZQPingInterface::isPermissionRefusal(failure) ? PingNotPermitted : PingFailed;
    if (m_delegate)
        m_delegate->cannotPingHost(this);
}

void ZQHostOnlineStatusChecker::stop()
{
    // The ping starts at once in start(), so there is no delayed start to withdraw; a pinger
    // already running goes on until the watch is released.
}

void ZQHostOnlineStatusChecker::pingDidFailWithError(ZQPing *, const platform::Error &)
{
    checkPingStatus();
}

void ZQHostOnlineStatusChecker::pingDidSendPingWithSummary(ZQPing *, const ZQPingSummary &)
{
    ++m_pingCount;
    checkPingStatus();
}

void ZQHostOnlineStatusChecker::pingDidFailToSendPingWithSummary(
    ZQPing *, const ZQPingSummary &, const platform::Error &)
{
    checkPingStatus();
}

void ZQHostOnlineStatusChecker::pingDidTimeoutWithSummary(ZQPing *, const ZQPingSummary &summary)
{
    // An echo sent before the latest reply says nothing about the host now: echoes lost while
    // it was away time out only after it has answered again.
    if (m_hostIsOnline && (!m_hasReply || summary.sequenceNumber > m_lastReplySequence)) {
        m_hostIsOnline = false;
        m_hostStatus = Disappeared;
        if (m_delegate)
            m_delegate->hostDisappeared(this);
    }
    checkPingStatus();
}

void ZQHostOnlineStatusChecker::pingDidReceiveReplyWithSummary(
    ZQPing *, const ZQPingSummary &summary)
{
    if (!m_hasReply || summary.sequenceNumber > m_lastReplySequence)
        m_lastReplySequence = summary.sequenceNumber;
    m_hasReply = true;
    if (!m_keepPinging)
        m_pingScanner->stop();
    if (!m_hostIsOnline) {
        m_hostIsOnline = true;
        m_hostStatus = Alive;
        if (m_delegate)
            m_delegate->hostIsAlive(this);
    }
}

void ZQHostOnlineStatusChecker::checkPingStatus()
{
    if (m_pingCount != 4 || m_hostIsOnline)
        return;
    m_hostStatus = NotFoundAfterPings;
    if (m_delegate)
        m_delegate->hostNotFoundAfterThreePings(this);
    if (!m_keepPinging) {
        m_hostStatus = GaveUp;
        if (m_delegate)
            m_delegate->gaveUpLookingForHost(this);
    }
}
