#include "ui/basestation/ZedAdedIzuvuDetailController.h"

#include "basestation/APBSClient.h"
#include "basestation/APBSDeviceUtilities.h"
#include "basestation/APBSRepresentation.h"
#include "basestation/APWConfigurationURL.h"
#include "basestation/BaseStationContract.h"
#include "basestation/MACAddressFormatterValueTransformer.h"
#include "basestation/ZedAdedIzuvuDevice.h"
#include "model/entities/NameText.h"
#include "model/env/ZQIconInterface.h"
#include "platform/DateFormats.h"
#include "platform/NotificationCenter.h"
#include "ui/basestation/APWClientsController.h"
#include "ui/basestation/APWDebugWindow.h"
#include "ui/basestation/APWDetailSidebarController.h"
#include "ui/basestation/APWInterfacesViewController.h"
#include "ui/basestation/APWPlotViews.h"
#include "ui/basestation/APWPortMappingsViewController.h"
#include "ui/basestation/APWTypeViewController.h"
#include "ui/basestation/ZedAdedIzuvuEntryCell.h"
#include "ui/basestation/ZedAdedIzuvuMiscController.h"
#include "ui/editor/EditNameAndIconManager.h"
#include "ui/widgets/DesktopLinks.h"
#include "ui/widgets/LinkNotOpenedAlert.h"
#include "ui/widgets/ZQTableView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace c = basestation::contract;

const QString ZedAdedIzuvuDetailController::kShowUnsupportedNotification
    = QStringLiteral("ShowAirportTypeUnsupportedViewRequested");
const QString ZedAdedIzuvuDetailController::kHideUnsupportedNotification
    = QStringLiteral("HideAirportTypeUnsupportedViewRequested");

