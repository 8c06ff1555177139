/*
 * Drives the three-column Bonjour browser: a domain bar, a first column of service types or hosts,
 * a second of instances or a host's services, and a details column with a connect bar. Four
 * sort-filter proxies sit over models of the service and instance columns. rebindModels puts two
 * of them into the first two tables according to the by-host mode, and a selection in one column
 * sets what the next column watches, down to the details model. The browse and display modes are
 * kept in user defaults: the controls write them and followModeSettings reads them back. Domain
 * changes arrive through BonjourDomainList signals, which update the pop-up, the label and the
 * columns.
 */
#include "ui/bonjour/BonjourBrowserInteractionController.h"

#include "bonjour/BonjourColumns.h"
#include "bonjour/BonjourDomains.h"
#include "bonjour/BonjourServiceDetails.h"
#include "bonjour/BonjourText.h"
#include "model/env/ZQIconInterface.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "ui/bonjour/BonjourBrowserCells.h"
#include "ui/bonjour/BonjourBrowserDomainEditor.h"
#include "ui/bonjour/BonjourServicePublisherViewController.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/ShellNotifications.h"
#include "ui/widgets/DesktopLinks.h"
#include "ui/widgets/ImageStore.h"
#include "ui/widgets/LinkNotOpenedAlert.h"
#include "ui/widgets/PopUpButton.h"
#include "ui/widgets/ZQSpinningProgressIndicator.h"
#include "ui/widgets/ZQTableView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

using bonjour::BonjourListModel;
using bonjour::BonjourSortFilterModel;
using platform::dnssd::ServiceInstance;

namespace {

// Name of a dynamic property on the domain icon label that records which DomainIcon kind it shows.
const char *kDomainRole = "domainMenuKind";

// Builds a column header band with a fixed dark slate ground and near-white bold text. It returns
// the box and passes the label back through the out-parameter so the caller can retitle it later.
QWidget *headerBox(QLabel **label, const QString &text, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.262, 0.28, 0.345));
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(0.97, 0.97, 0.97));
    box->setPalette(palette);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(10, 4, 10, 4);
    *label = new QLabel(text, box);
    QFont font = (*label)->font();
    font.setBold(true);
    (*label)->setFont(font);
    layout->addWidget(*label);
    return box;
}

// Maps the first selected row of a table through its sort-filter proxy to the list model's service
// instance. Answers nothing when there is no selection model, no selection, or the table's model
// is not a proxy over a BonjourListModel.
std::optional<ServiceInstance> selectedRow(BonjourBrowserTableView *table)
{
    if (!table->selectionModel())
        return std::nullopt;
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    auto *proxy = qobject_cast<BonjourSortFilterModel *>(table->model());
    auto *list = proxy ? qobject_cast<BonjourListModel *>(proxy->sourceModel()) : nullptr;
    if (!list)
        return std::nullopt;
    // proxy is not null here, because list is only set when proxy is.
    return list->row(proxy->mapToSource(rows.first()).row());
}

