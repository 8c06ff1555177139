#pragma once

#include "iptools/ZQWOLSSHCoordinator.h"
#include "model/entities/ZQFavoriteContainer.h"
#include "ui/widgets/HostOnlineStatusCheckerView.h"
#include "ui/widgets/Popover.h"
#include "ui/widgets/ShadedIconView.h"
#include "ui/widgets/ZQSmallWarningPopover.h"

#include <functional>
#include <memory>
#include <optional>

#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class NoSelectionInfoViewController;
class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QMessageBox;
class QTimer;
class QToolButton;
class WakeOnLanFavoritesEditingViewController;
class WakeOnLanMachineStatusViewControllerViewController;
class ZQFavoriteContainer;
class ZQSegmentedButton;
class ZQSmallWarningPopover;

namespace platform {
struct Notification;
namespace store {
struct SaveChanges;
}
} // namespace platform

// The right pane of the IP tools: the selected favourite with its icon, name, vendor and
// online state, and the actions Wake, Sleep, Shutdown, Restart and a custom command, handed to
// its own wake and SSH coordinator. Missing SSH credentials are asked for in a sheet (the
// action then runs without a second press); progress shows in the status line.
class WakeOnLanViewControllerOSX : public QWidget,
                                   public ZQWOLSSHCoordinatorDelegate,
                                   public HostOnlineStatusCheckerViewDelegate,
                                   public ShadedIconViewDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(WakeOnLanViewControllerOSX)

