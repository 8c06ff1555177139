#include "ui/scanner/ScanInteractionController.h"

#include "iptools/ZQWOLSSHCoordinator.h"
#include "model/entities/GlobalData.h"
#include "model/entities/NameText.h"
#include "model/entities/SaveContext.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetwork.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/entities/ZQUniqueHostInstance.h"
#include "model/env/ZQDeviceInfoAggregator.h"
#include "model/env/ZQSystemOSXNetworkInterface.h"
#include "platform/Logging.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreCoordinator.h"
#include "platform/store/StoreStack.h"
#include "platform/store/UndoManager.h"
#include "scan/params/NetworkScanContainer.h"
#include "scan/portscan/ZQNetHostHelpers.h"
#include "scan/probes/ZQPingInterface.h"
#include "scan/probes/ZQWakeOnLanExecutor.h"
#include "scan/scanner/NetworkScanner.h"
#include "ui/basestation/RowKeepingModel.h"
#include "ui/scanner/CurrentScanArrayController.h"
#include "ui/scanner/HostDetailViewController.h"
#include "ui/scanner/NetworkScannerNetworkDetailsViewController.h"
#include "ui/scanner/NetworkScannerSettingsViewController.h"
#include "ui/scanner/ScanEntryCell.h"
#include "ui/scanner/ScanEntrysTableView.h"
#include "ui/scanner/ScanProgressViewController.h"
#include "ui/scanner/export/NetworkScanCSVExportController.h"
#include "ui/scanner/export/NetworkScanPlainListExportViewController.h"
#include "ui/scanner/export/NetworkScanReportExportViewController.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/ShellNotifications.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/widgets/DesktopLinks.h"
#include "ui/widgets/ImageStore.h"
#include "ui/widgets/ZQAlert.h"
#include "ui/widgets/ZQTableView.h"
#include "ui/widgets/ZQToolbarItem.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QStackedLayout>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using platform::store::ManagedObjectContext;

namespace {

const QString kFirstBootKey = QStringLiteral("pTarvikXFirstBoot");
const QString kOverviewModeKey = QStringLiteral("pNetworkOverviewMode");

ManagedObjectContext *mainContext()
{
    return GlobalData::sharedInstance()->managedObjectContext();
}

QToolButton *segment(const QString &text, const QIcon &icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setCheckable(true);
    button->setAutoRaise(false);
    if (icon.isNull())
        button->setText(text);
    else
        button->setIcon(icon);
    button->setToolTip(text);
    return button;
}

// The last-scan segment has its own drawing for dense screens.
QString lastScanImageName()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QStringLiteral("TB_ShowLastScanTemplate2");
    return screen->devicePixelRatio() > 1 ? QStringLiteral("TB_ShowLastScanTemplate110")
                                          : QStringLiteral("TB_ShowLastScanTemplate");
}

} // namespace

ScanInteractionController::ConnectScheme ScanInteractionController::connectSchemeForTag(int tag)
{
    switch (tag) {
    case 1:
        return { "afp", 548 };
    case 2:
        return { "smb", 445 };
    case 3:
        return { "ftp", 21 };
    case 4:
        return { "ssh", 22 };
    case 5:
        return { "telnet", 23 };
    case 6:
        return { "http", 80 };
    case 7:
        return { "https", 443 };
    case 8:
        return { "vnc", 5500 };
    default:
        return { "http", 0 };
    }
}

