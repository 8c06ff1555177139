/*
 * A modal dialog that edits the list of services to publish. It loads the stored entries into a
 * BonjourPublishListModel each time it is shown, and the user edits them in place in the table.
 * Save writes the model's entries back to UserDefaults and accepts; Cancel rejects and writes
 * nothing. The protocol column is edited with a TCP/UDP combo box, and "+" and "-" add and remove
 * rows.
 */
#include "ui/bonjour/BonjourServicePublisherViewController.h"

#include "bonjour/BonjourPublishList.h"
#include "ui/bonjour/BonjourListSheet.h"
#include "ui/widgets/ZQTableView.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// The protocol is chosen, not typed.
class ProtocolDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The editor offers only these two items, in this order, so index 0 is TCP and index 1 is UDP.
    QWidget *createEditor(
        QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->addItems({ QStringLiteral("TCP"), QStringLiteral("UDP") });
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The comparison picks the item: an edit value of 1 selects index 1, "UDP", and any other
        // value, such as 0, selects "TCP".
        static_cast<QComboBox *>(editor)->setCurrentIndex(index.data(Qt::EditRole).toInt() == 1);
    }
    void setModelData(
        QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // The model is given the item's text, "TCP" or "UDP", while setEditorData reads the edit
        // role as a number.
        model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
    }
};

} // namespace

// Every widget and the model are created with this dialog as parent, so Qt deletes them with it.
BonjourServicePublisherViewController::BonjourServicePublisherViewController(
    platform::UserDefaults &defaults, QWidget *parent)
    : QDialog(parent)
    , m_defaults(defaults)
    , m_model(new bonjour::BonjourPublishListModel(this))
    , m_table(new ZQTableView(this))
    , m_message(new QLabel(this))
    , m_add(new QPushButton(QStringLiteral("+"), this))
    , m_remove(new QPushButton(QStringLiteral("-"), this))
    , m_save(new QPushButton(tr("Save"), this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
{
    setObjectName(QStringLiteral("BonjourServicePublisherViewController"));
    setWindowTitle(tr("Services to Publish"));
    setModal(true);
    m_table->setModel(m_model);
    // The delegate is parented to the table and is used only for the protocol column.
    m_table->setItemDelegateForColumn(
        bonjour::BonjourPublishListModel::ProtocolColumn, new ProtocolDelegate(m_table));
    // Delete and Backspace in the table run the same handler as "-".
    ui::setUpListSheetTable(m_table, [this] { allServicesRemoveButtonPressed(); });
    // Typing on a row names it; a row nobody typed in keeps its fields unset.
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed);
    m_message->setWordWrap(true);
    m_message->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addWidget(m_table, 1);
    layout->addLayout(ui::listSheetButtonRow(this, { m_add, m_remove, m_cancel, m_save },
        &BonjourServicePublisherViewController::allServicesAddButtonPressed,
        &BonjourServicePublisherViewController::allServicesRemoveButtonPressed,
        &BonjourServicePublisherViewController::cancelManageBonjourDomainsPanel,
        &BonjourServicePublisherViewController::saveManageBonjourDomains));
    resize(520, 360);
}

BonjourServicePublisherViewController::~BonjourServicePublisherViewController() = default;

void BonjourServicePublisherViewController::showServicesEditorPanelInWindow(QWidget *window)
{
    // Reparenting only happens for a different window; passing the current windowFlags keeps it a
    // dialog, because setParent without flags resets them.
    if (window && parentWidget() != window)
        setParent(window, windowFlags());
    // The list is reloaded on each showing, so edits left by an earlier Cancel are thrown away.
    loadServicesFromUserDefaults();
    // open() shows the dialog window-modal and returns at once; the buttons end it.
    open();
}

void BonjourServicePublisherViewController::loadServicesFromUserDefaults()
{
    QString error;
    // A load error is shown above the table, with a note that saving overwrites the stored list.
    // With no error the label is hidden.
    m_model->setEntries(bonjour::loadServicesToPublish(m_defaults, &error));
    m_message->setText(error.isEmpty()
            ? QString()
            : tr("%1 Saving replaces them with the list shown.").arg(error));
    m_message->setVisible(!error.isEmpty());
}

void BonjourServicePublisherViewController::saveServicesToUserDefaults()
{
    // This must come before entries() is read, or a value still in an open cell editor would be
    // lost.
    m_table->setCurrentIndex(QModelIndex()); // an open editor hands over its value
    bonjour::saveServicesToPublish(m_defaults, m_model->entries());
}

void BonjourServicePublisherViewController::saveManageBonjourDomains()
{
    saveServicesToUserDefaults();
    // Accepts only after the save call returns.
    accept();
}

void BonjourServicePublisherViewController::cancelManageBonjourDomainsPanel()
{
    reject();
}

void BonjourServicePublisherViewController::allServicesAddButtonPressed()
{
    // add() returns the index of the new row; that row is selected and its name cell made current.
    const int row = m_model->add();
    const QModelIndex name = m_model->index(row, bonjour::BonjourPublishListModel::NameColumn);
    m_table->selectRow(row);
    m_table->setCurrentIndex(name);
    m_table->scrollTo(name);
    // What the user types next names the new row, instead of pressing "+" again.
    m_table->setFocus();
}

void BonjourServicePublisherViewController::allServicesRemoveButtonPressed()
{
    ui::removeSelectedListSheetRow(m_table);
}
