#include "ui/scanner/HostDetailViewController.h"

#include "model/entities/ZQNetHost.h"
#include "platform/store/ManagedObjectContext.h"
#include "ui/editor/EditNameAndIconManager.h"
#include "ui/widgets/NoSelectionInfoViewController.h"
#include "ui/widgets/ZQAlert.h"

#include <QFormLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

QLabel *plainLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

HostDetailViewController::HostDetailViewController(QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_noSelectionView(new NoSelectionInfoViewController)
    , m_detailsView(new QWidget)
    , m_nameLabel(plainLabel(m_detailsView))
    , m_addressLabel(plainLabel(m_detailsView))
    , m_macLabel(plainLabel(m_detailsView))
    , m_typeLabel(plainLabel(m_detailsView))
{
    setObjectName(QStringLiteral("hostDetailViewController"));
    m_noSelectionView->displayMessage(tr("No Selection"));
    QFont big = m_nameLabel->font();
    big.setPixelSize(20);
    m_nameLabel->setFont(big);
    m_nameLabel->setObjectName(QStringLiteral("hostDetailName"));
    auto *column = new QVBoxLayout(m_detailsView);
    column->addWidget(m_nameLabel);
    auto *form = new QFormLayout;
    form->addRow(tr("IP Address:"), m_addressLabel);
    form->addRow(tr("MAC Address:"), m_macLabel);
    form->addRow(tr("Type:"), m_typeLabel);
    column->addLayout(form);
    column->addStretch();
    m_stack->addWidget(m_noSelectionView);
    m_stack->addWidget(m_detailsView);
    showNoSelectionView();
}

ZQNetHost *HostDetailViewController::networkHost() const
{
    return m_networkHost;
}

void HostDetailViewController::setNetworkHost(ZQNetHost *host)
{
    m_networkHost = host;
    refresh();
}

void HostDetailViewController::refresh()
{
    ZQNetHost *host = m_networkHost;
    m_nameLabel->setText(host ? host->getDisplayName() : QString());
    m_addressLabel->setText(host ? host->primaryIPAddressString() : QString());
    m_macLabel->setText(host ? host->primaryMACAddressString() : QString());
    m_typeLabel->setText(host ? host->getHostTypeString() : QString());
}

void HostDetailViewController::showEditNameIconWindow()
{
    if (!m_networkHost)
        return;
    if (!m_networkHost->macAddressIsKnown()) {
        showEditingProhibitedWithoutMACAlert();
        return;
    }
    platform::store::ManagedObjectContext *context = m_networkHost->managedObjectContext();
    if (!context)
        return;
    EditNameAndIconManager::showEditingPopoverWithNetHostID(
        context->uriForObject(m_networkHost), m_nameLabel, this);
}

void HostDetailViewController::confirmedNameIconChangeForObject(
    const editor::EditedObject &object, const QString &newName, const QString &newIconName)
{
    Q_UNUSED(object)
    Q_UNUSED(newName)
    Q_UNUSED(newIconName)
    // The editor's save reaches the main context through a merge queued on the main thread;
    // the pane shows the host once that has run.
    QMetaObject::invokeMethod(this, &HostDetailViewController::refresh, Qt::QueuedConnection);
}

void HostDetailViewController::showEditingProhibitedWithoutMACAlert()
{
    QMessageBox *box = ZQAlert::showSheetModalForWindow(window(),
        tr("Can Not Edit Icon/Name Without MAC Address"),
        tr("Could not determine the MAC address for this host. Without a MAC address a custom "
           "name or icon can not be set."),
        QMessageBox::Warning, QString(), { tr("OK") }, {}, {});
    box->setObjectName(QStringLiteral("editingProhibitedWithoutMACAlert"));
}

void HostDetailViewController::showNoSelectionView()
{
    m_stack->setCurrentWidget(m_noSelectionView);
}

void HostDetailViewController::hideNoSelectionView()
{
    m_stack->setCurrentWidget(m_detailsView);
}

bool HostDetailViewController::isShowingNoSelectionView() const
{
    return m_stack->currentWidget() == m_noSelectionView;
}
