/*
 * Shows one selected Wake-on-LAN favourite (icon, name, vendor, online light) with Wake, Sleep,
 * Shutdown and Restart buttons, the connect mode and a context menu that repeats them.
 * setActiveFavorite watches the favourite and its context, so edits, Undo and Redo show at once.
 * Wake and SSH commands go through a ZQWOLSSHCoordinator made on first use; their progress comes
 * back as notifications naming a target favourite and is kept as one status line per favourite, so
 * each favourite shows its own progress when selected. An SSH press first reads the password and,
 * lacking a username or password, opens a login sheet that stores the login and then reruns the
 * press. The editing sheet and the login sheet both end in sheetDidEnd, which saves the main
 * context and refreshes the pane.
 */
#include "ui/iptools/WakeOnLanViewControllerOSX.h"

#include "iptools/FavoritePassword.h"
#include "iptools/IpToolsLogging.h"
#include "model/entities/GlobalData.h"
#include "model/entities/NameText.h"
#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQFavoriteWOL.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/UndoManager.h"
#include "ui/iptools/WakeOnLanFavoritesEditingViewController.h"
#include "ui/iptools/WakeOnLanMachineStatusViewControllerViewController.h"
#include "ui/iptools/ZQSSHCustomCommandViewController.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/NoSelectionInfoViewController.h"
#include "ui/widgets/ZQAlert.h"
#include "ui/widgets/ZQSegmentedButton.h"
#include "ui/widgets/ZQSmallWarningPopover.h"
#include "ui/widgets/ZQTableView.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A favourite's name as the pane and its messages show it: the last scan's names come from the
// network.
QString shownName(const ZQFavoriteContainer *favorite)
{
    // A null favourite gives an empty string, so the labels clear when nothing is selected.
    return favorite ? model::escapedForDisplay(favorite->name()) : QString();
}

// Milliseconds the Waking line and the performing-WOL flag stay after a wake starts; a further
// wake of the same favourite within them restarts the count.
constexpr int kWakeResetMs = 3000;

