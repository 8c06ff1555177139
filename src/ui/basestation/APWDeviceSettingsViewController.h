#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class ZedAdedIzuvuDevice;
class APWDeviceSettingsViewController;
struct ZQKeychainError;

class APWDeviceSettingsViewControllerDelegate
{
public:
    virtual ~APWDeviceSettingsViewControllerDelegate() = default;
    // The device is null when the station's object went while the sheet was open: the
    // community was kept under the sheet's stationIdentifier().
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
    // Reads the station's community first: a station gone meanwhile (the keychain lets other
    // events run while it answers) opens nothing. False when the sheet was opened meanwhile
    // for what another request asked: it is not taken over, and this request is not presented.
    bool showSettingsPanelForDevice(ZedAdedIzuvuDevice *device, QWidget *window, bool alertMode);
    // In alert mode, for a station whose community the keychain could not give: says why,
    // with the field empty.
    void showSettingsPanelForUnreadCommunity(
        ZedAdedIzuvuDevice *device, QWidget *window, const ZQKeychainError &error);
    // The station answered after all: open in alert mode for it, the sheet no longer says it
    // did not, and saving an unchanged community no longer tries again.
    void stationAnswered(ZedAdedIzuvuDevice *device);
    void cancelDeviceSettingsPanel();
    void saveDeviceSettingsPanel();

    ZedAdedIzuvuDevice *apwDevice() const { return m_apwDevice; }
    // The identifier of the station the sheet was opened for, also once its object is gone.
    QString stationIdentifier() const { return m_stationIdentifier; }
    bool errorMode() const { return m_errorMode; }
    QLineEdit *communityStringTF() const { return m_communityStringTF; }
    QPushButton *confirmButton() const { return m_confirmButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    // Why the sheet opened after a failed connection, or why the community could not be
    // stored; empty otherwise.
    QLabel *reasonTF() const { return m_reasonTF; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void present(ZedAdedIzuvuDevice *device, QWidget *window, bool alertMode,
        const QString &community, const QString &reason);
    void showReason(const QString &reason);
    void saveForGoneStation();

    QLineEdit *m_communityStringTF;
    QPushButton *m_confirmButton;
    QPushButton *m_cancelButton;
    QLabel *m_reasonTF;
    QPointer<ZedAdedIzuvuDevice> m_apwDevice;
    QString m_stationIdentifier; // the station's, kept should its object go while the sheet is open
    QString m_stationName;
    QString m_shownCommunity; // what the field was opened with
    bool m_errorMode = false;
    bool m_selectWhenActive = false; // opened, and not yet the active window
    APWDeviceSettingsViewControllerDelegate *m_delegate = nullptr; // not owned
};
