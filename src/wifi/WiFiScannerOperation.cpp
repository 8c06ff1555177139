#include "wifi/WiFiScannerOperation.h"

#include "platform/Dispatch.h"
#include "wifi/WiFiLogging.h"
#include "wifi/WiFiScannerDelegate.h"

WiFiScannerOperation::WiFiScannerOperation(
    const QString &interfaceName, std::shared_ptr<wifi::WiFiRadio> radio)
    : m_interfaceName(interfaceName)
    , m_radio(std::move(radio))
{ }

void WiFiScannerOperation::main()
{
    m_isExecuting = true;
    m_currentInterface.emplace(m_radio, m_interfaceName);
    platform::Error error;
    const QList<wifi::ScannedNetwork> networks
        = m_currentInterface->scanForNetworks(&error, &m_fromCache);
    if (m_fromCache)
        qCInfo(lcWifi) << "scan of" << m_interfaceName << "not allowed or busy; cached results";
    if (error)
        notifyDelegateOfError(error);
    notifyDelegateWithResults(error ? QList<wifi::ScannedNetwork>() : networks);
    finish();
}

void WiFiScannerOperation::notifyDelegateWithResults(const QList<wifi::ScannedNetwork> &networks)
{
    platform::runOnMainAndWait([this, &networks] {
        if (m_delegate)
            m_delegate->wifiScannerOperationDidFinishScanRound(this, networks);
    });
}

void WiFiScannerOperation::notifyDelegateOfError(const platform::Error &error)
{
    // Queued, not awaited: whoever shows the failure must not hold up the scan thread. The
    // results hand-over that follows is queued behind it.
    platform::runOnMain([this, error] {
        if (m_delegate)
            m_delegate->wifiScannerOperationDidFail(this, error);
    });
}

void WiFiScannerOperation::finish()
{
    m_isExecuting = false;
    m_isFinished = true;
}
