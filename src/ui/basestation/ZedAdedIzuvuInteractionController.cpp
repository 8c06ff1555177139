#include "ui/basestation/ZedAdedIzuvuInteractionController.h"

#include "basestation/ZedAdedIzuvuDiscovery.h"
#include "platform/NotificationCenter.h"
#include "ui/basestation/ZedAdedIzuvuDetailController.h"
#include "ui/basestation/ZedAdedIzuvuEntryCell.h"
#include "ui/scanner/ScanEntrysTableView.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/ShellNotifications.h"
#include "ui/widgets/NoSelectionInfoViewController.h"
#include "ui/widgets/ZQTableView.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Rows filtered by name, address or model (case-insensitive), sorted by one of them as text.
class RoutersProxy : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    QString text;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        if (text.isEmpty())
            return true;
        const QModelIndex index = sourceModel()->index(row, 0, parent);
        for (int role : { ZedAdedIzuvuRoutersModel::NameRole,
                 ZedAdedIzuvuRoutersModel::PrimaryIPRole, ZedAdedIzuvuRoutersModel::TypeRole }) {
            if (index.data(role).toString().contains(text, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }
};

} // namespace

ZedAdedIzuvuInteractionController::ZedAdedIzuvuInteractionController(QWidget *parent)
    : ZQViewController(parent)
    , m_discovery(new ZedAdedIzuvuDiscovery(this))
    , m_model(new ZedAdedIzuvuRoutersModel(m_discovery, this))
    , m_proxy(new RoutersProxy(this))
    , m_splitter(new QSplitter(Qt::Horizontal))
    , m_listPane(new QWidget)
    , m_sortByView(new QWidget)
    , m_table(new ScanEntrysTableView)
    , m_detailView(new QWidget)
    , m_detail(new ZedAdedIzuvuDetailController)
    , m_warningView(new QWidget)
    , m_noSelection(new NoSelectionInfoViewController)
{
    setObjectName(QStringLiteral("ZedAdedIzuvuInteractionController"));
    m_proxy->setSourceModel(m_model);
    m_proxy->setDynamicSortFilter(true);

    m_sortByView->setAutoFillBackground(true);
    auto *sortLayout = new QHBoxLayout(m_sortByView);
    sortLayout->setContentsMargins(4, 2, 4, 2);
    const QStringList titles { tr("IP"), tr("Name"), tr("Type") };
    for (int tag = 0; tag < titles.size(); ++tag) {
        auto *button = new QPushButton(titles.at(tag));
        button->setCheckable(true);
        button->setFlat(true);
        // The bar never holds the list pane wider than the user drags it.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        connect(button, &QPushButton::clicked, this, [this, tag] { sortTableButtonPressed(tag); });
        sortLayout->addWidget(button);
        m_sortButtons << button;
    }

    // The table of the other modes' lists: its rows on the mode's ground, its keys. A right
    // click keeps the selection: the row menu acts on the row it was opened on, and selecting
    // that row would start polling it and stop polling the station shown.
    m_table->setObjectName(QStringLiteral("routerWatchEntrysTable"));
    setModelClearingSelectionOfGoneRows(m_table, m_proxy);
    m_table->setMinimumWidth(60);
    m_table->setItemDelegate(new ZedAdedIzuvuEntryCell(m_table));
    m_table->verticalHeader()->setDefaultSectionSize(ZedAdedIzuvuEntryCell::kRowHeight);
    m_table->keyHandlers().goLeft = [this](QAbstractItemView *) {
        platform::NotificationCenter::defaultCenter().post(
            ui::kNotificationMoveFirstResponderToModeSelector, this);
    };
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QPersistentModelIndex index = m_table->indexAt(at);
        if (!index.isValid())
            return;
        // Opened without a loop of its own inside the table's event handling.
        auto *menu = new QMenu;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(tr("Edit Configuration…"), this, [this, index] {
            if (index.isValid())
                routerTableEditConfigForAPWDevice(index.row());
        });
        menu->popup(m_table->viewport()->mapToGlobal(at));
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &ZedAdedIzuvuInteractionController::tableViewSelectionDidChange);
    // Rows may vanish under the selection (a station leaves, the list restarts, the search
    // filters the selected one out). The selection model drops such a row without telling,
    // so the pane and the polling are brought back in line with what the list shows.
    connect(m_proxy, &QAbstractItemModel::modelReset, this,
        &ZedAdedIzuvuInteractionController::tableViewSelectionDidChange);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this,
        &ZedAdedIzuvuInteractionController::tableViewSelectionDidChange);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this,
        &ZedAdedIzuvuInteractionController::tableViewSelectionDidChange);

    auto *listLayout = new QVBoxLayout(m_listPane);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    listLayout->addWidget(m_sortByView);
    listLayout->addWidget(m_table, 1);
    m_listPane->installEventFilter(this);

    auto *detailLayout = new QVBoxLayout(m_detailView);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->addWidget(m_detail);
    m_splitter->addWidget(m_listPane);
    m_splitter->addWidget(m_detailView);
    m_splitter->setStretchFactor(1, 1);
    // Wide enough for a station's name, model and address (a link-local one with its scope)
    // in the default window.
    m_splitter->setSizes({ 300, 700 });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    // The warning over the pane for a model the monitor does not support.
    m_warningView->setObjectName(QStringLiteral("warningView"));
    m_warningView->setAutoFillBackground(true);
    auto *warningLayout = new QVBoxLayout(m_warningView);
    auto *warningText
        = new QLabel(tr("This base station model is not supported.\nIts status cannot be shown."));
    warningText->setAlignment(Qt::AlignCenter);
    warningLayout->addWidget(warningText);
    // Both are laid over the pane when needed; until then they are this controller's, so
    // they go with it (a window closed before either was needed left them behind).
    m_warningView->setParent(this);
    m_warningView->hide();
    m_noSelection->setParent(this);
    m_noSelection->hide();
    // The placeholder stands for the pane: nothing of a station shown before, and no control
    // that would act on no station, may show through it.
    m_noSelection->setAutoFillBackground(true);
    shadeGrounds();
    m_detail->installEventFilter(this);
    m_detailView->installEventFilter(this);

    connect(m_discovery, &ZedAdedIzuvuDiscovery::deviceResolved, this,
        &ZedAdedIzuvuInteractionController::deviceResolved);

    // Only this mode's own detail pane may raise or lower the warning.
    auto &center = platform::NotificationCenter::defaultCenter();
    center.addObserver(
        ZedAdedIzuvuDetailController::kShowUnsupportedNotification, m_detail,
        [this](const platform::Notification &) { showAirportTypeUnsupportedView(); }, this);
    center.addObserver(
        ZedAdedIzuvuDetailController::kHideUnsupportedNotification, m_detail,
        [this](const platform::Notification &) { hideAirportTypeUnsupportedView(); }, this);
    showNoSelectionViewWithMessage(QString());
}

