/*
 * Shows one host in a pane that switches, through a stacked layout, between a no-selection view
 * and the details. setNetworkHost is the entry point. On a new host it stops the old host's port
 * scan, replaces the connections to the new host's display record and MAC note, and redraws the
 * name and icon. configureView then rebuilds the info rows and restarts the online check.
 * Notifications clear the host when the store is deleted and rebuild the rows when a note is
 * saved; the overview-mode setting reconfigures the pane. The note and IPv6 popovers are built on
 * first use and reused after that.
 */
#include "ui/scanner/HostDetailViewController.h"

#include "model/entities/NameText.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetHostNote.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "scan/portscan/ZQPortScanManager.h"
#include "ui/editor/EditNameAndIconManager.h"
#include "ui/scanner/details/HostNoteViewController_OSX.h"
#include "ui/scanner/details/ScanNetworkServicesAndPortsViewController.h"
#include "ui/scanner/details/ZQNetworkScanIPv6TableViewController_OSX.h"
#include "ui/shell/ShellNotifications.h"
#include "ui/widgets/ImageStore.h"
#include "ui/widgets/NoSelectionInfoViewController.h"
#include "ui/widgets/Popover.h"
#include "ui/widgets/ZQAlert.h"
#include "ui/widgets/ZQTableView.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The grey line under an info row's title.
const QString kSubTextName = QStringLiteral("additionalInfoSubText");

} // namespace

