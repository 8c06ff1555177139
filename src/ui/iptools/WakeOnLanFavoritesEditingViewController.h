#pragma once

#include "model/entities/ZQFavoriteContainer.h"
#include "platform/store/UndoStep.h"
#include "ui/editor/EditNameAndIconWindowControllerDelegate.h"

#include <memory>

#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPropertyAnimation;
class QShowEvent;
class QToolButton;
class ZQFavoriteContainer;

namespace platform::store {
class ManagedObjectContext;
struct SaveChanges;
} // namespace platform::store

// The sheet that edits one favourite: name and icon, hardware address, the internet route and
// SSH. It edits a copy in a main-thread context of its own, so Cancel forgets everything; Save
// checks the addresses and ports, saves (merged into the main context), and only then hands
// the password and the keychain choice to the favourite, so a cancelled sheet never touches
// the keychain.
class WakeOnLanFavoritesEditingViewController : public QWidget,
                                                public EditNameAndIconWindowControllerDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(WakeOnLanFavoritesEditingViewController)

public:
    static constexpr int InternetExpandedHeight = 113;
    static constexpr int SshExpandedHeight = 110;
    static constexpr int CollapsedHeight = 48;
    // What ticking "Connect via Internet" puts in an empty port field: the discard port a
    // forwarded magic packet usually goes to, and SSH's.
    static constexpr int DefaultWakePort = 9;
    static constexpr int DefaultSshPort = 22;

    explicit WakeOnLanFavoritesEditingViewController(QWidget *parent = nullptr);
    ~WakeOnLanFavoritesEditingViewController() override;

    ZQFavoriteContainer *activeFavorite() const { return m_activeFavorite; }
    void setActiveFavorite(ZQFavoriteContainer *favorite);
    platform::store::ManagedObjectContext *editingContext();

    void saveButtonPressed();
    void cancelButtonPressed();
    void viaInternetButtonPressed();
    void enableSSHButtonPressed();
    void showEditNameIconWindow();
    void confirmedNameIconChangeForObject(const editor::EditedObject &object,
        const QString &newName, const QString &newIconName) override;

    void enableInternetConnectUI(bool animated);
    void disableInternetConnectUI(bool animated);
    void enableSSHUI(bool animated);
    void disableSSHUI(bool animated);

    QToolButton *iconButtonView() const { return m_iconButton; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLineEdit *macAddressTextField() const { return m_mac; }
    QLineEdit *ipAddressTextField() const { return m_ip; }
    QLineEdit *subnetTextField() const { return m_subnet; }
    QCheckBox *viaInternetCheckbox() const { return m_viaInternet; }
    QLineEdit *hostTextField() const { return m_host; }
    QLineEdit *wolPortTextField() const { return m_wolPort; }
    QLineEdit *sshPortTextField() const { return m_sshPort; }
    QCheckBox *sshEnabledCheckbox() const { return m_sshEnabled; }
    QLineEdit *sshUsernameTextField() const { return m_user; }
    QLineEdit *sshPasswordTextField() const { return m_password; }
    QCheckBox *storeInKeychainCheckbox() const { return m_keychain; }
    QLabel *passwordStorageWarningLabel() const { return m_storageWarning; }
    QWidget *internetSettingsView() const { return m_internetSection; }
    QWidget *connectViaInternetLabelContainer() const { return m_internetFields; }
    QLabel *connectViaInternetDisabledMessage() const { return m_internetDisabled; }
    QWidget *sshBox() const { return m_sshSection; }
    QWidget *sshEnabledLabelContainer() const { return m_sshFields; }
    QLabel *sshEnabledDisabledMessage() const { return m_sshDisabled; }
    QLabel *sshEnabledHelpText() const { return m_sshHelp; }
    QWidget *editingPopoverDummyAnchorView() const { return m_anchor; }
    QMessageBox *lastAlert() const { return m_lastAlert; }

signals:
    // The sheet is done (saved or cancelled) and should close.
    void sheetShouldEnd(bool saved);
    // The saved login's password could not be kept as asked; the text says what was kept.
    void loginKeptElsewhere(const QString &message);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateInterface();
    // Ends the editing: the copy, its context and the password shown go.
    void forgetEditing();
    void showInvalid(const QString &message, const QString &text);
    void animateSection(QWidget *section, QWidget *fields, QLabel *message, int height, bool show,
        bool animated, int fadeMs);
    // `alongside`: what the merged step takes along outside the store (the keychain entry).
    // Another window's Undo, Redo or edit changed the favourite shown: the sheet shows it as
    // stored now, so that Save never stores a mix of the two.
    void storeChanged(const platform::store::SaveChanges &changes);
    void editingContextDidSave(
        const platform::store::SaveChanges &changes, const platform::store::UndoStep &alongside);

    QPointer<ZQFavoriteContainer> m_activeFavorite;
    QUrl m_activeURI;
    std::unique_ptr<platform::store::ManagedObjectContext> m_editingContext;
    QToolButton *m_iconButton;
    QLabel *m_nameLabel;
    QWidget *m_anchor;
    QLineEdit *m_mac;
    QLineEdit *m_ip;
    QLineEdit *m_subnet;
    QWidget *m_internetSection;
    QWidget *m_internetFields;
    QLabel *m_internetDisabled;
    QCheckBox *m_viaInternet;
    QLineEdit *m_host;
    QLineEdit *m_wolPort;
    QLineEdit *m_sshPort;
    QWidget *m_sshSection;
    QWidget *m_sshFields;
    QLabel *m_sshDisabled;
    QLabel *m_sshHelp;
    QCheckBox *m_sshEnabled;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QCheckBox *m_keychain;
    QLabel *m_storageWarning;
    QPointer<QMessageBox> m_lastAlert;
    // What the opening showed, so Save hands on only what the user changed.
    QString m_shownUsername;
    QString m_shownPassword;
    bool m_shownStoreInKeychain = false;
    bool m_passwordUnread = false; // the keychain could not be read at opening
    quint64 m_openings = 0; // each opening, Save and Cancel counts one on
    bool m_saving = false; // while Save merges the sheet's own edit
    QMetaObject::Connection m_storeWatch; // the main context's changes, while a favourite shows
};