ZedAdedIzuvuDetailController::ZedAdedIzuvuDetailController(QWidget *parent)
    : QWidget(parent)
    , m_nameTextField(new ZQTextFieldAsButtonView)
    , m_shadedIconView(new ShadedIconView)
    , m_iconImageView(new QLabel)
    , m_notAnsweringTF(new QLabel)
    , m_systemStatusBubble(new QLabel)
    , m_systemStatusTF(new QLabel)
    , m_tabs(new QTabWidget)
    , m_typeViewPage(new QWidget)
    , m_clientsTabController(new APWClientsController)
    , m_sidebar(new APWDetailSidebarController)
    , m_airportUtilityButton(new QPushButton(tr("Open AirPort Utility")))
{
    setObjectName(QStringLiteral("ZedAdedIzuvuDetailController"));
    setUrlOpener({});
    m_nameTextField->setDelegate(this);
    m_nameTextField->setOnMousOverActive(true);
    m_nameTextField->setFontSize(kTitleFontSize);
    m_nameTextField->installEventFilter(this);
    connect(m_nameTextField, &ZQTextFieldAsButtonView::labelTextChanged, this,
        &ZedAdedIzuvuDetailController::fitTitle);
    m_shadedIconView->setDelegate(this);
    // Only the name reacts to clicks.
    m_shadedIconView->setMouseTrackingActive(false);
    m_shadedIconView->setFixedSize(64, 64);
    m_iconImageView->setFixedSize(128, 128);

    // Throughput (0) and clients (1). The throughput view is made for each display, so
    // its page only holds it.
    auto *typeViewLayout = new QVBoxLayout(m_typeViewPage);
    typeViewLayout->setContentsMargins(0, 0, 0, 0);
    m_tabs->addTab(m_typeViewPage, tr("Throughput"));
    m_tabs->addTab(m_clientsTabController, tr("Clients"));
    connect(m_tabs, &QTabWidget::currentChanged, this,
        &ZedAdedIzuvuDetailController::tabViewDidSelectTabViewItem);

    // The name has the header to itself: a station's name, often its DNS name, needs the room.
    // The station's status goes under it in words: the list row has only its bubble.
    m_systemStatusTF->setObjectName(QStringLiteral("systemStatusTF"));
    m_systemStatusTF->setTextFormat(Qt::PlainText);
    // One line high: the name above keeps the header's height for its large type.
    m_systemStatusTF->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_systemStatusBubble->setFixedSize(16, 16);
    auto *status = new QHBoxLayout;
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(4);
    status->addWidget(m_systemStatusBubble);
    status->addWidget(m_systemStatusTF, 1);
    auto *title = new QVBoxLayout;
    title->setSpacing(0);
    title->addWidget(m_nameTextField);
    title->addLayout(status);
    auto *header = new QHBoxLayout;
    header->addWidget(m_shadedIconView);
    header->addLayout(title, 1);
    auto *main = new QVBoxLayout;
    main->addLayout(header);
    main->addWidget(makeDetailButtons());
    // Without it the charts would show a station that stopped answering as one without
    // traffic.
    m_notAnsweringTF->setObjectName(QStringLiteral("notAnsweringTF"));
    m_notAnsweringTF->setTextFormat(Qt::PlainText);
    m_notAnsweringTF->setWordWrap(true);
    m_notAnsweringTF->setAutoFillBackground(true);
    m_notAnsweringTF->setMargin(4);
    shadeNotAnswering();
    m_notAnsweringTF->hide();
    main->addWidget(m_notAnsweringTF);
    main->addWidget(m_tabs, 1);
    // The model's picture heads the sidebar, which has height to spare, so the charts and the
    // clients table get it.
    auto *side = new QVBoxLayout;
    side->addWidget(m_iconImageView, 0, Qt::AlignHCenter);
    side->addWidget(m_airportUtilityButton, 0, Qt::AlignHCenter);
    side->addWidget(m_sidebar, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(main, 1);
    layout->addLayout(side);
    connect(m_airportUtilityButton, &QPushButton::clicked, this,
        &ZedAdedIzuvuDetailController::airportUtilityButtonPressed);
}

void ZedAdedIzuvuDetailController::setApwDevice(ZedAdedIzuvuDevice *device)
{
    if (device != m_apwDevice) {
        disconnect(m_nameBinding);
        m_apwDevice = device;
        m_clientsTabController->setApbsRepresentation(
            device ? device->deviceRepresentation() : nullptr);
        m_nameTextField->setLabelText(
            device ? model::escapedForDisplay(device->name()) : QString());
        if (device)
            m_nameBinding
                = connect(device, &ZedAdedIzuvuDevice::deviceChanged, this, [this, device] {
                      m_nameTextField->setLabelText(model::escapedForDisplay(device->name()));
                      showIcon(device->iconName());
                      showSystemStatus();
                  });
        showSystemStatus();
        for (const QMetaObject::Connection &binding : std::as_const(m_answeringBindings))
            disconnect(binding);
        m_answeringBindings.clear();
        if (device) {
            APBSRepresentation *apbs = device->deviceRepresentation();
            m_answeringBindings << connect(apbs, &APBSRepresentation::answeringChanged, this,
                &ZedAdedIzuvuDetailController::showWhetherAnswering);
            m_answeringBindings << connect(apbs, &APBSRepresentation::monitoringChanged, this,
                &ZedAdedIzuvuDetailController::showWhetherAnswering);
        }
        showWhetherAnswering();
    }
    postWarningRequest();
}

void ZedAdedIzuvuDetailController::showWhetherAnswering()
{
    ZedAdedIzuvuDevice *device = m_apwDevice;
    APBSRepresentation *apbs = device ? device->deviceRepresentation() : nullptr;
    const bool silent = apbs && apbs->isMonitoring() && !apbs->answering();
    if (silent) {
        const QDateTime last = apbs->lastReplyTime();
        m_notAnsweringTF->setText(last.isValid()
                ? tr("The base station has not answered since %1. Its rates are not measured "
                     "until it answers again.")
                      .arg(platform::shortTime(last.time()))
                : tr("The base station does not answer."));
    }
    m_notAnsweringTF->setVisible(silent);
}

void ZedAdedIzuvuDetailController::showSystemStatus()
{
    ZedAdedIzuvuDevice *device = m_apwDevice;
    m_systemStatusTF->setText(device ? device->systemStatusDescription() : QString());
    QPixmap bubble(m_systemStatusBubble->size() * devicePixelRatio());
    bubble.setDevicePixelRatio(devicePixelRatio());
    bubble.fill(Qt::transparent);
    if (device) {
        QPainter painter(&bubble);
        ZedAdedIzuvuEntryCell::drawStatusBubble(&painter,
            QRectF(QPointF(0, 0), m_systemStatusBubble->size()), device->systemStatusImageName());
    }
    m_systemStatusBubble->setPixmap(bubble);
}

void ZedAdedIzuvuDetailController::shadeNotAnswering()
{
    // An amber mixed into the window's ground, with its brown text moved away from it until it
    // reads: a pale yellow in a light window as before, a dark amber in a dark one, where a fixed
    // pale strip glared.
    ui::setGroundAndText(m_notAnsweringTF,
        ui::mixColors(palette().color(QPalette::Window), QColor(255, 193, 7), 0.3),
        QColor(90, 60, 0));
}

void ZedAdedIzuvuDetailController::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        shadeNotAnswering();
}