public:
    explicit WakeOnLanViewControllerOSX(QWidget *parent = nullptr);
    ~WakeOnLanViewControllerOSX() override;

    ZQFavoriteContainer *activeFavorite() const { return m_activeFavorite; }
    void setActiveFavorite(ZQFavoriteContainer *favorite);
    void zqViewWillAppear(bool animated);
    void zqViewWillDisappear(bool animated) { Q_UNUSED(animated) }

    ZQWOLSSHCoordinator *wolSSHCoordinator();
    WakeOnLanFavoritesEditingViewController *favoritesEditingViewController();
    WakeOnLanMachineStatusViewControllerViewController *wolMachineStatusViewController();

    void customCommandButtonPressed(QWidget *sender);
    // With the password read when the command was asked for, the keychain is not asked again.
    void executeCustomCommand(
        const QString &command, const std::optional<QString> &password = std::nullopt);
    void showEditingView();
    void showWOLMachineStatusPopover(QWidget *sender);
    void connectViaButtonPressed();
    void internetConnectModeMenuPressed(int tag);
    void sshLoginSheetConnectButtonPressed();
    void sshLoginSheetCancelButtonPressed();
    void updateDisplay();
    void startLookingForHost();

    // Outlets, for the window and for tests.
    ShadedIconView *iconView() const { return m_iconView; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *vendorLabel() const { return m_vendorLabel; }
    QLabel *statusLabel() const { return m_statusLabel; }
    QLabel *onlineStatusTF() const { return m_onlineStatusTF; }
    QLabel *connectViaLabel() const { return m_connectViaLabel; }
    ZQSegmentedButton *wakeButton() const { return m_wakeButton; }
    ZQSegmentedButton *sleepButton() const { return m_sleepButton; }
    ZQSegmentedButton *shutdownButton() const { return m_shutdownButton; }
    ZQSegmentedButton *restartButton() const { return m_restartButton; }
    QToolButton *connectModeSegmentedButton() const { return m_connectModeButton; }
    // The controls that take the keyboard, in reading order.
    QList<QWidget *> keyboardControls() const;
    HostOnlineStatusCheckerView *statusCheckerView() const { return m_statusCheckerView; }
    QMenu *favoriteContextMenu() const { return m_favoriteContextMenu; }
    QMenu *connectModeMenu() const { return m_connectModeMenu; }
    QDialog *favoritesEditingPanel() const { return m_favoritesEditingPanel; }
    QDialog *enterSSHPasswordPanel() const { return m_enterSSHPasswordPanel; }
    QLineEdit *sshCredentialsPanelUsernameTF() const { return m_sheetUser; }
    QLineEdit *sshCredentialsPanelPasswordTF() const { return m_sheetPassword; }
    QCheckBox *sshCredentialsPanelStoreInKeychainCheckbox() const { return m_sheetKeychain; }
    QLabel *sshCredentialsPanelStorageWarning() const { return m_sheetWarning; }
    NoSelectionInfoViewController *noInteractionInfoViewController() const { return m_noSelection; }
    ZQSmallWarningPopover *smallWarningPopover() const { return m_smallWarningPopover; }
    QMessageBox *lastAlert() const { return m_lastAlert; }
    bool hasDelayedSSHCommand() const { return bool(m_delayedSSHCommandBlock); }
    QTimer *wakeResetTimer(ZQFavoriteWOL *favorite) const { return m_wakeTimers.value(favorite); }
    bool groupMode() const { return m_groupMode; }
    // The opacity of a control as the display set it.
    static double alphaOf(const QWidget *widget);

    // ZQWOLSSHCoordinatorDelegate
    void zqWOLSSHCoordinatorErrorDuringSSHWithMessage(ZQWOLSSHCoordinator *coordinator,
        const QString &message, ZQFavoriteWOL *wolFavorite) override;
    void zqWOLSSHCoordinatorActionStillRunning(
        ZQWOLSSHCoordinator *coordinator, ZQFavoriteWOL *wolFavorite, int operationType) override;
    bool zqWOLSSHCoordinatorShouldAcceptHostKey(ZQWOLSSHCoordinator *coordinator,
        ZQFavoriteWOL *wolFavorite, const QString &host, int port, const QString &fingerprint,
        std::function<void(bool)> answer) override;
    // HostOnlineStatusCheckerViewDelegate
    void statusOnlineCheckerHostDidChangeState(
        HostOnlineStatusCheckerView *, qint32 state) override;
    // ShadedIconViewDelegate
    void shadedIconViewMouseUpInside(ShadedIconView *) override;

public slots:
    void wakeButtonPressed(ZQSegmentedButton *sender);
    void sleepButtonPressed(ZQSegmentedButton *sender);
    void shutdownButtonPressed(ZQSegmentedButton *sender);
    void restartButtonPressed(ZQSegmentedButton *sender);

signals:
    void activeFavoriteChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The connect-via band's ground and text, from the palette.
    void shadeConnectViaLabel();
    enum class SSHAction
    {
        Sleep,
        Shutdown,
        Restart
    };
    void sshActionPressed(SSHAction action, QWidget *sender);
    void wake();
    // The active favourite's SSH password; nullopt when there is none to act on, or when the
    // keychain could not be read (then the user is told at `anchor`).
    std::optional<QString> passwordOfTheActiveFavorite(QWidget *anchor);
    void showCredentialsSheet(const QString &password);
    // The favourite a wake or an action was for (nil once removed).
    static ZQFavoriteWOL *targetOf(const platform::Notification &notification);
    // The favourite a wake or an action was for when it is the one shown, else nil.
    ZQFavoriteWOL *shownTarget(const platform::Notification &notification) const;
    // The status line of `target`, kept until its next wake or action changes it and shown
    // whenever the pane shows it: a look-up may end after the user has moved on.
    void setStatusLine(ZQFavoriteWOL *target, const QString &line);
    QString statusLineOf(ZQFavoriteWOL *target) const;
    void wakeLookingUp(const platform::Notification &notification);
    void wakeStarted(const platform::Notification &notification);
    void wakeFailed(const platform::Notification &notification);
    void showLoginKeptElsewhere(const QString &message);
    void statusChanged(const platform::Notification &notification);
    void contextObjectsDidChange(const platform::store::SaveChanges &changes);
    // The favourite's icon, name, vendor, actions and internet button (the status line aside).
    void showFavoriteValues();
    void operationFinished(const platform::Notification &notification);
    bool saveMainContext();
    void sheetDidEnd();
    void setAlpha(QWidget *widget, double alpha);
    void showNoSelection(bool show);
    void updateConnectViaLabel();
    void updateMenus();
    ZQFavoriteWOL *settings() const;

    QPointer<ZQFavoriteContainer> m_activeFavorite;
    // The shown favourite's name and icon, followed while it is shown (an inline rename).
    QList<QMetaObject::Connection> m_favoriteConnections;
    std::unique_ptr<ZQWOLSSHCoordinator> m_coordinator;
    WakeOnLanFavoritesEditingViewController *m_editor = nullptr;
    // In its popover, which is a child of this view.
    WakeOnLanMachineStatusViewControllerViewController *m_machineStatus = nullptr;
    NoSelectionInfoViewController *m_noSelection;
    ShadedIconView *m_iconView;
    QLabel *m_nameLabel;
    QLabel *m_vendorLabel;
    QLabel *m_statusLabel;
    QLabel *m_onlineStatusTF;
    QLabel *m_connectViaLabel;
    ZQSegmentedButton *m_wakeButton;
    ZQSegmentedButton *m_sleepButton;
    ZQSegmentedButton *m_shutdownButton;
    ZQSegmentedButton *m_restartButton;
    QToolButton *m_connectModeButton;
    HostOnlineStatusCheckerView *m_statusCheckerView;
    QMenu *m_favoriteContextMenu;
    QMenu *m_connectModeMenu;
    QDialog *m_favoritesEditingPanel = nullptr;
    QDialog *m_enterSSHPasswordPanel = nullptr;
    QLineEdit *m_sheetUser = nullptr;
    QLineEdit *m_sheetPassword = nullptr;
    QCheckBox *m_sheetKeychain = nullptr;
    QLabel *m_sheetWarning = nullptr;
    std::function<void()> m_delayedSSHCommandBlock;
    QPointer<ZQSmallWarningPopover> m_smallWarningPopover;
    QPointer<QMessageBox> m_lastAlert;
    QHash<ZQFavoriteWOL *, QTimer *> m_wakeTimers;
    // <favourite, its status line>, by identity; a favourite gone leaves a null pointer
    QHash<ZQFavoriteWOL *, QPair<QPointer<ZQFavoriteWOL>, QString>> m_statusLines;
    bool m_groupMode = false;
};
