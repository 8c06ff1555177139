#include "ui/iptools/WakeOnLanFavoritesEditingViewController.h"

#include "iptools/FavoritePassword.h"
#include "iptools/IPToolsFavoritesTreeController.h"
#include "iptools/IpToolsLogging.h"
#include "iptools/TypedSubnetMask.h"
#include "model/entities/GlobalData.h"
#include "model/entities/NameText.h"
#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQFavoriteWOL.h"
#include "model/env/ZQIconInterface.h"
#include "model/net/ZQNetTools.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/UndoManager.h"
#include "ui/editor/EditNameAndIconManager.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/ZQAlert.h"

#include <algorithm>

#include <QCheckBox>
#include <QFormLayout>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using platform::store::ManagedObjectContext;
using platform::store::SaveChanges;

namespace {

QLineEdit *field(const char *name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// Written out in full: "192.0.2.010" would be stored as typed and reached as .8.
bool isIPv4(const QString &text)
{
    return ZQNetTools::parseTypedIPv4(text).has_value();
}

bool isPort(const QString &text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok && port >= 1 && port <= 65535;
}

// A host name or address that can stand in a URL: letters, digits, dots, dashes.
bool isHost(const QString &text)
{
    if (text.isEmpty() || text.size() > 253)
        return false;
    for (QChar c : text) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-')))
            return false;
    }
    return !text.startsWith(QLatin1Char('.')) && !text.startsWith(QLatin1Char('-'));
}

// What the alert says of a refused field: "<text> is not ..." as `sentence` has it, but an
// empty field by its name, as its text would leave the sentence without a subject.
QString refusal(const QString &text, const char *fieldName, const QString &sentence)
{
    using Editor = WakeOnLanFavoritesEditingViewController;
    if (text.trimmed().isEmpty())
        return Editor::tr("The %1 field is empty.").arg(Editor::tr(fieldName));
    return sentence.arg(text);
}

} // namespace

