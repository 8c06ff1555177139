/*
 * Shows whether a host answers pings: a pulsing light while a check runs, then a fixed light with
 * a word. startLookingForHostWithIPAddress() drops any earlier watch and starts a new one that
 * keeps pinging. Each of the watch's callbacks switches the light and text, then passes the
 * watch's host status on to the delegate through report(). An address that fails validation gets
 * no watch and reports Idle at once.
 */
#include "ui/widgets/HostOnlineStatusCheckerView.h"

#include "model/net/ZQNetTools.h"
#include "scan/probes/ZQPingInterface.h"
#include "ui/widgets/WidgetArt.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>

namespace {

const QSize lightSize(12, 12);

} // namespace

// Runs in place of a plain delete when m_statusChecker lets a watch go, on reset() or when the
// view is destroyed.
void HostOnlineStatusCheckerView::WatchDeleter::operator()(ZQHostOnlineStatusChecker *checker) const
{
    // The watch may be the one calling us right now: it goes quiet at once and is freed
    // from the event loop. Its pinger stops sending now, not then.
    checker->setDelegate(nullptr);
    checker->pingScanner()->stop();
    checker->deleteLater();
}

HostOnlineStatusCheckerView::HostOnlineStatusCheckerView(QWidget *parent)
    : QWidget(parent)
    , m_statusLabel(new QLabel(this))
    , m_onlineStatusImageView(new QLabel(this))
    , m_indicatorContainer(new QWidget(this))
    , m_indicatorImage(new QLabel(m_indicatorContainer))
{
    m_onlineStatusImageView->setFixedSize(lightSize);
    // The checking light sits in its own container so the opacity effect fades only it; the status
    // light beside it is shown instead once a result comes.
    m_indicatorContainer->setFixedSize(lightSize);
    m_indicatorImage->setGeometry(QRect(QPoint(0, 0), lightSize));
    m_indicatorImage->setPixmap(ui::widgetArt(QStringLiteral("statusChecking_12x12"), lightSize));
    auto *fade = new QGraphicsOpacityEffect(m_indicatorImage);
    m_indicatorImage->setGraphicsEffect(fade);
    // From clear to full in a second and back, without end.
    m_pulse = new QPropertyAnimation(fade, "opacity", this);
    m_pulse->setDuration(2000);
    m_pulse->setKeyValueAt(0, 0.0);
    m_pulse->setKeyValueAt(0.5, 1.0);
    m_pulse->setKeyValueAt(1, 0.0);
    // -1 repeats until stop() is called from showStatusImage().
    m_pulse->setLoopCount(-1);
    m_statusLabel->setTextFormat(Qt::PlainText);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(m_indicatorContainer);
    row->addWidget(m_onlineStatusImageView);
    row->addWidget(m_statusLabel, 1);
    // Until an address is given it shows the unknown state, its text chosen by whether m_ipAddress
    // is empty.
    enableUnkownHostStatusUI();
}

HostOnlineStatusCheckerView::~HostOnlineStatusCheckerView() = default;

void HostOnlineStatusCheckerView::startLookingForHostWithIPAddress(const QString &address)
{
    // Stored first, so the unknown text below already follows the new address, an empty one giving
    // the "no IP address" wording.
    m_ipAddress = address;
    // The previous watch is let go before anything else, so it cannot report the old host after
    // the address changed.
    dropWatch();
    // The watch would stay silent on an address it cannot ping; the view says so instead,
    // so its owner does not keep the previous host's state.
    if (!ZQNetTools::checkIPAddressValidity(address)) {
        enableUnkownHostStatusUI();
        report(ZQHostOnlineStatusChecker::Idle);
        return;
    }
    enableCheckingHostStatusUI();
    m_statusChecker.reset(new ZQHostOnlineStatusChecker(address, this));
    m_statusChecker->setKeepPinging(true);
    m_statusChecker->start();
}

void HostOnlineStatusCheckerView::stopLookingForHost()
{
    // Stops the watch but keeps it held until dropWatch() runs or the view is destroyed.
    if (m_statusChecker)
        m_statusChecker->stop();
}