QLabel *plainLabel(const char *name)
{
    auto *label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    // Plain text, so a name or message that looks like markup is shown as typed rather than
    // rendered.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// For the favourite's name and the lines that hold names: cut, never widening the window.
QLabel *elidedLabel(const char *name)
{
    auto *label = new ElidedLabel;
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

ZQSegmentedButton *actionButton(const QString &title, const QString &action, QObject *target)
{
    auto *button = new ZQSegmentedButton(QRect(0, 0, 90, 35));
    button->setTarget(target);
    button->setData({ { title, action } });
    // The frame rect and the minimum size both hold 90 by 35, so the row of four buttons never
    // squeezes one below that.
    button->setMinimumSize(90, 35);
    return button;
}

} // namespace

WakeOnLanViewControllerOSX::WakeOnLanViewControllerOSX(QWidget *parent)
    : QWidget(parent)
    , m_noSelection(new NoSelectionInfoViewController(this))
    , m_iconView(new ShadedIconView)
    , m_nameLabel(elidedLabel("nameLabel"))
    , m_vendorLabel(elidedLabel("vendorLabel"))
    , m_statusLabel(elidedLabel("statusLabel"))
    , m_onlineStatusTF(plainLabel("onlineStatusTF"))
    , m_connectViaLabel(plainLabel("connectViaLabel"))
    , m_connectModeButton(new QToolButton)
    , m_statusCheckerView(new HostOnlineStatusCheckerView)
    , m_favoriteContextMenu(new QMenu(this))
    , m_connectModeMenu(new QMenu(tr("Connect via"), this))
{
    setObjectName(QStringLiteral("WakeOnLanViewControllerOSX"));
    // Each action button has one segment whose action is this view's slot of that name.
    m_wakeButton = actionButton(tr("Wake"), QStringLiteral("wakeButtonPressed:"), this);
    m_sleepButton = actionButton(tr("Sleep"), QStringLiteral("sleepButtonPressed:"), this);
    m_shutdownButton = actionButton(tr("Shutdown"), QStringLiteral("shutdownButtonPressed:"), this);
    m_restartButton = actionButton(tr("Restart"), QStringLiteral("restartButtonPressed:"), this);
    m_wakeButton->setObjectName(QStringLiteral("wakeButton"));
    m_sleepButton->setObjectName(QStringLiteral("sleepButton"));
    m_shutdownButton->setObjectName(QStringLiteral("shutdownButton"));
    m_restartButton->setObjectName(QStringLiteral("restartButton"));

    m_iconView->setFixedSize(128, 128);
    m_iconView->setHasDarkBackground(true);
    m_iconView->setDelegate(this);
    m_groupMode = false;
    QFont big = m_nameLabel->font();
    // The name shows six points above the label's default size, in bold.
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    m_nameLabel->setFont(big);
    m_nameLabel->setAlignment(Qt::AlignCenter);
    m_vendorLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_onlineStatusTF->setAlignment(Qt::AlignCenter);

    m_connectModeButton->setObjectName(QStringLiteral("connectModeSegmentedButton"));
    m_connectModeButton->setText(tr("Change..."));
    m_connectModeButton->setMenu(m_connectModeMenu);
    m_connectModeButton->setPopupMode(QToolButton::InstantPopup);
    QAction *local = m_connectModeMenu->addAction(tr("Connect via local network"));
    // The data tags are what internetConnectModeMenuPressed receives: 0 stores the local mode, 1
    // the Internet mode; updateMenus also relies on local being the first action and Internet the
    // second.
    local->setData(0);
    QAction *internet = m_connectModeMenu->addAction(tr("Connect via Internet"));
    internet->setData(1);
    for (QAction *a : { local, internet }) {
        a->setCheckable(true);
        // The mode is stored before the label update is scheduled; the ticks are set afresh by
        // updateMenus each time a menu opens.
        connect(a, &QAction::triggered, this, [this, a] {
            internetConnectModeMenuPressed(a->data().toInt());
            connectViaButtonPressed();
        });
    }
    // Both menus run updateMenus as they open, so ticks and enabled items follow the current
    // default and favourite rather than the state at construction.
    connect(m_connectModeMenu, &QMenu::aboutToShow, this, &WakeOnLanViewControllerOSX::updateMenus);

    // Context menu: 0 Wake, 1 Sleep, 2 Shutdown, 3 -, 4 Restart, 5 -, 6 Edit, 7 Connect via.
    m_favoriteContextMenu->addAction(tr("Wake"), this, [this] { wake(); });
    m_favoriteContextMenu->addAction(
        tr("Sleep"), this, [this] { sshActionPressed(SSHAction::Sleep, m_sleepButton); });
    m_favoriteContextMenu->addAction(
        tr("Shutdown"), this, [this] { sshActionPressed(SSHAction::Shutdown, m_shutdownButton); });
    // The separators take indices 3 and 5, which the fixed indices in updateMenus count; an item
    // added anywhere here shifts them.
    m_favoriteContextMenu->addSeparator();
    m_favoriteContextMenu->addAction(
        tr("Restart"), this, [this] { sshActionPressed(SSHAction::Restart, m_restartButton); });
    m_favoriteContextMenu->addSeparator();
    m_favoriteContextMenu->addAction(tr("Edit Favorite..."), this, [this] { showEditingView(); });
    // One submenu object serves both the Change button and this context menu, where it sits at
    // index 7.
    m_favoriteContextMenu->addMenu(m_connectModeMenu);
    connect(
        m_favoriteContextMenu, &QMenu::aboutToShow, this, &WakeOnLanViewControllerOSX::updateMenus);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    auto *iconRow = new QHBoxLayout;
    iconRow->addStretch();
    iconRow->addWidget(m_iconView);
    iconRow->addStretch();
    layout->addLayout(iconRow);
    layout->addWidget(m_nameLabel);
    layout->addWidget(m_vendorLabel);
    auto *online = new QHBoxLayout;
    online->addStretch();
    // The light sits beside its text: the checker keeps the width of its light.
    m_statusCheckerView->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    online->addWidget(m_statusCheckerView);
    online->addWidget(m_onlineStatusTF);
    online->addStretch();
    layout->addLayout(online);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (ZQSegmentedButton *b : { m_wakeButton, m_sleepButton, m_shutdownButton, m_restartButton })
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    auto *connectRow = new QHBoxLayout;
    connectRow->addStretch();
    connectRow->addWidget(m_connectViaLabel);
    connectRow->addWidget(m_connectModeButton);
    connectRow->addStretch();
    layout->addLayout(connectRow);
    layout->addWidget(m_statusLabel);
    layout->addStretch();

    auto &center = platform::NotificationCenter::defaultCenter();
    // Every observer is registered with this pane as its owner, which is what lets the destructor
    // remove them all with one call.
    center.addObserver(
        ZQWOLSSHCoordinator::kNotificationWakeLookingUp,
        [this](const platform::Notification &n) { wakeLookingUp(n); }, this);
    center.addObserver(
        ZQWOLSSHCoordinator::kNotificationWakeStarted,
        [this](const platform::Notification &n) { wakeStarted(n); }, this);
    center.addObserver(
        ZQWOLSSHCoordinator::kNotificationWakeFailed,
        [this](const platform::Notification &n) { wakeFailed(n); }, this);
    center.addObserver(
        ZQWOLSSHCoordinator::kNotificationSSHOperationChangedStatus,
        [this](const platform::Notification &n) { statusChanged(n); }, this);
    center.addObserver(
        ZQWOLSSHCoordinator::kNotificationSSHOperationFinished,
        [this](const platform::Notification &n) { operationFinished(n); }, this);
    m_statusCheckerView->setDelegate(this);
    // The state is written out once, in onlineStatusTF; the checker shows its light only.
    m_statusCheckerView->statusLabel()->hide();

    // The no-selection view covers the controls: with nothing selected they would do nothing.
    m_noSelection->setAutoFillBackground(true);
    // Raised above the controls added before it; showNoSelection then also disables their keyboard
    // use until a favourite is chosen.
    m_noSelection->raise();
    showNoSelection(true);
}

WakeOnLanViewControllerOSX::~WakeOnLanViewControllerOSX()
{
    // Observers go first so no coordinator notification reaches a pane that is being destroyed.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // Sessions end before the views they would report to.
    m_coordinator.reset();
}

ZQFavoriteWOL *WakeOnLanViewControllerOSX::settings() const
{
    // No selection, or a favourite without WOL settings, gives null; each action below returns
    // early on null.
    return m_activeFavorite ? m_activeFavorite->wolFavorite() : nullptr;
}

ZQWOLSSHCoordinator *WakeOnLanViewControllerOSX::wolSSHCoordinator()
{
    if (!m_coordinator) {
        // Made on first use; as its delegate this pane answers SSH errors, busy commands and
        // unknown host keys.
        m_coordinator = std::make_unique<ZQWOLSSHCoordinator>();
        m_coordinator->setDelegate(this);
    }
    return m_coordinator.get();
}

WakeOnLanFavoritesEditingViewController *
WakeOnLanViewControllerOSX::favoritesEditingViewController()
{
    if (!m_editor) {
        // Panel and editor are built once, on the first edit, and reused for every later
        // favourite; the layout makes the editor the panel's child.
        m_favoritesEditingPanel = new QDialog(this);
        m_favoritesEditingPanel->setObjectName(QStringLiteral("favoritesEditingPanel"));
        m_favoritesEditingPanel->setWindowTitle(tr("Edit Favorite"));
        // Window-modal: only this window is blocked while the sheet shows.
        m_favoritesEditingPanel->setWindowModality(Qt::WindowModal);
        m_editor = new WakeOnLanFavoritesEditingViewController;
        // A fixed width, so the sheet does not narrow when a section's help text shows.
        m_editor->setMinimumWidth(360);
        auto *layout = new QVBoxLayout(m_favoritesEditingPanel);
        layout->setContentsMargins(0, 0, 0, 0);
        // The sheet grows and shrinks with its sections, so opened fields keep their height.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(m_editor);
        connect(m_editor, &WakeOnLanFavoritesEditingViewController::loginKeptElsewhere, this,
            &WakeOnLanViewControllerOSX::showLoginKeptElsewhere);
        // Saved accepts the panel and cancelled rejects it; either way finished fires, and
        // sheetDidEnd saves the main context and refreshes.
        connect(m_editor, &WakeOnLanFavoritesEditingViewController::sheetShouldEnd,
            m_favoritesEditingPanel, [this](bool saved) {
                m_favoritesEditingPanel->done(saved ? QDialog::Accepted : QDialog::Rejected);
            });
        connect(m_favoritesEditingPanel, &QDialog::finished, this,
            &WakeOnLanViewControllerOSX::sheetDidEnd);
    }
    return m_editor;
}

WakeOnLanMachineStatusViewControllerViewController *
WakeOnLanViewControllerOSX::wolMachineStatusViewController()
{
    if (!m_machineStatus)
        m_machineStatus = new WakeOnLanMachineStatusViewControllerViewController(this);
    return m_machineStatus;
}

void WakeOnLanViewControllerOSX::shadeConnectViaLabel()
{
    // A band a shade off the window's ground with its warm grey text moved away from the band
    // until it reads: a fixed light band glared in a dark window.
    ui::setGroundAndText(m_connectViaLabel,
        ui::mixColors(
            palette().color(QPalette::Window), palette().color(QPalette::WindowText), 0.02),
        QColor(134, 122, 121));
}

void WakeOnLanViewControllerOSX::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A switch between light and dark palettes recolours the connect-via band.
    if (event->type() == QEvent::PaletteChange)
        shadeConnectViaLabel();
}