bool ZedAdedIzuvuDetailController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_nameTextField && event->type() == QEvent::Resize)
        fitTitle();
    return QWidget::eventFilter(watched, event);
}

// A name too long for the header at the title's size (a station named after its DNS name, in
// the default window) is set a little smaller; only one too long even then is cut short.
void ZedAdedIzuvuDetailController::fitTitle()
{
    float size = kTitleFontSize;
    const QString text = m_nameTextField->labelText();
    const int room = m_nameTextField->width();
    m_nameTextField->setFontSize(size);
    while (size > kTitleMinimumFontSize
        && QFontMetrics(m_nameTextField->labelFont()).horizontalAdvance(text) > room) {
        size -= 1;
        m_nameTextField->setFontSize(size);
    }
    m_nameTextField->update();
}

void ZedAdedIzuvuDetailController::postWarningRequest()
{
    ZedAdedIzuvuDevice *device = m_apwDevice;
    const qint64 model = device ? device->syAp() : -1;
    // A model code still unknown (-1) counts as one that cannot be monitored.
    const bool supported = !device
        || (model >= 0 && model <= std::numeric_limits<int>::max()
            && APBSDeviceUtilities::zedadedIzuvuAvailableForSyAp(int(model)));
    platform::NotificationCenter::defaultCenter().post(
        supported ? kHideUnsupportedNotification : kShowUnsupportedNotification, this);
}

void ZedAdedIzuvuDetailController::updateDisplay()
{
    ZedAdedIzuvuDevice *device = m_apwDevice;
    updateTypeViewForDevice(device);
    m_sidebar->setApwDevice(device);
    showIcon(device ? device->iconName() : QString());
    postWarningRequest();
}

void ZedAdedIzuvuDetailController::showIcon(const QString &iconName)
{
    m_iconImageView->setPixmap(iconName.isEmpty()
            ? QPixmap()
            : ZQIconInterface::icnsImageForImageName(iconName).pixmap(128, 128));
    m_shadedIconView->setIconName(iconName);
}

APWTypeViewController *ZedAdedIzuvuDetailController::typeViewController() const
{
    return m_typeViewController;
}

void ZedAdedIzuvuDetailController::updateTypeViewForDevice(ZedAdedIzuvuDevice *device)
{
    // Deleted at once, not later: its charts must not follow the interfaces any longer.
    delete m_typeViewController.data();
    m_typeViewController = device
        ? APWTypeViewController::viewControllerForSyAP(device->deviceRepresentation()).release()
        : nullptr;
    if (m_typeViewController) {
        m_typeViewPage->layout()->addWidget(m_typeViewController);
        // Shown now, not when the layout gets to it, so the page is never drawn empty.
        m_typeViewController->show();
    }
    m_clientsTabController->setApbsRepresentation(
        device ? device->deviceRepresentation() : nullptr);
}

void ZedAdedIzuvuDetailController::tabViewDidSelectTabViewItem(int index)
{
    if (index == 0 && m_typeViewController && m_typeViewController->wifiPlotView())
        m_typeViewController->wifiPlotView()->update();
}

void ZedAdedIzuvuDetailController::setUrlOpener(std::function<bool(const QUrl &)> opener)
{
    if (!opener)
        opener = [this](const QUrl &url) {
            return ui::openLink(
                url, this, [this, url](ui::LinkNotOpened why) { sayLinkNotOpened(url, why); });
        };
    m_openUrl = std::move(opener);
}

void ZedAdedIzuvuDetailController::airportUtilityButtonPressed()
{
    ZedAdedIzuvuDevice *device = m_apwDevice;
    if (!device)
        return;
    const QString waMA = device->deviceRepresentation()->txtData().value(c::kTxtWanMac);
    const QUrl url = apwConfigurationURL(device->name(), waMA);
    if (!m_openUrl(url))
        sayLinkNotOpened(url, ui::LinkNotOpened::NoApplication);
}

void ZedAdedIzuvuDetailController::sayLinkNotOpened(const QUrl &url, ui::LinkNotOpened why)
{
    // Without a handler for the link the click would do nothing a user could see.
    delete m_openFailedAlert.data();
    m_openFailedAlert = ui::showLinkNotOpenedAlert(window(), tr("Open AirPort Utility"), url, why,
        tr("Set up an application for “%1:” links to configure the base station "
           "from here.")
            .arg(url.scheme()));
}