// A plain tip is one line however long its text: a domain of a few hundred characters would run
// past the screen. Lines of about sixty characters, broken after a dot where the name has one,
// anywhere in a label too long for a line.
QString wrappedTip(const QString &text)
{
    const QFontMetrics metrics(QToolTip::font());
    // The width allowed per line: sixty average character widths of the tooltip font.
    const int width = 60 * metrics.averageCharWidth();
    QStringList lines;
    QString line;
    qsizetype afterDot = -1; // in `line`: the length up to and with its last dot
    for (const QChar c : text) {
        line += c;
        // A line is broken only once the character just added makes it too wide, and the size
        // check keeps at least one character on every line.
        if (line.size() > 1 && metrics.horizontalAdvance(line) > width) {
            // The cut falls after the last dot if there is one past the line's start, else before
            // the character just added. If 'x.example' overflows at its last 'e', 'x.' is emitted
            // and 'example' carries on.
            const qsizetype cut = afterDot > 0 ? afterDot : line.size() - 1;
            lines << line.left(cut);
            line.remove(0, cut);
            // Finds the last dot in the carried-over text. The search starts before the last
            // character because a dot just added is recorded by the check below. No dot gives -1 +
            // 1 = 0, which counts as none.
            afterDot = line.lastIndexOf(QLatin1Char('.'), -2) + 1;
        }
        if (c == QLatin1Char('.'))
            afterDot = line.size();
    }
    // The remainder, shorter than a line, becomes the last line; empty text gives an empty tip.
    if (!line.isEmpty())
        lines << line;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Delegates to the main constructor with the standard defaults.
BonjourBrowserInteractionController::BonjourBrowserInteractionController(QWidget *parent)
    : BonjourBrowserInteractionController(platform::UserDefaults::standard(), parent)
{ }

BonjourBrowserInteractionController::BonjourBrowserInteractionController(
    platform::UserDefaults &defaults, QWidget *parent)
    : ZQViewController(parent)
    , m_defaults(defaults)
    , m_domains(new bonjour::BonjourDomainList(defaults, this))
    , m_serviceColumn(new bonjour::BonjourServiceColumn(this))
    , m_instanceColumn(new bonjour::BonjourInstanceColumn(this))
    , m_details(new bonjour::BonjourServiceDetails(this))
    , m_servicesArrayController(new BonjourSortFilterModel(this))
    , m_hostsListController(new BonjourSortFilterModel(this))
    , m_hostsArrayController(new BonjourSortFilterModel(this))
    , m_servicesInstancesByHostArrayController(new BonjourSortFilterModel(this))
{
    setObjectName(QStringLiteral("BonjourBrowserInteractionController"));
    // First-column proxies are the services by type and the host list. Second-column proxies are
    // the instances of a type and the services of a host. rebindModels decides which pair is
    // shown.
    m_servicesArrayController->setSourceModel(m_serviceColumn->servicesModel());
    m_hostsListController->setSourceModel(m_serviceColumn->hostsModel());
    m_hostsArrayController->setSourceModel(m_instanceColumn->instancesModel());
    m_servicesInstancesByHostArrayController->setSourceModel(
        m_serviceColumn->instancesByHostModel());
    // The details model opens links through the shared opener and gets the opener's result back. A
    // failure is reported to the user through sayLinkNotOpened.
    m_details->setUrlOpener([this](const QUrl &url) {
        return ui::openLink(
            url, this, [this, url](ui::LinkNotOpened why) { sayLinkNotOpened(url, why); });
    });
    // The views must exist before setUp, which connects to them and applies the stored modes.
    buildViews();
    setUp();
}

BonjourBrowserInteractionController::~BonjourBrowserInteractionController()
{
    // Observers added in zqViewWillAppear capture this in lambdas. Removing them here stops the
    // notification center from calling into a destroyed controller.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void BonjourBrowserInteractionController::buildViews()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The domain bar: icon, cycling label, pop-up, then the modes and the publish sheet.
    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(10, 6, 10, 6);
    m_domainIcon = new QLabel(bar);
    m_domainIcon->setObjectName(QStringLiteral("domainIconImageView"));
    m_domainIcon->setFixedSize(32, 32);
    // The domain label acts as a button. Setting this as its delegate routes its mouse-up to
    // textFieldAsButtonMouseUpInside, which cycles to the next domain.
    m_nameTextField = new ZQTextFieldAsButtonView(bar);
    m_nameTextField->setObjectName(QStringLiteral("nameTextField"));
    m_nameTextField->setFontSize(23);
    m_nameTextField->setDelegate(this);
    m_nameTextField->setMinimumSize(160, 34);
    m_domainsPopUp = new PopUpButton(bar);
    m_domainsPopUp->setObjectName(QStringLiteral("domainsPopUpButton"));
    // The pop-up gets a QStandardItemModel so entries can carry kind and title data, tooltips and
    // flags. createDomainPopUpMenu casts to this model type.
    m_domainsPopUp->setModel(new QStandardItemModel(m_domainsPopUp));
    m_domainsPopUp->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_browseMode = new QComboBox(bar);
    m_browseMode->setObjectName(QStringLiteral("browseModeControl"));
    m_browseMode->addItems({ tr("By Service Type"), tr("By Host") });
    m_displayMode = new QCheckBox(tr("Raw service types"), bar);
    m_displayMode->setObjectName(QStringLiteral("displayModeControl"));
    m_publishButton = new QPushButton(tr("Services to Publish..."), bar);
    m_publishButton->setObjectName(QStringLiteral("publishButton"));
    barLayout->addWidget(m_domainIcon);
    barLayout->addWidget(m_nameTextField, 1);
    barLayout->addWidget(m_domainsPopUp);
    barLayout->addSpacing(12);
    barLayout->addWidget(m_browseMode);
    barLayout->addWidget(m_displayMode);
    barLayout->addWidget(m_publishButton);
    layout->addWidget(bar);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter, 1);

    // Builds one splitter column: a header band, the table and, when asked, a centred count label.
    // It returns the column's layout so callers can insert more widgets.
    auto column = [&](QLabel **header, const QString &title, BonjourBrowserTableView **table,
                      QLabel **count, bool details) {
        auto *box = new QWidget(splitter);
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        v->addWidget(headerBox(header, title, box));
        *table = new BonjourBrowserTableView(details, box);
        v->addWidget(*table, 1);
        if (count) {
            *count = new QLabel(box);
            (*count)->setAlignment(Qt::AlignCenter);
            v->addWidget(*count);
        }
        splitter->addWidget(box);
        return v;
    };
    column(&m_firstHeader, tr("Service Type"), &m_firstTable, &m_firstCount, false);
    m_firstCount->setObjectName(QStringLiteral("firstCollumCountLabel"));
    QVBoxLayout *second
        = column(&m_secondHeader, tr("Instances"), &m_secondTable, &m_secondCount, false);
    m_secondCount->setObjectName(QStringLiteral("collumCountLabel"));
    // The no-content label and the spinner share the table's box, and updateSecondColumn shows
    // either the label or the table.
    m_secondNoContent = new QLabel(m_secondTable->parentWidget());
    m_secondNoContent->setObjectName(QStringLiteral("noContentLayerHostingView"));
    m_secondNoContent->setAlignment(Qt::AlignCenter);
    m_secondSpinner = new ZQSpinningProgressIndicator(m_secondTable->parentWidget());
    m_secondSpinner->setColor(Qt::white);
    m_secondSpinner->setDisplayedWhenStopped(false);
    // Inserting at 2 before inserting at 1 gives this order: header, spinner, table, no-content
    // label, count.
    second->insertWidget(2, m_secondNoContent, 1);
    second->insertWidget(1, m_secondSpinner, 0, Qt::AlignHCenter);

    QVBoxLayout *third = column(&m_thirdHeader, tr("Details"), &m_detailsTable, nullptr, true);
    m_detailsNoContent = new QLabel(tr("No Service Selected"), m_detailsTable->parentWidget());
    m_detailsNoContent->setObjectName(QStringLiteral("detailsNoContentView"));
    m_detailsNoContent->setAlignment(Qt::AlignCenter);
    m_detailsNoContent->setWordWrap(true);
    m_detailsSpinner = new ZQSpinningProgressIndicator(m_detailsTable->parentWidget());
    m_detailsSpinner->setColor(Qt::white);
    m_detailsSpinner->setDisplayedWhenStopped(false);
    // The details column ends up as header, spinner, table, no-content label and then the connect
    // bar.
    third->insertWidget(1, m_detailsSpinner, 0, Qt::AlignHCenter);
    third->addWidget(m_detailsNoContent, 1);

    m_connectView = new QWidget(m_detailsTable->parentWidget());
    m_connectView->setObjectName(QStringLiteral("connectToServiceView"));
    m_connectView->setAutoFillBackground(true);
    // The connect bar's ground is mixed from the palette, and changeEvent mixes it again whenever
    // the palette changes.
    shadeConnectBar();
    auto *connectLayout = new QHBoxLayout(m_connectView);
    m_connectIcon = new QLabel(m_connectView);
    m_connectIcon->setFixedSize(32, 32);
    m_connectUrl = new QLineEdit(m_connectView);
    m_connectUrl->setObjectName(QStringLiteral("connectURLTF"));
    m_connectUrl->setReadOnly(true);
    m_connectButton = new QPushButton(tr("Connect"), m_connectView);
    m_connectButton->setObjectName(QStringLiteral("connectButton"));
    connectLayout->addWidget(m_connectIcon);
    connectLayout->addWidget(m_connectUrl, 1);
    connectLayout->addWidget(m_connectButton);
    third->addWidget(m_connectView);
    // The three columns start 250, 250 and 400 wide, and none can be collapsed.
    splitter->setSizes({ 250, 250, 400 });

    // The arrow handlers post notifications instead of moving focus directly, so focus only moves
    // while the observers added in zqViewWillAppear are registered.
    for (BonjourBrowserTableView *table : { m_firstTable, m_secondTable, m_detailsTable }) {
        table->keyHandlers().goLeft = [table](QAbstractItemView *) {
            platform::NotificationCenter::defaultCenter().post(
                ui::kNotificationMoveFirstResponderToLeft, table);
        };
        table->keyHandlers().goRight = [table](QAbstractItemView *) {
            platform::NotificationCenter::defaultCenter().post(
                ui::kNotificationMoveFirstResponderToRight, table);
        };
    }
    // The details table keeps one model for good; the first two tables are bound in rebindModels.
    m_detailsTable->setModel(m_details);
}