WakeOnLanFavoritesEditingViewController::WakeOnLanFavoritesEditingViewController(QWidget *parent)
    : QWidget(parent)
    , m_iconButton(new QToolButton)
    , m_nameLabel(new ElidedLabel)
    , m_anchor(new QWidget)
    , m_mac(field("macAddressTextField"))
    , m_ip(field("ipAddressTextField"))
    , m_subnet(field("subnetTextField"))
    , m_internetSection(new QWidget)
    , m_internetFields(new QWidget)
    , m_internetDisabled(new QLabel(tr("Only reachable on the local network.")))
    , m_viaInternet(new QCheckBox(tr("Connect via Internet")))
    , m_host(field("hostTextField"))
    , m_wolPort(field("wolPortTextField"))
    , m_sshPort(field("sshPortTextField"))
    , m_sshSection(new QWidget)
    , m_sshFields(new QWidget)
    , m_sshDisabled(new QLabel(tr("Sleep, Shutdown, Restart and commands are switched off.")))
    , m_sshHelp(new QLabel(
          tr("Remote Login must be on for this user on that computer to sleep, shut down or "
             "restart it.")))
    , m_sshEnabled(new QCheckBox(tr("Enable SSH")))
    , m_user(field("sshUsernameTextField"))
    , m_password(field("sshPasswordTextField"))
    , m_keychain(new QCheckBox(tr("Store password in keychain")))
    , m_storageWarning(new QLabel)
{
    setObjectName(QStringLiteral("WakeOnLanFavoritesEditingViewController"));
    for (QLabel *label :
        { m_nameLabel, m_internetDisabled, m_sshDisabled, m_sshHelp, m_storageWarning })
        label->setTextFormat(Qt::PlainText);
    m_sshHelp->setWordWrap(true);
    m_storageWarning->setWordWrap(true);
    m_storageWarning->hide();
    m_password->setEchoMode(QLineEdit::Password);
    m_iconButton->setIconSize(QSize(64, 64));
    m_iconButton->setAutoRaise(true);
    m_iconButton->setToolTip(tr("Change name and icon"));
    m_viaInternet->setObjectName(QStringLiteral("viaInternetCheckbox"));
    m_sshEnabled->setObjectName(QStringLiteral("sshEnabledCheckbox"));
    m_keychain->setObjectName(QStringLiteral("storeInKeychainCheckbox"));
    m_mac->setPlaceholderText(QStringLiteral("00:00:00:00:00:00"));
    m_ip->setPlaceholderText(tr("IPv4 address"));
    m_subnet->setPlaceholderText(QStringLiteral("255.255.255.0"));

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(m_iconButton);
    top->addWidget(m_anchor);
    m_anchor->setFixedSize(1, 1);
    top->addWidget(m_nameLabel, 1);
    layout->addLayout(top);

    auto *local = new QFormLayout;
    local->addRow(tr("MAC Address:"), m_mac);
    local->addRow(tr("IP Address:"), m_ip);
    local->addRow(tr("Subnet Mask:"), m_subnet);
    layout->addLayout(local);

    auto *internetLayout = new QVBoxLayout(m_internetSection);
    internetLayout->setContentsMargins(0, 0, 0, 0);
    internetLayout->addWidget(m_viaInternet);
    auto *internetForm = new QFormLayout(m_internetFields);
    internetForm->setContentsMargins(0, 0, 0, 0);
    internetForm->addRow(tr("Host:"), m_host);
    internetForm->addRow(tr("WOL Port:"), m_wolPort);
    internetForm->addRow(tr("SSH Port:"), m_sshPort);
    internetLayout->addWidget(m_internetFields);
    internetLayout->addWidget(m_internetDisabled);
    layout->addWidget(m_internetSection);

    auto *sshLayout = new QVBoxLayout(m_sshSection);
    sshLayout->setContentsMargins(0, 0, 0, 0);
    sshLayout->addWidget(m_sshEnabled);
    auto *sshForm = new QFormLayout(m_sshFields);
    sshForm->setContentsMargins(0, 0, 0, 0);
    sshForm->addRow(tr("Username:"), m_user);
    sshForm->addRow(tr("Password:"), m_password);
    sshForm->addRow(QString(), m_keychain);
    sshLayout->addWidget(m_sshFields);
    sshLayout->addWidget(m_sshDisabled);
    layout->addWidget(m_sshSection);
    layout->addWidget(m_sshHelp);
    layout->addWidget(m_storageWarning);

    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *save = new QPushButton(tr("Save"));
    save->setObjectName(QStringLiteral("saveButton"));
    save->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);

    connect(save, &QPushButton::clicked, this,
        &WakeOnLanFavoritesEditingViewController::saveButtonPressed);
    connect(cancel, &QPushButton::clicked, this,
        &WakeOnLanFavoritesEditingViewController::cancelButtonPressed);
    connect(m_viaInternet, &QCheckBox::clicked, this,
        &WakeOnLanFavoritesEditingViewController::viaInternetButtonPressed);
    connect(m_sshEnabled, &QCheckBox::clicked, this,
        &WakeOnLanFavoritesEditingViewController::enableSSHButtonPressed);
    connect(m_iconButton, &QToolButton::clicked, this,
        &WakeOnLanFavoritesEditingViewController::showEditNameIconWindow);
}

WakeOnLanFavoritesEditingViewController::~WakeOnLanFavoritesEditingViewController() = default;

// The sheet opens with the keyboard in the hardware address, its text selected: the first
// field to fill in, and the one Save checks. The icon button before it stays one Shift+Tab
// away. A window brought back from the window system keeps the field the user was in.
void WakeOnLanFavoritesEditingViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    m_mac->setFocus(Qt::OtherFocusReason);
    // Selected once the dialog has handed the field the keyboard: that hand-over can clear a
    // selection made before it.
    QMetaObject::invokeMethod(m_mac, &QLineEdit::selectAll, Qt::QueuedConnection);
}

ManagedObjectContext *WakeOnLanFavoritesEditingViewController::editingContext()
{
    if (!m_editingContext) {
        auto coordinator = GlobalData::sharedInstance()->persistentStoreCoordinator();
        if (!coordinator)
            return nullptr;
        m_editingContext = std::make_unique<ManagedObjectContext>(
            ManagedObjectContext::ConcurrencyType::MainQueue, coordinator);
        m_editingContext->setSavesUserEdits(true);
    }
    return m_editingContext.get();
}

