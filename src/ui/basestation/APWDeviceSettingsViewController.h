#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class ZedAdedIzuvuDevice;
class APWDeviceSettingsViewController;

class APWDeviceSettingsViewControllerDelegate
{
public:
    virtual ~APWDeviceSettingsViewControllerDelegate() = default;
    virtual void deviceSettingsViewControllerDidChangeSettingsAfterFailedConnectionForDevice(
        APWDeviceSettingsViewController *, ZedAdedIzuvuDevice *)
    { }
};

// The sheet that edits a station's SNMP community. Opened after the connection was given up,
// its button reads "Retry".
class APWDeviceSettingsViewController : public QDialog
{
    Q_OBJECT

public:
    explicit APWDeviceSettingsViewController(QWidget *parent = nullptr);

    void setDelegate(APWDeviceSettingsViewControllerDelegate *delegate) { m_delegate = delegate; }
    APWDeviceSettingsViewControllerDelegate *delegate() const { return m_delegate; }
    void showSettingsPanelForDevice(ZedAdedIzuvuDevice *device, QWidget *window, bool alertMode);
    void cancelDeviceSettingsPanel();
    void saveDeviceSettingsPanel();

    ZedAdedIzuvuDevice *apwDevice() const { return m_apwDevice; }
    bool errorMode() const { return m_errorMode; }
    QLineEdit *communityStringTF() const { return m_communityStringTF; }
    QPushButton *confirmButton() const { return m_confirmButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    // Why the sheet opened after a failed connection, or why the community could not be
    // stored; empty otherwise.
    QLabel *reasonTF() const { return m_reasonTF; }

private:
    QLineEdit *m_communityStringTF;
    QPushButton *m_confirmButton;
    QPushButton *m_cancelButton;
    QLabel *m_reasonTF;
    QPointer<ZedAdedIzuvuDevice> m_apwDevice;
    bool m_errorMode = false;
    APWDeviceSettingsViewControllerDelegate *m_delegate = nullptr; // not owned
};