void BonjourBrowserInteractionController::sayLinkNotOpened(
    const QUrl &url, ui::LinkNotOpened why)
{
    // Shown over the window, with a hint that names the link's scheme.
    ui::showLinkNotOpenedAlert(window(), tr("Connect"), url, why,
        tr("Set up an application for “%1:” links to connect to the service from here.")
            .arg(url.scheme()));
}

void BonjourBrowserInteractionController::setUp()
{
    // m_isWorking mirrors the details model's working state, which is passed on as this
    // controller's own signal.
    connect(
        m_details, &bonjour::BonjourServiceDetails::isWorkingChanged, this, [this](bool working) {
            m_isWorking = working;
            emit isWorkingChanged(working);
        });
    connect(m_details, &bonjour::BonjourServiceDetails::detailsChanged, this,
        &BonjourBrowserInteractionController::updateDetailsView);
    // isWorkingChanged is connected a second time so that the spinner and the no-content text in
    // updateDetailsView follow it.
    connect(m_details, &bonjour::BonjourServiceDetails::isWorkingChanged, this,
        &BonjourBrowserInteractionController::updateDetailsView);
    connect(m_connectButton, &QPushButton::clicked, this, [this] {
        const QString address = m_details->connectUrl();
        // An empty URL does nothing. Otherwise a failed connect is reported as having no
        // application for the link.
        if (!address.isEmpty() && !m_details->connectToService())
            sayLinkNotOpened(QUrl(address), ui::LinkNotOpened::NoApplication);
    });
    // The second column's spinner and no-content label follow the instance column's working state
    // and its watched service.
    connect(m_instanceColumn, &bonjour::BonjourInstanceColumn::isWorkingChanged, this,
        &BonjourBrowserInteractionController::updateSecondColumn);
    connect(m_instanceColumn, &bonjour::BonjourInstanceColumn::serviceToWatchChanged, this,
        &BonjourBrowserInteractionController::updateSecondColumn);
    connect(m_domains, &bonjour::BonjourDomainList::domainsChanged, this,
        &BonjourBrowserInteractionController::updateAvailableBonjourDomainsUI);
    connect(m_domains, &bonjour::BonjourDomainList::bonjourDomainChanged, this,
        &BonjourBrowserInteractionController::domainChanged);

    for (BonjourSortFilterModel *model : { m_servicesArrayController, m_hostsListController,
             m_hostsArrayController, m_servicesInstancesByHostArrayController }) {
        // A new row in a shown model gets a first selection only when nothing is selected, so
        // arriving rows never move an existing selection.
        connect(model, &QAbstractItemModel::rowsInserted, this, [this, model] {
            if (m_firstTable->model() == model)
                selectFirstRowIfNone(m_firstTable);
            else if (m_secondTable->model() == model)
                selectFirstRowIfNone(m_secondTable);
            updateCounts();
            updateSecondColumn();
        });
        // A removal only refreshes the counts and the second column.
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
            updateCounts();
            updateSecondColumn();
        });
        // A reset drops the selection without a selection signal: the next column follows here.
        connect(model, &QAbstractItemModel::modelReset, this, [this, model] {
            // After the next column has seen the emptied selection, the first row is selected
            // again if rows remain.
            if (m_firstTable->model() == model) {
                firstColumnSelectionChanged();
                selectFirstRowIfNone(m_firstTable);
            } else if (m_secondTable->model() == model) {
                secondColumnSelectionChanged();
                selectFirstRowIfNone(m_secondTable);
            }
            updateCounts();
            updateSecondColumn();
        });
    }

    // activated fires only when the user chooses an item. Entries carry their kind in UserRole and
    // their domain title in UserRole + 1, and kinds other than Manage and Domain do nothing.
    connect(m_domainsPopUp, &QComboBox::activated, this, [this](int index) {
        const int kind = m_domainsPopUp->itemData(index, Qt::UserRole).toInt();
        if (kind == bonjour::DomainMenuItem::Manage)
            manageUserBrowseDomains();
        else if (kind == bonjour::DomainMenuItem::Domain)
            availableBonjourDomainsPopUpDidSelect(
                m_domainsPopUp->itemData(index, Qt::UserRole + 1).toString());
    });
    // The controls only write the settings; every browser, in this window and the others,
    // follows the settings (followModeSettings).
    connect(m_browseMode, &QComboBox::activated, this, [this](int index) {
        // Index 1 is By Host, in the order of the addItems call in buildViews.
        const bool byHost = index == 1;
        const bool again = byHost == m_byHost;
        // When the mode differs, followModeSettings sees the settings change, rebinds and rescans.
        // For an unchanged mode it returns early, so the rescan happens below.
        m_defaults.setValue(bonjour::kBrowseByHostModeKey, byHost);
        // The mode in use chosen again still browses anew.
        if (again)
            browseModeButtonPressed();
    });
    // The display mode is stored as 1 for raw service types and 0 otherwise.
    connect(m_displayMode, &QCheckBox::toggled, this,
        [this](bool raw) { m_defaults.setValue(bonjour::kDisplayModeKey, raw ? 1 : 0); });
    connect(&m_defaults, &platform::UserDefaults::changed, this,
        &BonjourBrowserInteractionController::followModeSettings);
    connect(m_publishButton, &QPushButton::clicked, this,
        &BonjourBrowserInteractionController::managePublishedServicesButtonPressed);

    // Both modes are set up once, then the stored one is taken.
    setShowServicesByHostMode(false);
    setShowServicesByHostMode(true);
    const bool byHost = m_defaults.boolValue(bonjour::kBrowseByHostModeKey);
    setShowServicesByHostMode(byHost);
    // setCurrentIndex does not emit activated, so this does not write the setting back.
    m_browseMode->setCurrentIndex(byHost ? 1 : 0);
    showDisplayModeSetting();
    m_serviceColumn->setDisplayMode(m_defaults.intValue(bonjour::kDisplayModeKey));

    // From here on, rebinding also passes the current selections on to the columns.
    m_settingUp = false;
    updateAvailableBonjourDomainsUI();
    // Applies the current domain to the pop-up, the label and both columns before domain browsing
    // starts.
    domainChanged(m_domains->bonjourDomain());
    m_domains->startBrowsingDomains();
    updateDetailsView();
}

