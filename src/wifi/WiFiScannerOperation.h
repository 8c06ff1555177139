#pragma once

#include "platform/Error.h"
#include "wifi/WiFiInterface.h"

#include <atomic>
#include <memory>
#include <optional>

class WiFiScannerOperationDelegate;

// One scan of one interface, run once on a worker thread: it opens the interface by name,
// scans, and hands the networks to its delegate on the main thread (waiting until the delegate
// has taken them). A failure is passed on first, without waiting.
class WiFiScannerOperation
{
public:
    WiFiScannerOperation(const QString &interfaceName, std::shared_ptr<wifi::WiFiRadio> radio);

    QString interfaceName() const { return m_interfaceName; }
    // Non-owning; must outlive the operation's run (the scanner waits for its rounds).
    void setDelegate(WiFiScannerOperationDelegate *delegate) { m_delegate = delegate; }
    WiFiScannerOperationDelegate *delegate() const { return m_delegate; }

    // The body of the operation; on a worker thread.
    void main();
    void notifyDelegateWithResults(const QList<wifi::ScannedNetwork> &networks);
    void notifyDelegateOfError(const platform::Error &error);
    void finish();

    bool isExecuting() const { return m_isExecuting.load(); }
    bool isFinished() const { return m_isFinished.load(); }
    // The interface opened by main(); none before.
    const wifi::WiFiInterface *currentInterface() const
    {
        return m_currentInterface ? &*m_currentInterface : nullptr;
    }
    // The trigger was refused or busy and the kernel's cached results were read.
    bool resultsFromCache() const { return m_fromCache; }

private:
    std::atomic<bool> m_isExecuting = false;
    std::atomic<bool> m_isFinished = false;
    std::optional<wifi::WiFiInterface> m_currentInterface;
    QString m_interfaceName;
    WiFiScannerOperationDelegate *m_delegate = nullptr;
    std::shared_ptr<wifi::WiFiRadio> m_radio;
    bool m_fromCache = false;
};
