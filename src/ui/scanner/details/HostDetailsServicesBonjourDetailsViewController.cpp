#include "ui/scanner/details/HostDetailsServicesBonjourDetailsViewController.h"

#include "model/entities/ZQNetService.h"
#include "scan/details/HostDetailsData.h"
#include "scan/portscan/ZQNetHostHelpers.h"
#include "ui/widgets/ImageStore.h"
#include "ui/widgets/ZQTableView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Rows are dragged out as plain text: the first dragged row's text.
class DetailTable : public ZQTableWidget
{
public:
    using ZQTableWidget::ZQTableWidget;

protected:
    QMimeData *mimeData(const QList<QTableWidgetItem *> &items) const override
    {
        auto *data = new QMimeData;
        if (!items.isEmpty())
            data->setText(items.first()->text());
        return data;
    }
    QStringList mimeTypes() const override { return { QStringLiteral("text/plain") }; }
};

// What stands in the field is opened as typed, but only as an address with a scheme: an empty
// or unparsable text (a host name that makes no link) opens nothing.
bool opensALink(const QString &typed)
{
    const QString text = typed.trimmed();
    const QUrl url(text, QUrl::StrictMode);
    return !text.isEmpty() && url.isValid() && !url.scheme().isEmpty();
}

} // namespace

HostDetailsServicesBonjourDetailsViewController::HostDetailsServicesBonjourDetailsViewController(
    QWidget *parent)
    : QWidget(parent)
    , m_table(new DetailTable(this))
    , m_connectToServiceView(new QWidget(this))
    , m_connectTypeIconView(new QLabel(m_connectToServiceView))
    , m_connectURLTF(new QLineEdit(m_connectToServiceView))
    , m_connectButton(new QPushButton(tr("Connect"), m_connectToServiceView))
{
    setObjectName(QStringLiteral("bonjourDetails"));
    resize(364, 424);
    m_table->setObjectName(QStringLiteral("serviceWatchEntrysTable"));
    m_table->setColumnCount(1);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setDragEnabled(true);
    m_table->setDragDropMode(QAbstractItemView::DragOnly);
    m_table->setDefaultDropAction(Qt::CopyAction);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_connectTypeIconView->setFixedSize(32, 32);
    m_connectURLTF->setObjectName(QStringLiteral("connectURLTF"));
    m_connectButton->setObjectName(QStringLiteral("connectButton"));
    connect(m_connectButton, &QPushButton::clicked, this,
        &HostDetailsServicesBonjourDetailsViewController::connectToServiceButtonPressed);
    // Connect is offered only for what it would open, as the Bonjour browser offers it.
    connect(m_connectURLTF, &QLineEdit::textChanged, this,
        [this](const QString &text) { m_connectButton->setEnabled(opensALink(text)); });
    m_connectButton->setEnabled(false);
    // Return is the Connect button's key wherever the focus is in the popover.
    auto *enter = new QShortcut(QKeySequence(Qt::Key_Return), this);
    enter->setContext(Qt::WidgetWithChildrenShortcut);
    connect(enter, &QShortcut::activated, this,
        &HostDetailsServicesBonjourDetailsViewController::connectToServiceButtonPressed);
    auto *connectRow = new QHBoxLayout(m_connectToServiceView);
    connectRow->setContentsMargins(0, 0, 0, 0);
    connectRow->addWidget(m_connectTypeIconView);
    connectRow->addWidget(m_connectURLTF, 1);
    connectRow->addWidget(m_connectButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_connectToServiceView);
    hideConnectToServiceView();
    syncUI();
}

void HostDetailsServicesBonjourDetailsViewController::setServiceToWatch(ZQNetService *service)
{
    if (service == m_serviceToWatch)
        return;
    m_txtDataArray.clear();
    m_serviceToWatch = service;
    if (service && ZQNetHostHelpers::canConnectWithServiceType(service->type()))
        showConnectToServiceView();
    else
        hideConnectToServiceView();
    syncUI();
}

void HostDetailsServicesBonjourDetailsViewController::syncUI()
{
    parseTXTDataOfService();
}

void HostDetailsServicesBonjourDetailsViewController::parseTXTDataOfService()
{
    m_txtDataArray = hostdetails::txtLines(m_serviceToWatch);
    const hostdetails::BonjourDetailRows rows
        = hostdetails::bonjourDetailRows(m_serviceToWatch, m_txtDataArray);
    m_rowDataArray = rows.rows;
    m_groupRowsIndexSet = rows.groupRows;
    if (m_serviceToWatch && ZQNetHostHelpers::canConnectWithServiceType(m_serviceToWatch->type()))
        setupConnectToServiceView();

    m_table->setRowCount(m_rowDataArray.size());
    const QColor alternate = palette().color(QPalette::AlternateBase);
    int sinceGroup = 0;
    for (int row = 0; row < m_rowDataArray.size(); ++row) {
        auto *item = new QTableWidgetItem(m_rowDataArray.at(row));
        const bool group = m_groupRowsIndexSet.contains(row);
        if (group) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            item->setFlags(Qt::ItemIsEnabled);
            sinceGroup = 0;
        } else {
            ++sinceGroup;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
            if (sinceGroup % 2 == 0)
                item->setBackground(alternate);
        }
        m_table->setItem(row, 0, item);
        m_table->setRowHeight(row, group ? GroupRowHeight : RowHeight);
    }
}

void HostDetailsServicesBonjourDetailsViewController::setupConnectToServiceView()
{
    const QString serviceName
        = ZQNetHostHelpers::serviceNameStringFromServiceType(m_serviceToWatch->type());
    const QString icon = ZQNetHostHelpers::iconNameForBonjourServiceType(serviceName);
    if (!icon.isEmpty()) {
        m_connectTypeIconName = icon;
        m_connectTypeIconView->setPixmap(ui::ImageStore::pixmap(icon, QSize(32, 32)));
    }
    m_connectURLTF->setText(ZQNetHostHelpers::launchURLForZQNetService(m_serviceToWatch));
}

void HostDetailsServicesBonjourDetailsViewController::showConnectToServiceView()
{
    m_connectToServiceView->show();
}

void HostDetailsServicesBonjourDetailsViewController::hideConnectToServiceView()
{
    m_connectToServiceView->hide();
}

void HostDetailsServicesBonjourDetailsViewController::connectToServiceButtonPressed()
{
    if (!m_serviceToWatch || !ZQNetHostHelpers::canConnectWithServiceType(m_serviceToWatch->type()))
        return;
    const QString text = m_connectURLTF->text().trimmed();
    if (!opensALink(text))
        return;
    if (m_urlOpener)
        m_urlOpener(text);
}

void HostDetailsServicesBonjourDetailsViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_connectButton->setDefault(true);
    m_connectButton->setAutoDefault(true);
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
}