QString BonjourBrowserInteractionController::bonjourDomain() const
{
    return m_domains->bonjourDomain();
}

void BonjourBrowserInteractionController::setBonjourDomain(const QString &domain)
{
    m_domains->setBonjourDomain(domain);
}

void BonjourBrowserInteractionController::domainChanged(const QString &domain)
{
    // The details of a service of the old domain go before the columns reload.
    m_details->setServiceToWatch(std::nullopt);
    selectCorrectItemInDomainsPopUp(domain);
    // The label shows the display form of the domain, not the raw domain string.
    m_nameTextField->setLabelText(bonjour::displayText(domain));
    m_instanceColumn->setBonjourDomain(domain);
    m_serviceColumn->setBonjourDomain(domain);
}

void BonjourBrowserInteractionController::updateAvailableBonjourDomainsUI()
{
    // Clicking the label to cycle through domains is offered only when domains are available.
    m_nameTextField->setOnMousOverActive(!m_domains->availableBonjourDomainsDict().isEmpty());
    createDomainPopUpMenu();
}

void BonjourBrowserInteractionController::createDomainPopUpMenu()
{
    auto *model = qobject_cast<QStandardItemModel *>(m_domainsPopUp->model());
    // clear() also drops the separators, so the whole menu is rebuilt each time the domains
    // change.
    model->clear();
    // The width limit for an entry is forty average character widths of the pop-up's font.
    const int widestDomainEntry = 40 * m_domainsPopUp->fontMetrics().averageCharWidth();
    for (const bonjour::DomainMenuItem &item : m_domains->domainMenuItems()) {
        if (item.kind == bonjour::DomainMenuItem::Separator) {
            // The separator goes at the current end, because the entries are appended in menu
            // order.
            m_domainsPopUp->insertSeparator(m_domainsPopUp->count());
            continue;
        }
        // A domain may be as long as the user typed it: shown whole it would widen the pop-up,
        // and with it the window, past the screen. Long ones are shortened in the middle,
        // where names of one zone differ least, and shown whole in the tip.
        const QString text = bonjour::displayText(item.title);
        auto *entry = new QStandardItem(
            m_domainsPopUp->fontMetrics().elidedText(text, Qt::ElideMiddle, widestDomainEntry));
        // Only entries that were shortened get a tip, wrapped by wrappedTip.
        if (entry->text() != text)
            entry->setToolTip(wrappedTip(text));
        // The kind and full title stored here are read back by the activated handler and by
        // selectCorrectItemInDomainsPopUp.
        entry->setData(int(item.kind), Qt::UserRole);
        entry->setData(item.title, Qt::UserRole + 1);
        if (item.kind == bonjour::DomainMenuItem::Heading)
            entry->setFlags(Qt::NoItemFlags);
        // The editor opens only when the item is chosen from the open pop-up.
        entry->setData(item.kind == bonjour::DomainMenuItem::Manage, PopUpButton::CommandRole);
        model->appendRow(entry);
    }
    // Rebuilding loses the current item, so the selected domain is looked up again.
    selectCorrectItemInDomainsPopUp(m_domains->bonjourDomain());
}

