#include "ui/scanner/ScanInteractionController.h"

#include "ui/widgets/ImageStore.h"
#include "ui/widgets/ZQToolbarItem.h"

#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

ScanInteractionController::ScanInteractionController(QWidget *parent)
    : ZQViewController(parent)
    , m_sortByView(new QWidget(this))
    , m_tableViewErrorStatus(new QLabel(tr("No Scan Saved"), this))
{
    setObjectName(QStringLiteral("ScanInteractionController"));
    m_tableViewErrorStatus->setAlignment(Qt::AlignCenter);
    m_tableViewErrorStatus->setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_sortByView);
    layout->addWidget(m_tableViewErrorStatus, 1);
}

ScanInteractionController::~ScanInteractionController() = default;

void ScanInteractionController::scanNetwork() { }

void ScanInteractionController::stopScan()
{
    if (!m_scanning)
        return;
    m_scanning = false;
    if (m_delegate)
        m_delegate->scanInteractionControllerDidEndScan(this);
}

void ScanInteractionController::showScanSettings() { }

void ScanInteractionController::showNetworkDetails(QWidget *) { }

QWidget *ScanInteractionController::scanProgressView()
{
    if (!m_progressView) {
        m_progressView = new QWidget;
        auto *layout = new QVBoxLayout(m_progressView);
        layout->addStretch();
        layout->addWidget(new QProgressBar(m_progressView));
        layout->addStretch();
    }
    return m_progressView;
}

QString ScanInteractionController::mainTableViewCountString() const
{
    return tr("0 hosts found");
}

void ScanInteractionController::updateMainTableViewCountString()
{
    emit countStringChanged(QString(), false);
}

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
    }
    return m_displayModeItem;
}

ZQToolbarAdaptiveSpaceItem *ScanInteractionController::flexibleSplitViewSpacerToolbarItem()
{
    if (!m_spacerItem) {
        m_spacerItem = new ZQToolbarAdaptiveSpaceItem(
            QStringLiteral("MyFlexibleSplitViewSpacerToolbarItemIdentifer"), this);
        m_spacerItem->setLeftOffset(-100);
        // Linked to the host list column once the mode has its split view.
        m_spacerItem->setLinkedView(nullptr);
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
    if (item == m_displayModeItem)
        return false;
    return true;
}

void ScanInteractionController::zqViewDidAppear(bool) { }

void ScanInteractionController::zqViewWillDisappear(bool)
{
    emit countStringChanged(QString(), false);
}

QWidget *ScanInteractionController::zqInitialFirstResponder()
{
    return m_tableViewErrorStatus;
}

QVariantList ScanInteractionController::zqStateDataToSaveForWindowRestore()
{
    return { QVariantMap {
        { QStringLiteral("wrKey"), QStringLiteral("wrNetworkScanTableSelectedRow") },
        { QStringLiteral("valueToStore"), QVariantList { -1 } } } };
}