ScanInteractionController::ScanInteractionController(QWidget *parent)
    : ZQViewController(parent)
    , m_currentScanArrayController(new CurrentScanArrayController(this))
    , m_sortByView(new QWidget)
    , m_sortButton(new QButtonGroup(this))
    , m_listStack(new QStackedLayout)
    , m_scanEntrysTable(new ScanEntrysTableView)
    , m_scanEntryCell(new ScanEntryCell(this))
    , m_tableViewErrorStatus(new QLabel)
    , m_hostDetailViewController(new HostDetailViewController)
{
    setObjectName(QStringLiteral("ScanInteractionController"));
    setUrlOpener({});
    // The pane's Connect button pops up the host menu's Connect via items, and every address
    // the pane opens goes through this mode's opener.
    hostMenu();
    m_hostDetailViewController->setConnectViaMenu(m_connectViaSubMenu);
    m_hostDetailViewController->setUrlOpener([this](const QString &url) { m_urlOpener(url); });
    setAutoFillBackground(true);

    // The sort bar: address, name, vendor.
    m_sortByView->setObjectName(QStringLiteral("sortByView"));
    m_sortByView->setAutoFillBackground(true);
    shadeGrounds();
    auto *sortRow = new QHBoxLayout(m_sortByView);
    sortRow->setContentsMargins(8, 3, 8, 3);
    sortRow->setSpacing(0);
    sortRow->addWidget(new QLabel(tr("Sort by:"), m_sortByView));
    sortRow->addSpacing(6);
    const QStringList titles { tr("IP"), tr("Name"), tr("Vendor") };
    for (int i = 0; i < titles.size(); ++i) {
        QToolButton *button = segment(titles.at(i), QIcon(), m_sortByView);
        button->setObjectName(QStringLiteral("sortSegment%1").arg(i));
        m_sortButton->addButton(button, i);
        sortRow->addWidget(button);
    }
    sortRow->addStretch();
    m_sortButton->button(0)->setChecked(true);
    connect(m_sortButton, &QButtonGroup::idClicked, this,
        &ScanInteractionController::sortTableButtonPressed);

    m_tableViewErrorStatus->setObjectName(QStringLiteral("tableViewErrorStatus"));
    m_tableViewErrorStatus->setTextFormat(Qt::PlainText);
    m_tableViewErrorStatus->setAlignment(Qt::AlignCenter);

    // A host deleted (or undone away) leaves nothing selected, as before it the view would
    // select its neighbour and open the pane on a host nobody chose.
    setModelClearingSelectionOfGoneRows(m_scanEntrysTable, m_currentScanArrayController);
    m_scanEntrysTable->setItemDelegate(m_scanEntryCell);
    m_scanEntryCell->setWillDisplayCell([this](ScanEntryCell *cell, int row) {
        // Dimmed: in overview mode, a host that its network's last scan did not see.
        cell->setHostIsNotInLastScan(
            m_networkOverviewMode && !isHostOnlineInNetwork(hostForRow(row)));
    });
    connect(m_scanEntrysTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &ScanInteractionController::selectionDidChange);
    connect(m_currentScanArrayController, &QAbstractItemModel::modelReset, this,
        &ScanInteractionController::selectionDidChange);
    // Sorting or searching moves the selected row along; the pane changes (and its port scan
    // stops) only when the search left the selected host out.
    connect(m_currentScanArrayController, &QAbstractItemModel::layoutChanged, this, [this] {
        if (hostForSelectedRow() != m_hostDetailViewController->networkHost())
            selectionDidChange();
    });
    // The count tells the rows shown: typing in the search field changes it as well.
    connect(m_currentScanArrayController, &CurrentScanArrayController::arrangedObjectsChanged, this,
        [this] {
            if (!isInScanMode())
                updateMainTableViewCountString();
        });
    connect(
        m_scanEntrysTable, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
            m_clickedRow = m_scanEntrysTable->indexAt(pos).row();
            hostMenu()->popup(m_scanEntrysTable->viewport()->mapToGlobal(pos));
        });
    ZQTableKeyHandlers &keys = m_scanEntrysTable->keyHandlers();
    keys.goLeft = [this](QAbstractItemView *) { goLeftFromTableView(); };
    keys.deleteSelection = [this](QAbstractItemView *) { deleteSelectionFromTableView(); };

    auto *listColumn = new QWidget;
    listColumn->setObjectName(QStringLiteral("hostListColumn"));
    auto *listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    listLayout->addWidget(m_sortByView);
    m_listStack->addWidget(m_scanEntrysTable);
    m_listStack->addWidget(m_tableViewErrorStatus);
    listLayout->addLayout(m_listStack, 1);

    auto *split = new QSplitter(Qt::Horizontal);
    split->setChildrenCollapsible(false);
    split->addWidget(listColumn);
    split->addWidget(m_hostDetailViewController);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    listColumn->setMinimumWidth(300);
    split->setSizes({ 340, 600 });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    m_storeDeletedObserver = platform::NotificationCenter::defaultCenter().addObserver(
        platform::store::StoreStack::DidDeleteStoreNotification,
        [this](const platform::Notification &) { coreDataStoreWasDeleted(); }, this);

    // Shows the last stored scan for the first time.
    setNetworkOverviewMode(platform::UserDefaults::standard().boolValue(kOverviewModeKey));
}

ScanInteractionController::~ScanInteractionController()
{
    if (m_networkScanner)
        m_networkScanner->setDelegate(nullptr);
}

// ---- Scanning

bool ScanInteractionController::isInScanMode() const
{
    return m_networkScanner && m_networkScanner->isInScanMode();
}

void ScanInteractionController::scanNetwork()
{
    if (isInScanMode())
        return;
    std::shared_ptr<NetworkScanContainer> container;
    const std::shared_ptr<NetworkScanContainer> remembered
        = GlobalData::sharedInstance()->lastScannedNetworkScanContainer();
    if (remembered) {
        if (auto interface = ZQDeviceInfoAggregator::bestFittingInterfaceForScanContainer(
                remembered.get())) {
            container = NetworkScanContainer::initScanContainerWithOSXInterfaces(interface.get());
            if (container) {
                container->setStartIP(remembered->startIP());
                container->setEndIP(remembered->endIP());
            }
        }
    }
    if (!container) {
        auto interface = ZQDeviceInfoAggregator::primaryNetworkInterface();
        if (interface)
            container = NetworkScanContainer::initScanContainerWithOSXInterfaces(interface.get());
    }
    if (!container) {
        showNoProperNetworkInterfaceForScanAlert();
        return;
    }
    startNetworkScanWithScanContainer(std::move(container));
}