void BonjourBrowserInteractionController::selectCorrectItemInDomainsPopUp(const QString &domain)
{
    // Only domain entries are matched, by their full title rather than their possibly shortened
    // text. With no match the current item stays as it is.
    for (int i = 0; i < m_domainsPopUp->count(); ++i) {
        if (m_domainsPopUp->itemData(i, Qt::UserRole).toInt() == bonjour::DomainMenuItem::Domain
            && m_domainsPopUp->itemData(i, Qt::UserRole + 1).toString() == domain) {
            m_domainsPopUp->setCurrentIndex(i);
            break;
        }
    }
    QIcon icon;
    // This computer's own icon for the ThisComputer kind; the browser's image for every other
    // kind.
    switch (bonjour::iconForDomain(domain)) {
    case bonjour::DomainIcon::ThisComputer:
        icon = ZQIconInterface::icnsImageForImageName(ZQIconInterface::iconNameForOwnDevice());
        break;
    default:
        icon = ui::ImageStore::icon(QStringLiteral("modeBarBonjourBrowser_58x58"));
        break;
    }
    m_domainIcon->setPixmap(icon.pixmap(32, 32));
    m_domainIcon->setProperty(kDomainRole, int(bonjour::iconForDomain(domain)));
}

void BonjourBrowserInteractionController::availableBonjourDomainsPopUpDidSelect(
    const QString &title)
{
    // The view itself changes only through the domain list's signals, which are connected in
    // setUp.
    m_domains->selectDomainFromMenu(title);
}

