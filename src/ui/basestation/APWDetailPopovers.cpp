/*
 * Builds the station's table-based detail views: two popover controllers and a single debug
 * window. Both kinds turn model data into lists of plain texts and hand them, with column titles,
 * to fillTable. The base controller makes a popover around one table on first need and fills it
 * from the subclass's columnTitles and rows whenever it is shown or given a new model. The debug
 * window reloads its table whenever its model reports new interface debug info, and its two
 * buttons act on that model.
 */
#include "ui/basestation/APWDetailPopovers.h"

#include "basestation/APBSNatUtilInterface.h"
#include "basestation/APBSNetworkInterface.h"
#include "ui/widgets/Popover.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QTableWidget *makeTable(QWidget *parent)
{
    auto *table = new QTableWidget(parent);
    // Read-only tables that select whole rows, with no row numbers and the last column taking the
    // spare width.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// Texts from the station and its tool go into items as plain text, never as markup.
void fillTable(QTableWidget *table, const QStringList &titles, const QList<QStringList> &rows)
{
    // clear drops the old items and headers; the counts are then set anew, so a shorter list
    // leaves no stale rows.
    table->clear();
    table->setColumnCount(int(titles.size()));
    table->setHorizontalHeaderLabels(titles);
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        // Texts beyond the titles are dropped and short rows leave empty cells: with six titles, a
        // row of four texts leaves the last two cells empty.
        for (int c = 0; c < rows[r].size() && c < titles.size(); ++c)
            table->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    }
    table->resizeColumnsToContents();
}

QString speedText(APBSNetworkInterface *i, bool in)
{
    const QString text = in ? i->inSpeed() : i->outSpeed();
    // A null text means no speed was reported and gives an empty cell; otherwise the unit follows,
    // as "100" and "Mbps" giving "100 Mbps".
    if (text.isNull())
        return QString();
    return text + QLatin1Char(' ') + (in ? i->inSpeedUnit() : i->outSpeedUnit());
}

} // namespace

// ---- shared popover behaviour ----

APWDetailPopoverController::APWDetailPopoverController(QObject *parent)
    : QObject(parent)
{ }

void APWDetailPopoverController::setApbsRepresentation(APBSRepresentation *representation)
{
    m_representation = representation;
    // Redraws a shown table at once; with no popover there is no table and nothing happens.
    fill();
}

void APWDetailPopoverController::makePopoverIfNeeded()
{
    if (m_popover)
        return;
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    // The table is a child of the content widget, so it goes with the content.
    m_table = makeTable(content);
    layout->addWidget(m_table);
    content->resize(520, 240);
    m_popover = new Popover(content);
    connect(m_popover, &Popover::closed, this, &APWDetailPopoverController::popoverDidClose);
}

void APWDetailPopoverController::showDetailsPopoverWithPositioningView(QWidget *view)
{
    makePopoverIfNeeded();
    // Filled anew on every showing, since the model may have changed while nothing was shown.
    fill();
    m_popover->showRelativeTo(view, Popover::Edge::Below);
}

void APWDetailPopoverController::fill()
{
    if (m_table)
        fillTable(m_table, columnTitles(), rows());
}

void APWDetailPopoverController::popoverDidClose()
{
    // Deleted later, because this runs from the popover's own closed signal; the table pointer is
    // cleared now, so fill stops touching it even before the deletion.
    if (m_popover)
        m_popover->deleteLater();
    m_popover = nullptr;
    m_table = nullptr;
}

QStringList APWInterfacesViewController::columnTitles() const
{
    return { tr("Number"), tr("Name"), tr("Description"), tr("In"), tr("Out"), tr("Data In") };
}

QList<QStringList> APWInterfacesViewController::rows() const
{
    QList<QStringList> out;
    APBSRepresentation *rep = apbsRepresentation();
    if (!rep)
        return out;
    QList<APBSNetworkInterface *> interfaces = rep->interfaces();
    // Stable, so interfaces with equal numbers keep the model's order.
    std::stable_sort(
        interfaces.begin(), interfaces.end(), [](APBSNetworkInterface *a, APBSNetworkInterface *b) {
            return a->interfaceNumber() < b->interfaceNumber();
        });
    for (APBSNetworkInterface *i : interfaces) {
        // The texts must follow the order of columnTitles.
        out.append({ QString::number(i->interfaceNumber()), i->bsdName(), i->description(),
            speedText(i, true), speedText(i, false), i->totalDataInString() });
    }
    return out;
}