void ZedAdedIzuvuDetailController::showEditNameIconWindow()
{
    ZedAdedIzuvuDevice *device = m_apwDevice;
    if (!device || device->uniqueIdentifier().isEmpty())
        return; // the saved name is keyed by the identifier
    // The editor keeps a client's name and icon under its hardware address: the station's
    // identifier is one, and the device reads them back from there.
    auto client = std::make_shared<APBSClient>();
    client->setMacAddress(
        MACAddressFormatterValueTransformer::transformedValue(device->uniqueIdentifier()));
    client->setName(device->name());
    client->setIconName(device->iconName());
    // That client is the editor's alone: Undo and Redo of the rename name the station itself,
    // which reads its saved name only as its record comes anew.
    EditNameAndIconManager::showEditingPopoverForAPBSClient(client, m_nameTextField, this,
        [station = QPointer<ZedAdedIzuvuDevice>(device)](
            const QString &name, const QString &iconName) {
            if (station)
                station->applyUserAssignedNameAndIcon(name, iconName);
        });
}

void ZedAdedIzuvuDetailController::confirmedNameIconChangeForObject(
    const editor::EditedObject &, const QString &newName, const QString &newIconName)
{
    ZedAdedIzuvuDevice *device = m_apwDevice;
    if (!device)
        return;
    // Taken from the editor, not read back: the editor saved in its own context, and the
    // shared one the device reads still holds the name from before until the save is merged
    // into it. Read back now, the station kept its old name.
    device->applyUserAssignedNameAndIcon(newName, newIconName);
    showIcon(device->iconName());
}

// ---- detail popovers and debug window ----

QWidget *ZedAdedIzuvuDetailController::makeDetailButtons()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_deviceDetailsButton = new QPushButton(tr("Details"));
    m_interfaceOverviewButton = new QPushButton(tr("Interfaces"));
    m_portMappingsButton = new QPushButton(tr("Port Mappings"));
    m_debugInfoButton = new QPushButton(tr("Debug"));
    for (QPushButton *b : { m_deviceDetailsButton, m_interfaceOverviewButton, m_portMappingsButton,
             m_debugInfoButton })
        layout->addWidget(b);
    layout->addStretch(1);
    connect(m_deviceDetailsButton, &QPushButton::clicked, this,
        [this] { showDeviceDetails(m_deviceDetailsButton); });
    connect(m_interfaceOverviewButton, &QPushButton::clicked, this,
        [this] { showInterfaceOverview(m_interfaceOverviewButton); });
    connect(m_portMappingsButton, &QPushButton::clicked, this,
        [this] { showPortMappings(m_portMappingsButton); });
    connect(m_debugInfoButton, &QPushButton::clicked, this,
        &ZedAdedIzuvuDetailController::debugInfoButtonPressed);
    return row;
}

ZedAdedIzuvuMiscController *ZedAdedIzuvuDetailController::miscController()
{
    if (!m_miscController)
        m_miscController = new ZedAdedIzuvuMiscController(this);
    return m_miscController;
}

APWInterfacesViewController *ZedAdedIzuvuDetailController::interfacesController()
{
    if (!m_interfacesController)
        m_interfacesController = new APWInterfacesViewController(this);
    return m_interfacesController;
}

APWPortMappingsViewController *ZedAdedIzuvuDetailController::portMappingsController()
{
    if (!m_portMappingsController)
        m_portMappingsController = new APWPortMappingsViewController(this);
    return m_portMappingsController;
}

// Each popover shows the pane's current device, anchored at the pressed button.
void ZedAdedIzuvuDetailController::showDeviceDetails(QWidget *sender)
{
    miscController()->setApwDevice(m_apwDevice);
    miscController()->showDetailsPopoverWithPositioningView(sender);
}

void ZedAdedIzuvuDetailController::showInterfaceOverview(QWidget *sender)
{
    interfacesController()->setApwDevice(m_apwDevice);
    interfacesController()->showDetailsPopoverWithPositioningView(sender);
}

void ZedAdedIzuvuDetailController::showPortMappings(QWidget *sender)
{
    portMappingsController()->setApwDevice(m_apwDevice);
    portMappingsController()->showDetailsPopoverWithPositioningView(sender);
}

void ZedAdedIzuvuDetailController::debugInfoButtonPressed()
{
    APWDebugWindow::sharedAPWDebuggerWindow()->setApwDevice(m_apwDevice);
}