void ScanInteractionController::startNetworkScanWithScanContainer(
    std::shared_ptr<NetworkScanContainer> container)
{
    // The Scan button is Stop while a scan runs, so a second start cannot come from the user.
    if (isInScanMode() || !container)
        return;
    auto coordinator = TarvikX_AppDelegate::instance()->persistentStoreCoordinator();
    if (coordinator && coordinator->isReadOnly()) {
        // A scan lives in the store as it runs: one that cannot be written shows none.
        qCWarning(lcUi) << "no scan into a read-only store";
        showNoStoreForScanAlert(true);
        return;
    }
    std::unique_ptr<NetworkScanner> scanner
        = NetworkScanner::initWithNetworkAndCoreDataPersistentStore(container, coordinator);
    if (!scanner) {
        // Only a store that cannot be opened keeps a scanner from being made.
        qCWarning(lcUi) << "no scan without a store";
        showNoStoreForScanAlert(false);
        return;
    }
    if (m_networkScanner) {
        m_networkScanner->setDelegate(nullptr);
        // Scanner callbacks may still be on the stack: let it go later.
        m_networkScanner.release()->deleteLater();
    }
    m_networkScanner = std::move(scanner);
    m_networkScanner->setDelegate(this);
    m_networkScanner->start();
    if (!m_networkScanner->isInScanMode())
        return;
    emit countStringChanged(QString(), false);
    if (m_delegate)
        m_delegate->scanInteractionControllerDidStartScan(this);
}

void ScanInteractionController::stopScan()
{
    // Only a scan that runs ends: the mode switch sends this every time.
    if (!isInScanMode())
        return;
    m_networkScanner->cancel();
    if (m_delegate)
        m_delegate->scanInteractionControllerDidEndScan(this);
}

void ScanInteractionController::networkScannerDidFinishScan(
    NetworkScanner *scanner, ZQNetworkScan *scan)
{
    ManagedObjectContext *context = mainContext();
    const platform::NotificationCenter::Token merge
        = platform::NotificationCenter::defaultCenter().addObserver(
            ManagedObjectContext::DidSaveNotification, scanner->scanMOC(),
            [context](const platform::Notification &notification) {
                if (context)
                    context->mergeChangesFromContextDidSaveNotification(notification);
            });
    platform::store::StoreError error;
    const bool saved = scanner->saveScanDataToPersistentStore(&error);
    platform::NotificationCenter::defaultCenter().removeObserver(merge);

    if (!saved) {
        // The scan is lost unless a new store takes it: the user must learn it, not only the
        // log.
        const QPointer<ScanInteractionController> self(this);
        const platform::store::ObjectID scanID
            = scan ? scan->objectID() : platform::store::ObjectID();
        if (!TarvikX_AppDelegate::instance()->presentSaveFailure(error, scanner->scanMOC(),
                [self, scanID](const TarvikX_AppDelegate::CarriedObjects &carried) {
                    if (self)
                        self->showCarriedScan(qobject_cast<ZQNetworkScan *>(carried.value(scanID)));
                }))
            showSaveFailure(QStringLiteral("saveScan"));
    } else if (scan && context) {
        auto *stored = qobject_cast<ZQNetworkScan *>(context->objectWithID(scan->objectID()));
        saveNewScanIDInDefaults(stored);
    }
    displayScan(getLastSavedScan());
    if (m_delegate)
        m_delegate->scanInteractionControllerDidEndScan(this);
}

ScanProgressViewController *ScanInteractionController::scanProgressViewController()
{
    if (!m_scanProgressViewController) {
        // Owned here until the window puts it in its container.
        m_scanProgressViewController = new ScanProgressViewController(this);
        m_scanProgressViewController->hide();
    }
    return m_scanProgressViewController;
}

QWidget *ScanInteractionController::scanProgressView()
{
    return scanProgressViewController();
}

NetworkScannerSettingsViewController *ScanInteractionController::scannerSettingsViewController()
{
    if (!m_scannerSettingsViewController) {
        m_scannerSettingsViewController = new NetworkScannerSettingsViewController(this);
        m_scannerSettingsViewController->setDelegate(this);
    }
    return m_scannerSettingsViewController;
}

void ScanInteractionController::showScanSettings()
{
    scannerSettingsViewController()->showScanSettingsPanelInWindow(window());
}

void ScanInteractionController::networkScannerSettingsViewControllerStartScanWithScanContainer(
    NetworkScannerSettingsViewController *, std::shared_ptr<NetworkScanContainer> container)
{
    startNetworkScanWithScanContainer(std::move(container));
}

