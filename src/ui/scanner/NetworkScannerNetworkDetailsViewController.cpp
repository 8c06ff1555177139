/*
 * Fills a popover with the summary of the shown scan's network, or with an unknown-network message
 * when the scan has no parent network. The constructor builds both views in one column, connects
 * the address lookup's answer to the external-address row and ties the popover's closing to
 * cancelling that lookup. Showing the popover or setting a scan while it is open runs
 * showNetworkScan, which picks the view and refills every row through prepareUI. prepareUI is also
 * the only caller that starts a lookup, and it always cancels the one before.
 */
#include "ui/scanner/NetworkScannerNetworkDetailsViewController.h"

#include "model/entities/NameText.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetwork.h"
#include "model/entities/ZQNetworkInterface.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"
#include "ui/scanner/ExternalAddressLookup.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/Popover.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// The rows hold names (the gateway's) and addresses: cut, never widening the popover.
QLabel *textField(QWidget *parent, bool header = false)
{
    // Every label is plain text, selectable, and elided instead of stretching the popover; headers
    // differ only in bold.
    auto *label = new ElidedLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (header) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }
    return label;
}

} // namespace

NetworkScannerNetworkDetailsViewController::NetworkScannerNetworkDetailsViewController(
    QWidget *owner)
    : m_lookup(new ExternalAddressLookup(this))
    , m_defaultView(new QWidget(this))
    , m_networkUnknownView(new QWidget(this))
    , m_networkDetailsHeaderTF(textField(m_defaultView, true))
    , m_hostsFoundTF(textField(m_defaultView))
    , m_hostsOnlineTF(textField(m_defaultView))
    , m_lastScanTF(textField(m_defaultView))
    , m_firstSeenTF(textField(m_defaultView))
    , m_gatewayHeaderTF(textField(m_defaultView, true))
    , m_gatewayStringTF(textField(m_defaultView))
    , m_gatewayDescriptionTF(textField(m_defaultView))
    , m_internetConnectionTF(textField(m_defaultView))
    , m_externalIPTF(textField(m_defaultView))
    , m_networkSizeHeaderTF(textField(m_defaultView, true))
    , m_startIPTF(textField(m_defaultView))
    , m_endIPTF(textField(m_defaultView))
    , m_subnetIPTF(textField(m_defaultView))
{
    setObjectName(QStringLiteral("networkDetailsViewController"));
    m_externalIPTF->setObjectName(QStringLiteral("externalIPTF"));
    auto *details = new QVBoxLayout(m_defaultView);
    details->setContentsMargins(4, 4, 4, 4);
    for (QLabel *label :
        { m_networkDetailsHeaderTF, m_hostsFoundTF, m_hostsOnlineTF, m_lastScanTF, m_firstSeenTF,
            m_gatewayHeaderTF, m_gatewayStringTF, m_gatewayDescriptionTF, m_internetConnectionTF,
            m_externalIPTF, m_networkSizeHeaderTF, m_startIPTF, m_endIPTF, m_subnetIPTF }) {
        // Eight pixels before the gateway and network-size headers split the rows into their three
        // sections.
        if (label == m_gatewayHeaderTF || label == m_networkSizeHeaderTF)
            details->addSpacing(8);
        details->addWidget(label);
    }
    auto *unknown = new QVBoxLayout(m_networkUnknownView);
    QLabel *unknownHeader = textField(m_networkUnknownView, true);
    unknownHeader->setText(tr("Unknown Network"));
    QLabel *unknownText = textField(m_networkUnknownView);
    unknownText->setText(tr("This scan belongs to no known network."));
    unknown->addWidget(unknownHeader);
    unknown->addWidget(unknownText);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_defaultView);
    column->addWidget(m_networkUnknownView);
    // Hidden until showNetworkScan finds a scan without a network.
    m_networkUnknownView->hide();
    // A page that could not be read, or states no address, leaves the lookup's "Unknown".
    connect(m_lookup, &ExternalAddressLookup::finished, this, [this](const QString &address) {
        // An empty answer becomes "Unknown", so the error text in
        // updateTableWithDetectedExternalIP is never reached from here.
        updateTableWithDetectedExternalIP(address.isEmpty() ? tr("Unknown") : address);
    });
    m_popover = new Popover(this, owner);
    // Only a popover made without an owner is deleted by this view's destructor.
    m_ownsPopover = !owner;
    m_popover->setObjectName(QStringLiteral("networkDetailsPopover"));
    connect(m_popover, &Popover::closed, this,
        &NetworkScannerNetworkDetailsViewController::popoverDidClose);
}

NetworkScannerNetworkDetailsViewController::~NetworkScannerNetworkDetailsViewController()
{
    // Without an owner, the popover is this view's to delete; it holds this view, which
    // leaves it first. With one, this view goes as the popover goes.
    if (Popover *unowned = m_ownsPopover ? m_popover.data() : nullptr) {
        // Clearing first means nothing reaches the popover through m_popover while it is being
        // torn down. Taking this view out of it stops the popover's deletion from deleting this
        // view a second time while its destructor runs.
        m_popover.clear();
        setParent(nullptr);
        delete unowned;
    }
}

ZQNetworkScan *NetworkScannerNetworkDetailsViewController::networkScan() const
{
    return m_networkScan;
}

