#pragma once

#include "scan/ping/ZQHostOnlineStatusChecker.h"

#include <QPointer>
#include <QWidget>

class HostOnlineStatusCheckerView;
class QLabel;
class QPropertyAnimation;

class HostOnlineStatusCheckerViewDelegate
{
public:
    virtual ~HostOnlineStatusCheckerViewDelegate() = default;
    // The watch's state: 0 no address, 1 checking, 2 alive, 3 disappeared, 4 not found after
    // pings, 5 gave up, 6 not permitted to ping.
    virtual void statusOnlineCheckerHostDidChangeState(HostOnlineStatusCheckerView *, qint32) { }
};

// Whether one host answers right now: a 12 x 12 status light, or a pulsing one while it is
// being checked, and one line of text. It keeps pinging the host it is given and passes every
// change of the watch's state on to its delegate.
class HostOnlineStatusCheckerView : public QWidget, public ZQHostOnlineStatusCheckerDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(HostOnlineStatusCheckerView)

public:
    explicit HostOnlineStatusCheckerView(QWidget *parent = nullptr);
    ~HostOnlineStatusCheckerView() override;

    // Stops watching the previous host, whatever the new address is. An empty or malformed
    // address shows the unknown look and reports state 0 at once.
    void startLookingForHostWithIPAddress(const QString &address);
    void stopLookingForHost();

    ZQHostOnlineStatusChecker *statusChecker() const { return m_statusChecker.get(); }
    QString ipAddress() const { return m_ipAddress; }
    HostOnlineStatusCheckerViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(HostOnlineStatusCheckerViewDelegate *delegate) { m_delegate = delegate; }

    QLabel *statusLabel() const { return m_statusLabel; }
    QLabel *onlineStatusImageView() const { return m_onlineStatusImageView; }
    QWidget *hostStatusUnknownIndicatorContainerView() const { return m_indicatorContainer; }
    QLabel *hostStatusUnknownColorImageView() const { return m_indicatorImage; }
    QPropertyAnimation *pulseAnimation() const { return m_pulse; }

    void enableCheckingHostStatusUI();
    void enableOnlineHostStatusUI();
    void enableOfflineHostStatusUI();
    void enableUnkownHostStatusUI();
    // The unknown light, saying why nothing can be checked: ping not permitted, or the
    // failure that left the watch without a pinger.
    void enableNotPermittedHostStatusUI();
    void enablePingFailedHostStatusUI(const platform::Error &failure);

    // ZQHostOnlineStatusCheckerDelegate
    void didStartCheck(ZQHostOnlineStatusChecker *checker) override;
    void hostIsAlive(ZQHostOnlineStatusChecker *checker) override;
    void hostDisappeared(ZQHostOnlineStatusChecker *checker) override;
    void hostNotFoundAfterThreePings(ZQHostOnlineStatusChecker *checker) override;
    void gaveUpLookingForHost(ZQHostOnlineStatusChecker *checker) override;
    void cannotPingHost(ZQHostOnlineStatusChecker *checker) override;

private:
    void showStatusImage(const QString &name, const QString &text);
    void report(qint32 state);
    void dropWatch();

    struct WatchDeleter
    {
        void operator()(ZQHostOnlineStatusChecker *checker) const;
    };
    std::unique_ptr<ZQHostOnlineStatusChecker, WatchDeleter> m_statusChecker;
    QString m_ipAddress;
    HostOnlineStatusCheckerViewDelegate *m_delegate = nullptr; // non-owning
    QLabel *m_statusLabel;
    QLabel *m_onlineStatusImageView;
    QWidget *m_indicatorContainer;
    QLabel *m_indicatorImage;
    QPropertyAnimation *m_pulse; // on the indicator's opacity effect
};
