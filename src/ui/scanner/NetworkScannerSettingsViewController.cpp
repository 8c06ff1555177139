/*
 * Lists the machine's network interfaces, fills the start and end fields from the chosen one or
 * from the remembered last scan, and on Scan judges the range, closes, stores the time-out and
 * hands the delegate a scan container. The time-out lives in one process-wide TimeoutState and in
 * user defaults: selectStoredTimeout reads it as the sheet opens, and done() stores it on every
 * close, with reject() flagging a cancel first so that the last accepted value comes back instead.
 * Two validity flags drive each field's red frame, its tip and the error label together. Each
 * listed interface reports link and IPv4 changes back here, which refills its row and re-decides
 * whether Scan is enabled.
 */
#include "ui/scanner/NetworkScannerSettingsViewController.h"

#include "model/entities/GlobalData.h"
#include "model/env/ZQDeviceInfoAggregator.h"
#include "model/env/ZQSystemOSXNetworkInterface.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "scan/params/NetworkScanContainer.h"
#include "scan/params/TypedScanRange.h"
#include "ui/scanner/NetworkScannerSettingsViewControllerDelegate.h"
#include "ui/scanner/ScanSettingsInterfaceCell.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/widgets/ErrorTextLabel.h"
#include "ui/widgets/ZQAlert.h"
#include "ui/widgets/ZQTableView.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A red frame round a field whose text was refused, moved apart from the sheet's ground
// until it can be made out there (the red itself all but vanished on a dark window).
QString invalidFieldStyle(const QPalette &sheet)
{
    const QColor red
        = ui::apartFrom(sheet.color(QPalette::Window), QColor(0xd0, 0x30, 0x30), ui::kMarkContrast);
    // The colour's name is its "#rrggbb" form, and the rule reaches only QLineEdit, so the field's
    // other looks stay.
    return QStringLiteral("QLineEdit { border: 2px solid %1; }").arg(red.name());
}

// The last accepted time-out in seconds; its presence alone tells a first opening from a later
// one.
const QString kOldScannerTimeout = QStringLiteral("kOldScannerTimeout");
// The pop-up index that went with the last accepted time-out.
const QString kOldIndexOfTimeoutButton = QStringLiteral("kOldIndexOfTimeoutButton");
// Written on every close, with the accepted seconds or, after a cancel, the restored old value.
const QString kCurrentScannerTimeoutOSX = QStringLiteral("kCurrentScannerTimeoutOSX");
// Equal to kScannerTimeouts[kMediumTimeoutIndex] (index 2 holds 0.03), so a first use and the
// medium step give the same time-out.
constexpr double kFirstTimeout = 0.03;

// Shared by every sheet of the process, as the time-out itself is.
struct TimeoutState
{
    QVariant oldTimeout; // "kOldScannerTimeout" when the sheet opened
    // The pop-up index put back when a sheet is cancelled.
    int oldIndex = 0;
    QVariant currentTimeout;
    // Set by reject(), then read and cleared by the saveScannerTimeoutToPreferences that the same
    // close runs.
    bool cancelled = false;
};

TimeoutState &timeoutState()
{
    // Made on first use and then shared by every sheet; resetTimeoutState overwrites it whole.
    static TimeoutState state;
    return state;
}

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standard();
}

} // namespace