void WakeOnLanFavoritesEditingViewController::setActiveFavorite(ZQFavoriteContainer *favorite)
{
    // Every opening edits the favourite as it is stored now: a copy kept from an earlier
    // opening would bring back what has changed since (a password stored through the login
    // sheet, an address) on the next Save.
    forgetEditing();
    // The password first, and why it could not be read: the field stays empty then, and Save
    // leaves the keychain alone unless the user types one.
    std::optional<QString> password;
    QString trouble;
    if (favorite && favorite->wolFavorite()) {
        password = iptools::readSshPassword(favorite->wolFavorite(), &trouble);
        if (!password) {
            updateInterface();
            return;
        }
    }
    ZQFavoriteContainer *copy = nullptr;
    QUrl uri;
    if (favorite && favorite->managedObjectContext()) {
        uri = favorite->managedObjectContext()->uriForObject(favorite);
        if (ManagedObjectContext *context = editingContext())
            copy = qobject_cast<ZQFavoriteContainer *>(context->objectWithURI(uri));
    }
    m_activeFavorite = copy;
    m_activeURI = copy ? uri : QUrl();
    // The fields show the copy; the password and the keychain choice start from the
    // favourite itself and stay pending until Save.
    ZQFavoriteWOL *settings = copy ? copy->wolFavorite() : nullptr;
    ZQFavoriteWOL *live = favorite ? favorite->wolFavorite() : nullptr;
    m_mac->setText(settings ? settings->macAddress() : QString());
    m_ip->setText(settings ? settings->ipAddress() : QString());
    m_subnet->setText(settings ? settings->subnet() : QString());
    m_host->setText(settings ? settings->host() : QString());
    // A port never given is stored as 0, which is no port: the field stays empty until the
    // route over the Internet is chosen.
    const auto portText = [](qint64 port) { return port > 0 ? QString::number(port) : QString(); };
    m_wolPort->setText(settings ? portText(settings->internetPortWOL()) : QString());
    m_sshPort->setText(settings ? portText(settings->internetPortSSH()) : QString());
    m_shownUsername = settings ? settings->sshUsername() : QString();
    m_user->setText(m_shownUsername);
    m_shownPassword = password.value_or(QString());
    // The field stays empty for a password that could not be read: Save must not take that
    // for "none".
    m_passwordUnread = !trouble.isEmpty();
    m_shownStoreInKeychain = live && live->storePasswordInKeychain();
    m_password->setText(m_shownPassword);
    m_keychain->setChecked(m_shownStoreInKeychain);
    m_storageWarning->setText(!trouble.isEmpty() ? trouble
            : live                               ? live->sshPasswordStorageWarning()
                                                 : QString());
    m_storageWarning->setVisible(!m_storageWarning->text().isEmpty());
    ManagedObjectContext *main = favorite ? favorite->managedObjectContext() : nullptr;
    if (copy && main && !m_storeWatch)
        m_storeWatch = connect(main, &ManagedObjectContext::objectsDidChange, this,
            &WakeOnLanFavoritesEditingViewController::storeChanged);
    updateInterface();
}

void WakeOnLanFavoritesEditingViewController::storeChanged(const SaveChanges &changes)
{
    ManagedObjectContext *main = GlobalData::sharedInstance()->managedObjectContext();
    if (m_saving || !m_activeFavorite || !main)
        return;
    auto *live = qobject_cast<ZQFavoriteContainer *>(main->objectWithURI(m_activeURI));
    QList<platform::store::ObjectID> shown;
    if (live) {
        shown << live->objectID();
        if (ZQFavoriteWOL *settings = live->wolFavorite())
            shown << settings->objectID();
    }
    const bool touched
        = !live || std::any_of(shown.cbegin(), shown.cend(), [&changes](const auto &id) {
              return changes.updated.contains(id) || changes.deleted.contains(id);
          });
    if (!touched)
        return;
    // Queued: the change is saved first (an Undo is saved as soon as it is done), and the
    // sheet reads the store.
    QMetaObject::invokeMethod(
        this,
        [this, opening = m_openings, uri = m_activeURI] {
            if (opening != m_openings)
                return;
            ManagedObjectContext *main = GlobalData::sharedInstance()->managedObjectContext();
            auto *now
                = main ? qobject_cast<ZQFavoriteContainer *>(main->objectWithURI(uri)) : nullptr;
            if (!now || now->isDeleted()) {
                cancelButtonPressed();
                return;
            }
            setActiveFavorite(now);
        },
        Qt::QueuedConnection);
}