void ScanInteractionController::showNetworkDetails(QWidget *sender)
{
    if (!currentScan()) {
        scanNetwork();
        // Without an interface the alert that says so is the answer: a popover over it would
        // only take its keyboard away.
        if (!isInScanMode())
            return;
    }
    // With no scan shown yet, the popover tells that the network is still unknown.
    NetworkScannerNetworkDetailsViewController *details = networkDetailsViewController();
    details->setNetworkScan(currentScan());
    details->showDetailsPopoverWithPositioningView(sender);
}

NetworkScannerNetworkDetailsViewController *
ScanInteractionController::networkDetailsViewController()
{
    if (!m_networkDetailsViewController)
        m_networkDetailsViewController = new NetworkScannerNetworkDetailsViewController(this);
    return m_networkDetailsViewController;
}

void ScanInteractionController::showNoProperNetworkInterfaceForScanAlert()
{
    QMessageBox *box = ZQAlert::showSheetModalForWindow(window(), tr("No Network Interface Found"),
        tr("Could not find a configured interface to scan the network."), QMessageBox::Critical,
        tr("Cancel"), { tr("Scan Settings") }, [this](int) { showScanSettings(); }, {});
    box->setObjectName(QStringLiteral("noInterfaceAlert"));
}

void ScanInteractionController::networkScannerCannotPing(
    NetworkScanner *, const platform::Error &failure)
{
    showNoPingPermissionAlert(failure);
}