void HostOnlineStatusCheckerView::dropWatch()
{
    m_statusChecker.reset();
}

void HostOnlineStatusCheckerView::report(qint32 state)
{
    // With no delegate the state goes nowhere.
    if (m_delegate)
        m_delegate->statusOnlineCheckerHostDidChangeState(this, state);
}

void HostOnlineStatusCheckerView::enableCheckingHostStatusUI()
{
    m_onlineStatusImageView->hide();
    m_indicatorContainer->show();
    m_statusLabel->setText(QStringLiteral("Checking..."));
    m_statusLabel->setToolTip(QString());
    m_pulse->start();
}

void HostOnlineStatusCheckerView::showStatusImage(const QString &name, const QString &text)
{
    // The tooltip is cleared here, so callers that want one set it after this call.
    m_statusLabel->setToolTip(QString());
    m_pulse->stop();
    m_indicatorContainer->hide();
    m_onlineStatusImageView->setPixmap(ui::widgetArt(name, lightSize));
    m_onlineStatusImageView->show();
    m_statusLabel->setText(text);
}

void HostOnlineStatusCheckerView::enableOnlineHostStatusUI()
{
    showStatusImage(QStringLiteral("statusAvailable_12x12"), QStringLiteral("Online"));
}

void HostOnlineStatusCheckerView::enableOfflineHostStatusUI()
{
    showStatusImage(QStringLiteral("statusUnavailable_12x12"), QStringLiteral("Offline"));
}

void HostOnlineStatusCheckerView::enableUnkownHostStatusUI()
{
    showStatusImage(QStringLiteral("statusUnknown_12x12"),
        m_ipAddress.isEmpty() ? QStringLiteral("Unknown status (no IP address)")
                              : QStringLiteral("Unknown status..."));
}

void HostOnlineStatusCheckerView::enableNotPermittedHostStatusUI()
{
    showStatusImage(QStringLiteral("statusUnknown_12x12"), tr("Cannot check: ping not permitted"));
    m_statusLabel->setToolTip(ZQPingInterface::howToAllowPing());
}

void HostOnlineStatusCheckerView::enablePingFailedHostStatusUI(const platform::Error &failure)
{
    showStatusImage(
        QStringLiteral("statusUnknown_12x12"), tr("Cannot check: %1").arg(failure.description()));
    m_statusLabel->setToolTip(ZQPingInterface::socketFailureText(failure));
}

void HostOnlineStatusCheckerView::didStartCheck(ZQHostOnlineStatusChecker *checker)
{
    // Leaves the display as it is and only passes the state on.
    report(checker->hostStatus());
}

void HostOnlineStatusCheckerView::hostIsAlive(ZQHostOnlineStatusChecker *checker)
{
    enableOnlineHostStatusUI();
    report(checker->hostStatus());
}

void HostOnlineStatusCheckerView::hostDisappeared(ZQHostOnlineStatusChecker *checker)
{
    enableOfflineHostStatusUI();
    report(checker->hostStatus());
}

void HostOnlineStatusCheckerView::hostNotFoundAfterThreePings(ZQHostOnlineStatusChecker *checker)
{
    enableUnkownHostStatusUI();
    report(checker->hostStatus());
}

void HostOnlineStatusCheckerView::gaveUpLookingForHost(ZQHostOnlineStatusChecker *checker)
{
    enableUnkownHostStatusUI();
    report(checker->hostStatus());
}

void HostOnlineStatusCheckerView::cannotPingHost(ZQHostOnlineStatusChecker *checker)
{
    // Not being allowed to ping gets its own text and a tooltip on how to allow it; any other
    // failure shows that failure's description.
    if (checker->hostStatus() == ZQHostOnlineStatusChecker::PingNotPermitted)
        enableNotPermittedHostStatusUI();
    else
        enablePingFailedHostStatusUI(checker->pingFailure());
    report(checker->hostStatus());
}