void BonjourBrowserInteractionController::textFieldAsButtonMouseUpInside(ZQTextFieldAsButtonView *)
{
    const QString next = m_domains->nextDomainForCycle();
    // An empty answer means there is no domain to cycle to, so the domain stays.
    if (!next.isEmpty())
        m_domains->setBonjourDomain(next);
}

void BonjourBrowserInteractionController::manageUserBrowseDomains()
{
    // Choosing Manage left the pop-up on that entry, so the pop-up is set back to the current
    // domain before the editor opens.
    selectCorrectItemInDomainsPopUp(m_domains->bonjourDomain());
    bonjourBrowserDomainEditor()->showDomainEditorPanelInWindow(window());
}

void BonjourBrowserInteractionController::managePublishedServicesButtonPressed()
{
    servicePublisherViewController()->showServicesEditorPanelInWindow(window());
}

BonjourBrowserDomainEditor *BonjourBrowserInteractionController::bonjourBrowserDomainEditor()
{
    // Created on first use with this controller as its parent; later calls reuse the same dialog.
    if (!m_domainEditor)
        m_domainEditor = new BonjourBrowserDomainEditor(m_defaults, this);
    return m_domainEditor;
}

BonjourServicePublisherViewController *
BonjourBrowserInteractionController::servicePublisherViewController()
{
    // Created on first use like the domain editor, and then reused.
    if (!m_publisher)
        m_publisher = new BonjourServicePublisherViewController(m_defaults, this);
    return m_publisher;
}

void BonjourBrowserInteractionController::browseModeButtonPressed()
{
    // Only the service column's scan is restarted here.
    m_serviceColumn->startBonjourScan();
}

void BonjourBrowserInteractionController::changeServiceDisplayModePressed()
{
    // The mode is rebound with the current by-host setting, and then the display mode is applied,
    // 100 ms later on this controller's thread.
    QTimer::singleShot(100, this, [this] {
        setShowServicesByHostMode(m_byHost);
        m_serviceColumn->setDisplayMode(m_defaults.intValue(bonjour::kDisplayModeKey));
    });
}

void BonjourBrowserInteractionController::followModeSettings(const QString &key)
{
    if (key == bonjour::kBrowseByHostModeKey) {
        const bool byHost = m_defaults.boolValue(key);
        m_browseMode->setCurrentIndex(byHost ? 1 : 0);
        // The combo box is always kept in step with the setting, but an unchanged mode is neither
        // rebound nor rescanned.
        if (byHost == m_byHost)
            return;
        setShowServicesByHostMode(byHost);
        // The other mode's column is fed by another kind of browsing.
        browseModeButtonPressed();
    } else if (key == bonjour::kDisplayModeKey) {
        showDisplayModeSetting();
        // The checkbox is updated at once, while the columns follow after the timer in
        // changeServiceDisplayModePressed.
        changeServiceDisplayModePressed();
    }
}

void BonjourBrowserInteractionController::showDisplayModeSetting()
{
    // Blocking signals keeps toggled from writing the setting back while it is shown.
    const QSignalBlocker quiet(m_displayMode);
    m_displayMode->setChecked(m_defaults.intValue(bonjour::kDisplayModeKey) != 0);
}

