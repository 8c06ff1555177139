#include "ui/widgets/PopUpButton.h"

#include <QKeyEvent>
#include <QStandardItemModel>
#include <QWheelEvent>

PopUpButton::PopUpButton(QWidget *parent)
    : QComboBox(parent)
{ }

// The closed pop-up's own stepping passes over items that cannot be chosen, so the commands
// are made so for the length of one step.
template<typename Step> void PopUpButton::stepOverCommands(Step step)
{
    auto *items = qobject_cast<QStandardItemModel *>(model());
    QList<std::pair<QStandardItem *, Qt::ItemFlags>> setAside;
    for (int row = 0; items && row < items->rowCount(); ++row) {
        QStandardItem *item = items->item(row, modelColumn());
        if (item && item->data(CommandRole).toBool()) {
            setAside.append({ item, item->flags() });
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        }
    }
    step();
    for (const auto &[item, flags] : std::as_const(setAside))
        item->setFlags(flags);
}

void PopUpButton::keyPressEvent(QKeyEvent *event)
{
    stepOverCommands([&] { QComboBox::keyPressEvent(event); });
}

void PopUpButton::wheelEvent(QWheelEvent *event)
{
    stepOverCommands([&] { QComboBox::wheelEvent(event); });
}