NetworkScannerSettingsViewController::NetworkScannerSettingsViewController(QWidget *parent)
    : QDialog(parent)
    , m_availableInterfacesTable(new QListWidget)
    , m_startIPTextField(new QLineEdit)
    , m_endIPTextField(new QLineEdit)
    , m_rangeErrorLabel(new ErrorTextLabel)
    , m_scanButton(new QPushButton(tr("Scan")))
    , m_timeoutLabel(new QLabel)
    , m_scannerTimeoutButton(new QComboBox)
    , m_deleteScanCacheButton(new QPushButton(tr("Delete Saved Scans")))
{
    setObjectName(QStringLiteral("scanSettingsPanel"));
    setWindowTitle(tr("Scan Settings"));
    // Blocks only the window it belongs to, not the whole application.
    setWindowModality(Qt::WindowModal);
    m_availableInterfacesTable->setObjectName(QStringLiteral("availableInterfacesTable"));
    m_availableInterfacesTable->setIconSize(QSize(32, 32));
    m_availableInterfacesTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // Parented to the sheet, so the row painter goes with it.
    m_availableInterfacesTable->setItemDelegate(new ScanSettingsInterfaceCell(this));
    m_scannerTimeoutButton->setObjectName(QStringLiteral("scannerTimeoutButton"));
    m_deleteScanCacheButton->setObjectName(QStringLiteral("deleteScanCacheButton"));
    m_startIPTextField->setObjectName(QStringLiteral("startIPTextField"));
    m_endIPTextField->setObjectName(QStringLiteral("endIPTextField"));
    m_scanButton->setObjectName(QStringLiteral("scanSettingsScanButton"));
    m_rangeErrorLabel->setObjectName(QStringLiteral("rangeErrorLabel"));
    m_rangeErrorLabel->setWordWrap(true);
    // Room for two lines kept at all times, so the fields stay where they are while the
    // user moves between them.
    m_rangeErrorLabel->setMinimumHeight(2 * m_rangeErrorLabel->fontMetrics().lineSpacing());
    m_rangeErrorLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Return in a field starts the Scan path, with its checks.
    m_scanButton->setDefault(true);

    // The layout belongs to the sheet and every widget added below is reparented to it, so the raw
    // member pointers are owned by the sheet.
    auto *column = new QVBoxLayout(this);
    column->addWidget(new QLabel(tr("Interface:")));
    column->addWidget(m_availableInterfacesTable, 1);
    auto *range = new QFormLayout;
    range->addRow(tr("Start IP:"), m_startIPTextField);
    range->addRow(tr("End IP:"), m_endIPTextField);
    column->addLayout(range);
    column->addWidget(m_rangeErrorLabel);
    auto *timeoutRow = new QHBoxLayout;
    timeoutRow->addWidget(m_timeoutLabel);
    timeoutRow->addWidget(m_scannerTimeoutButton);
    timeoutRow->addStretch();
    column->addLayout(timeoutRow);
    // The box's own accepted and rejected signals are left unconnected: the sheet closes only
    // through the slots connected below, so a refused range keeps it open.
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(m_deleteScanCacheButton, QDialogButtonBox::ResetRole);
    buttons->addButton(m_scanButton, QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("scanSettingsCancelButton"));
    column->addWidget(buttons);
    resize(460, 440);

    connect(m_scanButton, &QPushButton::clicked, this,
        &NetworkScannerSettingsViewController::saveScanSettingsPanel);
    connect(cancel, &QPushButton::clicked, this,
        &NetworkScannerSettingsViewController::cancelScanSettingsPanel);
    // activated fires for user choices only, not for the setCurrentIndex calls made while the
    // sheet opens or is cancelled.
    connect(m_scannerTimeoutButton, &QComboBox::activated, this,
        &NetworkScannerSettingsViewController::selectedScannerTimeoutItemsChanged);
    connect(m_deleteScanCacheButton, &QPushButton::clicked, this,
        &NetworkScannerSettingsViewController::deleteScanCache);
    // Fills both fields with the range of the newly selected interface.
    connect(m_availableInterfacesTable, &QListWidget::currentRowChanged, this,
        &NetworkScannerSettingsViewController::tableViewSelectionDidChange);
    // An edited field loses its mark at once; it is judged again on the next Scan.
    connect(m_startIPTextField, &QLineEdit::textEdited, this, [this] {
        // textEdited fires only on typing, so the setText calls in checkUserInputConsistency keep
        // the marks they have just set.
        if (!m_startIPTextFieldInputOK)
            setStartIPTextFieldInputOK(true);
    });
    connect(m_endIPTextField, &QLineEdit::textEdited, this, [this] {
        if (!m_endIPTextFieldInputOK)
            setEndIPTextFieldInputOK(true);
    });
}

NetworkScannerSettingsViewController::~NetworkScannerSettingsViewController() = default;

std::vector<std::unique_ptr<ZQSystemOSXNetworkInterface>>
NetworkScannerSettingsViewController::allAvailableNetworkInterfaces()
{
    // Each call returns new interface objects, owned by the caller.
    return ZQDeviceInfoAggregator::allOSXNetworkInterfaces();
}