QStringList APWPortMappingsViewController::columnTitles() const
{
    return { tr("Description"), tr("Service"), tr("IP Address"), tr("TCP Public"),
        tr("TCP Private"), tr("UDP Public"), tr("UDP Private"), tr("Enabled") };
}

QList<QStringList> APWPortMappingsViewController::rows() const
{
    QList<QStringList> out;
    APBSRepresentation *rep = apbsRepresentation();
    // A copy that lives through the loop: the model answers by value, and a loop over the
    // contents of that temporary would read it after it was destroyed.
    const auto mappings = rep ? rep->staticPortForwardings() : std::nullopt;
    // With no model, or no forwardings reported, the table shows only its headers.
    if (!mappings)
        return out;
    for (const APBSStaticPortForwarding &p : *mappings) {
        out.append({ p.description, p.serviceName, p.ipAddress, p.tcpPublicPorts, p.tcpPrivatePorts,
            p.udpPublicPorts, p.udpPrivatePorts, p.entryEnabled ? tr("Yes") : tr("No") });
    }
    return out;
}

// ---- debug window ----

APWDebugWindow *APWDebugWindow::sharedAPWDebuggerWindow()
{
    // Once the window is destroyed the pointer reads as null, and the next call makes a new
    // window.
    static QPointer<APWDebugWindow> shared;
    if (!shared) {
        shared = new APWDebugWindow;
        shared->show();
    }
    shared->show();
    shared->raise();
    shared->activateWindow();
    return shared;
}

APWDebugWindow::APWDebugWindow()
    : QWidget(nullptr, Qt::Window)
    , m_table(makeTable(this))
    , m_refreshInfo(new QPushButton(tr("Debug Polling"), this))
    , m_refreshNatUtil(new QPushButton(tr("Run Port-Mapping Tool"), this))
{
    setWindowTitle(tr("Base Station Debug"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_refreshInfo);
    buttons->addWidget(m_refreshNatUtil);
    layout->addLayout(buttons);
    connect(m_refreshInfo, &QPushButton::clicked, this, &APWDebugWindow::refreshInfoButtonPressed);
    connect(m_refreshNatUtil, &QPushButton::clicked, this,
        &APWDebugWindow::refreshNatUtilButtonPressed);
    resize(760, 360);
    // With no model yet, this shows the headers and no rows.
    reload();
}

void APWDebugWindow::setApbsRepresentation(APBSRepresentation *representation)
{
    // The earlier model stops triggering reloads before the new one is observed.
    QObject::disconnect(m_observation);
    m_representation = representation;
    if (representation) {
        m_observation = connect(representation, &APBSRepresentation::interfaceDebugInfoChanged,
            this, &APWDebugWindow::reload);
    }
    reload();
}

void APWDebugWindow::refreshInfoButtonPressed()
{
    // Toggles the model's debug mode; without a model the button does nothing.
    if (m_representation)
        m_representation->setDebugMode(!m_representation->debugMode());
}

void APWDebugWindow::refreshNatUtilButtonPressed()
{
    // Asks the model's port-mapping interface to run again; without a model or that interface,
    // nothing runs.
    if (m_representation && m_representation->natUtilInterface())
        m_representation->natUtilInterface()->updateData();
}

void APWDebugWindow::reload()
{
    const QStringList titles { tr("Number"), tr("Name"), tr("Type"), tr("MAC Address"), tr("Admin"),
        tr("Operational"), tr("Last Change"), tr("In"), tr("Out") };
    QList<QStringList> rows;
    if (m_representation) {
        // The rows are rebuilt from scratch on every change of the debug info.
        for (APBSNetworkInterfaceDebug *i : m_representation->interfaceDebugInfo()) {
            rows.append({ QString::number(i->interfaceNumber()), i->bsdName(),
                QString::number(i->type), i->macAddress, i->adminStatus() ? tr("up") : tr("down"),
                i->operationalStatus() ? tr("up") : tr("down"), QString::number(i->lastChange),
                speedText(i, true), speedText(i, false) });
        }
    }
    fillTable(m_table, titles, rows);
}
