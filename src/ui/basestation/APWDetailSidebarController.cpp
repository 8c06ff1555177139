#include "ui/basestation/APWDetailSidebarController.h"

#include "basestation/APBSDeviceUtilities.h"
#include "basestation/APBSRepresentation.h"
#include "basestation/ZedAdedIzuvuDevice.h"
#include "platform/NotificationCenter.h"
#include "ui/widgets/ImageStore.h"
#include "ui/widgets/ZQMultipleTextFieldsOutlineView.h"

#include <algorithm>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

APBSCapabilityView::APBSCapabilityView(QWidget *parent)
    : QWidget(parent)
    , m_stateImage(new QLabel(this))
    , m_label(new QLabel(this))
{
    m_stateImage->setGeometry(0, 0, 20, 20);
    m_label->setGeometry(20, 0, 200, 20);
    QFont font = m_label->font();
    font.setPointSize(14);
    m_label->setFont(font);
    // As wide as the longest state needs, whatever the state: the sidebar, and the charts and
    // the clients table beside it, keep their widths while the states settle.
    int widest = 0;
    for (int state = 0; state <= 4; ++state)
        widest
            = std::max(widest, QFontMetrics(font).horizontalAdvance(statusStringForState(state)));
    setMinimumSize(20 + widest + 4, 20);
    setCapabilityStatus(3);
}

QString APBSCapabilityView::statusStringForState(int state)
{
    switch (state) {
    case 0:
        return tr("Inactive");
    case 1:
        return tr("Active");
    case 2:
        return tr("Unavailable");
    case 4:
        return tr("Checking...");
    default:
        return tr("Unknown");
    }
}

void APBSCapabilityView::setCapabilityStatus(int state)
{
    if (state == m_capabilityStatus)
        return;
    m_capabilityStatus = state;
    m_statusString = statusStringForState(state);
    m_stateImageName = state == 1 ? QStringLiteral("apwCapabilityIndicatorActive")
                                  : QStringLiteral("apwCapabilityIndicatorInactive");
    m_label->setText(m_statusString);
    m_stateImage->setPixmap(ui::ImageStore::pixmap(m_stateImageName, QSize(20, 20)));
    update();
}

APWDetailSidebarController::APWDetailSidebarController(QWidget *parent)
    : QWidget(parent)
    , m_diskSharing(new APBSCapabilityView)
    , m_airTunes(new APBSCapabilityView)
    , m_guestWiFi(new APBSCapabilityView)
    , m_wifi(new APBSCapabilityView)
    , m_v4TitleTF(new QLabel(tr("IPv4 Addresses")))
    , m_v6TitleTF(new QLabel(tr("IPv6 Addresses")))
    , m_v4(new ZQMultipleTextFieldsOutlineView)
    , m_v6(new ZQMultipleTextFieldsOutlineView)
{
    setObjectName(QStringLiteral("APWDetailSidebarController"));
    auto *layout = new QVBoxLayout(this);
    // The pane's own margin and spacing lie around it already.
    layout->setContentsMargins(0, layout->contentsMargins().top(), 0,
        layout->contentsMargins().bottom());
    const auto box = [&](const QString &title, APBSCapabilityView *view) {
        auto *group = new QGroupBox(title);
        auto *inner = new QVBoxLayout(group);
        inner->addWidget(view);
        layout->addWidget(group);
        return group;
    };
    auto *ipConfig = new QWidget;
    auto *ipLayout = new QVBoxLayout(ipConfig);
    ipLayout->setContentsMargins(0, 0, 0, 0);
    ipLayout->addWidget(m_v4TitleTF);
    ipLayout->addWidget(m_v4);
    ipLayout->addWidget(m_v6TitleTF);
    ipLayout->addWidget(m_v6);
    layout->addWidget(ipConfig);
    box(tr("Wi-Fi"), m_wifi);
    m_boxGuestWiFi = box(tr("Guest Wi-Fi"), m_guestWiFi);
    m_boxDiskSharing = box(tr("Disk Sharing"), m_diskSharing);
    m_boxAirTunes = box(tr("AirTunes"), m_airTunes);
    layout->addStretch();
    // The polling settles the capabilities cycle by cycle.
    platform::NotificationCenter::defaultCenter().addObserver(
        APBSStateEngine::kDidUpdateStateNotification,
        [this](const platform::Notification &) { refresh(); }, this);
}

void APWDetailSidebarController::setApwDevice(ZedAdedIzuvuDevice *device)
{
    if (device != m_apwDevice) {
        for (const auto &c : std::as_const(m_connections))
            disconnect(c);
        m_connections.clear();
        m_apwDevice = device;
        if (device) {
            APBSRepresentation *apbs = device->deviceRepresentation();
            m_connections << connect(apbs, &APBSRepresentation::capabilitiesChanged, this,
                &APWDetailSidebarController::refresh);
            m_connections << connect(apbs, &APBSRepresentation::interfacesChanged, this,
                &APWDetailSidebarController::refresh);
            m_connections << connect(device, &ZedAdedIzuvuDevice::deviceChanged, this,
                &APWDetailSidebarController::refresh);
        }
    }
    // Boxes of capabilities the model does not have are hidden.
    const int model = device ? int(std::clamp<qint64>(device->syAp(), -1, qint64(1) << 30)) : -1;
    m_boxDiskSharing->setVisible(APBSDeviceUtilities::canDiskSharingForSyAP(model));
    m_boxGuestWiFi->setVisible(APBSDeviceUtilities::canGuestWiFiForSyAP(model));
    m_boxAirTunes->setVisible(APBSDeviceUtilities::canAirTunesForSyAP(model));
    refresh();
}

void APWDetailSidebarController::refresh()
{
    ZedAdedIzuvuDevice *device = m_apwDevice;
    // The fields are placed 16 points apart from the top; the view takes their height and
    // the sidebar's width. IPv4 addresses are shown whole, so the sidebar is at least as wide
    // as the longest; an IPv6 address, scoped link-local ones above all, would make it about
    // twice as wide and take the room of the pane beside it, so it is cut to what the other
    // texts leave (whole in its tooltip).
    const auto fill = [](ZQMultipleTextFieldsOutlineView *view, const QStringList &values,
                          bool whole) {
        view->setDataValues(values);
        view->setMinimumWidth(whole ? view->widestFieldWidth() : 0);
        view->setFixedHeight(16 * int(values.size()) + 4);
    };
    if (device) {
        APBSRepresentation *apbs = device->deviceRepresentation();
        m_diskSharing->setCapabilityStatus(apbs->diskSharingActive());
        m_airTunes->setCapabilityStatus(apbs->airTunesActive());
        m_guestWiFi->setCapabilityStatus(apbs->wifiStatus()->guestWiFiActive());
        m_wifi->setCapabilityStatus(apbs->wifiStatus()->wifiInterfaceStatus());
        fill(m_v4, device->v4IPAddresses(), true);
        fill(m_v6, device->v6IPAddresses(), false);
    } else {
        for (APBSCapabilityView *view : { m_diskSharing, m_airTunes, m_guestWiFi, m_wifi })
            view->setCapabilityStatus(3);
        fill(m_v4, {}, true);
        fill(m_v6, {}, false);
    }
    // Stacked now, not once the event loop gets to the layout: a pane drawn straight after a
    // display update kept the room of boxes just hidden, and a grown address list ran into
    // the title below it.
    m_v4->parentWidget()->layout()->activate();
    layout()->activate();
}