void NetworkScannerNetworkDetailsViewController::setNetworkScan(ZQNetworkScan *scan)
{
    // The same scan again neither cancels a running lookup nor redraws.
    if (scan == m_networkScan)
        return;
    m_lookup->cancel(); // an answer about another scan's moment is not this one's
    m_networkScan = scan;
    // An open popover shows the new scan at once: one opened while the first scan ran said
    // the network was unknown, and would go on saying so after the scan had found it.
    if (popover())
        showNetworkScan();
}

Popover *NetworkScannerNetworkDetailsViewController::popover() const
{
    // A popover that exists but is hidden counts as none, so callers only refresh what the user
    // can see.
    return m_popover && m_popover->isVisible() ? m_popover.data() : nullptr;
}

void NetworkScannerNetworkDetailsViewController::showDetailsPopoverWithPositioningView(
    QWidget *view)
{
    // Filled and sized before it is shown, so it opens at the size of its content.
    showNetworkScan();
    m_popover->showRelativeTo(view, Popover::Edge::Below);
}

void NetworkScannerNetworkDetailsViewController::showNetworkScan()
{
    const bool known = m_networkScan && m_networkScan->parentNetwork();
    m_defaultView->setVisible(known);
    m_networkUnknownView->setVisible(!known);
    // Rows are refilled even for an unknown network, so hidden rows never keep an earlier scan's
    // values.
    prepareUI();
    if (m_popover)
        m_popover->adjustSize();
}

void NetworkScannerNetworkDetailsViewController::popoverDidClose()
{
    // Whatever the page answers now finds nobody to show it to.
    m_lookup->cancel();
}

void NetworkScannerNetworkDetailsViewController::prepareUI()
{
    // Cancelling here keeps an answer from an earlier fill from overwriting the row this fill
    // sets.
    m_lookup->cancel();
    ZQNetworkScan *scan = m_networkScan;
    ZQNetwork *network = scan ? scan->parentNetwork() : nullptr;
    m_networkDetailsHeaderTF->setText(tr("Network Details"));
    // Without a network every count reads zero, e.g. "Hosts found: 0".
    m_hostsFoundTF->setText(
        tr("Hosts found: %1").arg(network ? network->uniqueHostsInNetwork().size() : 0));
    ZQNetworkScan *last = network ? network->lastScanOfNetwork() : nullptr;
    // Counts the hosts of the network's last scan, which need not be the scan shown.
    m_hostsOnlineTF->setText(tr("Online in last scan: %1").arg(last ? last->hosts().size() : 0));
    m_lastScanTF->setText(tr("Last scan: %1")
                              .arg(m_commonDatesFormatter.stringForObjectValue(
                                  network ? QVariant(network->lastScanned()) : QVariant())));
    m_firstSeenTF->setText(tr("First seen: %1")
                               .arg(m_commonDatesFormatter.stringForObjectValue(
                                   network ? QVariant(network->firstSeen()) : QVariant())));
    m_gatewayHeaderTF->setText(tr("Gateway"));
    ZQNetHost *gateway = scan ? scan->gateway() : nullptr;
    if (gateway) {
        ZQNetworkOverviewHostDisplayContainer *row = gateway->networkOverViewDisplayContainer();
        ZQNetworkInterface *interface = gateway->primaryNetworkInterface();
        // Empty when the gateway has no primary interface or that interface has no hardware
        // address.
        const QString mac = interface && interface->macAddress()
            ? interface->macAddress()->addressString()
            : QString();
        // The gateway's name may be the one the network gave it: one line, as the list shows it.
        m_gatewayStringTF->setText(
            tr("Gateway: %1").arg(row ? model::escapedForDisplay(row->name()) : QString()));
        m_gatewayDescriptionTF->setText(
            QStringLiteral("%1 - %2").arg(row ? row->hostIP() : QString(), mac));
    } else {
        m_gatewayStringTF->setText(tr("No gateway found..."));
        // Cleared so a previous gateway's address does not stay under "No gateway found...".
        m_gatewayDescriptionTF->clear();
    }
    const bool internet = scan && scan->hasInternetAccess();
    m_internetConnectionTF->setText(
        internet ? tr("Internet access available") : tr("No Internet access"));
    // Internet access alone is not enough: a scan without a network never starts a lookup.
    if (internet && network) {
        m_externalIPTF->setText(QStringLiteral("...")); // until the page has answered
        getExternalIP();
    } else {
        // Nothing is looked up: said at once, as a look-up that found nothing says it.
        updateTableWithDetectedExternalIP(tr("Unknown"));
    }
    m_networkSizeHeaderTF->setText(tr("Network Size"));
    // Start, end and subnet stay empty when the network or its address is missing.
    m_startIPTF->setText(network && network->startIP() ? network->startIP()->ip() : QString());
    m_endIPTF->setText(network && network->endIP() ? network->endIP()->ip() : QString());
    m_subnetIPTF->setText(network ? network->subnet() : QString());
}

void NetworkScannerNetworkDetailsViewController::getExternalIP()
{
    // The answer comes back through the finished signal connected in the constructor.
    m_lookup->fetch();
}

void NetworkScannerNetworkDetailsViewController::updateTableWithDetectedExternalIP(
    const QString &address)
{
    m_externalIPTF->setText(
        address.isEmpty() ? tr("Error retrieving external IP...") : tr("External IP: ") + address);
}