// The no-selection view, the details view and the info list have no parent here; the stack and the
// scroll area take them over below. The widgets inside the details view are its children.
HostDetailViewController::HostDetailViewController(QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_noSelectionView(new NoSelectionInfoViewController)
    , m_detailsView(new QWidget)
    , m_shadedIconView(new ShadedIconView(m_detailsView))
    , m_nameTextField(new ZQTextFieldAsButtonView(m_detailsView))
    , m_statusCheckerView(new HostOnlineStatusCheckerView(m_detailsView))
    , m_onlineStatusTextField(new QLabel(m_detailsView))
    , m_infoList(new QWidget)
    , m_infoRows(new QVBoxLayout(m_infoList))
    , m_notesButton(new QPushButton(tr("Edit Note"), m_detailsView))
    , m_ipv6Button(new QPushButton(tr("IPv6"), m_detailsView))
    , m_connectButton(new QToolButton(m_detailsView))
    , m_segments(new QButtonGroup(this))
    , m_servicesAndPorts(new ScanNetworkServicesAndPortsViewController(m_detailsView))
    , m_demoData(QCoreApplication::arguments().contains(QStringLiteral("-zq_loadDemoData")))
{
    setObjectName(QStringLiteral("hostDetailViewController"));
    m_detailsView->setAutoFillBackground(true);
    // No info rows exist yet, so this only sets the pane's ground.
    shadeDetails();

    m_shadedIconView->setObjectName(QStringLiteral("shadedIconView"));
    m_shadedIconView->setFixedSize(72, 72);
    m_shadedIconView->setDelegate(this);
    m_nameTextField->setObjectName(QStringLiteral("nameTextField"));
    m_nameTextField->setFontSize(20);
    m_nameTextField->setMinimumHeight(30);
    m_nameTextField->setDelegate(this);
    m_statusCheckerView->setDelegate(this);
    m_onlineStatusTextField->setObjectName(QStringLiteral("onlineStatusTextField"));
    // Plain text, so a status string is never read as rich text.
    m_onlineStatusTextField->setTextFormat(Qt::PlainText);
    m_infoList->setObjectName(QStringLiteral("additionalInfo"));
    m_infoRows->setContentsMargins(4, 4, 4, 4);
    m_infoRows->setSpacing(6);
    // The stretch is the last item of the info list; createAdditionalInfoElements inserts rows
    // before it and never removes it.
    m_infoRows->addStretch();
    auto *infoScroller = new QScrollArea(m_detailsView);
    infoScroller->setWidget(m_infoList);
    infoScroller->setWidgetResizable(true);
    infoScroller->setFrameShape(QFrame::NoFrame);
    m_notesButton->setObjectName(QStringLiteral("notesButtonInList"));
    m_ipv6Button->setObjectName(QStringLiteral("ipv6AddressesButton"));
    m_connectButton->setObjectName(QStringLiteral("connectViaButton"));
    m_connectButton->setText(tr("Connect"));
    connect(
        m_notesButton, &QPushButton::clicked, this, &HostDetailViewController::notesButtonPressed);
    connect(m_ipv6Button, &QPushButton::clicked, this,
        &HostDetailViewController::showIPv6ButtonPressed);
    connect(m_connectButton, &QToolButton::clicked, this,
        &HostDetailViewController::connectViaButtonPressed);

    auto *services = new QPushButton(tr("Services"), m_detailsView);
    auto *ports = new QPushButton(tr("Ports"), m_detailsView);
    // Checkable buttons in an exclusive group keep one segment checked at a time.
    for (QPushButton *b : { services, ports })
        b->setCheckable(true);
    services->setObjectName(QStringLiteral("servicesSegment"));
    ports->setObjectName(QStringLiteral("portsSegment"));
    m_segments->setExclusive(true);
    // The ids 0 and 1 are the values stored under CurrentSelectionKey.
    m_segments->addButton(services, 0);
    m_segments->addButton(ports, 1);
    connect(m_segments, &QButtonGroup::idClicked, this,
        &HostDetailViewController::servicesAndPortsSegmentedButtonClicked);

    auto *head = new QHBoxLayout;
    head->addWidget(m_shadedIconView);
    auto *nameColumn = new QVBoxLayout;
    nameColumn->addWidget(m_nameTextField);
    auto *online = new QHBoxLayout;
    online->addWidget(m_statusCheckerView);
    online->addWidget(m_onlineStatusTextField, 1);
    nameColumn->addLayout(online);
    head->addLayout(nameColumn, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_notesButton);
    buttons->addWidget(m_ipv6Button);
    buttons->addStretch();
    buttons->addWidget(m_connectButton);
    auto *switcher = new QHBoxLayout;
    switcher->setSpacing(0);
    switcher->addStretch();
    switcher->addWidget(services);
    switcher->addWidget(ports);
    switcher->addStretch();
    auto *column = new QVBoxLayout(m_detailsView);
    column->addLayout(head);
    column->addLayout(buttons);
    column->addWidget(infoScroller, 2);
    column->addLayout(switcher);
    column->addWidget(m_servicesAndPorts, 3);
    m_stack->addWidget(m_noSelectionView);
    m_stack->addWidget(m_detailsView);

    auto &center = platform::NotificationCenter::defaultCenter();
    // Both observers are registered with this pane as owner, which lets the destructor remove them
    // all at once.
    center.addObserver(
        ui::TarvikNotificationWillDeleteCoreDataStore,
        [this](const platform::Notification &) { coreDataStoreWillBeDeleted(); }, this);
    center.addObserver(
        HostNoteViewController_OSX::UpdateNoteInfoNotification,
        [this](const platform::Notification &) { createAdditionalInfoElements(); }, this);
    connect(&platform::UserDefaults::standard(), &platform::UserDefaults::changed, this,
        [this](const QString &key) {
            // Overview mode changes what the info rows list, so the pane is configured again.
            if (key == QLatin1String("pNetworkOverviewMode"))
                configureView();
        });

    const int segment = platform::UserDefaults::standard().intValue(CurrentSelectionKey);
    // Any stored value other than 0 selects Ports. Example: 5 checks button 1.
    m_segments->button(segment != 0 ? 1 : 0)->setChecked(true);
    presentSelectedTab();
    // The pane starts on the saved tab with nothing selected.
    showNoSelectionView();
}

HostDetailViewController::~HostDetailViewController()
{
    // Removing the observers keeps the center from calling into a destroyed pane.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

ZQNetHost *HostDetailViewController::networkHost() const
{
    return m_networkHost;
}

void HostDetailViewController::setUrlOpener(const std::function<void(const QString &)> &opener)
{
    m_servicesAndPorts->setUrlOpener(opener);
}

void HostDetailViewController::setNetworkHost(ZQNetHost *host)
{
    // For the same host the connections are kept, but configureView below still runs.
    if (host != m_networkHost) {
        // The port scan this pane showed ends with it; the ones other windows show go on.
        if (m_networkHost)
            ZQPortScanManager::sharedInstance()->stopScansOfRecord(m_networkHost->portScan());
        // Every connection to the previous host's records goes before new ones are made.
        for (const auto &c : m_rowConnections)
            disconnect(c);
        m_rowConnections.clear();
        m_networkHost = host;
        // The services and ports follow the host, null included.
        m_servicesAndPorts->setNetworkHost(host);
        if (host) {
            if (ZQNetworkOverviewHostDisplayContainer *row
                = host->networkOverViewDisplayContainer()) {
                m_rowConnections << connect(row,
                    &ZQNetworkOverviewHostDisplayContainer::iconChanged, this,
                    &HostDetailViewController::refreshNameAndIcon);
                m_rowConnections << connect(row,
                    &ZQNetworkOverviewHostDisplayContainer::nameChanged, this,
                    &HostDetailViewController::refreshNameAndIcon);
            }
            // The note row follows the note however the context changes it (an undo, say),
            // not only when its own editor closes.
            if (ZQMACAddress *mac = host->primaryMACAddress()) {
                m_rowConnections << connect(
                    mac, &ZQMACAddress::valueChanged, this, [this](const QString &key) {
                        if (key == QLatin1String("note")) {
                            followNote();
                            createAdditionalInfoElements();
                        }
                    });
            }
        }
        // Also runs for a null host, which leaves the note unwatched and the name and icon blank.
        followNote();
        refreshNameAndIcon();
    }
    // Runs for every call, so passing the same host again rebuilds the rows and restarts the
    // online check.
    configureView();
}

void HostDetailViewController::followNote()
{
    // Keeps a single note connection, made to the current host's note only when it has one.
    disconnect(m_noteConnection);
    const ZQMACAddress *mac = m_networkHost ? m_networkHost->primaryMACAddress() : nullptr;
    if (ZQNetHostNote *note = mac ? mac->note() : nullptr)
        m_noteConnection = connect(note, &ZQNetHostNote::textChanged, this,
            &HostDetailViewController::createAdditionalInfoElements);
}

void HostDetailViewController::refreshNameAndIcon()
{
    const ZQNetworkOverviewHostDisplayContainer *row
        = m_networkHost ? m_networkHost->networkOverViewDisplayContainer() : nullptr;
    // Without a host or a display record the icon and name are cleared.
    m_shadedIconView->setIconName(row ? row->icon() : QString());
    m_nameTextField->setLabelText(row ? model::escapedForDisplay(row->name()) : QString());
}

void HostDetailViewController::configureView()
{
    // The IPv6 button is shown only for a host that has IPv6 addresses.
    m_ipv6Button->setVisible(m_networkHost && m_networkHost->hasIPv6Addresses());
    // A note needs a MAC record to hang on; without one what the user typed would be lost.
    m_notesButton->setEnabled(m_networkHost && m_networkHost->primaryMACAddress());
    createAdditionalInfoElements();
    startCheckingOnlineStatus();
}

void HostDetailViewController::shadeDetails()
{
    // Most of the way from the window's ground to the list's: near white in a light palette as
    // before, and dark in a dark one, where a fixed near-white pane glared and left the
    // palette's white texts unreadable on it.
    ui::setGround(m_detailsView,
        ui::mixColors(palette().color(QPalette::Window), palette().color(QPalette::Base), 0.7));
    // Existing grey lines are recoloured, since their palette was worked out from the old colours.
    for (QLabel *sub : m_infoList->findChildren<QLabel *>(kSubTextName))
        greyOut(sub);
}

void HostDetailViewController::greyOut(QLabel *sub) const
{
    // A grey between the text and the pane's ground, kept readable on it.
    const QColor ground = m_detailsView->palette().color(QPalette::Window);
    QPalette grey = sub->palette();
    grey.setColor(
        QPalette::WindowText, ui::quietText(ground, palette().color(QPalette::WindowText), 0.44));
    sub->setPalette(grey);
}

void HostDetailViewController::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette change, such as a switch between light and dark, shades the pane again.
    if (event->type() == QEvent::PaletteChange)
        shadeDetails();
}

void HostDetailViewController::createAdditionalInfoElements()
{
    // The rows are rebuilt from scratch on each call, with overview mode read from the settings.
    m_additionalInfoElements = hostdetails::additionalInfoElements(m_networkHost,
        platform::UserDefaults::standard().boolValue(QStringLiteral("pNetworkOverviewMode")));
    // Removes every item but the last, the stretch, and deletes each row widget along with its
    // layout item.
    while (m_infoRows->count() > 1) {
        QLayoutItem *item = m_infoRows->takeAt(0);
        delete item->widget();
        delete item;
    }
    int at = 0;
    for (const HostAdditionalInfoElementData &element : m_additionalInfoElements) {
        auto *row = new QWidget;
        auto *icon = new QLabel(row);
        icon->setPixmap(ui::ImageStore::pixmap(element.iconName, QSize(24, 24)));
        icon->setFixedSize(24, 24);
        auto *main = new QLabel(element.mainText, row);
        auto *sub = new QLabel(element.subText, row);
        for (QLabel *label : { main, sub }) {
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
        }
        QFont bold = main->font();
        bold.setBold(true);
        main->setFont(bold);
        // The object name is how shadeDetails finds these labels again.
        sub->setObjectName(kSubTextName);
        greyOut(sub);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(main);
        // A row without a sub text gets no empty second line.
        if (!element.subText.isEmpty())
            texts->addWidget(sub);
        else
            delete sub;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(icon, 0, Qt::AlignTop);
        line->addLayout(texts, 1);
        // at counts up, so the rows keep the order of the elements and sit before the stretch.
        m_infoRows->insertWidget(at++, row);
    }
}

void HostDetailViewController::startCheckingOnlineStatus()
{
    const ZQNetworkOverviewHostDisplayContainer *row
        = m_networkHost ? m_networkHost->networkOverViewDisplayContainer() : nullptr;
    // Without a display record there is no address to check, so checking stops.
    if (row)
        m_statusCheckerView->startLookingForHostWithIPAddress(row->hostIP());
    else
        m_statusCheckerView->stopLookingForHost();
}

void HostDetailViewController::statusOnlineCheckerHostDidChangeState(
    HostOnlineStatusCheckerView *view, qint32 state)
{
    // Demo data always reads as reachable, whatever the state.
    if (m_demoData) {
        view->enableOnlineHostStatusUI();
        m_onlineStatusTextField->setText(tr("Host Reachable"));
        return;
    }
    // A state without a text leaves the label as it was.
    if (const auto text = hostdetails::onlineStateText(state))
        m_onlineStatusTextField->setText(*text);
}

void HostDetailViewController::showNoSelectionView()
{
    m_noSelectionView->displayMessage(QString());
    m_stack->setCurrentWidget(m_noSelectionView);
}

void HostDetailViewController::hideNoSelectionView()
{
    m_stack->setCurrentWidget(m_detailsView);
}

bool HostDetailViewController::isShowingNoSelectionView() const
{
    return m_stack->currentWidget() == m_noSelectionView;
}

void HostDetailViewController::servicesAndPortsSegmentedButtonClicked(int segment)
{
    // The choice is saved before it is shown, so the next pane starts on it.
    platform::UserDefaults::standard().setValue(CurrentSelectionKey, segment);
    // As in the constructor, any segment other than 0 checks the Ports button.
    if (QAbstractButton *button = m_segments->button(segment != 0 ? 1 : 0))
        button->setChecked(true);
    presentSelectedTab();
}

void HostDetailViewController::presentSelectedTab()
{
    if (m_segments->checkedId() != 0)
        m_servicesAndPorts->presentPortsTableView();
    else
        m_servicesAndPorts->presentServicesTableView();
}

void HostDetailViewController::showEditNameIconWindow()
{
    if (!m_networkHost)
        return;
    // A custom name and icon are kept with the MAC address, so a host without one gets a warning
    // instead.
    if (!m_networkHost->macAddressIsKnown()) {
        showEditingProhibitedWithoutMACAlert();
        return;
    }
    platform::store::ManagedObjectContext *context = m_networkHost->managedObjectContext();
    if (!context)
        return;
    // The editor finds the host by its store URI and opens anchored on the icon view.
    EditNameAndIconManager::showEditingPopoverWithNetHostID(
        context->uriForObject(m_networkHost), m_shadedIconView, this);
}

void HostDetailViewController::shadedIconViewMouseUpInside(ShadedIconView *)
{
    showEditNameIconWindow();
}

void HostDetailViewController::textFieldAsButtonMouseUpInside(ZQTextFieldAsButtonView *)
{
    showEditNameIconWindow();
}

void HostDetailViewController::shadedIconViewDidReceiveNewDropAtURL(
    ShadedIconView *, const QUrl &url)
{
    showEditNameIconWindow();
    // The image is added only under the checks that let the editor open.
    if (m_networkHost && m_networkHost->macAddressIsKnown())
        EditNameAndIconManager::sharedManager()->addDraggedImageWithURL(url.toLocalFile());
}

void HostDetailViewController::confirmedNameIconChangeForObject(
    const editor::EditedObject &object, const QString &newName, const QString &newIconName)
{
    Q_UNUSED(object)
    Q_UNUSED(newName)
    Q_UNUSED(newIconName)
    // The editor's save reaches the main context through a merge queued on the main thread;
    // the pane shows the host once that has run.
    QMetaObject::invokeMethod(
        this, &HostDetailViewController::refreshNameAndIcon, Qt::QueuedConnection);
}

void HostDetailViewController::showEditingProhibitedWithoutMACAlert()
{
    QMessageBox *box = ZQAlert::showSheetModalForWindow(window(),
        tr("Can Not Edit Icon/Name Without MAC Address"),
        tr("Could not determine the MAC address for this host. Without a MAC address a custom "
           "name or icon can not be set."),
        QMessageBox::Warning, QString(), { tr("OK") }, {}, {});
    box->setObjectName(QStringLiteral("editingProhibitedWithoutMACAlert"));
}

void HostDetailViewController::notesButtonPressed()
{
    // The same rule that enables the button: a note needs a MAC record.
    if (!m_networkHost || !m_networkHost->primaryMACAddress())
        return;
    // The note editor and its popover are built once and reused for every host.
    if (!m_noteController) {
        m_noteController = new HostNoteViewController_OSX;
        connect(m_noteController, &HostNoteViewController_OSX::noteSaveFailed, this,
            [this](const QString &reason) {
                QMessageBox *box
                    = ZQAlert::showSheetModalForWindow(window(), tr("The note could not be saved."),
                        reason, QMessageBox::Warning, QString(), { tr("OK") }, {}, {});
                box->setObjectName(QStringLiteral("noteSaveFailedAlert"));
                emit noteSaveFailed(reason);
            });
        m_detailsPopover = new Popover(m_noteController, this);
        m_detailsPopover->setObjectName(QStringLiteral("notesPopover"));
        // Closing the popover pairs viewWillDisappear with the viewWillAppear sent on each
        // opening.
        connect(m_detailsPopover, &Popover::closed, this,
            [this] { m_noteController->viewWillDisappear(); });
    }
    // The host is set on each opening, since the reused editor may still hold the last one.
    m_noteController->setNetworkHost(m_networkHost);
    m_noteController->viewWillAppear();
    m_detailsPopover->showRelativeTo(m_notesButton, Popover::Edge::Below);
    // Ready for typing, as the user opened it to write.
    m_noteController->textView()->setFocus(Qt::PopupFocusReason);
}

void HostDetailViewController::showIPv6ButtonPressed()
{
    if (!m_networkHost)
        return;
    // The IPv6 table and its popover are built once and reused.
    if (!m_ipv6Controller) {
        m_ipv6Controller = new ZQNetworkScanIPv6TableViewController_OSX;
        m_ipV6Popover = new Popover(m_ipv6Controller, this);
        m_ipV6Popover->setObjectName(QStringLiteral("ipv6Popover"));
    }
    // The addresses are set and reloaded on each opening, so the table shows the current host.
    m_ipv6Controller->setAddresses(m_networkHost->sortedIPv6AddressesGrabbedFromBonjour());
    m_ipv6Controller->reload();
    m_ipV6Popover->showRelativeTo(m_ipv6Button, Popover::Edge::Below);
}

void HostDetailViewController::connectViaButtonPressed()
{
    // Nothing happens without a menu or a host. The menu opens just below the button's top-left
    // corner.
    if (m_connectViaMenu && m_networkHost)
        m_connectViaMenu->popup(m_connectButton->mapToGlobal(QPoint(-5, 30)));
}

void HostDetailViewController::coreDataStoreWillBeDeleted()
{
    // The pane lets go of the host and its row connections before the store goes away.
    for (const auto &c : m_rowConnections)
        disconnect(c);
    m_rowConnections.clear();
    m_networkHost = nullptr;
    m_servicesAndPorts->setNetworkHost(nullptr);
    m_statusCheckerView->stopLookingForHost();
    // With the host gone, the icon and name are cleared.
    refreshNameAndIcon();
}