ZedAdedIzuvuInteractionController::~ZedAdedIzuvuInteractionController()
{
    disconnect(m_searchConnection);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Mode hooks

void ZedAdedIzuvuInteractionController::zqViewWillAppear(bool)
{
    hideAirportTypeUnsupportedView();
    m_selectedDevice = nullptr;
    m_model->clear();
    emit stationSelectionChanged();
    if (!m_discovery->initBonjourScan()) {
        qWarning("Error initializing Bonjour scan");
        return;
    }
    m_discovery->startBonjourScanForAirportRouter();
}

void ZedAdedIzuvuInteractionController::zqViewDidAppear(bool)
{
    if (ZedAdedIzuvuDevice *device = m_selectedDevice) {
        device->stopInfoGathering();
        startGatheringSoon(device);
    }
    disconnect(m_searchConnection);
    auto *window = qobject_cast<MainWindowController *>(this->window());
    m_searchField = window ? window->currentSearchField() : nullptr;
    if (m_searchField) {
        // The field is the window's, shared by the modes: what it said before comes back when
        // this mode goes.
        m_searchFieldPlaceholder = m_searchField->placeholderText();
        m_searchField->setPlaceholderText(tr("All"));
        m_searchConnection = connect(m_searchField, &QLineEdit::textChanged, this,
            &ZedAdedIzuvuInteractionController::setFilterText);
        setFilterText(m_searchField->text());
    }
}

void ZedAdedIzuvuInteractionController::zqViewWillDisappear(bool)
{
    disconnect(m_searchConnection);
    if (m_searchField && m_searchFieldPlaceholder)
        m_searchField->setPlaceholderText(*m_searchFieldPlaceholder);
    m_searchFieldPlaceholder.reset();
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        const QModelIndex index = m_proxy->index(row, 0);
        if (auto *device = qobject_cast<ZedAdedIzuvuDevice *>(
                index.data(ZedAdedIzuvuRoutersModel::DeviceRole).value<QObject *>()))
            device->stopInfoGathering();
    }
}