void WakeOnLanViewControllerOSX::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The cover is outside the layout, so it is sized by hand to the whole pane.
    m_noSelection->setGeometry(rect());
}

QList<QWidget *> WakeOnLanViewControllerOSX::keyboardControls() const
{
    return { m_wakeButton, m_sleepButton, m_shutdownButton, m_restartButton, m_connectModeButton };
}

void WakeOnLanViewControllerOSX::showNoSelection(bool show)
{
    // Sized here too, as this may run before the first resize event.
    m_noSelection->setGeometry(rect());
    // Covered controls would still take Tab and Space, and do nothing.
    for (QWidget *control : keyboardControls())
        control->setEnabled(!show);
    if (show) {
        m_noSelection->displayMessage(QString());
        m_noSelection->show();
        m_noSelection->raise();
    } else {
        m_noSelection->hide();
    }
}

void WakeOnLanViewControllerOSX::zqViewWillAppear(bool)
{
    showNoSelection(!m_activeFavorite);
    startLookingForHost();
    // Auto fill lets the label paint its own background, the band that shadeConnectViaLabel
    // colours.
    m_connectViaLabel->setAutoFillBackground(true);
    QFont small = m_connectViaLabel->font();
    small.setPointSizeF(9);
    m_connectViaLabel->setFont(small);
    shadeConnectViaLabel();
    m_connectViaLabel->setAlignment(Qt::AlignCenter);
}

void WakeOnLanViewControllerOSX::setActiveFavorite(ZQFavoriteContainer *favorite)
{
    // Only containers of FavoriteType are shown; any other container is handled as if nothing were
    // selected.
    if (favorite && favorite->favoritesType() != ZQFavoriteContainer::FavoriteType)
        favorite = nullptr;
    // The cover is set before the early return, so choosing the same favourite again still
    // refreshes it.
    showNoSelection(!favorite);
    if (favorite == m_activeFavorite)
        return;
    m_activeFavorite = favorite;
    // The former favourite's connections go before new ones are made, so its later renames cannot
    // reach these labels.
    for (const QMetaObject::Connection &c : std::as_const(m_favoriteConnections))
        disconnect(c);
    m_favoriteConnections.clear();
    if (favorite) {
        m_favoriteConnections << connect(favorite, &ZQFavoriteContainer::nameChanged, this,
            [this] { m_nameLabel->setText(shownName(m_activeFavorite)); });
        m_favoriteConnections << connect(favorite, &ZQFavoriteContainer::iconNameChanged, this,
            [this] { m_iconView->setIconName(m_activeFavorite->iconName()); });
        // Watching the context catches changes to the WOL settings object too, which the two
        // signals above miss.
        if (platform::store::ManagedObjectContext *context = favorite->managedObjectContext())
            m_favoriteConnections << connect(context,
                &platform::store::ManagedObjectContext::objectsDidChange, this,
                &WakeOnLanViewControllerOSX::contextObjectsDidChange);
    }
    emit activeFavoriteChanged();
    // updateDisplay restores this favourite's kept status line, then its values; the online check
    // then restarts for its address.
    updateDisplay();
    if (favorite)
        startLookingForHost();
}

void WakeOnLanViewControllerOSX::contextObjectsDidChange(
    const platform::store::SaveChanges &changes)
{
    // Undo, Redo and an edit merged in change the favourite under the pane: it shows what the
    // record holds now, and the online state follows the address it has now.
    ZQFavoriteWOL *s = settings();
    // Only updates of the shown container or its WOL settings count: renaming another favourite in
    // the same context leaves neither ID in updated, and this returns.
    const auto changed = [&changes](const platform::store::ManagedObject *o) {
        return o && changes.updated.contains(o->objectID());
    };
    if (!changed(m_activeFavorite) && !changed(s))
        return;
    // The status line stays: it tells of a command still running.
    showFavoriteValues();
    // The check restarts only for a new address, so an edit of the icon or name does not reset the
    // light to checking.
    if (s && s->ipAddress() != m_statusCheckerView->ipAddress())
        startLookingForHost();
}