void NetworkScannerSettingsViewController::showScanSettingsPanelInWindow(QWidget *window)
{
    // Moved only when another window is given; passing the current flags keeps it a window rather
    // than a child widget.
    if (window && parentWidget() != window) {
        setParent(window, windowFlags());
        setWindowModality(Qt::WindowModal);
    }
    // Recomputed at once by evaluateInterfaceStatus as the list is refilled.
    m_hasScannableInterface = true;
    setAvailableInterfaces(allAvailableNetworkInterfaces());
    // Marks left from the last opening are cleared before the sheet shows again.
    setStartIPTextFieldInputOK(true);
    setEndIPTextFieldInputOK(true);
    // Needs the rows just filled, as it selects by BSD name.
    selectCorrectInterface();
    m_timeoutLabel->setText(tr("Timeout:"));
    // The five steps are added once; later openings reuse them.
    if (m_scannerTimeoutButton->count() == 0)
        m_scannerTimeoutButton->addItems(scannerTimeoutItems());
    // Runs after the items exist, so a stored index has a row to select.
    selectStoredTimeout();
    m_deleteScanCacheButton->show();
    // Shows the sheet and returns at once; the result arrives through the connected buttons.
    open();
}

QStringList NetworkScannerSettingsViewController::scannerTimeoutItems() const
{
    // In the order of kScannerTimeouts: item i stands for kScannerTimeouts[i] seconds.
    return { tr("very short"), tr("short"), tr("medium"), tr("long"), tr("very long") };
}

void NetworkScannerSettingsViewController::resetTimeoutState()
{
    timeoutState() = TimeoutState();
}

void NetworkScannerSettingsViewController::selectStoredTimeout()
{
    TimeoutState &state = timeoutState();
    // No stored value means no time-out was ever accepted.
    state.oldTimeout = defaults().value(kOldScannerTimeout);
    if (state.oldTimeout.isValid()) {
        state.oldIndex = defaults().intValue(kOldIndexOfTimeoutButton);
        // An index of no step selects nothing, which ends as the first-use time-out.
        m_scannerTimeoutButton->setCurrentIndex(
            state.oldIndex >= 0 && state.oldIndex < m_scannerTimeoutButton->count() ? state.oldIndex
                                                                                    : -1);
        return;
    }
    // First use: 0.03 s with the medium step, stored at once so that the next opening takes the
    // branch above.
    state.oldTimeout = QString::number(kFirstTimeout);
    defaults().setValue(kOldScannerTimeout, state.oldTimeout);
    defaults().setValue(kOldIndexOfTimeoutButton, kMediumTimeoutIndex);
    state.oldIndex = kMediumTimeoutIndex;
    m_scannerTimeoutButton->setCurrentIndex(kMediumTimeoutIndex);
}

// Only a choice made on screen; the pop-up's index is read in saveScannerTimeoutToPreferences when
// the sheet closes.
void NetworkScannerSettingsViewController::selectedScannerTimeoutItemsChanged(int index)
{
    // Taken when the sheet ends.
    Q_UNUSED(index)
}

void NetworkScannerSettingsViewController::saveScannerTimeoutToPreferences()
{
    TimeoutState &state = timeoutState();
    // After a cancel the pop-up goes back to the last accepted step and the stored seconds are
    // read back instead of taken from it.
    if (state.cancelled) {
        m_scannerTimeoutButton->setCurrentIndex(
            state.oldIndex >= 0 && state.oldIndex < m_scannerTimeoutButton->count() ? state.oldIndex
                                                                                    : -1);
        state.oldTimeout = defaults().value(kOldScannerTimeout);
        state.currentTimeout = state.oldTimeout;
        state.cancelled = false;
        defaults().setValue(kCurrentScannerTimeoutOSX, state.oldTimeout.toString());
    } else {
        // E.g. index 3 stores 0.06 seconds under all three keys; an index with no step (-1) stores
        // 0.03 seconds and remembers step 0.
        const int index = m_scannerTimeoutButton->currentIndex();
        double seconds = kFirstTimeout;
        if (index >= 0 && index < int(std::size(kScannerTimeouts))) {
            seconds = kScannerTimeouts[index];
            state.oldIndex = index;
        } else {
            state.oldIndex = 0;
        }
        state.currentTimeout = seconds;
        state.oldTimeout = seconds;
        defaults().setValue(kCurrentScannerTimeoutOSX, seconds);
        defaults().setValue(kOldScannerTimeout, seconds);
        defaults().setValue(kOldIndexOfTimeoutButton, index);
    }
    // Writes the values out now rather than at some later point.
    defaults().sync();
}

void NetworkScannerSettingsViewController::reject()
{
    TimeoutState &state = timeoutState();
    state.currentTimeout = state.oldTimeout;
    // Must come before QDialog::reject(), which ends in done() and so in
    // saveScannerTimeoutToPreferences, where this flag is read.
    state.cancelled = true;
    QDialog::reject();
}