void BonjourBrowserInteractionController::setShowServicesByHostMode(bool byHost)
{
    // m_byHost is set first because rebindModels, updateSecondColumn and applySearchText all read
    // it.
    m_byHost = byHost;
    m_serviceColumn->setShowServicesByHostMode(byHost);
    if (byHost) {
        m_secondNoContent->setText(tr("No Host Selected"));
        m_firstHeader->setText(tr("Host Name"));
        m_secondHeader->setText(tr("Services"));
    } else {
        m_secondNoContent->setText(tr("No Service Type Selected"));
        m_firstHeader->setText(tr("Service Type"));
        m_secondHeader->setText(tr("Instances"));
    }
    rebindModels();
    applySearchText();
}

void BonjourBrowserInteractionController::rebindModels()
{
    // By host: first the host list, second the services of the selected host. By type: first the
    // service types, second the instances of the selected type.
    BonjourSortFilterModel *first = m_byHost ? m_hostsListController : m_servicesArrayController;
    BonjourSortFilterModel *second
        = m_byHost ? m_servicesInstancesByHostArrayController : m_hostsArrayController;
    // setModel gives the table a new selection model, so it is called and connected only on a real
    // change; otherwise the same handler would be connected twice.
    if (m_firstTable->model() != first) {
        m_firstTable->setModel(first);
        connect(m_firstTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &BonjourBrowserInteractionController::firstColumnSelectionChanged);
    }
    if (m_secondTable->model() != second) {
        m_secondTable->setModel(second);
        connect(m_secondTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &BonjourBrowserInteractionController::secondColumnSelectionChanged);
    }
    // Once set-up is over, the columns and details are brought in line with the selections of the
    // newly bound tables.
    if (!m_settingUp) {
        firstColumnSelectionChanged();
        secondColumnSelectionChanged();
    }
    updateCounts();
    updateSecondColumn();
}

void BonjourBrowserInteractionController::firstColumnSelectionChanged()
{
    const std::optional<ServiceInstance> row = selectedRow(m_firstTable);
    if (m_byHost) {
        // By host, the host's name chooses which services the second column lists, and an empty
        // name clears it. The second column then gets a first row if none is selected.
        m_serviceColumn->setSelectedHost(row ? row->name : QString());
        selectFirstRowIfNone(m_secondTable);
    } else {
        // By type, the selected type, or none, is what the instance column watches.
        m_instanceColumn->setServiceToWatch(row);
    }
    updateSecondColumn();
}

void BonjourBrowserInteractionController::secondColumnSelectionChanged()
{
    // The second column's selection, or none, is what the details model resolves.
    m_details->setServiceToWatch(selectedRow(m_secondTable));
}

void BonjourBrowserInteractionController::selectFirstRowIfNone(BonjourBrowserTableView *table)
{
    // There is nothing to select without a model, rows or a selection model, and an existing
    // selection is kept.
    if (!table->model() || table->model()->rowCount() == 0 || !table->selectionModel())
        return;
    if (!table->selectionModel()->hasSelection())
        table->selectRow(0);
}

void BonjourBrowserInteractionController::updateCounts()
{
    const int first = m_firstTable->model() ? m_firstTable->model()->rowCount() : 0;
    const int second = m_secondTable->model() ? m_secondTable->model()->rowCount() : 0;
    m_firstCount->setText(QString::number(first));
    // A count of zero is hidden rather than shown as 0.
    m_firstCount->setVisible(first > 0);
    m_secondCount->setText(QString::number(second));
    m_secondCount->setVisible(second > 0);
}

void BonjourBrowserInteractionController::updateSecondColumn()
{
    // By host, the second column has content when it has rows. By type, it has content once a type
    // is watched, even before any instance arrives.
    const bool hasContent = m_byHost
        ? (m_secondTable->model() && m_secondTable->model()->rowCount() > 0)
        : m_instanceColumn->serviceToWatch().has_value();
    m_secondNoContent->setVisible(!hasContent);
    m_secondTable->setVisible(hasContent);
    // The spinner shows only in type mode, while the instance column is working.
    const bool working = !m_byHost && m_instanceColumn->isWorking();
    m_secondSpinner->setVisible(working);
    working ? m_secondSpinner->startAnimation() : m_secondSpinner->stopAnimation();
}

