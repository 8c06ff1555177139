/*
 * Builds the Wi-Fi mode's screen: a sortable table of stored networks from a WiFiNetworkListModel
 * over the scanner's context, and a detail pane beside it in a splitter. The scanner calls this
 * controller back as its listener. Each scan start and each finished round runs refetch, which
 * reloads the list, puts the selection back on the same network, points the detail pane at it and
 * updates the count line in the window. While refetch runs, m_refetching stops the selection
 * handlers from passing in-between networks to the pane. Start errors and failed rounds become a
 * sheet alert and the alertShown signal.
 */
#include "ui/wifi/WiFiScannerInteractionController.h"

#include "model/entities/ZQWSNetwork.h"
#include "platform/NotificationCenter.h"
#include "platform/store/StoreStack.h"
#include "ui/scanner/ScanEntrysTableView.h"
#include "ui/shell/MainWindowController.h"
#include "ui/widgets/ZQAlert.h"
#include "ui/wifi/WiFiScanEntryCells.h"
#include "ui/wifi/WiFiScannerDetailController.h"
#include "wifi/WiFiNetworkListModel.h"
#include "wifi/WiFiScanner.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

WiFiScannerInteractionController::WiFiScannerInteractionController(QWidget *parent)
    : ZQViewController(parent)
    , m_tableArrayController(new WiFiNetworkListModel(this))
    , m_wifiScanEntrysTable(new ScanEntrysTableView)
    , m_nameCell(new WiFiScanEntryNameCell(this))
    , m_signalCell(new WiFiScanEntrySignalCell(this))
    , m_wifiScannerDetailController(new WiFiScannerDetailController)
    , m_sortButtonSignal(new QPushButton(tr("Signal")))
    , m_sortButtonName(new QPushButton(tr("Name")))
{
    setObjectName(QStringLiteral("WiFiScannerInteractionController"));

    m_wifiScanEntrysTable->setObjectName(QStringLiteral("wifiScanEntrysTable"));
    m_wifiScanEntrysTable->setModel(m_tableArrayController);
    m_wifiScanEntrysTable->setItemDelegateForColumn(WiFiNetworkListModel::NameColumn, m_nameCell);
    m_wifiScanEntrysTable->setItemDelegateForColumn(
        WiFiNetworkListModel::SignalColumn, m_signalCell);
    // The signal cell's display mode changes how it paints, so the whole viewport is repainted;
    // qOverload picks the argument-free QWidget::update.
    connect(m_signalCell, &WiFiScanEntrySignalCell::displayModeChanged,
        m_wifiScanEntrysTable->viewport(), qOverload<>(&QWidget::update));
    m_wifiScanEntrysTable->verticalHeader()->setDefaultSectionSize(
        WiFiScanEntryTableRowView::RowHeight);
    // With last-section stretching off, Name takes all the width left over and Signal keeps a
    // fixed 64 px.
    m_wifiScanEntrysTable->horizontalHeader()->setStretchLastSection(false);
    m_wifiScanEntrysTable->horizontalHeader()->setSectionResizeMode(
        WiFiNetworkListModel::NameColumn, QHeaderView::Stretch);
    m_wifiScanEntrysTable->horizontalHeader()->setSectionResizeMode(
        WiFiNetworkListModel::SignalColumn, QHeaderView::Fixed);
    m_wifiScanEntrysTable->horizontalHeader()->resizeSection(
        WiFiNetworkListModel::SignalColumn, 64);

    m_sortButtonName->setObjectName(QStringLiteral("sortButtonName"));
    m_sortButtonSignal->setObjectName(QStringLiteral("sortButtonSignal"));
    for (QPushButton *button : { m_sortButtonName, m_sortButtonSignal }) {
        button->setCheckable(true);
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    m_sortButtonName->setChecked(true);
    // Checkable buttons toggle themselves on click; sortTableButtonPressed then sets both states,
    // so exactly one stays checked even when the checked one is clicked again.
    connect(m_sortButtonName, &QPushButton::clicked, this,
        [this] { sortTableButtonPressed(SortByName); });
    connect(m_sortButtonSignal, &QPushButton::clicked, this,
        [this] { sortTableButtonPressed(SortBySignal); });

    auto *sortBar = new QHBoxLayout;
    sortBar->setContentsMargins(8, 4, 8, 4);
    sortBar->addWidget(m_sortButtonName);
    sortBar->addStretch();
    sortBar->addWidget(m_sortButtonSignal);

    auto *listPane = new QWidget;
    auto *listLayout = new QVBoxLayout(listPane);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    listLayout->addLayout(sortBar);
    listLayout->addWidget(m_wifiScanEntrysTable, 1);

    auto *splitter = new QSplitter;
    splitter->addWidget(listPane);
    splitter->addWidget(m_wifiScannerDetailController);
    // Extra width is shared 2 to 3 between list and detail pane, and neither pane can be dragged
    // down to nothing.
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    splitter->setChildrenCollapsible(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // The list follows the scanner's own main-thread context, into which every round is saved.
    m_tableArrayController->setContext(wifiScanner()->scanMOC());
    m_wifiScannerDetailController->setContext(wifiScanner()->scanMOC());
    // A deleted scan database took the scanner's context along; the list starts anew.
    platform::NotificationCenter::defaultCenter().addObserver(
        platform::store::StoreStack::DidDeleteStoreNotification,
        [this](const platform::Notification &) {
            // Only the list gets the new context here; refetch hands the detail pane the scanner's
            // context on every call.
            m_tableArrayController->setContext(wifiScanner()->scanMOC());
            refetch();
        },
        this);
    // Skipped during refetch, because the fetch's model reset and the restored current index would
    // each pass a network to the pane; refetch sets the pane once itself afterwards.
    auto follow = [this] {
        if (!m_refetching)
            m_wifiScannerDetailController->setWsNetwork(selectedNetwork());
    };
    connect(m_wifiScanEntrysTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        follow);
    // A model reset clears the selection model's current index, so the pane follows it to no
    // network (selectedNetwork returns null).
    connect(m_tableArrayController, &QAbstractItemModel::modelReset, this, follow);
}

WiFiScannerInteractionController::~WiFiScannerInteractionController() = default;

WiFiScanner *WiFiScannerInteractionController::wifiScanner() const
{
    return WiFiScanner::sharedInstance();
}

void WiFiScannerInteractionController::zqViewWillAppear(bool)
{
    if (m_window)
        m_window->showMainTableCountString();
    // This may hide the line again at once, if the list is empty.
    updateMainTableViewCountString();
}

void WiFiScannerInteractionController::zqViewWillDisappear(bool)
{
    if (m_window)
        m_window->hideMainTableCountString();
}

QWidget *WiFiScannerInteractionController::zqInitialFirstResponder()
{
    return m_wifiScanEntrysTable;
}

void WiFiScannerInteractionController::scanButtonPressed()
{
    // Stops the scanner if it should be scanning and starts it otherwise, so one button both
    // starts and stops.
    if (!wifiScanner()->shouldBeScanning())
        scanForNetworks();
    else
        wifiScanner()->stop();
}

void WiFiScannerInteractionController::scanForNetworks()
{
    // Registration comes before start so that the did-start callback reaches this controller.
    wifiScanner()->registerAsListener(this);
    QString error;
    if (!wifiScanner()->start(&error))
        showAlert(tr("Wi-Fi Scan Not Possible"), error);
}

void WiFiScannerInteractionController::sortTableButtonPressed(int tag)
{
    if (tag == SortBySignal) {
        m_tableArrayController->setOrder(WiFiNetworkListModel::Order::StrongestSignal);
        m_sortButtonSignal->setChecked(true);
        m_sortButtonName->setChecked(false);
    } else if (tag == SortByName) {
        m_tableArrayController->setOrder(WiFiNetworkListModel::Order::Name);
        m_sortButtonSignal->setChecked(false);
        m_sortButtonName->setChecked(true);
    }
}

QString WiFiScannerInteractionController::mainTableViewCountString() const
{
    // For example, 1 row gives "1 network found", 3 rows give "3 networks found", and 0 rows give
    // an empty string, which hides the count line.
    const int count = m_tableArrayController->rowCount();
    if (count == 0)
        return {};
    return tr("%1 network%2 found").arg(count).arg(count > 1 ? QStringLiteral("s") : QString());
}

void WiFiScannerInteractionController::updateMainTableViewCountString()
{
    // The count line belongs to the mode on screen.
    if (!m_window || m_window->activeViewController() != this)
        return;
    const QString text = mainTableViewCountString();
    // An empty text means no rows, so the line is hidden rather than left showing an empty label.
    if (text.isEmpty()) {
        m_window->hideMainTableCountString();
    } else {
        m_window->setMainTableCountString(text);
        m_window->showMainTableCountString();
    }
}

ZQWSNetwork *WiFiScannerInteractionController::selectedNetwork() const
{
    const QModelIndex current = m_wifiScanEntrysTable->selectionModel()->currentIndex();
    // The table's row is used as the model row directly, with no proxy in between.
    return current.isValid() ? m_tableArrayController->networkAt(current.row()) : nullptr;
}

void WiFiScannerInteractionController::refetch()
{
    // Read before the fetch, since the fetch resets the model and that clears the current index.
    ZQWSNetwork *selected = selectedNetwork();
    // The context is set only when missing; the deleted-store handler replaces it otherwise.
    if (!m_tableArrayController->context())
        m_tableArrayController->setContext(wifiScanner()->scanMOC());
    m_wifiScannerDetailController->setContext(wifiScanner()->scanMOC());
    // The selection stays on its network across the new fetch.
    m_refetching = true;
    m_tableArrayController->fetch();
    // A negative row means the network is no longer stored; the selection then stays empty and the
    // pane gets null at the end.
    const int row = m_tableArrayController->rowOfNetwork(selected);
    if (row >= 0) {
        m_wifiScanEntrysTable->selectionModel()->setCurrentIndex(
            m_tableArrayController->index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    m_refetching = false;
    // Set once, after the flag is cleared, with whatever row ended up current.
    m_wifiScannerDetailController->setWsNetwork(selectedNetwork());
    // Called even when the network is unchanged, since setWsNetwork does nothing for the same
    // network but a round brings new measurements.
    m_wifiScannerDetailController->refresh();
    updateMainTableViewCountString();
}

void WiFiScannerInteractionController::showAlert(
    const QString &message, const QString &informativeText)
{
    // Emitted before the sheet opens; the sheet has only an OK button and no actions.
    emit alertShown(message, informativeText);
    QMessageBox *box = ZQAlert::showSheetModalForWindow(
        window(), message, informativeText, QMessageBox::Warning, QString(), { tr("OK") }, {}, {});
    // The name lets the alert be found among the window's children.
    box->setObjectName(QStringLiteral("wifiScannerAlert"));
}

void WiFiScannerInteractionController::wifiScannerDidStartScan(WiFiScanner *)
{
    // The stored networks were just cleared.
    refetch();
    if (m_delegate)
        m_delegate->wifiScannerInteractionControllerDidStartScan(this);
}

void WiFiScannerInteractionController::wifiScannerDidEndScan(WiFiScanner *)
{
    if (m_delegate)
        m_delegate->wifiScannerInteractionControllerDidEndScan(this);
}

void WiFiScannerInteractionController::wifiScannerDidFinishScanRound(
    WiFiScanner *, const QList<ZQWSAntenna *> &)
{
    // The antennas of the round are ignored; the whole list is fetched again from the context.
    refetch();
}

void WiFiScannerInteractionController::wifiScannerDidFailScanRound(
    WiFiScanner *, const platform::Error &error)
{
    // The scanner's error description comes first, followed by the fixed second sentence.
    showAlert(tr("The Wi-Fi scan failed."),
        tr("%1 Scanning goes on; further failures are not shown.").arg(error.description()));
}