void WakeOnLanViewControllerOSX::setAlpha(QWidget *widget, double alpha)
{
    // The widget's own opacity effect is reused; the first call installs one at full opacity, so
    // the first fade starts from 1.0.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        effect->setOpacity(1.0);
        widget->setGraphicsEffect(effect);
    }
    // No start value is set, so each fade runs over 100 ms from the opacity the effect has when it
    // starts; the animation belongs to the effect and deletes itself when done.
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(100);
    fade->setEndValue(alpha);
    // A control faded out entirely is gone at once: it takes no clicks and no focus.
    widget->setVisible(alpha > 0.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    // The target, not the running opacity, is kept here, so alphaOf reports it at once; a widget
    // never faded reads 1.0.
    widget->setProperty("tarvikAlpha", alpha);
}

double WakeOnLanViewControllerOSX::alphaOf(const QWidget *widget)
{
    const QVariant v = widget->property("tarvikAlpha");
    return v.isValid() ? v.toDouble() : 1.0;
}

void WakeOnLanViewControllerOSX::updateDisplay()
{
    // The status label takes the line kept for this favourite, empty when none, before the values
    // are shown.
    m_statusLabel->setText(statusLineOf(settings()));
    showFavoriteValues();
}

void WakeOnLanViewControllerOSX::showFavoriteValues()
{
    ZQFavoriteContainer *f = m_activeFavorite;
    ZQFavoriteWOL *s = settings();
    m_iconView->setIconName(f ? f->iconName() : QString());
    m_nameLabel->setText(shownName(f));
    m_vendorLabel->setText(f ? f->vendor() : QString());
    // With SSH off the three SSH buttons stay visible at half opacity, so a press can still
    // explain itself in a warning popover; the Internet controls drop to 0.0 and are hidden.
    const double ssh = s && s->sshEnabled() ? 1.0 : 0.5;
    for (QWidget *w : { static_cast<QWidget *>(m_sleepButton),
             static_cast<QWidget *>(m_shutdownButton), static_cast<QWidget *>(m_restartButton) })
        setAlpha(w, ssh);
    const double internet = s && s->connectViaInternetEnabled() ? 1.0 : 0.0;
    setAlpha(m_connectModeButton, internet);
    setAlpha(m_connectViaLabel, internet);
    // The connect-via text is refreshed only while it shows.
    if (internet > 0)
        updateConnectViaLabel();
}

void WakeOnLanViewControllerOSX::startLookingForHost()
{
    ZQFavoriteWOL *s = settings();
    // Nothing selected leaves the checker as it was.
    if (!s)
        return;
    m_statusCheckerView->startLookingForHostWithIPAddress(s->ipAddress());
}