void ScanInteractionController::showNoPingPermissionAlert(const platform::Error &failure)
{
    QMessageBox *box = ZQAlert::showSheetModalForWindow(window(),
        ZQPingInterface::isPermissionRefusal(failure) ? tr("Ping is not permitted.")
                                                      : tr("Ping could not start."),
        tr("This scan finds only the devices the system already knows and those that announce "
           "themselves (Bonjour, NetBIOS); the online status of hosts cannot be checked.")
            + QStringLiteral("\n\n") + ZQPingInterface::socketFailureText(failure),
        QMessageBox::Warning, QString(), { tr("OK") }, {}, {});
    box->setObjectName(QStringLiteral("noPingPermissionAlert"));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void ScanInteractionController::showNoStoreForScanAlert(bool readOnly)
{
    QMessageBox *box = ZQAlert::showSheetModalForWindow(window(), tr("The scan cannot start."),
        (readOnly ? tr("The scan database can only be read, so no scan can be kept. Make sure "
                       "the folder \"%1\" can be written, then start TarvikX again.")
                  : tr("The scan database cannot be opened, so no scan can be kept. Make sure "
                       "the folder \"%1\" can be read and written, then scan again."))
            .arg(QDir::toNativeSeparators(
                TarvikX_AppDelegate::instance()->applicationSupportDirectory())),
        QMessageBox::Warning, QString(), { tr("OK") }, {}, {});
    box->setObjectName(QStringLiteral("noStoreAlert"));
}

void ScanInteractionController::showSaveFailure(const QString &where)
{
    const QString message = tr("The scan could not be saved.");
    qCWarning(lcUi).noquote() << "save failed in" << where;
    QMessageBox *box = ZQAlert::showSheetModalForWindow(window(), message,
        tr("The scan database could not be written. The results of this scan are not kept."),
        QMessageBox::Warning, QString(), { tr("OK") }, {}, {});
    box->setObjectName(QStringLiteral("saveFailedAlert"));
    emit saveFailureShown(message);
}

// ---- The displayed scan

ZQNetworkScan *ScanInteractionController::currentScan() const
{
    return m_currentScanArrayController->currentScan();
}

ZQNetworkScan *ScanInteractionController::getLastSavedScan() const
{
    return GlobalData::sharedInstance()->lastSavedNetworkScanInContex(mainContext());
}

void ScanInteractionController::showCarriedScan(ZQNetworkScan *scan)
{
    if (scan && saveNewScanIDInDefaults(scan))
        displayScan(scan);
}

bool ScanInteractionController::saveNewScanIDInDefaults(ZQNetworkScan *scan)
{
    if (!scan)
        return false;
    ManagedObjectContext *context = mainContext();
    if (!context)
        return false;
    platform::store::StoreError error;
    if (!model::saveContextOrLog(context, lcUi, "saveScan", &error)) {
        if (!TarvikX_AppDelegate::instance()->presentSaveFailure(error, context))
            showSaveFailure(QStringLiteral("saveScan"));
        return false;
    }
    platform::UserDefaults::standard().setValue(
        GlobalData::lastNetworkScanKey(), context->uriForObject(scan));
    return true;
}

void ScanInteractionController::displayScan(ZQNetworkScan *scan)
{
    if (!scan) {
        m_tableViewErrorStatus->setText(tr("No Scan Saved"));
        m_listStack->setCurrentWidget(m_tableViewErrorStatus);
        m_hostDetailViewController->showNoSelectionView();
    } else {
        m_listStack->setCurrentWidget(m_scanEntrysTable);
    }
    m_currentScanArrayController->setNetworkOverviewMode(m_networkOverviewMode);
    m_currentScanArrayController->setCurrentScan(scan);
    updateMainTableViewCountString();
    // A network popover open meanwhile follows the scan shown.
    if (m_networkDetailsViewController && m_networkDetailsViewController->popover())
        m_networkDetailsViewController->setNetworkScan(scan);

    const bool hasNetwork = scan && scan->parentNetwork();
    if (!hasNetwork) {
        if (m_displayModeControl)
            m_displayModeControl->button(0)->setChecked(true);
        platform::UserDefaults::standard().setValue(kOverviewModeKey, false);
    }
    if (m_displayModeItem)
        m_displayModeItem->setEnabled(hasNetwork);
    if (m_networkInfoItem)
        m_networkInfoItem->setEnabled(true);
}

void ScanInteractionController::coreDataStoreWasDeleted()
{
    displayScan(getLastSavedScan());
}

void ScanInteractionController::setNetworkOverviewMode(bool on)
{
    m_networkOverviewMode = on;
    ZQNetworkScan *scan = currentScan();
    displayScan(scan ? scan : getLastSavedScan());
}

bool ScanInteractionController::isHostOnlineInNetwork(ZQNetHost *host) const
{
    ZQNetworkScan *scan = currentScan();
    ZQNetwork *network = scan ? scan->parentNetwork() : nullptr;
    return network && network->isHostOnline(host);
}

// ---- The host list

void ScanInteractionController::sortTableButtonPressed(int segment)
{
    static const char *const keys[] = { "sortKey", "name", "vendor" };
    if (segment < 0 || segment > 2)
        return;
    m_currentScanArrayController->setSortKey(QString::fromLatin1(keys[segment]));
}

void ScanInteractionController::selectionDidChange()
{
    ZQNetHost *host = hostForSelectedRow();
    m_hostDetailViewController->setNetworkHost(host);
    if (host)
        m_hostDetailViewController->hideNoSelectionView();
    else
        m_hostDetailViewController->showNoSelectionView();
}

int ScanInteractionController::selectedRow() const
{
    const QModelIndexList rows = m_scanEntrysTable->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

ZQNetHost *ScanInteractionController::hostForRow(int row) const
{
    return m_currentScanArrayController->hostForRow(row);
}

ZQNetHost *ScanInteractionController::hostForSelectedRow() const
{
    return hostForRow(selectedRow());
}

ZQNetHost *ScanInteractionController::hostForClickedRow() const
{
    return m_clickedRow >= 0 ? hostForRow(m_clickedRow) : hostForSelectedRow();
}

QMenu *ScanInteractionController::hostMenu()
{
    if (m_hostMenu)
        return m_hostMenu;
    m_hostMenu = new QMenu(this);
    m_hostMenu->setObjectName(QStringLiteral("hostMenu"));
    QAction *edit = m_hostMenu->addAction(tr("Edit Name and Icon..."));
    connect(edit, &QAction::triggered, this, &ScanInteractionController::editNameIconMenuSelected);
    m_connectViaSubMenu = m_hostMenu->addMenu(tr("Connect via"));
    m_connectViaSubMenu->setObjectName(QStringLiteral("connectViaSubMenu"));
    const QStringList titles { tr("AFP"), tr("SMB"), tr("FTP"), tr("SSH"), tr("Telnet"), tr("HTTP"),
        tr("HTTPS"), tr("VNC") };
    for (int tag = 1; tag <= 8; ++tag) {
        QAction *item = m_connectViaSubMenu->addAction(titles.at(tag - 1));
        item->setData(tag);
        item->setCheckable(true);
        connect(
            item, &QAction::triggered, this, [this, item] { connectViaMenuItemSelected(item); });
    }
    QAction *wake = m_hostMenu->addAction(tr("Wake On LAN"));
    connect(wake, &QAction::triggered, this, &ScanInteractionController::wakeUpHostButtonPressed);
    m_hostMenu->addSeparator();
    QAction *remove = m_hostMenu->addAction(tr("Delete Host"));
    connect(remove, &QAction::triggered, this, &ScanInteractionController::deleteSelectedHost);
    connect(m_hostMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction *item : m_connectViaSubMenu->actions())
            validateMenuItem(item);
    });
    connect(m_connectViaSubMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction *item : m_connectViaSubMenu->actions())
            validateMenuItem(item);
    });
    connect(m_hostMenu, &QMenu::aboutToHide, this, [this] {
        // The clicked row belongs to this opening of the menu only; a chosen item runs after
        // the menu hides, so the reset waits for it.
        QMetaObject::invokeMethod(
            this, [this] { m_clickedRow = -1; }, Qt::QueuedConnection);
    });
    return m_hostMenu;
}