void NetworkScannerSettingsViewController::done(int result)
{
    // Every close, by Scan, Cancel, Escape or the window's close box, passes here, so the time-out
    // is always stored before the sheet goes.
    saveScannerTimeoutToPreferences();
    QDialog::done(result);
}

void NetworkScannerSettingsViewController::deleteScanCache()
{
    // Cancel is the default button; the answer reaches alertDidEnd when the alert ends.
    QMessageBox *alert = ZQAlert::showSheetModalForWindow(
        this, tr("Are you sure you want to delete the Tarvik scan database?"),
        tr("This will delete saved scans, as well as any custom icons or names assigned to "
           "devices. Allready added icons stay in the icon chooser, but are not assigned to "
           "devices any longer."),
        QMessageBox::Critical, tr("Cancel"), { tr("Delete") },
        [this](int returnCode) { alertDidEnd(returnCode); }, {}, ZQAlert::DefaultButton::Cancel);
    alert->setObjectName(QStringLiteral("deleteScanCacheAlert"));
}

void NetworkScannerSettingsViewController::alertDidEnd(int returnCode)
{
    // Only the first extra button, "Delete", goes on; Cancel changes nothing.
    if (returnCode != ZQAlert::FirstButtonReturn)
        return;
    // On failure only a warning is shown: the button stays and no flag or notification is sent.
    if (!deleteCoreDataStore()) {
        QMessageBox *alert
            = ZQAlert::showSheetModalForWindow(this, tr("The saved scans could not be deleted."),
                tr("The scan database's folder could not be removed. Your scans are still there."),
                QMessageBox::Warning, QString(), { tr("OK") }, {}, {});
        alert->setObjectName(QStringLiteral("deleteScanCacheFailedAlert"));
        return;
    }
    // Nothing is left to delete; the next opening shows the button again.
    m_deleteScanCacheButton->hide();
    // Set to true after the database is deleted, and written out at once.
    defaults().setValue(QStringLiteral("pTarvikXFirstBoot"), true);
    defaults().sync();
    platform::NotificationCenter::defaultCenter().post(StopPortscanNotification);
}

bool NetworkScannerSettingsViewController::deleteCoreDataStore()
{
    return TarvikX_AppDelegate::instance()->deleteCoreDataStore();
}

void NetworkScannerSettingsViewController::setAvailableInterfaces(
    std::vector<std::unique_ptr<ZQSystemOSXNetworkInterface>> interfaces)
{
    // Takes ownership; the interfaces listed before are destroyed here.
    m_availableInterfaces = std::move(interfaces);
    // Without it, clear() and addItem() would change the current row and overwrite the fields with
    // an interface's range.
    const QSignalBlocker quiet(m_availableInterfacesTable);
    m_availableInterfacesTable->clear();
    for (std::size_t row = 0; row < m_availableInterfaces.size(); ++row) {
        // The interface reports its link and IPv4 changes back to this sheet.
        m_availableInterfaces[row]->delegate = this;
        m_availableInterfacesTable->addItem(new QListWidgetItem);
        fillRow(int(row));
    }
    evaluateInterfaceStatus();
}

void NetworkScannerSettingsViewController::fillRow(int row)
{
    QListWidgetItem *item = m_availableInterfacesTable->item(row);
    // A row with no item or no interface behind it is left as it is.
    if (!item || row >= int(m_availableInterfaces.size()))
        return;
    const ZQSystemOSXNetworkInterface &interface = *m_availableInterfaces[std::size_t(row)];
    QString state;
    QString range;
    if (interface.linkStatus) {
        state = tr("Connected - IP: %1").arg(interface.ipAddress);
        // A connected interface shows a range only when both its ends are known.
        if (!interface.startIP.isEmpty() && !interface.endIP.isEmpty())
            range = QStringLiteral("%1 - %2").arg(interface.startIP, interface.endIP);
    } else {
        state = ZQSystemOSXNetworkInterface::interfaceInactiveDescriptionStringForType(
            interface.scNetworkInterfaceType);
    }
    item->setText(interface.interfaceDescription);
    item->setData(ScanSettingsInterfaceCell::InterfaceTypeImageRole, interface.iconName);
    item->setData(ScanSettingsInterfaceCell::LinkUpRole, interface.linkStatus);
    item->setData(ScanSettingsInterfaceCell::StateLabelRole, state);
    item->setData(ScanSettingsInterfaceCell::RangeLabelRole, range);
}

