#pragma once

#include "model/env/ZQSystemNetworkInterface.h"

#include <memory>
#include <vector>

#include <QDialog>

class NetworkScanContainer;
class NetworkScannerSettingsViewControllerDelegate;
class QLineEdit;
class QListWidget;
class QPushButton;
class ZQSystemOSXNetworkInterface;

// The sheet that picks the local interface to scan and narrows or widens its address range.
// Its scan button hands the mode a scan container for what it shows.
class NetworkScannerSettingsViewController : public QDialog, public ZQSystemNetworkInterfaceDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(NetworkScannerSettingsViewController)

public:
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
    QPushButton *scanButton() const { return m_scanButton; }

    // ZQSystemNetworkInterfaceDelegate
    void zqSystemNetworkInterfaceLinkStatusChange(ZQSystemNetworkInterface *, bool) override;
    void zqSystemNetworkInterfaceDidChangeIPv4Status(ZQSystemNetworkInterface *) override;

private:
    void selectCorrectInterface();
    void selectRowOfInterfaceNamed(const QString &bsdName);
    void tableViewSelectionDidChange();
    void fillRow(int row);
    void setStartIPTextFieldInputOK(bool ok);
    void setEndIPTextFieldInputOK(bool ok, const QString &why = QString());

    NetworkScannerSettingsViewControllerDelegate *m_delegate = nullptr; // non-owning
    std::vector<std::unique_ptr<ZQSystemOSXNetworkInterface>> m_availableInterfaces;
    bool m_hasScannableInterface = true;
    bool m_startIPTextFieldInputOK = true;
    bool m_endIPTextFieldInputOK = true;
    QListWidget *m_availableInterfacesTable;
    QLineEdit *m_startIPTextField;
    QLineEdit *m_endIPTextField;
    QPushButton *m_scanButton;
};
