/*
 * Runs the custom command popover: a list of stored commands, a command field, Send, and + and −
 * buttons. warningWithPositioningView builds a controller without a parent, gives it a Popover,
 * keeps the callback and fills the list before showing it. commandsArray reads the stored commands
 * on first use and keeps every later add or remove in memory. Choosing a row copies its command
 * into the field, and Send passes the field's text to the callback. When the popover closes,
 * popoverDidClose writes the list back, empties the controller's state and deletes the popover.
 */
#include "ui/iptools/ZQSSHCustomCommandViewController.h"

#include "ui/widgets/Popover.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// The widgets are made without a parent; the layouts below make them children of this controller.
ZQSSHCustomCommandViewController::ZQSSHCustomCommandViewController(QWidget *parent)
    : QWidget(parent)
    , m_headerLabel(new QLabel(tr("Custom Command")))
    , m_subtitleLabel(new QLabel(tr("Sends the command to the favorite over SSH.")))
    , m_commandTF(new QLineEdit)
    , m_tableView(new QListWidget)
    , m_button(new QPushButton(tr("Send")))
    , m_addButton(new QPushButton(QStringLiteral("+")))
    , m_removeButton(new QPushButton(QStringLiteral("-")))
{
    setObjectName(QStringLiteral("ZQSSHCustomCommandViewController"));
    // Plain text, so markup in a translated text is shown as typed.
    m_headerLabel->setTextFormat(Qt::PlainText);
    m_subtitleLabel->setTextFormat(Qt::PlainText);
    QFont header = m_headerLabel->font();
    header.setBold(true);
    m_headerLabel->setFont(header);
    m_commandTF->setObjectName(QStringLiteral("commandTF"));
    m_commandTF->setPlaceholderText(tr("Command"));
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_addButton->setToolTip(tr("Adds the command to the list."));
    m_removeButton->setToolTip(tr("Removes the selected command from the list."));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_headerLabel);
    layout->addWidget(m_subtitleLabel);
    layout->addWidget(m_tableView);
    auto *row = new QHBoxLayout;
    row->addWidget(m_addButton);
    row->addWidget(m_removeButton);
    row->addStretch();
    layout->addLayout(row);
    layout->addWidget(m_commandTF);
    layout->addWidget(m_button);
    setMinimumWidth(360);

    connect(m_button, &QPushButton::clicked, this,
        &ZQSSHCustomCommandViewController::sendCommandButtonPressed);
    connect(m_addButton, &QPushButton::clicked, this,
        &ZQSSHCustomCommandViewController::addNewCommandButtonPressed);
    connect(m_removeButton, &QPushButton::clicked, this,
        &ZQSSHCustomCommandViewController::removeCommandButtonPressed);
    connect(m_tableView, &QListWidget::itemSelectionChanged, this,
        &ZQSSHCustomCommandViewController::tableViewSelectionDidChange);
    connect(m_tableView, &QListWidget::itemDoubleClicked, this,
        &ZQSSHCustomCommandViewController::tableViewRowDoubleClicked);
}

ZQSSHCustomCommandViewController::~ZQSSHCustomCommandViewController() = default;

ZQSSHCustomCommandViewController *ZQSSHCustomCommandViewController::warningWithPositioningView(
    QWidget *positioningView, const QString &, const QString &, const QString &,
    std::function<void(const QString &)> buttonPressedBlock)
{
    // The popover has to exist before showRelativeTo, and reloadTable reads the stored commands
    // into the list before it is shown.
    auto *controller = new ZQSSHCustomCommandViewController;
    controller->makePopoverIfNeeded();
    controller->m_returnBlock = std::move(buttonPressedBlock);
    controller->reloadTable();
    controller->m_popover->showRelativeTo(positioningView, Popover::Edge::Left);
    return controller;
}

void ZQSSHCustomCommandViewController::makePopoverIfNeeded()
{
    // Repeated calls keep the one popover, so the closed signal is connected only once.
    if (m_popover)
        return;
    m_popover = new Popover(this);
    connect(m_popover, &Popover::closed, this, &ZQSSHCustomCommandViewController::popoverDidClose);
}

// Returned by reference: the add and remove handlers change this list in place. m_loaded stays set
// until the popover closes, so the stored commands are read once per opening.
QList<ZQSSHCustomCommandContainer> &ZQSSHCustomCommandViewController::commandsArray()
{
    if (!m_loaded) {
        m_commands = ZQSSHCustomCommandContainer::storedCommands();
        m_loaded = true;
    }
    return m_commands;
}

void ZQSSHCustomCommandViewController::reloadTable()
{
    // The selected row number is kept across the rebuild. It is selected again only if the new
    // list still has that row.
    const int selected = m_tableView->currentRow();
    m_tableView->clear();
    for (const ZQSSHCustomCommandContainer &c : commandsArray())
        m_tableView->addItem(c.commandString()); // items show plain text
    if (selected >= 0 && selected < m_tableView->count())
        m_tableView->setCurrentRow(selected);
}

void ZQSSHCustomCommandViewController::sendCommandButtonPressed()
{
    // Once the popover has closed there is no callback, and Send does nothing. An empty field is
    // passed on as it is.
    if (m_returnBlock)
        m_returnBlock(m_commandTF->text());
}

void ZQSSHCustomCommandViewController::addNewCommandButtonPressed()
{
    // The field's text is appended as it stands, empty or already listed. Selecting the new last
    // row copies the same text back into the field.
    commandsArray().append(ZQSSHCustomCommandContainer(m_commandTF->text()));
    reloadTable();
    m_tableView->setCurrentRow(m_tableView->count() - 1);
}

void ZQSSHCustomCommandViewController::removeCommandButtonPressed()
{
    const int row = m_tableView->currentRow();
    // With no row selected, currentRow is -1 and nothing is removed.
    if (row < 0 || row >= commandsArray().size())
        return;
    commandsArray().removeAt(row);
    reloadTable();
}

void ZQSSHCustomCommandViewController::tableViewSelectionDidChange()
{
    const QList<QListWidgetItem *> selected = m_tableView->selectedItems();
    // No selected item gives -1, which empties the field.
    const int row = selected.isEmpty() ? -1 : m_tableView->row(selected.first());
    if (row < 0 || row >= commandsArray().size()) {
        m_commandTF->clear();
        return;
    }
    m_commandTF->setText(commandsArray().at(row).commandString());
}

void ZQSSHCustomCommandViewController::popoverDidClose()
{
    // Written only if the list was read during this opening, so an opening that never touched the
    // list leaves the stored commands alone. Resetting m_loaded makes any later use read them
    // again.
    if (m_loaded)
        ZQSSHCustomCommandContainer::storeCommands(m_commands);
    m_commands.clear();
    m_loaded = false;
    m_returnBlock = nullptr;
    // The popover holds this controller as its content: both go together.
    if (m_popover)
        m_popover->deleteLater();
    else
        deleteLater();
}