void NetworkScannerSettingsViewController::evaluateInterfaceStatus()
{
    // False on an empty list as well, so with no interfaces Scan is disabled.
    m_hasScannableInterface = std::any_of(m_availableInterfaces.begin(),
        m_availableInterfaces.end(), [](const auto &interface) { return interface->linkStatus; });
    m_scanButton->setEnabled(m_hasScannableInterface);
}

void NetworkScannerSettingsViewController::zqSystemNetworkInterfaceLinkStatusChange(
    ZQSystemNetworkInterface *interface, bool)
{
    // The row is refilled first, then Scan's state follows the new link.
    zqSystemNetworkInterfaceDidChangeIPv4Status(interface);
    evaluateInterfaceStatus();
}

void NetworkScannerSettingsViewController::zqSystemNetworkInterfaceDidChangeIPv4Status(
    ZQSystemNetworkInterface *interface)
{
    for (std::size_t row = 0; row < m_availableInterfaces.size(); ++row) {
        // Matched by object identity, as the rows hold the same objects the interfaces call back
        // from.
        if (m_availableInterfaces[row].get() == interface)
            fillRow(int(row));
    }
}

ZQSystemOSXNetworkInterface *NetworkScannerSettingsViewController::selectedInterface() const
{
    // currentRow() is -1 when nothing is selected, which gives nullptr.
    const int row = m_availableInterfacesTable->currentRow();
    return row >= 0 && row < int(m_availableInterfaces.size())
        ? m_availableInterfaces[std::size_t(row)].get()
        : nullptr;
}

void NetworkScannerSettingsViewController::tableViewSelectionDidChange()
{
    // With nothing selected the fields keep the text they have.
    if (const ZQSystemOSXNetworkInterface *interface = selectedInterface()) {
        m_startIPTextField->setText(interface->startIP);
        m_endIPTextField->setText(interface->endIP);
    }
}

void NetworkScannerSettingsViewController::selectRowOfInterfaceNamed(const QString &bsdName)
{
    for (std::size_t row = 0; row < m_availableInterfaces.size(); ++row) {
        // The first interface with that BSD name wins.
        if (m_availableInterfaces[row]->bsdName == bsdName) {
            // The list was refilled, so this is a change of row and fills the fields.
            m_availableInterfacesTable->setCurrentRow(int(row));
            return;
        }
    }
}

void NetworkScannerSettingsViewController::selectCorrectInterface()
{
    const std::shared_ptr<NetworkScanContainer> remembered
        = GlobalData::sharedInstance()->lastScannedNetworkScanContainer();
    // A remembered scan with a fitting interface selects that interface, then puts the remembered
    // range back over the one the selection just filled in.
    if (remembered) {
        if (auto best
            = ZQDeviceInfoAggregator::bestFittingInterfaceForScanContainer(remembered.get())) {
            selectRowOfInterfaceNamed(best->bsdName);
            // Must follow the selection, which writes the interface's own range into the fields.
            m_startIPTextField->setText(remembered->startIP());
            m_endIPTextField->setText(remembered->endIP());
            return;
        }
    }
    // Otherwise the primary interface; with none, nothing is selected and the fields keep their
    // text.
    if (auto primary = ZQDeviceInfoAggregator::primaryNetworkInterface())
        selectRowOfInterfaceNamed(primary->bsdName);
}

void NetworkScannerSettingsViewController::setStartIPTextFieldInputOK(bool ok, const QString &why)
{
    // The flag is set before markRefusedFields reads it, and the tip before showRangeErrors reads
    // it.
    m_startIPTextFieldInputOK = ok;
    markRefusedFields();
    m_startIPTextField->setToolTip(ok ? QString() : why);
    showRangeErrors();
}

void NetworkScannerSettingsViewController::setEndIPTextFieldInputOK(bool ok, const QString &why)
{
    m_endIPTextFieldInputOK = ok;
    markRefusedFields();
    m_endIPTextField->setToolTip(ok ? QString() : why);
    showRangeErrors();
}

