/*
 * Modal dialog for managing Bonjour browse domains: a read-only list of system domains above an
 * editable table of the user's domains, with +, -, Cancel and Save buttons. The data lives in a
 * BonjourDomainEditorModel built over the given user defaults, and the dialog only wires views and
 * buttons to it. showDomainEditorPanelInWindow opens the model before the dialog. Save ends any
 * open edit, then saves and closes the model. Any rejection closes the model without saving.
 */
#include "ui/bonjour/BonjourBrowserDomainEditor.h"

#include "bonjour/BonjourDomainEditorModel.h"
#include "ui/bonjour/BonjourListSheet.h"
#include "ui/widgets/ZQTableView.h"

#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

BonjourBrowserDomainEditor::BonjourBrowserDomainEditor(
    platform::UserDefaults &defaults, QWidget *parent)
    : QDialog(parent)
    , m_model(new bonjour::BonjourDomainEditorModel(defaults, this))
    , m_systemView(new QListView(this))
    , m_userTable(new ZQTableView(this))
    , m_add(new QPushButton(QStringLiteral("+"), this))
    , m_remove(new QPushButton(QStringLiteral("-"), this))
    , m_save(new QPushButton(tr("Save"), this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
{
    setObjectName(QStringLiteral("BonjourBrowserDomainEditor"));
    setWindowTitle(tr("Manage Bonjour Domains"));
    setModal(true);
    m_systemView->setModel(m_model->systemDomainsModel());
    // System domains can only be viewed; no edit trigger is set on this view.
    m_systemView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_userTable->setObjectName(QStringLiteral("userDomainsTableView"));
    m_userTable->setModel(m_model->userDomainsModel());
    // The list-sheet helper gets the remove action as a callback, so removing through the table
    // and pressing - run the same code.
    ui::setUpListSheetTable(m_userTable, [this] { userDomainsRemoveButtonPressed(); });
    // The state column is sized to its content.
    m_userTable->horizontalHeader()->setSectionResizeMode(
        bonjour::BonjourUserDomainsModel::StateColumn, QHeaderView::ResizeToContents);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("System domains:"), this));
    layout->addWidget(m_systemView);
    layout->addWidget(new QLabel(tr("Your domains:"), this));
    layout->addWidget(m_userTable, 1);
    layout->addLayout(ui::listSheetButtonRow(this, { m_add, m_remove, m_cancel, m_save },
        &BonjourBrowserDomainEditor::userDomainsAddButtonPressed,
        &BonjourBrowserDomainEditor::userDomainsRemoveButtonPressed,
        &BonjourBrowserDomainEditor::cancelManageBonjourDomainsPanel,
        &BonjourBrowserDomainEditor::saveManageBonjourDomains));
    resize(420, 420);

    // Cancel, Escape and closing the window all end in reject and so close the model. Save closes
    // the model itself and then calls accept, which does not emit rejected.
    connect(this, &QDialog::rejected, m_model, &bonjour::BonjourDomainEditorModel::close);
}

BonjourBrowserDomainEditor::~BonjourBrowserDomainEditor() = default;

void BonjourBrowserDomainEditor::showDomainEditorPanelInWindow(QWidget *window)
{
    // Reparenting keeps the current window flags so the dialog stays a dialog over the new window.
    // With a null window or the same parent it is left as it is.
    if (window && parentWidget() != window)
        setParent(window, windowFlags());
    // The model is opened first, then QDialog::open shows the dialog window-modally and returns at
    // once.
    m_model->open();
    open();
}

void BonjourBrowserDomainEditor::saveManageBonjourDomains()
{
    // A cell still being edited hands over its text first.
    m_userTable->setCurrentIndex(QModelIndex());
    // The order is save, then close, then accept, so the stored list reflects the edit committed
    // just above.
    m_model->save();
    m_model->close();
    accept();
}

void BonjourBrowserDomainEditor::cancelManageBonjourDomainsPanel()
{
    reject();
}

void BonjourBrowserDomainEditor::userDomainsAddButtonPressed()
{
    // add answers the index of the new row. That row is selected, scrolled into view and opened
    // for editing in the domain column so the user can type at once.
    const int row = m_model->userDomainsModel()->add();
    m_userTable->selectRow(row);
    m_userTable->scrollTo(m_model->userDomainsModel()->index(row, 0));
    ui::makeEditableSelectedCellOfColumn(
        m_userTable, bonjour::BonjourUserDomainsModel::DomainColumn);
}

void BonjourBrowserDomainEditor::userDomainsRemoveButtonPressed()
{
    // Removal goes through the shared list-sheet helper, which acts on the table's selected row.
    ui::removeSelectedListSheetRow(m_userTable);
}