QWidget *ZedAdedIzuvuInteractionController::zqInitialFirstResponder()
{
    return m_table;
}

void ZedAdedIzuvuInteractionController::setFilterText(const QString &text)
{
    static_cast<RoutersProxy *>(m_proxy)->text = text;
    m_proxy->invalidate();
}

// Rows and selection

ZedAdedIzuvuDevice *ZedAdedIzuvuInteractionController::selectedAPWDevice() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    return qobject_cast<ZedAdedIzuvuDevice *>(
        rows.first().data(ZedAdedIzuvuRoutersModel::DeviceRole).value<QObject *>());
}

int ZedAdedIzuvuInteractionController::indexOfRowForAPWDevice(
    const ZedAdedIzuvuDevice *device) const
{
    const int source = m_model->rowOfDevice(device);
    return source < 0 ? -1 : m_proxy->mapFromSource(m_model->index(source, 0)).row();
}

void ZedAdedIzuvuInteractionController::tableViewSelectionDidChange()
{
    emit stationSelectionChanged();
    ZedAdedIzuvuDevice *now = selectedAPWDevice();
    ZedAdedIzuvuDevice *current = m_selectedDevice;
    if (now) {
        if (now == current)
            return;
        if (current)
            current->stopInfoGathering();
        showNoSelectionViewWithMessage(tr("Connecting ..."));
        m_selectedDevice = now;
        m_detail->setApwDevice(now);
        now->setDelegate(this);
        startGatheringSoon(now);
        return;
    }
    if (current)
        current->stopInfoGathering();
    m_selectedDevice = nullptr;
    m_detail->setApwDevice(nullptr);
    showNoSelectionViewWithMessage(QString());
}

void ZedAdedIzuvuInteractionController::deviceResolved(ZedAdedIzuvuDevice *device)
{
    if (device == selectedAPWDevice()) {
        m_detail->setApwDevice(device);
        startGatheringSoon(device);
    }
}

void ZedAdedIzuvuInteractionController::startGatheringSoon(ZedAdedIzuvuDevice *device)
{
    // Starting reads the community from the keychain, which may keep the program waiting on an
    // unlock prompt: never inside the list's own selection or mouse handling. The device
    // descends from this controller, so while it lives, so does this.
    QMetaObject::invokeMethod(
        device,
        [this, device] {
            if (device == m_selectedDevice)
                device->startInfoGathering();
        },
        Qt::QueuedConnection);
}

void ZedAdedIzuvuInteractionController::sortTableButtonPressed(int tag)
{
    static const int roles[] = { ZedAdedIzuvuRoutersModel::PrimaryIPRole,
        ZedAdedIzuvuRoutersModel::NameRole, ZedAdedIzuvuRoutersModel::TypeRole };
    if (tag < 0 || tag > 2)
        return;
    m_proxy->setSortRole(roles[tag]);
    m_proxy->sort(0, Qt::AscendingOrder);
    for (int i = 0; i < m_sortButtons.size(); ++i)
        m_sortButtons.at(i)->setChecked(i == tag);
}

void ZedAdedIzuvuInteractionController::updateSortButtonsVisibility()
{
    const bool show = m_listPane->width() >= kSortButtonsMinimumWidth;
    for (QPushButton *button : std::as_const(m_sortButtons))
        button->setVisible(show);
}

void ZedAdedIzuvuInteractionController::shadeGrounds()
{
    // The sort bar a shade and the warning a quarter of the way from the window's ground to its
    // text: light greys in a light window as before, and dark ones in a dark window, where fixed
    // light greys glared and left the window's white text unreadable on them.
    const QColor window = palette().color(QPalette::Window);
    const QColor text = palette().color(QPalette::WindowText);
    for (const auto &[view, share] :
        { std::pair { m_sortByView, 0.09 }, std::pair { m_warningView, 0.25 } })
        ui::setGround(view, ui::mixColors(window, text, share));
}

void ZedAdedIzuvuInteractionController::changeEvent(QEvent *event)
{
    ZQViewController::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        shadeGrounds();
}

bool ZedAdedIzuvuInteractionController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_listPane && event->type() == QEvent::Resize)
        updateSortButtonsVisibility();
    // The placeholder and the warning keep covering the pane when it changes size.
    if (watched == m_detail && event->type() == QEvent::Resize
        && m_noSelection->parentWidget() == m_detail)
        m_noSelection->setGeometry(m_detail->rect());
    if (watched == m_detailView && event->type() == QEvent::Resize
        && m_warningView->parentWidget() == m_detailView)
        m_warningView->setGeometry(m_detailView->rect());
    return ZQViewController::eventFilter(watched, event);
}

