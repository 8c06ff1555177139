/*
 * Builds and fills a popover of a base station's network details: a grid with the model's icon on
 * the left, four titled address lists beside it and the back-panel image below. makeContentView
 * creates the widgets and keeps them in guarded pointers, and contentViewGone clears those
 * pointers when the content view is dropped. showDetailsPopoverWithPositioningView loads both
 * images for the device's type before the base class places the popover. fill writes the current
 * addresses into the lists, and empties all four when there is no device.
 */
#include "ui/basestation/ZedAdedIzuvuMiscController.h"

#include "basestation/APBSDeviceUtilities.h"
#include "basestation/ZedAdedIzuvuDevice.h"
#include "model/env/ZQIconInterface.h"
#include "ui/widgets/ZQMultipleTextFieldsOutlineView.h"

#include <algorithm>

#include <QGridLayout>
#include <QLabel>

namespace {

// Every address list has this width; only its height depends on the number of values.
constexpr int kListWidth = 260;

// The list's fields are laid out 16 points apart at its width when the values are set.
void setValues(ZQMultipleTextFieldsOutlineView *list, const QStringList &values)
{
    // The widget pointers are null after contentViewGone, so a fill without a content view changes
    // nothing.
    if (!list)
        return;
    // The height is 16 per value plus 2, with an 18-point floor so an empty list keeps room for
    // one row: three values give 50, and none give 18.
    list->setFixedSize(kListWidth, std::max(18, 16 * int(values.size()) + 2));
    list->setDataValues(values);
}

// The tool reports one server as text and several as a list.
QStringList dnsServers(const std::optional<APBSNetworkInterfaceStatus> &wan)
{
    // No WAN status, or a DNS value that is not valid, gives an empty list.
    if (!wan || !wan->dnsServer.isValid())
        return {};
    return wan->dnsServer.toStringList();
}

QLabel *title(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

QWidget *ZedAdedIzuvuMiscController::makeContentView()
{
    auto *content = new QWidget;
    m_internalV4IPList = new ZQMultipleTextFieldsOutlineView;
    m_externalV4IPList = new ZQMultipleTextFieldsOutlineView;
    m_v6IPList = new ZQMultipleTextFieldsOutlineView;
    m_dnsServersList = new ZQMultipleTextFieldsOutlineView;
    m_iconImageView = new QLabel;
    m_iconImageView->setFixedSize(64, 64);
    m_backsideImageView = new QLabel;
    m_backsideImageView->setMinimumHeight(48);

    auto *grid = new QGridLayout(content);
    // The icon spans the four title rows in column 0, titles go in column 1 and lists in column 2.
    grid->addWidget(m_iconImageView, 0, 0, 4, 1, Qt::AlignTop);
    int row = 0;
    for (const auto &[text, list] :
        { std::pair { tr("Internal IPv4 Address"), m_internalV4IPList.data() },
            std::pair { tr("External IPv4 Address"), m_externalV4IPList.data() },
            std::pair { tr("IPv6 Addresses"), m_v6IPList.data() },
            std::pair { tr("DNS Servers"), m_dnsServersList.data() } }) {
        grid->addWidget(title(text), row, 1, Qt::AlignTop);
        grid->addWidget(list, row, 2, Qt::AlignTop);
        ++row;
    }
    // After the loop row is 4, so the back panel takes the row below the lists and spans all three
    // columns.
    grid->addWidget(m_backsideImageView, row, 0, 1, 3, Qt::AlignHCenter);
    return content;
}

void ZedAdedIzuvuMiscController::showDetailsPopoverWithPositioningView(QWidget *view)
{
    // The images go in before the popover is placed, so it is placed at its final size.
    makePopoverIfNeeded();
    ZedAdedIzuvuDevice *device = apwDevice();
    // With no device, both image lookups are made with an empty type.
    const QString type = device ? device->type() : QString();
    m_backsideImageName = APBSDeviceUtilities::backsideImageNameForCommonDescription(type);
    m_iconImageName = APBSDeviceUtilities::iconNameForCommonDescription(type);
    // Drawn panels keep their proportions inside this box.
    m_backsideImageView->setPixmap(
        ZQIconInterface::icnsImageForImageName(m_backsideImageName).pixmap(QSize(200, 60)));
    m_iconImageView->setPixmap(
        ZQIconInterface::icnsImageForImageName(m_iconImageName).pixmap(64, 64));
    APWDetailPopoverController::showDetailsPopoverWithPositioningView(view);
}

void ZedAdedIzuvuMiscController::fill()
{
    ZedAdedIzuvuDevice *device = apwDevice();
    if (!device) {
        // Without a device all four lists are cleared to the empty height, so no addresses of an
        // earlier device stay on screen.
        for (ZQMultipleTextFieldsOutlineView *list : { m_internalV4IPList.data(),
                 m_externalV4IPList.data(), m_v6IPList.data(), m_dnsServersList.data() })
            setValues(list, {});
        return;
    }
    setValues(m_internalV4IPList, device->v4IPAddresses());
    // "Unknown" until the port-mapping tool reported the WAN address.
    setValues(m_externalV4IPList, device->externalV4IPAddresses());
    setValues(m_v6IPList, device->v6IPAddresses());
    // The DNS servers come from the WAN interface status of the device's representation, not from
    // the device itself.
    setValues(m_dnsServersList, dnsServers(device->deviceRepresentation()->wanInterfaceStatus()));
}

void ZedAdedIzuvuMiscController::contentViewGone()
{
    // Resets every widget pointer so later fills and image loads do not reach widgets of a dropped
    // content view; the next makeContentView creates new ones.
    m_internalV4IPList = nullptr;
    m_externalV4IPList = nullptr;
    m_v6IPList = nullptr;
    m_dnsServersList = nullptr;
    m_backsideImageView = nullptr;
    m_iconImageView = nullptr;
}