void WakeOnLanViewControllerOSX::statusOnlineCheckerHostDidChangeState(
    HostOnlineStatusCheckerView *, qint32 state)
{
    ZQFavoriteWOL *s = settings();
    // Codes 3 to 5 all read Offline; a code outside 0 to 7 leaves the previous text in place.
    switch (state) {
    case 0:
        // With no address stored, the unknown state says why.
        m_onlineStatusTF->setText(s && !s->ipAddress().isEmpty()
                ? tr("Unknown status...")
                : tr("Unknown status (no IP address)"));
        break;
    case 1:
        m_onlineStatusTF->setText(tr("Checking..."));
        break;
    case 2:
        m_onlineStatusTF->setText(tr("Online"));
        break;
    case 3:
    case 4:
    case 5:
        m_onlineStatusTF->setText(tr("Offline"));
        break;
    case 6:
        m_onlineStatusTF->setText(tr("Cannot check: ping not permitted"));
        break;
    case 7:
        m_onlineStatusTF->setText(tr("Cannot check: ping failed"));
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Wake

void WakeOnLanViewControllerOSX::shadedIconViewMouseUpInside(ShadedIconView *)
{
    // Clicking the icon wakes the favourite, just as the Wake button does.
    wake();
}

void WakeOnLanViewControllerOSX::wakeButtonPressed(ZQSegmentedButton *)
{
    wake();
}

void WakeOnLanViewControllerOSX::wake()
{
    ZQFavoriteWOL *s = settings();
    if (!s)
        return;
    // The online check restarts first, so the light can turn to online once the machine comes up.
    startLookingForHost();
    wolSSHCoordinator()->wakeFavorite(s);
}

ZQFavoriteWOL *WakeOnLanViewControllerOSX::targetOf(const platform::Notification &notification)
{
    // The target arrives either as a QObject pointer or as a ZQFavoriteWOL pointer in the variant;
    // both are accepted, anything else gives null.
    const QVariant value = notification.userInfo.value(QStringLiteral("target"));
    auto *target = qobject_cast<ZQFavoriteWOL *>(value.value<QObject *>());
    return target ? target : value.value<ZQFavoriteWOL *>();
}

ZQFavoriteWOL *WakeOnLanViewControllerOSX::shownTarget(
    const platform::Notification &notification) const
{
    ZQFavoriteWOL *target = targetOf(notification);
    // Every wake and every action is heard here, from the menus and from other windows too:
    // the icon moves only for the favourite it stands for.
    return target && target == settings() ? target : nullptr;
}

void WakeOnLanViewControllerOSX::setStatusLine(ZQFavoriteWOL *target, const QString &line)
{
    if (!target)
        return;
    // On every change, entries whose stored pointer reads null are erased, so the map keeps no
    // lines for favourites whose pointer has become null.
    for (auto it = m_statusLines.begin(); it != m_statusLines.end();)
        it = it->first ? std::next(it) : m_statusLines.erase(it);
    // An empty line removes the entry instead of storing it, and statusLineOf then gives an empty
    // string.
    if (line.isEmpty())
        m_statusLines.remove(target);
    else
        m_statusLines.insert(target, { target, line });
    // Only the shown favourite's line reaches the label; others keep theirs until selected, when
    // updateDisplay reads it back.
    if (target == settings())
        m_statusLabel->setText(line);
}

QString WakeOnLanViewControllerOSX::statusLineOf(ZQFavoriteWOL *target) const
{
    const auto kept = m_statusLines.value(target);
    // A kept line counts only while its stored pointer still equals the key; a null target or
    // stored pointer gives an empty line.
    return target && kept.first == target ? kept.second : QString();
}

void WakeOnLanViewControllerOSX::wakeLookingUp(const platform::Notification &notification)
{
    // The host name comes from the notification's userInfo and goes through escapedForDisplay, as
    // favourite names do.
    setStatusLine(targetOf(notification),
        tr("Looking up the address of %1...")
            .arg(model::escapedForDisplay(
                notification.userInfo.value(QStringLiteral("host")).toString())));
}

void WakeOnLanViewControllerOSX::wakeFailed(const platform::Notification &notification)
{
    // The failure message stays as the line until another notification or a wake replaces it.
    setStatusLine(
        targetOf(notification), notification.userInfo.value(QStringLiteral("message")).toString());
}

void WakeOnLanViewControllerOSX::wakeStarted(const platform::Notification &notification)
{
    ZQFavoriteWOL *target = shownTarget(notification);
    if (!target) {
        // Woken while another is shown: what its line said before (a look-up) is over.
        setStatusLine(targetOf(notification), QString());
        return;
    }

    // A short shake of the icon.
    auto *wobble = new QPropertyAnimation(m_iconView, "pos", m_iconView);
    wobble->setObjectName(QStringLiteral("wobbleAnimation"));
    const QPoint at = m_iconView->pos();
    wobble->setDuration(4 * 90);
    wobble->setKeyValueAt(0.0, at);
    // Keyframes over 360 ms: at rest at 0, then -5, +5, -5 and +5 pixels at 0.125, 0.375, 0.625
    // and 0.875, and back at rest at 1.0.
    for (int i = 0; i < 4; ++i)
        wobble->setKeyValueAt((i + 0.5) / 4.0, at + QPoint(i % 2 ? 5 : -5, 0));
    wobble->setKeyValueAt(1.0, at);
    wobble->start(QAbstractAnimation::DeleteWhenStopped);

    // A second wake within the time starts it again.
    QTimer *timer = m_wakeTimers.value(target);
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        // The favourite may be deleted before the timeout: the guarded copy is what gets used, the
        // raw pointer only as the map key.
        QPointer<ZQFavoriteWOL> guarded(target);
        connect(timer, &QTimer::timeout, this, [this, timer, guarded, target] {
            m_wakeTimers.remove(target);
            timer->deleteLater();
            if (guarded)
                guarded->setIsPerformingWOL(false);
            // Only its own line goes: the favourite may show another action's progress by now.
            if (guarded && statusLineOf(guarded) == timer->property("said").toString())
                setStatusLine(guarded, QString());
        });
        m_wakeTimers.insert(target, timer);
    }
    target->setIsPerformingWOL(true);
    ZQFavoriteContainer *container = target->container();
    const QString said = tr("Waking %1...").arg(shownName(container));
    setStatusLine(target, said);
    timer->setProperty("said", said);
    // Example: a wake at 0 s and another at 2 s both use this timer; the flag and the line clear
    // at 5 s, not 3 s.
    timer->start(kWakeResetMs);
}

// ---------------------------------------------------------------------------------------
// SSH actions

void WakeOnLanViewControllerOSX::sleepButtonPressed(ZQSegmentedButton *sender)
{
    sshActionPressed(SSHAction::Sleep, sender);
}

void WakeOnLanViewControllerOSX::shutdownButtonPressed(ZQSegmentedButton *sender)
{
    sshActionPressed(SSHAction::Shutdown, sender);
}

void WakeOnLanViewControllerOSX::restartButtonPressed(ZQSegmentedButton *sender)
{
    sshActionPressed(SSHAction::Restart, sender);
}

void WakeOnLanViewControllerOSX::sshActionPressed(SSHAction action, QWidget *sender)
{
    ZQFavoriteWOL *s = settings();
    if (!s)
        return;
    // Popovers point at the pressed control, or at the icon when the sender is null, as when a
    // deferred press's button has gone.
    QWidget *anchor = sender ? sender : m_iconView;
    if (!s->sshEnabled()) {
        const QString title = action == SSHAction::Restart ? tr("Restart disabled...")
                                                           : tr("Sleep/Shutdown disabled...");
        // Its Settings button opens the editing sheet, where SSH is turned on.
        m_smallWarningPopover = ZQSmallWarningPopover::warningWithPositioningView(anchor, title,
            tr("You need to enable it via settings."), tr("Settings"),
            [this] { showEditingView(); });
        return;
    }
    const std::optional<QString> password = passwordOfTheActiveFavorite(anchor);
    // No value stops the press; an empty value goes on to the login sheet below.
    if (!password)
        return;
    if (s->sshUsername().isEmpty() || password->isEmpty()) {
        QPointer<QWidget> again(sender);
        // The press is kept and run again once the login sheet has stored the login; the button is
        // guarded since it may be gone by then, and the rerun reads the settings and password
        // afresh.
        m_delayedSSHCommandBlock = [this, action, again] { sshActionPressed(action, again); };
        showCredentialsSheet(*password);
        return;
    }
    // The online check restarts with each command sent.
    startLookingForHost();
    switch (action) {
    // The password just read goes along: the press asks the keychain once.
    case SSHAction::Sleep:
        wolSSHCoordinator()->sleepFavorite(s, password);
        break;
    case SSHAction::Shutdown:
        wolSSHCoordinator()->shutdownFavorite(s, password);
        break;
    case SSHAction::Restart:
        wolSSHCoordinator()->restartFavorite(s, password);
        break;
    }
}

void WakeOnLanViewControllerOSX::customCommandButtonPressed(QWidget *)
{
    ZQFavoriteWOL *s = settings();
    if (!s)
        return;
    if (!s->sshEnabled()) {
        m_smallWarningPopover = ZQSmallWarningPopover::warningWithPositioningView(m_iconView,
            tr("SSH Access disabled..."), tr("You need to enable it via settings."), tr("Settings"),
            [this] { showEditingView(); });
        return;
    }
    const std::optional<QString> password = passwordOfTheActiveFavorite(m_iconView);
    if (!password)
        return;
    if (s->sshUsername().isEmpty() || password->isEmpty()) {
        // The deferred run anchors at the icon, as this press does.
        m_delayedSSHCommandBlock = [this] { customCommandButtonPressed(m_iconView); };
        showCredentialsSheet(*password);
        return;
    }
    QPointer<WakeOnLanViewControllerOSX> self(this);
    // The command popover answers later, so the pane is guarded and the favourite it was opened
    // for is kept alongside.
    ZQSSHCustomCommandViewController::warningWithPositioningView(m_iconView, QString(), QString(),
        QString(), [self, password, favorite = QPointer<ZQFavoriteWOL>(s)](const QString &command) {
            // The password read for this favourite; another one shown meanwhile reads its own.
            if (self)
                self->executeCustomCommand(
                    command, self->settings() == favorite ? password : std::nullopt);
        });
}

void WakeOnLanViewControllerOSX::executeCustomCommand(
    const QString &command, const std::optional<QString> &password)
{
    // The command goes to whichever favourite is shown when the user answers; with nothing shown
    // it is dropped.
    if (ZQFavoriteWOL *s = settings())
        wolSSHCoordinator()->executeCustomCommandOnFavorite(s, command, password);
}

std::optional<QString> WakeOnLanViewControllerOSX::passwordOfTheActiveFavorite(QWidget *anchor)
{
    QString trouble;
    std::optional<QString> password = iptools::readSshPassword(settings(), &trouble);
    // Any trouble text wins: the press stops even when a password came back with it.
    if (!trouble.isEmpty()) {
        // Said where the user pressed; the login sheet would only ask for what is stored.
        m_smallWarningPopover = ZQSmallWarningPopover::warningWithPositioningView(anchor,
            tr("SSH password not available"), trouble, tr("Settings"),
            [this] { showEditingView(); });
        return std::nullopt;
    }
    return password;
}

void WakeOnLanViewControllerOSX::showCredentialsSheet(const QString &password)
{
    // The login sheet is built once; its fields are filled afresh from the shown favourite on
    // every opening.
    if (!m_enterSSHPasswordPanel) {
        m_enterSSHPasswordPanel = new QDialog(this);
        m_enterSSHPasswordPanel->setObjectName(QStringLiteral("enterSSHPasswordPanel"));
        m_enterSSHPasswordPanel->setWindowTitle(tr("SSH Login"));
        m_enterSSHPasswordPanel->setWindowModality(Qt::WindowModal);
        m_sheetUser = new QLineEdit;
        m_sheetUser->setObjectName(QStringLiteral("sshCredentialsPanelUsernameTF"));
        m_sheetPassword = new QLineEdit;
        m_sheetPassword->setObjectName(QStringLiteral("sshCredentialsPanelPasswordTF"));
        m_sheetPassword->setEchoMode(QLineEdit::Password);
        m_sheetKeychain = new QCheckBox(tr("Store password in keychain"));
        m_sheetWarning = plainLabel("sshCredentialsPanelStorageWarning");
        m_sheetWarning->setWordWrap(true);
        auto *layout = new QVBoxLayout(m_enterSSHPasswordPanel);
        layout->addWidget(new QLabel(tr("Enter the SSH login of this favorite.")));
        auto *form = new QFormLayout;
        form->addRow(tr("Username:"), m_sheetUser);
        form->addRow(tr("Password:"), m_sheetPassword);
        form->addRow(QString(), m_sheetKeychain);
        layout->addLayout(form);
        layout->addWidget(m_sheetWarning);
        auto *buttons = new QDialogButtonBox;
        QPushButton *connectButton
            = buttons->addButton(tr("Connect"), QDialogButtonBox::AcceptRole);
        connectButton->setObjectName(QStringLiteral("connectButton"));
        connectButton->setDefault(true);
        QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        layout->addWidget(buttons);
        connect(connectButton, &QPushButton::clicked, this,
            &WakeOnLanViewControllerOSX::sshLoginSheetConnectButtonPressed);
        connect(cancel, &QPushButton::clicked, this,
            &WakeOnLanViewControllerOSX::sshLoginSheetCancelButtonPressed);
        // Rejecting, by Cancel, Escape or a refused login, drops the waiting action, so a later
        // login cannot run it.
        connect(m_enterSSHPasswordPanel, &QDialog::rejected, this,
            [this] { m_delayedSSHCommandBlock = nullptr; });
        // Either outcome ends in sheetDidEnd, which saves the main context and refreshes the pane.
        connect(m_enterSSHPasswordPanel, &QDialog::finished, this,
            &WakeOnLanViewControllerOSX::sheetDidEnd);
    }
    ZQFavoriteWOL *s = settings();
    m_sheetUser->setText(s ? s->sshUsername() : QString());
    m_sheetPassword->setText(password);
    m_sheetKeychain->setChecked(s && s->storePasswordInKeychain());
    const QString warning = s ? s->sshPasswordStorageWarning() : QString();
    m_sheetWarning->setText(warning);
    // The storage warning shows only when the favourite has one.
    m_sheetWarning->setVisible(!warning.isEmpty());
    // open() returns at once; the outcome arrives through the Connect and Cancel handlers.
    m_enterSSHPasswordPanel->open();
}

void WakeOnLanViewControllerOSX::sshLoginSheetConnectButtonPressed()
{
    ZQFavoriteWOL *s = settings();
    if (!s)
        return;
    m_enterSSHPasswordPanel->setFocus();
    if (const QString refusal = iptools::loginRefusal(s); !refusal.isEmpty()) {
        // Nothing is stored; the action waiting for the login does not run.
        m_delayedSSHCommandBlock = nullptr;
        m_enterSSHPasswordPanel->reject();
        QMessageBox *box = ZQAlert::showSheetModalForWindow(window(), tr("No Login for Last Scan"),
            refusal, QMessageBox::Warning, QString(), { tr("OK") }, {}, {});
        box->setObjectName(QStringLiteral("loginRefusedAlert"));
        return;
    }
    const QString formerUser = s->sshUsername();
    const QString newUser = m_sheetUser->text();
    platform::store::ManagedObjectContext *main = s->managedObjectContext();
    // The step gives the changes made while it lives the undo name Edit Favorite.
    const platform::store::NamedUndoStep step(main, tr("Edit Favorite"));
    // The keychain names its entry after the user name the store holds: it changes only once
    // the new name is stored.
    if (newUser != formerUser) {
        s->setSshUsername(newUser);
        // Undo and Redo of the new name take the entry along. Recorded before the keychain
        // is asked: its wait may run the event loop, which ends the step being recorded.
        if (main && main->undoManager())
            main->undoManager()->recordAlongside(
                iptools::keychainEntryFollowsUserName(main->uriForObject(s), formerUser, newUser));
    }
    if (!saveMainContext()) {
        // A failed first save puts the former name back in memory, so the favourite and its
        // keychain entry, untouched so far, keep the former name.
        if (newUser != formerUser)
            s->setSshUsername(formerUser);
        return; // the sheet stays open; the pending action waits
    }
    // applyLogin is given the former name along with the sheet's choice and password; a nonempty
    // result says the login was kept other than asked, and it is shown once the sheet has closed.
    const QString trouble
        = iptools::applyLogin(s, formerUser, m_sheetKeychain->isChecked(), m_sheetPassword->text());
    // The second save stores what applyLogin changed on the favourite; if it fails the sheet stays
    // open.
    if (!saveMainContext())
        return;
    // The action is taken out before the sheet closes and runs after: if the rerun still finds no
    // login it opens the sheet again and keeps a new action, which clearing afterwards would
    // overwrite.
    std::function<void()> block = std::move(m_delayedSSHCommandBlock);
    m_delayedSSHCommandBlock = nullptr;
    m_enterSSHPasswordPanel->done(QDialog::Accepted);
    if (!trouble.isEmpty())
        showLoginKeptElsewhere(trouble);
    if (block)
        block();
}

void WakeOnLanViewControllerOSX::sshLoginSheetCancelButtonPressed()
{
    m_enterSSHPasswordPanel->reject();
}

bool WakeOnLanViewControllerOSX::saveMainContext()
{
    // The global main context is saved, whatever context the favourite belongs to; no main context
    // counts as a failed save.
    platform::store::ManagedObjectContext *main
        = GlobalData::sharedInstance()->managedObjectContext();
    if (!main)
        return false;
    platform::store::StoreError error;
    if (main->save(&error))
        return true;
    qCWarning(lcIpTools).noquote()
        << QStringLiteral("Core Data Unresolved error %1, %2 in saveScan")
               .arg(error.description(), error.message);
    // The app delegate gets the first go at presenting the failure; when it declines, a general
    // error alert shows.
    if (auto *app = TarvikX_AppDelegate::instance(); app && !app->presentSaveFailure(error, main))
        app->presentError(error);
    return false;
}

void WakeOnLanViewControllerOSX::sheetDidEnd()
{
    // Display and check are refreshed only after a successful save; a failed save has already been
    // presented.
    if (saveMainContext()) {
        updateDisplay();
        // The sheet may have changed the address: the online state follows the new one.
        startLookingForHost();
    }
}

void WakeOnLanViewControllerOSX::statusChanged(const platform::Notification &notification)
{
    setStatusLine(
        targetOf(notification), notification.userInfo.value(QStringLiteral("status")).toString());
}

void WakeOnLanViewControllerOSX::operationFinished(const platform::Notification &notification)
{
    ZQFavoriteWOL *target = targetOf(notification);
    // A command that failed on the host is not shown as done.
    const QString exitSignal = notification.userInfo.value(QStringLiteral("exitSignal")).toString();
    // The exit signal is checked first, then the status: exit status 1 gives "The command ended
    // with exit status 1.", while a missing status or 0 clears the line.
    if (!exitSignal.isEmpty()) {
        setStatusLine(target, tr("The command was ended by the signal %1.").arg(exitSignal));
        return;
    }
    const QVariant exitStatus = notification.userInfo.value(QStringLiteral("exitStatus"));
    if (exitStatus.isValid() && exitStatus.toInt() != 0) {
        setStatusLine(target, tr("The command ended with exit status %1.").arg(exitStatus.toInt()));
        return;
    }
    setStatusLine(target, QString());
}

void WakeOnLanViewControllerOSX::zqWOLSSHCoordinatorErrorDuringSSHWithMessage(
    ZQWOLSSHCoordinator *, const QString &message, ZQFavoriteWOL *wolFavorite)
{
    ZQFavoriteContainer *container = wolFavorite ? wolFavorite->container() : nullptr;
    // The alert names the favourite's container; without one the name part is empty.
    m_lastAlert = ZQAlert::showSheetModalForWindow(window(),
        tr("An error occured while connecting to %1...").arg(shownName(container)), message,
        QMessageBox::Critical, QString(), { tr("Ups...") }, {}, {});
    m_lastAlert->setObjectName(QStringLiteral("sshErrorAlert"));
    setStatusLine(wolFavorite, QString());
    // Without a favourite setStatusLine returns at once, so the label is cleared here directly.
    if (!wolFavorite)
        m_statusLabel->clear();
}

void WakeOnLanViewControllerOSX::zqWOLSSHCoordinatorActionStillRunning(
    ZQWOLSSHCoordinator *, ZQFavoriteWOL *wolFavorite, int operationType)
{
    ZQFavoriteContainer *container = wolFavorite ? wolFavorite->container() : nullptr;
    const QString name = shownName(container);
    QString action;
    // Types other than sleep, shutdown and reboot are reported as a custom command.
    switch (operationType) {
    case ZQRemoteLoginInterface::Sleep:
        action = tr("Sleep command");
        break;
    case ZQRemoteLoginInterface::Shutdown:
        action = tr("Shutdown command");
        break;
    case ZQRemoteLoginInterface::Reboot:
        action = tr("Restart command");
        break;
    default:
        action = tr("custom command");
        break;
    }
    m_lastAlert = ZQAlert::showSheetModalForWindow(window(), tr("%1 is still busy...").arg(name),
        tr("The %1 sent to %2 earlier has not ended yet, so this one was not sent. Try again "
           "when it has ended.")
            .arg(action, name),
        QMessageBox::Warning, QString(), { tr("Ok") }, {}, {});
    m_lastAlert->setObjectName(QStringLiteral("sshBusyAlert"));
}

void WakeOnLanViewControllerOSX::showLoginKeptElsewhere(const QString &message)
{
    m_lastAlert
        = ZQAlert::showSheetModalForWindow(window(), tr("The keychain did not take the new login."),
            message, QMessageBox::Warning, QString(), { tr("Ok") }, {}, {});
    m_lastAlert->setObjectName(QStringLiteral("loginKeptElsewhereAlert"));
}

bool WakeOnLanViewControllerOSX::zqWOLSSHCoordinatorShouldAcceptHostKey(ZQWOLSSHCoordinator *,
    ZQFavoriteWOL *wolFavorite, const QString &host, int port, const QString &fingerprint,
    std::function<void(bool)> answer)
{
    ZQFavoriteContainer *container = wolFavorite ? wolFavorite->container() : nullptr;
    const QString shownHost = model::escapedForDisplay(host);
    const QString name = container ? shownName(container) : shownHost;
    // Both alert handlers share one copy of answer; an empty function is never called.
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(answer));
    // One arg() for all three: the host may hold a "%" ("fe80::1%2") that a later arg() would
    // fill.
    m_lastAlert = ZQAlert::showSheetModalForWindow(
        window(), tr("The identity of %1 is not known yet.").arg(name),
        tr("%1 (port %2) shows the key\n%3\nConnect only when this is the key of that "
           "computer; it is remembered for the next time.")
            .arg(shownHost, QString::number(port), fingerprint),
        QMessageBox::Warning, tr("Cancel"), { tr("Connect") },
        [shared](int) {
            if (*shared)
                (*shared)(true);
        },
        [shared] {
            if (*shared)
                (*shared)(false);
        },
        // Connecting stores the key and sends the password and the command to whatever
        // answered: a key the user has not looked at must never be taken by a reflex Return.
        ZQAlert::DefaultButton::Cancel);
    m_lastAlert->setObjectName(QStringLiteral("hostKeyAlert"));
    // The return comes at once; the decision reaches the coordinator only later, through answer.
    return true;
}