void ScanInteractionController::editNameIconMenuSelected()
{
    ZQNetHost *clicked = hostForClickedRow();
    if (!clicked)
        return;
    if (clicked != hostForSelectedRow() && m_clickedRow >= 0)
        m_scanEntrysTable->selectRow(m_clickedRow);
    m_hostDetailViewController->showEditNameIconWindow();
}

void ScanInteractionController::setUrlOpener(std::function<void(const QString &)> opener)
{
    if (!opener)
        opener
            = [this](const QString &url) { ui::openLinkOrSay(window(), tr("Connect"), QUrl(url)); };
    m_urlOpener = std::move(opener);
}

void ScanInteractionController::connectViaMenuItemSelected(QAction *item)
{
    ZQNetHost *host = hostForClickedRow();
    if (!host || !item)
        return;
    const ConnectScheme scheme = connectSchemeForTag(item->data().toInt());
    m_urlOpener(QStringLiteral("%1://%2").arg(
        QString::fromLatin1(scheme.scheme), host->primaryIPAddressString()));
}

void ScanInteractionController::validateMenuItem(QAction *item)
{
    const int tag = item->data().toInt();
    if (tag < 1 || tag > 8) {
        item->setEnabled(true);
        return;
    }
    item->setEnabled(true);
    ZQNetHost *host = hostForClickedRow();
    bool on = false;
    if (host) {
        const ConnectScheme scheme = connectSchemeForTag(tag);
        on = ZQNetHostHelpers::doesNetHostSupportProtocol(host, QString::fromLatin1(scheme.scheme))
            || host->hasOpenPort(scheme.port);
    }
    item->setChecked(on);
}

void ScanInteractionController::wakeUpHostButtonPressed()
{
    ZQNetHost *host = hostForClickedRow();
    if (!host)
        return;
    // Told as File > Wake On LAN tells it; a packet that left needs no word here.
    ZQWakeOutcome outcome;
    const ZQNetworkOverviewHostDisplayContainer *row = host->networkOverViewDisplayContainer();
    outcome.name = model::escapedForDisplay(row ? row->name() : host->primaryIPAddressString());
    outcome.macAddress = host->primaryMACAddressString();
    if (!host->macAddressIsKnown()) {
        outcome.message = ZQWOLSSHCoordinator::tr("%1 cannot be woken without a MAC address.")
                              .arg(outcome.name);
    } else {
        ZQNetworkScan *scan = host->parentScan();
        QString subnet
            = scan && scan->parentNetwork() ? scan->parentNetwork()->subnet() : QString();
        if (subnet.isEmpty())
            subnet = QStringLiteral("255.255.255.0");
        outcome.sent = ZQWakeOnLanExecutor::wakeHostLocallyWithMACAddress(
            outcome.macAddress, host->primaryIPAddressString(), subnet);
        if (!outcome.sent)
            outcome.message = ZQWOLSSHCoordinator::tr("The wake packet could not be sent.");
    }
    if (outcome.sent)
        return;
    QMessageBox *box = ZQAlert::showSheetModalForWindow(window(), outcome.headline(),
        outcome.details(), QMessageBox::Warning, QString(), { tr("OK") }, {}, {});
    box->setObjectName(QStringLiteral("wakeOutcomeAlert"));
}

void ScanInteractionController::deleteSelectedHost()
{
    deleteHostFromDatabase(hostForClickedRow());
}

void ScanInteractionController::deleteSelectionFromTableView()
{
    if (ZQNetHost *host = hostForSelectedRow())
        deleteZQNetHostFromScanHistory(host);
}

void ScanInteractionController::deleteZQNetHostFromScanHistory(ZQNetHost *)
{
    QMessageBox *box = ZQAlert::showSheetModalForWindow(
        window(), tr("Delete Host From Scan History"),
        tr("Do you really want to delete this host?"), QMessageBox::Critical, tr("Cancel"),
        { tr("Delete") }, [this](int) { deleteHostFromDatabase(hostForSelectedRow()); }, {},
        ZQAlert::DefaultButton::Cancel);
    box->setObjectName(QStringLiteral("deleteHostAlert"));
}

void ScanInteractionController::deleteHostFromDatabase(ZQNetHost *host)
{
    ManagedObjectContext *context = mainContext();
    if (!host || !context)
        return;
    // The network takes the host out with its device rows, name record and note; a scan
    // outside any known network owns its hosts alone.
    const platform::store::NamedUndoStep step(context, tr("Delete Host"));
    ZQNetwork *network = currentScan() ? currentScan()->parentNetwork() : nullptr;
    if (!network && host->parentScan())
        network = host->parentScan()->parentNetwork();
    if (network)
        network->deleteNetHostFromNetwork(host);
    else
        context->deleteObject(host);
    model::saveContextOrLog(context, lcUi, "addSavedScanToCoreData");
    m_currentScanArrayController->triggerFetch();
    updateMainTableViewCountString();
}

void ScanInteractionController::goLeftFromTableView()
{
    if (QApplication::focusWidget() == m_scanEntrysTable)
        platform::NotificationCenter::defaultCenter().post(
            ui::kNotificationMoveFirstResponderToModeSelector, this);
}

