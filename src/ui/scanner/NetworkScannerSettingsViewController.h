#pragma once

#include "model/env/ZQSystemNetworkInterface.h"

#include <memory>
#include <vector>

#include <QDialog>

class NetworkScanContainer;
class NetworkScannerSettingsViewControllerDelegate;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class ZQSystemOSXNetworkInterface;

// The sheet that picks the local interface to scan, narrows or widens its address range,
// picks the time-out per address from five steps and deletes the saved scans. Its scan button
// hands the mode a scan container for what it shows, made after the chosen time-out is stored
// so that the scan uses it.
class NetworkScannerSettingsViewController : public QDialog, public ZQSystemNetworkInterfaceDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(NetworkScannerSettingsViewController)

public:
    // Seconds per index of the time-out pop-up.
    static constexpr double kScannerTimeouts[] = { 0.001, 0.01, 0.03, 0.06, 0.1 };
    static constexpr int kMediumTimeoutIndex = 2;
    // Posted after the saved scans were deleted: every port scan stops.
    static inline const QString StopPortscanNotification = QStringLiteral("stopPortscan");

    explicit NetworkScannerSettingsViewController(QWidget *parent = nullptr);
    ~NetworkScannerSettingsViewController() override;

    NetworkScannerSettingsViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(NetworkScannerSettingsViewControllerDelegate *delegate)
    {
        m_delegate = delegate;
    }

    // Opens window-modal on window, with the interfaces read anew.
    void showScanSettingsPanelInWindow(QWidget *window);
    void cancelScanSettingsPanel();
    // Stays open while an address is invalid or no interface yields a container.
    void saveScanSettingsPanel();
    void selectedScannerTimeoutItemsChanged(int index);
    // Stores the time-out the sheet ended with (after Cancel: the last accepted one).
    void saveScannerTimeoutToPreferences();
    QStringList scannerTimeoutItems() const;
    // Asks first; the saved scans go only on "Delete".
    void deleteScanCache();
    // 1001: "Delete".
    void alertDidEnd(int returnCode);
    bool deleteCoreDataStore();
    // The time-out state every sheet shares: forgotten (tests).
    static void resetTimeoutState();

    std::shared_ptr<NetworkScanContainer> scanContainerForCurrentSettings();
    ZQSystemOSXNetworkInterface *selectedInterface() const;
    bool checkUserInputConsistency();

    static std::vector<std::unique_ptr<ZQSystemOSXNetworkInterface>>
    allAvailableNetworkInterfaces();
    void setAvailableInterfaces(
        std::vector<std::unique_ptr<ZQSystemOSXNetworkInterface>> interfaces);
    const std::vector<std::unique_ptr<ZQSystemOSXNetworkInterface>> &availableInterfaces() const
    {
        return m_availableInterfaces;
    }
    void evaluateInterfaceStatus();
    bool hasScannableInterface() const { return m_hasScannableInterface; }
    bool startIPTextFieldInputOK() const { return m_startIPTextFieldInputOK; }
    bool endIPTextFieldInputOK() const { return m_endIPTextFieldInputOK; }

    QListWidget *availableInterfacesTable() const { return m_availableInterfacesTable; }
    QLineEdit *startIPTextField() const { return m_startIPTextField; }
    QLineEdit *endIPTextField() const { return m_endIPTextField; }
    // What is wrong with the marked fields; empty while nothing is.
    QLabel *rangeErrorLabel() const { return m_rangeErrorLabel; }
    QPushButton *scanButton() const { return m_scanButton; }
    QComboBox *scannerTimeoutButton() const { return m_scannerTimeoutButton; }
    QLabel *timeoutLabel() const { return m_timeoutLabel; }
    QPushButton *deleteScanCacheButton() const { return m_deleteScanCacheButton; }

    // ZQSystemNetworkInterfaceDelegate
    void zqSystemNetworkInterfaceLinkStatusChange(ZQSystemNetworkInterface *, bool) override;
    void zqSystemNetworkInterfaceDidChangeIPv4Status(ZQSystemNetworkInterface *) override;

    void done(int result) override;
    void reject() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void selectCorrectInterface();
    void selectStoredTimeout();
    void selectRowOfInterfaceNamed(const QString &bsdName);
    void tableViewSelectionDidChange();
    void fillRow(int row);
    // A field marked wrong shows why in its tip and under the fields.
    void setStartIPTextFieldInputOK(bool ok, const QString &why = QString());
    void setEndIPTextFieldInputOK(bool ok, const QString &why = QString());
    void showRangeErrors();
    // Frames the refused fields in red (worked out from the palette) and clears the others.
    void markRefusedFields();

    NetworkScannerSettingsViewControllerDelegate *m_delegate = nullptr; // non-owning
    std::vector<std::unique_ptr<ZQSystemOSXNetworkInterface>> m_availableInterfaces;
    bool m_hasScannableInterface = true;
    bool m_startIPTextFieldInputOK = true;
    bool m_endIPTextFieldInputOK = true;
    QListWidget *m_availableInterfacesTable;
    QLineEdit *m_startIPTextField = nullptr;
    QLineEdit *m_endIPTextField = nullptr;
    QLabel *m_rangeErrorLabel;
    QPushButton *m_scanButton;
    QLabel *m_timeoutLabel;
    QComboBox *m_scannerTimeoutButton;
    QPushButton *m_deleteScanCacheButton;
};