// ---------------------------------------------------------------------------------------
// Editor, popovers, connect mode, menus

void WakeOnLanViewControllerOSX::showEditingView()
{
    if (!m_activeFavorite)
        return;
    const QPointer<WakeOnLanViewControllerOSX> self(this);
    const QPointer<ZQFavoriteContainer> asked(m_activeFavorite);
    WakeOnLanFavoritesEditingViewController *editor = favoritesEditingViewController();
    // The editor may refuse the favourite, in which case its activeFavorite is null and no sheet
    // opens.
    editor->setActiveFavorite(asked);
    // The editor's password read may have let the selection move on, or the favourite go.
    if (!self || !asked || m_activeFavorite != asked || !editor->activeFavorite())
        return;
    // The panel was made by favoritesEditingViewController just above, so it exists here.
    m_favoritesEditingPanel->open();
}

void WakeOnLanViewControllerOSX::showWOLMachineStatusPopover(QWidget *sender)
{
    // With no sender the popover points at the pane itself.
    wolMachineStatusViewController()->showPopup(sender ? sender : this);
}

void WakeOnLanViewControllerOSX::updateConnectViaLabel()
{
    // The connect mode is one user default shared by all favourites, not a field of this one.
    const bool internet = platform::UserDefaults::standard()
                              .value(ZQWOLSSHCoordinator::kInternetConnectModeKey)
                              .toBool();
    m_connectViaLabel->setText(
        internet ? tr("Connect via Internet") : tr("Connect via local network"));
}