// ---- Count text

QString ScanInteractionController::mainTableViewCountString() const
{
    const int n = m_currentScanArrayController->rowCount();
    if (n == 0)
        return tr("0 hosts found");
    if (n == 1)
        return tr("1 host found");
    return tr("%1 hosts found").arg(n);
}

void ScanInteractionController::updateMainTableViewCountString()
{
    const bool any = m_currentScanArrayController->rowCount() > 0;
    emit countStringChanged(any ? mainTableViewCountString() : QString(), any);
}

// ---- Toolbar

ZQToolbarItem *ScanInteractionController::networkScannerNetworkInfoToolbarItem()
{
    if (!m_networkInfoItem) {
        m_networkInfoItem = new ZQToolbarItem(
            QStringLiteral("MyNetworkScannerNetworkDetailsToolbarItemIdentifier"), this);
        m_networkInfoItem->setLabel(tr("Network"));
        m_networkInfoItem->setPaletteLabel(tr("sdfgdf"));
        m_networkInfoItem->setToolTip(tr("Shows details about the scanned network"));
        auto *button = new QToolButton;
        button->setFixedSize(42, 32);
        button->setIcon(ui::ImageStore::icon(QStringLiteral("toolbarNetworkInfoIcon")));
        button->setToolTip(m_networkInfoItem->toolTip());
        connect(
            button, &QToolButton::clicked, this, [this, button] { showNetworkDetails(button); });
        m_networkInfoItem->setDefaultWidget(button);
    }
    return m_networkInfoItem;
}

ZQToolbarItem *ScanInteractionController::networkScannerDisplayModeToolbarItem()
{
    if (!m_displayModeItem) {
        m_displayModeItem = new ZQToolbarItem(
            QStringLiteral("MyNetworkScannerDisplayModeToolbarItemIdentifer"), this);
        m_displayModeItem->setToolTip(
            tr("Switches between showing the recent scan or all host seen in this network."));
        auto *control = new QWidget;
        control->setObjectName(QStringLiteral("displayModeControl"));
        control->setFixedSize(104, 32);
        auto *row = new QHBoxLayout(control);
        row->setContentsMargins(4, 0, 4, 0);
        row->setSpacing(0);
        m_displayModeControl = new QButtonGroup(control);
        QToolButton *last
            = segment(tr("Last Scan"), ui::ImageStore::icon(lastScanImageName()), control);
        QToolButton *all = segment(
            tr("All Hosts"), ui::ImageStore::icon(QStringLiteral("toolbarHistoryIcon")), control);
        for (QToolButton *button : { last, all }) {
            button->setFixedSize(48, 28);
            row->addWidget(button);
        }
        m_displayModeControl->addButton(last, 0);
        m_displayModeControl->addButton(all, 1);
        // The control stands for the stored choice.
        const bool overview = platform::UserDefaults::standard().boolValue(kOverviewModeKey);
        m_displayModeControl->button(overview ? 1 : 0)->setChecked(true);
        connect(m_displayModeControl, &QButtonGroup::idClicked, this, [this](int id) {
            platform::UserDefaults::standard().setValue(kOverviewModeKey, id == 1);
            setNetworkOverviewMode(id == 1);
        });
        m_displayModeItem->setDefaultWidget(control);
        const ZQNetworkScan *scan = currentScan();
        m_displayModeItem->setEnabled(scan && scan->parentNetwork());
    }
    return m_displayModeItem;
}

ZQToolbarAdaptiveSpaceItem *ScanInteractionController::flexibleSplitViewSpacerToolbarItem()
{
    if (!m_spacerItem) {
        m_spacerItem = new ZQToolbarAdaptiveSpaceItem(
            QStringLiteral("MyFlexibleSplitViewSpacerToolbarItemIdentifer"), this);
        m_spacerItem->setLeftOffset(-100);
        m_spacerItem->setLinkedView(findChild<QWidget *>(QStringLiteral("hostListColumn")));
    }
    return m_spacerItem;
}

QStringList ScanInteractionController::toolbarAllowedItemIdentifiers(ZQToolbar *)
{
    return { ZQToolbar::FlexibleSpaceIdentifier, ZQToolbar::SpaceIdentifier,
        ZQToolbar::SeparatorIdentifier, QStringLiteral("MySettingsToolbarItem"),
        QStringLiteral("MyScanToolbarItem"), QStringLiteral("MySearchToolbarItem"),
        QStringLiteral("MyNetworkScannerNetworkDetailsToolbarItemIdentifier"),
        QStringLiteral("MyNetworkScannerDisplayModeToolbarItemIdentifer") };
}

