#include "ui/scanner/NetworkScannerSettingsViewController.h"

#include "model/entities/GlobalData.h"
#include "model/env/ZQDeviceInfoAggregator.h"
#include "model/env/ZQSystemOSXNetworkInterface.h"
#include "model/net/ZQNetTools.h"
#include "scan/params/NetworkScanContainer.h"
#include "ui/scanner/NetworkScannerSettingsViewControllerDelegate.h"
#include "ui/widgets/ImageStore.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kInvalidField = QStringLiteral("QLineEdit { border: 2px solid #d03030; }");

} // namespace

NetworkScannerSettingsViewController::NetworkScannerSettingsViewController(QWidget *parent)
    : QDialog(parent)
    , m_availableInterfacesTable(new QListWidget)
    , m_startIPTextField(new QLineEdit)
    , m_endIPTextField(new QLineEdit)
    , m_scanButton(new QPushButton(tr("Scan")))
{
    setObjectName(QStringLiteral("scanSettingsPanel"));
    setWindowTitle(tr("Scan Settings"));
    setWindowModality(Qt::WindowModal);
    m_availableInterfacesTable->setObjectName(QStringLiteral("availableInterfacesTable"));
    m_availableInterfacesTable->setIconSize(QSize(32, 32));
    m_availableInterfacesTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_startIPTextField->setObjectName(QStringLiteral("startIPTextField"));
    m_endIPTextField->setObjectName(QStringLiteral("endIPTextField"));
    m_scanButton->setObjectName(QStringLiteral("scanSettingsScanButton"));
    m_scanButton->setDefault(true);

    auto *column = new QVBoxLayout(this);
    column->addWidget(new QLabel(tr("Interface:")));
    column->addWidget(m_availableInterfacesTable, 1);
    auto *range = new QFormLayout;
    range->addRow(tr("Start IP:"), m_startIPTextField);
    range->addRow(tr("End IP:"), m_endIPTextField);
    column->addLayout(range);
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(m_scanButton, QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("scanSettingsCancelButton"));
    column->addWidget(buttons);
    resize(460, 380);

    connect(m_scanButton, &QPushButton::clicked, this,
        &NetworkScannerSettingsViewController::saveScanSettingsPanel);
    connect(cancel, &QPushButton::clicked, this,
        &NetworkScannerSettingsViewController::cancelScanSettingsPanel);
    connect(m_availableInterfacesTable, &QListWidget::currentRowChanged, this,
        &NetworkScannerSettingsViewController::tableViewSelectionDidChange);
    // An edited field loses its mark at once; it is judged again on the next Scan.
    connect(m_startIPTextField, &QLineEdit::textEdited, this, [this] {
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
    return ZQDeviceInfoAggregator::allOSXNetworkInterfaces();
}

void NetworkScannerSettingsViewController::showScanSettingsPanelInWindow(QWidget *window)
{
    if (window && parentWidget() != window) {
        setParent(window, windowFlags());
        setWindowModality(Qt::WindowModal);
    }
    m_hasScannableInterface = true;
    setAvailableInterfaces(allAvailableNetworkInterfaces());
    setStartIPTextFieldInputOK(true);
    setEndIPTextFieldInputOK(true);
    selectCorrectInterface();
    open();
}

void NetworkScannerSettingsViewController::setAvailableInterfaces(
    std::vector<std::unique_ptr<ZQSystemOSXNetworkInterface>> interfaces)
{
    m_availableInterfaces = std::move(interfaces);
    const QSignalBlocker quiet(m_availableInterfacesTable);
    m_availableInterfacesTable->clear();
    for (std::size_t row = 0; row < m_availableInterfaces.size(); ++row) {
        m_availableInterfaces[row]->delegate = this;
        m_availableInterfacesTable->addItem(new QListWidgetItem);
        fillRow(int(row));
    }
    evaluateInterfaceStatus();
}

void NetworkScannerSettingsViewController::fillRow(int row)
{
    QListWidgetItem *item = m_availableInterfacesTable->item(row);
    if (!item || row >= int(m_availableInterfaces.size()))
        return;
    const ZQSystemOSXNetworkInterface &interface = *m_availableInterfaces[std::size_t(row)];
    QString state;
    QString range;
    if (interface.linkStatus) {
        state = tr("Connected - IP: %1").arg(interface.ipAddress);
        if (!interface.startIP.isEmpty() && !interface.endIP.isEmpty())
            range = QStringLiteral("%1 - %2").arg(interface.startIP, interface.endIP);
    } else {
        state = ZQSystemOSXNetworkInterface::interfaceInactiveDescriptionStringForType(
            interface.scNetworkInterfaceType);
    }
    QStringList lines { interface.interfaceDescription, state };
    if (!range.isEmpty())
        lines << range;
    item->setText(lines.join(QLatin1Char('\n')));
    item->setIcon(ui::ImageStore::icon(interface.iconName));
}

void NetworkScannerSettingsViewController::evaluateInterfaceStatus()
{
    m_hasScannableInterface = std::any_of(m_availableInterfaces.begin(),
        m_availableInterfaces.end(), [](const auto &interface) { return interface->linkStatus; });
    m_scanButton->setEnabled(m_hasScannableInterface);
}

void NetworkScannerSettingsViewController::zqSystemNetworkInterfaceLinkStatusChange(
    ZQSystemNetworkInterface *interface, bool)
{
    zqSystemNetworkInterfaceDidChangeIPv4Status(interface);
    evaluateInterfaceStatus();
}

void NetworkScannerSettingsViewController::zqSystemNetworkInterfaceDidChangeIPv4Status(
    ZQSystemNetworkInterface *interface)
{
    for (std::size_t row = 0; row < m_availableInterfaces.size(); ++row) {
        if (m_availableInterfaces[row].get() == interface)
            fillRow(int(row));
    }
}

ZQSystemOSXNetworkInterface *NetworkScannerSettingsViewController::selectedInterface() const
{
    const int row = m_availableInterfacesTable->currentRow();
    return row >= 0 && row < int(m_availableInterfaces.size())
        ? m_availableInterfaces[std::size_t(row)].get()
        : nullptr;
}

void NetworkScannerSettingsViewController::tableViewSelectionDidChange()
{
    if (const ZQSystemOSXNetworkInterface *interface = selectedInterface()) {
        m_startIPTextField->setText(interface->startIP);
        m_endIPTextField->setText(interface->endIP);
    }
}

void NetworkScannerSettingsViewController::selectRowOfInterfaceNamed(const QString &bsdName)
{
    for (std::size_t row = 0; row < m_availableInterfaces.size(); ++row) {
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
    if (remembered) {
        if (auto best
            = ZQDeviceInfoAggregator::bestFittingInterfaceForScanContainer(remembered.get())) {
            selectRowOfInterfaceNamed(best->bsdName);
            m_startIPTextField->setText(remembered->startIP());
            m_endIPTextField->setText(remembered->endIP());
            return;
        }
    }
    if (auto primary = ZQDeviceInfoAggregator::primaryNetworkInterface())
        selectRowOfInterfaceNamed(primary->bsdName);
}

void NetworkScannerSettingsViewController::setStartIPTextFieldInputOK(bool ok)
{
    m_startIPTextFieldInputOK = ok;
    m_startIPTextField->setStyleSheet(ok ? QString() : kInvalidField);
}

void NetworkScannerSettingsViewController::setEndIPTextFieldInputOK(bool ok, const QString &why)
{
    m_endIPTextFieldInputOK = ok;
    m_endIPTextField->setStyleSheet(ok ? QString() : kInvalidField);
    m_endIPTextField->setToolTip(why);
}

bool NetworkScannerSettingsViewController::checkUserInputConsistency()
{
    const bool startOK = ZQNetTools::checkIPAddressValidity(m_startIPTextField->text());
    const bool endOK = ZQNetTools::checkIPAddressValidity(m_endIPTextField->text());
    if (!startOK)
        setStartIPTextFieldInputOK(false);
    if (!endOK)
        setEndIPTextFieldInputOK(false);
    return startOK && endOK;
}

std::shared_ptr<NetworkScanContainer>
NetworkScannerSettingsViewController::scanContainerForCurrentSettings()
{
    const ZQSystemOSXNetworkInterface *interface = selectedInterface();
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
    if (primary && primary->bsdName == interface->bsdName && start == interface->startIP
        && end == interface->endIP) {
        // The interface's own range: later scans follow the interface again.
        global->setLastScannedNetworkScanContainer(nullptr);
        return container;
    }
    container->setStartIP(start);
    container->setEndIP(end);
    global->setLastScannedNetworkScanContainer(container);
    return container;
}

void NetworkScannerSettingsViewController::cancelScanSettingsPanel()
{
    reject();
}

void NetworkScannerSettingsViewController::saveScanSettingsPanel()
{
    if (!checkUserInputConsistency())
        return;
    // A typed range is held to what an interface's own range must meet: no sweep of millions
    // of addresses, none of a range that holds no address.
    NetworkScanContainer typed;
    typed.setStartIP(m_startIPTextField->text());
    typed.setEndIP(m_endIPTextField->text());
    QString why = typed.rangeError();
    if (why.isEmpty() && typed.maxHostCount() <= 0)
        why = tr("This range holds no address to scan.");
    if (!why.isEmpty()) {
        setEndIPTextFieldInputOK(false, why);
        return;
    }
    std::shared_ptr<NetworkScanContainer> container = scanContainerForCurrentSettings();
    if (!container)
        return; // no interface chosen: nothing to scan with
    accept();
    if (m_delegate)
        m_delegate->networkScannerSettingsViewControllerStartScanWithScanContainer(this, container);
}