void WakeOnLanViewControllerOSX::connectViaButtonPressed()
{
    QTimer::singleShot(100, this, &WakeOnLanViewControllerOSX::updateConnectViaLabel);
}

void WakeOnLanViewControllerOSX::internetConnectModeMenuPressed(int tag)
{
    // Tag 0 stores false (local network); any other tag stores true (Internet).
    platform::UserDefaults::standard().setValue(
        ZQWOLSSHCoordinator::kInternetConnectModeKey, tag != 0);
}

void WakeOnLanViewControllerOSX::updateMenus()
{
    const bool internet = platform::UserDefaults::standard()
                              .value(ZQWOLSSHCoordinator::kInternetConnectModeKey)
                              .toBool();
    const QList<QAction *> modes = m_connectModeMenu->actions();
    // Indices 0 and 1 are the local and Internet actions, in the order the constructor added them.
    modes.at(0)->setChecked(!internet);
    modes.at(1)->setChecked(internet);

    ZQFavoriteWOL *s = settings();
    const QList<QAction *> items = m_favoriteContextMenu->actions();
    const bool ssh = s && s->sshEnabled();
    // Wake and Edit stay enabled; Sleep, Shutdown and Restart need SSH; the connect-via submenu
    // needs the Internet route. Example: SSH on and Internet off enables items 0, 1, 2, 4 and 6.
    items.at(0)->setEnabled(true);
    items.at(6)->setEnabled(true);
    for (int i : { 1, 2, 4 })
        items.at(i)->setEnabled(ssh);
    items.at(7)->setEnabled(s && s->connectViaInternetEnabled());
}

void WakeOnLanViewControllerOSX::contextMenuEvent(QContextMenuEvent *event)
{
    // Nothing selected, no menu.
    if (!m_activeFavorite)
        return;
    m_favoriteContextMenu->popup(event->globalPos());
}