// Placeholder and warning

void ZedAdedIzuvuInteractionController::showNoSelectionViewWithMessage(const QString &message)
{
    m_noSelection->setParent(m_detail);
    m_noSelection->setGeometry(m_detail->rect());
    m_noSelection->displayMessage(message);
    m_noSelection->show();
    m_noSelection->raise();
}

void ZedAdedIzuvuInteractionController::showNoSelectionActivityViewWithMessage(
    const QString &message)
{
    m_noSelection->setParent(m_detail);
    // Framed to this controller's bounds, though laid on the detail pane like the other.
    m_noSelection->setGeometry(rect());
    m_noSelection->displayActivityMessage(message);
    m_noSelection->show();
    m_noSelection->raise();
}

void ZedAdedIzuvuInteractionController::hideNoSelectionView()
{
    m_noSelection->hide();
}

void ZedAdedIzuvuInteractionController::showAirportTypeUnsupportedView()
{
    if (m_warningView->parentWidget() == m_detailView && m_warningView->isVisibleTo(m_detailView))
        return;
    m_warningView->setParent(m_detailView);
    m_warningView->setGeometry(m_detailView->rect());
    m_warningView->show();
    m_warningView->raise();
}

void ZedAdedIzuvuInteractionController::hideAirportTypeUnsupportedView()
{
    m_warningView->hide();
}

// Device callbacks and the sheet

void ZedAdedIzuvuInteractionController::zedAdedIzuvuDeviceDidVerifySNMPConnection(
    ZedAdedIzuvuDevice *device)
{
    if (device != m_selectedDevice)
        return;
    m_detail->updateDisplay();
    hideNoSelectionView();
    // A late answer after the connection was given up: the sheet open for it no longer says
    // the station did not answer.
    if (m_settings)
        m_settings->stationAnswered(device);
}

void ZedAdedIzuvuInteractionController::zedAdedIzuvuDeviceGaveUpVerifingSNMPConnection(
    ZedAdedIzuvuDevice *device)
{
    // No longer connecting: the pane says what happened while the sheet asks for the community.
    if (device == m_selectedDevice)
        showNoSelectionViewWithMessage(tr("The base station does not answer."));
    requestSheet({ device, false, true, std::nullopt });
}

void ZedAdedIzuvuInteractionController::zedAdedIzuvuDeviceCouldNotReadCommunity(
    ZedAdedIzuvuDevice *device, const ZQKeychainError &error)
{
    // Not polled: the pane says why while the sheet asks for the community.
    if (device != m_selectedDevice)
        return;
    showNoSelectionViewWithMessage(
        tr("The SNMP community of the base station could not be read from the keychain."));
    requestSheet({ device, false, true, error });
}

APWDeviceSettingsViewController *ZedAdedIzuvuInteractionController::deviceSettingsViewController()
{
    if (!m_settings) {
        m_settings = new APWDeviceSettingsViewController(this);
        m_settings->setDelegate(this);
        connect(m_settings, &QDialog::finished, this,
            &ZedAdedIzuvuInteractionController::presentSheetSoon);
    }
    return m_settings;
}

void ZedAdedIzuvuInteractionController::requestSheet(SheetRequest request)
{
    if (!request.device)
        return;
    // One sheet serves every station: while the user types in it, another station's request
    // waits its turn instead of taking the sheet over (what was typed would be stored for the
    // other station). A station asks once; its newest request stands.
    for (auto queued = m_sheetRequests.begin(); queued != m_sheetRequests.end(); ++queued) {
        if (queued->device == request.device) {
            request.userAsked = request.userAsked || queued->userAsked;
            request.forTrouble = request.forTrouble || queued->forTrouble;
            if (!request.unreadCommunity)
                request.unreadCommunity = queued->unreadCommunity;
            m_sheetRequests.erase(queued);
            break;
        }
    }
    m_sheetRequests.push_back(std::move(request));
    presentSheetSoon();
}

void ZedAdedIzuvuInteractionController::presentSheetSoon()
{
    // Presenting reads the community from the keychain, which may keep the program waiting for
    // seconds: never inside the handler of a view (a menu's item, the list's selection).
    if (m_sheetScheduled)
        return;
    m_sheetScheduled = true;
    QMetaObject::invokeMethod(
        this, &ZedAdedIzuvuInteractionController::presentNextSheet, Qt::QueuedConnection);
}