void WakeOnLanFavoritesEditingViewController::forgetEditing()
{
    ++m_openings;
    m_activeFavorite.clear();
    m_activeURI.clear();
    m_editingContext.reset();
    m_password->clear();
    m_shownUsername.clear();
    m_shownPassword.clear();
    m_shownStoreInKeychain = false;
    m_passwordUnread = false;
}

void WakeOnLanFavoritesEditingViewController::updateInterface()
{
    ZQFavoriteContainer *f = m_activeFavorite;
    ZQFavoriteWOL *settings = f ? f->wolFavorite() : nullptr;
    m_nameLabel->setText(f ? model::escapedForDisplay(f->name()) : QString());
    m_iconButton->setIcon(
        f ? QIcon(ZQIconInterface::icnsImageForImageName(f->iconName())) : QIcon());
    const bool internet = settings && settings->connectViaInternetEnabled();
    const bool ssh = settings && settings->sshEnabled();
    m_viaInternet->setChecked(internet);
    m_sshEnabled->setChecked(ssh);
    if (internet)
        enableInternetConnectUI(false);
    else
        disableInternetConnectUI(false);
    if (ssh)
        enableSSHUI(false);
    else
        disableSSHUI(false);
}

void WakeOnLanFavoritesEditingViewController::animateSection(QWidget *section, QWidget *fields,
    QLabel *message, int height, bool show, bool animated, int fadeMs)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(fields->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(fields);
        fields->setGraphicsEffect(effect);
    }
    if (!animated) {
        section->setMaximumHeight(height);
        effect->setOpacity(show ? 1.0 : 0.0);
        fields->setVisible(show);
        message->setVisible(!show);
        return;
    }
    auto *grow = new QPropertyAnimation(section, "maximumHeight", section);
    grow->setEndValue(height);
    grow->setDuration(200);
    grow->start(QAbstractAnimation::DeleteWhenStopped);
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(fadeMs);
    fade->setEndValue(show ? 1.0 : 0.0);
    if (show) {
        fields->show();
        message->hide();
    } else {
        QPointer<QWidget> f(fields);
        QPointer<QLabel> m(message);
        connect(fade, &QPropertyAnimation::finished, this, [f, m] {
            if (f)
                f->hide();
            if (m)
                m->show();
        });
    }
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void WakeOnLanFavoritesEditingViewController::enableInternetConnectUI(bool animated)
{
    animateSection(m_internetSection, m_internetFields, m_internetDisabled, InternetExpandedHeight,
        true, animated, 300);
}

void WakeOnLanFavoritesEditingViewController::disableInternetConnectUI(bool animated)
{
    animateSection(m_internetSection, m_internetFields, m_internetDisabled, CollapsedHeight, false,
        animated, 100);
}

void WakeOnLanFavoritesEditingViewController::enableSSHUI(bool animated)
{
    m_sshHelp->show();
    animateSection(
        m_sshSection, m_sshFields, m_sshDisabled, SshExpandedHeight, true, animated, 200);
}

void WakeOnLanFavoritesEditingViewController::disableSSHUI(bool animated)
{
    m_sshHelp->hide();
    animateSection(m_sshSection, m_sshFields, m_sshDisabled, CollapsedHeight, false, animated, 100);
}

void WakeOnLanFavoritesEditingViewController::viaInternetButtonPressed()
{
    ZQFavoriteWOL *settings = m_activeFavorite ? m_activeFavorite->wolFavorite() : nullptr;
    if (!settings)
        return;
    settings->setConnectViaInternetEnabled(m_viaInternet->isChecked());
    if (settings->connectViaInternetEnabled()) {
        // The usual ports, where none was given, so that choosing the route alone can be saved.
        if (m_wolPort->text().trimmed().isEmpty())
            m_wolPort->setText(QString::number(DefaultWakePort));
        if (m_sshPort->text().trimmed().isEmpty())
            m_sshPort->setText(QString::number(DefaultSshPort));
        enableInternetConnectUI(true);
    } else {
        disableInternetConnectUI(true);
    }
}

void WakeOnLanFavoritesEditingViewController::enableSSHButtonPressed()
{
    ZQFavoriteWOL *settings = m_activeFavorite ? m_activeFavorite->wolFavorite() : nullptr;
    if (!settings)
        return;
    settings->setSshEnabled(m_sshEnabled->isChecked());
    if (settings->sshEnabled())
        enableSSHUI(true);
    else
        disableSSHUI(true);
}