void BonjourBrowserInteractionController::updateDetailsView()
{
    const bool hasService = m_details->serviceToWatch().has_value();
    const bool hasRows = m_details->rowCount() > 0;
    // The table shows only when there is a service with at least one row. Otherwise the label
    // shows, with the status message if there is one, else Resolving....
    m_detailsTable->setVisible(hasService && hasRows);
    if (!hasService)
        m_detailsNoContent->setText(tr("No Service Selected"));
    else if (!m_details->statusMessage().isEmpty())
        m_detailsNoContent->setText(m_details->statusMessage());
    else
        m_detailsNoContent->setText(tr("Resolving..."));
    m_detailsNoContent->setVisible(!(hasService && hasRows));
    m_detailsSpinner->setVisible(m_details->isWorking());
    m_details->isWorking() ? m_detailsSpinner->startAnimation() : m_detailsSpinner->stopAnimation();
    // The connect bar appears only for a watched service that the details model says can be
    // connected to. Its button is disabled while the URL is empty.
    m_connectView->setVisible(hasService && m_details->canConnect());
    m_connectUrl->setText(m_details->connectUrl());
    m_connectButton->setEnabled(!m_details->connectUrl().isEmpty());
    const QString iconName = m_details->connectIconName();
    // An empty icon name clears the icon.
    m_connectIcon->setPixmap(iconName.isEmpty()
            ? QPixmap()
            : ZQIconInterface::icnsImageForImageName(iconName).pixmap(32, 32));
}

void BonjourBrowserInteractionController::setSearchField(QLineEdit *field)
{
    // The previous field's connection is dropped so that only one field drives the filter.
    if (m_searchConnection)
        disconnect(m_searchConnection);
    m_searchField = field;
    if (field) {
        m_searchConnection = connect(field, &QLineEdit::textChanged, this,
            &BonjourBrowserInteractionController::applySearchText);
    }
    // The filter is applied at once, so a null field clears it.
    applySearchText();
}

void BonjourBrowserInteractionController::applySearchText()
{
    // With no search field the search text is empty.
    const QString text = m_searchField ? m_searchField->text() : QString();
    // The filter follows the list column 1 shows; the other list shows everything.
    m_hostsListController->setSearchText(m_byHost ? text : QString());
    m_servicesArrayController->setSearchText(m_byHost ? QString() : text);
}

void BonjourBrowserInteractionController::zqViewWillAppear(bool)
{
    auto &center = platform::NotificationCenter::defaultCenter();
    // Removing the observers first keeps a repeated appearance from registering them twice.
    center.removeObserver(this);
    center.addObserver(
        ui::kNotificationMoveFirstResponderToRight,
        [this](const platform::Notification &) { zqSwitchFirstResponderToTheRight(); }, this);
    center.addObserver(
        ui::kNotificationMoveFirstResponderToLeft,
        [this](const platform::Notification &) { zqSwitchFirstResponderToTheLeft(); }, this);
}

void BonjourBrowserInteractionController::zqViewDidAppear(bool)
{
    // A search field is taken only when the window is a MainWindowController; otherwise the
    // current field stays.
    if (auto *window = qobject_cast<MainWindowController *>(this->window()))
        setSearchField(window->currentSearchField());
}

void BonjourBrowserInteractionController::zqViewWillDisappear(bool)
{
    // Without observers, the arrow notifications posted by the tables no longer move focus.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

QWidget *BonjourBrowserInteractionController::zqInitialFirstResponder()
{
    return m_firstTable;
}

void BonjourBrowserInteractionController::zqSwitchFirstResponderToTheRight()
{
    QWidget *focused = QApplication::focusWidget();
    // Moves one column to the right. From the details column there is nowhere further to go, so
    // nothing happens.
    if (focused == m_firstTable)
        m_secondTable->setFocus(Qt::OtherFocusReason);
    else if (focused == m_secondTable)
        m_detailsTable->setFocus(Qt::OtherFocusReason);
}

void BonjourBrowserInteractionController::zqSwitchFirstResponderToTheLeft()
{
    QWidget *focused = QApplication::focusWidget();
    if (focused == m_detailsTable)
        m_secondTable->setFocus(Qt::OtherFocusReason);
    else if (focused == m_secondTable)
        m_firstTable->setFocus(Qt::OtherFocusReason);
    else if (focused == m_firstTable)
        postFocus(ui::kNotificationMoveFirstResponderToModeSelector);
}

void BonjourBrowserInteractionController::postFocus(const QString &name)
{
    // The controller itself is the sender of the notification.
    platform::NotificationCenter::defaultCenter().post(name, this);
}

void BonjourBrowserInteractionController::shadeConnectBar()
{
    // A fifth of the way from the window's ground to the list's: the light grey of old in a
    // light window, a dark one in a dark window, where a fixed light bar glared.
    ui::setGround(m_connectView,
        ui::mixColors(palette().color(QPalette::Window), palette().color(QPalette::Base), 0.2));
}

void BonjourBrowserInteractionController::changeEvent(QEvent *event)
{
    ZQViewController::changeEvent(event);
    // The bar is recoloured only if it already exists, because a palette change can arrive before
    // buildViews creates it.
    if (event->type() == QEvent::PaletteChange && m_connectView)
        shadeConnectBar();
}