void ZedAdedIzuvuInteractionController::presentNextSheet()
{
    m_sheetScheduled = false;
    // A presentation already running takes the requests in turn itself: presenting here too
    // would open the sheet for one station, and the running one would then open it over that
    // for another.
    if (m_presentingSheet)
        return;
    const QPointer<APWDeviceSettingsViewController> sheet(deviceSettingsViewController());
    const QPointer<ZedAdedIzuvuInteractionController> self(this);
    m_presentingSheet = true;
    while (sheet && !sheet->isVisible() && !m_sheetRequests.empty()) {
        const SheetRequest request = m_sheetRequests.front();
        m_sheetRequests.pop_front();
        if (!request.device)
            continue;
        // The station's trouble is told only while it lasts: a station that answered late, was
        // tried again or is no longer polled (another one was chosen) asks for nothing, unless
        // the user asked too.
        const ZedAdedIzuvuDevice::Trouble trouble = request.device->trouble();
        const bool alertMode = request.forTrouble && trouble != ZedAdedIzuvuDevice::Trouble::None;
        if (!alertMode && !request.userAsked)
            continue;
        bool presented = true;
        if (alertMode && trouble == ZedAdedIzuvuDevice::Trouble::CommunityUnread
            && request.unreadCommunity)
            sheet->showSettingsPanelForUnreadCommunity(
                request.device, window(), *request.unreadCommunity);
        else
            presented = sheet->showSettingsPanelForDevice(request.device, window(), alertMode);
        if (!self)
            return;
        // The sheet found open after the read keeps what it shows; this station waits its
        // turn, unless it asked anew meanwhile.
        const bool askedAgain = std::any_of(m_sheetRequests.cbegin(), m_sheetRequests.cend(),
            [&request](const SheetRequest &queued) { return queued.device == request.device; });
        if (!presented && request.device && !askedAgain)
            m_sheetRequests.push_front(request);
    }
    m_presentingSheet = false;
}

void ZedAdedIzuvuInteractionController::showDeviceSettingsPanel()
{
    // The toolbar's way sets the delegate too, so saving a new community reconnects.
    showDeviceSettingsPanelForDevice(selectedAPWDevice(), false);
}

void ZedAdedIzuvuInteractionController::showDeviceSettingsPanelForDevice(
    ZedAdedIzuvuDevice *device, bool alertMode)
{
    requestSheet({ device, !alertMode, alertMode, std::nullopt });
}

void ZedAdedIzuvuInteractionController::withdrawTroubleSheet(const ZedAdedIzuvuDevice *device)
{
    for (auto queued = m_sheetRequests.begin(); queued != m_sheetRequests.end();) {
        if (queued->device == device && !queued->userAsked) {
            queued = m_sheetRequests.erase(queued);
            continue;
        }
        if (queued->device == device) {
            queued->forTrouble = false;
            queued->unreadCommunity.reset();
        }
        ++queued;
    }
}

void ZedAdedIzuvuInteractionController::routerTableEditConfigForAPWDevice(int row)
{
    const QModelIndex index = m_proxy->index(row, 0);
    if (!index.isValid())
        return;
    showDeviceSettingsPanelForDevice(
        qobject_cast<ZedAdedIzuvuDevice *>(
            index.data(ZedAdedIzuvuRoutersModel::DeviceRole).value<QObject *>()),
        false);
}

void ZedAdedIzuvuInteractionController::
    deviceSettingsViewControllerDidChangeSettingsAfterFailedConnectionForDevice(
        APWDeviceSettingsViewController *sheet, ZedAdedIzuvuDevice *device)
{
    // Saved or tried again: the failure the station told while the sheet was open is no
    // longer the news; should the station fail again, it tells so again.
    if (device)
        withdrawTroubleSheet(device);
    if (!m_selectedDevice)
        return;
    // A station that left while its sheet was open and is shown again by a new device: the
    // community was kept for the station, and its new device tries it.
    const bool sameStation = device ? device == m_detail->apwDevice()
                                    : !sheet->stationIdentifier().isEmpty()
            && sheet->stationIdentifier() == m_selectedDevice->uniqueIdentifier();
    if (!sameStation)
        return;
    if (!m_selectedDevice->snmpConnectionVerified())
        showNoSelectionViewWithMessage(tr("Connecting ..."));
    m_selectedDevice->stopInfoGathering();
    startGatheringSoon(m_selectedDevice);
}