void WakeOnLanFavoritesEditingViewController::showEditNameIconWindow()
{
    if (!m_activeFavorite)
        return;
    if (const QString refusal
        = IPToolsFavoritesTreeController::lastScanChangeRefusal(m_activeFavorite);
        !refusal.isEmpty()) {
        showInvalid(tr("No Changes for Last Scan"), refusal);
        return;
    }
    EditNameAndIconManager::showEditingPopoverForZQFavoriteContainer(
        m_activeFavorite, m_anchor, this);
}

void WakeOnLanFavoritesEditingViewController::confirmedNameIconChangeForObject(
    const editor::EditedObject &, const QString &, const QString &)
{
    updateInterface();
}

void WakeOnLanFavoritesEditingViewController::showInvalid(
    const QString &message, const QString &text)
{
    m_lastAlert = ZQAlert::showSheetModalForWindow(
        window(), message, text, QMessageBox::Warning, QString(), { tr("Ok") }, {}, {});
    m_lastAlert->setObjectName(QStringLiteral("editorInvalidAlert"));
}

void WakeOnLanFavoritesEditingViewController::saveButtonPressed()
{
    ZQFavoriteWOL *settings = m_activeFavorite ? m_activeFavorite->wolFavorite() : nullptr;
    if (!settings || !m_editingContext)
        return;
    const QString mac = m_mac->text();
    if (!ZQNetTools::checkMACAddressValidity(mac)) {
        showInvalid(tr("MAC Address Invalid"),
            refusal(mac, QT_TR_NOOP("MAC Address"), tr("%1 is not a valid MAC address.")));
        return;
    }
    const QString ip = m_ip->text().trimmed();
    if (!ip.isEmpty() && !isIPv4(ip)) {
        showInvalid(tr("IP Address Invalid"), tr("%1 is not a valid IPv4 address.").arg(ip));
        return;
    }
    const QString subnet = m_subnet->text().trimmed();
    if (const QString problem = iptools::TypedSubnetMask::problem(subnet); !problem.isEmpty()) {
        showInvalid(tr("Subnet Mask Invalid"), problem);
        return;
    }
    const bool internet = m_viaInternet->isChecked();
    const QString host = m_host->text().trimmed();
    if (internet) {
        if (!isHost(host)) {
            showInvalid(tr("Host Invalid"),
                refusal(host, QT_TR_NOOP("Host"), tr("%1 is not a valid host name or address.")));
            return;
        }
        const std::pair<QLineEdit *, const char *> ports[]
            = { { m_wolPort, QT_TR_NOOP("WOL Port") }, { m_sshPort, QT_TR_NOOP("SSH Port") } };
        for (const auto &[port, name] : ports) {
            if (!isPort(port->text())) {
                // Named by its field: both may hold the same refused text.
                const QString text = port->text().trimmed();
                showInvalid(tr("Port Invalid"),
                    text.isEmpty() ? refusal(text, name, QString())
                                   : tr("%1 is not a valid %2 (1 to 65535).").arg(text, tr(name)));
                return;
            }
        }
    }
    setFocus(); // ends editing in the fields
    // A login only where it is kept: the sheet stays open with what was typed.
    {
        ManagedObjectContext *main = GlobalData::sharedInstance()->managedObjectContext();
        auto *live = main ? qobject_cast<ZQFavoriteContainer *>(main->objectWithURI(m_activeURI))
                          : nullptr;
        const ZQFavoriteWOL *stored = live ? live->wolFavorite() : nullptr;
        const QString refusal = iptools::loginRefusal(stored);
        const bool loginGiven = (stored && m_sshEnabled->isChecked() != stored->sshEnabled())
            || m_user->text() != m_shownUsername || m_password->text() != m_shownPassword
            || m_keychain->isChecked() != m_shownStoreInKeychain;
        if (!refusal.isEmpty() && loginGiven) {
            showInvalid(tr("No Login for Last Scan"), refusal);
            return;
        }
        // The addresses alike: the next scan would put back what it found.
        const QString kept = IPToolsFavoritesTreeController::lastScanChangeRefusal(live);
        if (!kept.isEmpty()
            && (mac != settings->macAddress() || ip != settings->ipAddress()
                || subnet != settings->subnet())) {
            showInvalid(tr("No Changes for Last Scan"), kept);
            return;
        }
    }

    // Only what differs is written: a field left as it was (empty where the record holds
    // nothing at all) is no edit, and so no step for Edit > Undo.
    if (mac != settings->macAddress())
        settings->setMacAddress(mac);
    if (ip != settings->ipAddress())
        settings->setIpAddress(ip);
    if (subnet != settings->subnet())
        settings->setSubnet(subnet);
    if (internet != settings->connectViaInternetEnabled())
        settings->setConnectViaInternetEnabled(internet);
    if (host != settings->host())
        settings->setHost(host);
    if (const int port = m_wolPort->text().trimmed().toInt();
        isPort(m_wolPort->text()) && port != settings->internetPortWOL())
        settings->setInternetPortWOL(port);
    if (const int port = m_sshPort->text().trimmed().toInt();
        isPort(m_sshPort->text()) && port != settings->internetPortSSH())
        settings->setInternetPortSSH(port);
    if (m_sshEnabled->isChecked() != settings->sshEnabled())
        settings->setSshEnabled(m_sshEnabled->isChecked());
    if (m_user->text() != settings->sshUsername())
        settings->setSshUsername(m_user->text());

    // The keychain entry is named after the user name the favourite has until the merge.
    ManagedObjectContext *main = GlobalData::sharedInstance()->managedObjectContext();
    auto *live
        = main ? qobject_cast<ZQFavoriteContainer *>(main->objectWithURI(m_activeURI)) : nullptr;
    const QPointer<ZQFavoriteWOL> liveSettings = live ? live->wolFavorite() : nullptr;
    const QString formerUser = liveSettings ? liveSettings->sshUsername() : QString();

    // A new user name takes the keychain entry along, in its Undo and Redo too.
    const QString newUser = m_user->text();
    const QUrl settingsURI = liveSettings ? main->uriForObject(liveSettings) : QUrl();
    const QMetaObject::Connection merge
        = connect(m_editingContext.get(), &ManagedObjectContext::didSave, this,
            [this, formerUser, newUser, settingsURI](const SaveChanges &changes) {
                editingContextDidSave(changes,
                    formerUser != newUser && settingsURI.isValid()
                        ? iptools::keychainEntryFollowsUserName(settingsURI, formerUser, newUser)
                        : platform::store::UndoStep());
            });
    platform::store::StoreError error;
    m_saving = true;
    const bool saved = m_editingContext->save(&error);
    m_saving = false;
    disconnect(merge);
    if (!saved) {
        qCWarning(lcIpTools).noquote()
            << QStringLiteral("Core Data Unresolved error %1, %2 in saveScan")
                   .arg(error.description(), error.message);
        // The sheet stays open with what was typed, for another Save or Cancel.
        if (auto *app = TarvikX_AppDelegate::instance())
            app->presentError(error);
        return;
    }
    // Only now the keychain learns of the password and the choice, and only of what the user
    // changed here: a password stored another way while the sheet was open stays.
    // The password is the one the sheet showed or the user typed: the keychain is not asked
    // again, where a late unlock prompt or a read that runs out of time would give nothing.
    QString trouble;
    const bool typed = m_password->text() != m_shownPassword;
    if (liveSettings
        && (typed || m_keychain->isChecked() != m_shownStoreInKeychain
            || m_user->text() != m_shownUsername))
        trouble = m_passwordUnread && !typed ? iptools::applyLoginWithUnreadPassword(
                      liveSettings, formerUser, m_keychain->isChecked())
                                             : iptools::applyLogin(liveSettings, formerUser,
                                                 m_keychain->isChecked(), m_password->text());
    forgetEditing();
    emit sheetShouldEnd(true);
    if (!trouble.isEmpty())
        emit loginKeptElsewhere(trouble);
}

void WakeOnLanFavoritesEditingViewController::editingContextDidSave(
    const SaveChanges &changes, const platform::store::UndoStep &alongside)
{
    // The user's own edit: one step for Edit > Undo.
    if (ManagedObjectContext *main = GlobalData::sharedInstance()->managedObjectContext()) {
        const platform::store::NamedUndoStep step(main, tr("Edit Favorite"));
        if (alongside)
            main->mergeUserEditWithCall(changes, alongside);
        else
            main->mergeUserEditFromContextDidSave(changes);
    }
}

void WakeOnLanFavoritesEditingViewController::cancelButtonPressed()
{
    forgetEditing();
    emit sheetShouldEnd(false);
}