void NetworkScannerSettingsViewController::markRefusedFields()
{
    if (!m_startIPTextField || !m_endIPTextField)
        return; // a palette set while the sheet is being built
    // The sheet's own palette: on a change the sheet hears of it before its fields take it.
    m_startIPTextField->setStyleSheet(
        m_startIPTextFieldInputOK ? QString() : invalidFieldStyle(palette()));
    m_endIPTextField->setStyleSheet(
        m_endIPTextFieldInputOK ? QString() : invalidFieldStyle(palette()));
}

void NetworkScannerSettingsViewController::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // A new palette gives the red frame a new colour to stand apart from.
    if (event->type() == QEvent::PaletteChange)
        markRefusedFields();
}

void NetworkScannerSettingsViewController::showRangeErrors()
{
    // Under the fields, what is wrong with each one still marked.
    QStringList lines;
    if (!m_startIPTextFieldInputOK)
        lines << m_startIPTextField->toolTip();
    if (!m_endIPTextFieldInputOK)
        lines << m_endIPTextField->toolTip();
    // A field refused with no reason has an empty tip, which would otherwise leave a blank line.
    lines.removeAll(QString());
    m_rangeErrorLabel->setText(lines.join(u'\n'));
}

bool NetworkScannerSettingsViewController::checkUserInputConsistency()
{
    // judge returns both addresses trimmed, with one reason per field that is refused (empty when
    // it is accepted).
    const TypedScanRange range
        = TypedScanRange::judge(m_startIPTextField->text(), m_endIPTextField->text());
    // Blanks around an address are dropped where the user sees it, so the scan takes what
    // the fields show.
    if (range.start != m_startIPTextField->text())
        m_startIPTextField->setText(range.start);
    if (range.end != m_endIPTextField->text())
        m_endIPTextField->setText(range.end);
    // Judged whole each time: a reversed range mended at its start clears the end's mark.
    setStartIPTextFieldInputOK(range.startProblem.isEmpty(), range.startProblem);
    setEndIPTextFieldInputOK(range.endProblem.isEmpty(), range.endProblem);
    // The caller acts only on this; the marks set above are what the user sees of it.
    return range.isUsable();
}

std::shared_ptr<NetworkScanContainer>
NetworkScannerSettingsViewController::scanContainerForCurrentSettings()
{
    const ZQSystemOSXNetworkInterface *interface = selectedInterface();
    // No selected row: no container.
    if (!interface)
        return nullptr;
    std::shared_ptr<NetworkScanContainer> container
        = NetworkScanContainer::initScanContainerWithOSXInterfaces(interface);
    if (!container)
        return nullptr;
    const QString start = m_startIPTextField->text();
    const QString end = m_endIPTextField->text();
    const std::unique_ptr<ZQSystemOSXNetworkInterface> primary
        = ZQDeviceInfoAggregator::primaryNetworkInterface();
    GlobalData *global = GlobalData::sharedInstance();
    // E.g. the primary interface with the fields still equal to its own startIP and endIP: the
    // container keeps the interface's own range.
    if (primary && primary->bsdName == interface->bsdName && start == interface->startIP
        && end == interface->endIP) {
        // The interface's own range: later scans follow the interface again.
        global->setLastScannedNetworkScanContainer(nullptr);
        return container;
    }
    // Any other interface or range is scanned as typed and remembered, so the next opening selects
    // it again through selectCorrectInterface.
    container->setStartIP(start);
    container->setEndIP(end);
    global->setLastScannedNetworkScanContainer(container);
    return container;
}

void NetworkScannerSettingsViewController::cancelScanSettingsPanel()
{
    // Through reject(), so the cancel flag is set and the old time-out comes back.
    reject();
}

void NetworkScannerSettingsViewController::saveScanSettingsPanel()
{
    // Each address in full IPv4, the start not above the end, no sweep of millions.
    if (!checkUserInputConsistency())
        return;
    const ZQSystemOSXNetworkInterface *interface = selectedInterface();
    // The container is made here only as a test and dropped; the one for the scan is made below.
    if (!interface || !NetworkScanContainer::initScanContainerWithOSXInterfaces(interface))
        return; // no interface chosen: nothing to scan with
    // Closes through done(), which stores the time-out; with no delegate the sheet closes without
    // a scan.
    accept();
    if (!m_delegate)
        return;
    // The container reads the time-out as it is made: stored first, the scan uses it.
    saveScannerTimeoutToPreferences();
    if (std::shared_ptr<NetworkScanContainer> container = scanContainerForCurrentSettings())
        m_delegate->networkScannerSettingsViewControllerStartScanWithScanContainer(this, container);
}