QStringList ScanInteractionController::toolbarDefaultItemIdentifiers(ZQToolbar *)
{
    return { QStringLiteral("LeftOffsetSpaceToolbarItem"), QStringLiteral("MyScanToolbarItem"),
        QStringLiteral("MySettingsToolbarItem"),
        QStringLiteral("MyFlexibleSplitViewSpacerToolbarItemIdentifer"),
        QStringLiteral("MyNetworkScannerNetworkDetailsToolbarItemIdentifier"),
        QStringLiteral("MyNetworkScannerDisplayModeToolbarItemIdentifer"),
        ZQToolbar::FlexibleSpaceIdentifier, QStringLiteral("MySearchToolbarItem") };
}

QAction *ScanInteractionController::toolbarItemForItemIdentifier(
    ZQToolbar *toolbar, const QString &identifier, bool insert)
{
    if (identifier == QLatin1String("MyNetworkScannerNetworkDetailsToolbarItemIdentifier"))
        return networkScannerNetworkInfoToolbarItem();
    if (identifier == QLatin1String("MyNetworkScannerDisplayModeToolbarItemIdentifer"))
        return networkScannerDisplayModeToolbarItem();
    if (identifier == QLatin1String("MyFlexibleSplitViewSpacerToolbarItemIdentifer"))
        return flexibleSplitViewSpacerToolbarItem();
    return m_toolbarFallback
        ? m_toolbarFallback->toolbarItemForItemIdentifier(toolbar, identifier, insert)
        : nullptr;
}

std::optional<bool> ScanInteractionController::validateToolbarItem(QAction *item)
{
    if (item == m_displayModeItem) {
        const ZQNetworkScan *scan = currentScan();
        return scan && scan->parentNetwork();
    }
    return true;
}

// ---- Mode hooks

QLineEdit *ScanInteractionController::windowSearchField() const
{
    auto *mainWindow = qobject_cast<MainWindowController *>(window());
    return mainWindow ? mainWindow->currentSearchField() : nullptr;
}

void ScanInteractionController::zqViewDidAppear(bool)
{
    if (m_searchBinding)
        disconnect(m_searchBinding);
    m_boundSearchField = windowSearchField();
    if (m_boundSearchField) {
        m_searchBinding = connect(m_boundSearchField, &QLineEdit::textChanged,
            m_currentScanArrayController, &CurrentScanArrayController::setFilterPredicate);
        m_currentScanArrayController->setFilterPredicate(m_boundSearchField->text());
    }

    auto &defaults = platform::UserDefaults::standard();
    if (defaults.boolValue(kFirstBootKey) && !getLastSavedScan()) {
        defaults.setValue(kFirstBootKey, false);
        defaults.sync();
        scanNetwork();
        defaults.setValue(kFirstBootKey, false);
    } else {
        displayScan(getLastSavedScan());
        defaults.setValue(kFirstBootKey, false);
    }
}

void ScanInteractionController::zqViewWillDisappear(bool)
{
    emit countStringChanged(QString(), false);
}

QWidget *ScanInteractionController::zqInitialFirstResponder()
{
    return m_scanEntrysTable;
}

QVariantList ScanInteractionController::zqStateDataToSaveForWindowRestore()
{
    return { QVariantMap {
        { QStringLiteral("wrKey"), QStringLiteral("wrNetworkScanTableSelectedRow") },
        { QStringLiteral("valueToStore"), QVariantList { selectedRow() } } } };
}

// ---- Print and the exports

void ScanInteractionController::printCurrentScan()
{
    ZQNetworkScan *scan = currentScan();
    if (!scan)
        return;
    auto *list = new NetworkScanPlainListExportViewController(window(), this);
    list->setNetworkScan(scan);
    list->setShowPrintDialoge(true);
    list->startExport();
}

void ScanInteractionController::exportCurrentScanToCSV()
{
    if (ZQNetworkScan *scan = currentScan())
        NetworkScanCSVExportController::startCSVExportOfNetworkScan(scan, window());
}

void ScanInteractionController::exportCurrentScanReport()
{
    if (ZQNetworkScan *scan = currentScan())
        NetworkScanReportExportViewController::startExportOfNetworkScan(scan, window());
}

void ScanInteractionController::shadeGrounds()
{
    // The mode a shade from the window's ground towards the list's, and the sort bar a shade from
    // that towards the text: the light greys of old in a light window, and dark ones in a dark
    // window, where fixed light greys glared under the window's white texts. The mode sets its
    // own window colour, so the window's is read where the mode stands.
    const QPalette outer = parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    const QColor ground
        = ui::mixColors(outer.color(QPalette::Window), outer.color(QPalette::Base), 0.2);
    ui::setGround(this, ground);
    ui::setGround(m_sortByView, ui::mixColors(ground, outer.color(QPalette::WindowText), 0.1));
}

void ScanInteractionController::changeEvent(QEvent *event)
{
    ZQViewController::changeEvent(event);
    // Its own setPalette() sends one as well; the colours worked out then are those already
    // set, and an unchanged palette sends no further one.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        shadeGrounds();
}
