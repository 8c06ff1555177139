/*
 * Builds the editor's content and keeps two pieces of state, the shown category and the chosen
 * icon item, which the grid, the pop-up, the arrow buttons and the large icon all follow.
 * Categories must be set before updateUIWithNameAndIcon, since icon lookup and the fallback to the
 * first set both walk m_categories. selectCategoryAndUpdateUI is the one path that refills the
 * grid: it resets the model, then re-selects the chosen item if this set holds it. Selections in
 * the grid set the chosen item. The confirm, cancel and reset buttons only report to the delegate,
 * with iconNameToConfirm deciding which icon is sent.
 */
#include "ui/editor/EditNameAndIconViewController.h"

#include "model/entities/NameText.h"
#include "ui/editor/DragAndDropCollectionView.h"
#include "ui/editor/DragDropImageView.h"
#include "ui/editor/EditNameAndIconManager.h"
#include "ui/editor/EditNameAndIconViewControllerDelegate.h"
#include "ui/editor/IconChooserEntryCollectionItem.h"
#include "ui/editor/IconSetItemsModel.h"
#include "ui/editor/ImageForStringValueTransformer.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/ErrorTextLabel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

namespace {

// A label that shows its text as-is, never read as rich text.
QLabel *plainLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The name field holds no control characters, however they came in (typed, pasted, or a
// stored name from before): line breaks and tabs become spaces, the rest go.
class NameTextValidator : public QValidator
{
public:
    using QValidator::QValidator;

    // Never refuses input. Any change is made in place, and the cursor moves to the length of the
    // cleaned text that stood before it, so it stays after the same character it followed.
    State validate(QString &input, int &pos) const override
    {
        const QString cleaned = model::cleanedName(input);
        if (cleaned != input) {
            pos = int(model::cleanedName(input.left(pos)).size());
            input = cleaned;
        }
        return Acceptable;
    }
};

} // namespace

EditNameAndIconViewController::EditNameAndIconViewController(QWidget *parent)
    : QWidget(parent)
    , m_nameTextField(new QLineEdit(this))
    , m_mainIconImageView(new DragDropImageView(this))
    , m_dropProblemLabel(new ErrorTextLabel(this))
    , m_alternativeNames(new QWidget(this))
    , m_bonjourNameLabel(new ElidedLabel(m_alternativeNames))
    , m_netBIOSNameLabel(new ElidedLabel(m_alternativeNames))
    , m_iconCategoryPopUpButton(new QComboBox(this))
    , m_iconSetDescriptor(plainLabel(this))
    , m_previousSetButton(new QToolButton(this))
    , m_nextSetButton(new QToolButton(this))
    , m_iconsCollectionView(new DragAndDropCollectionView(this))
    , m_iconSetItemsArrayController(new IconSetItemsModel(this))
    , m_resetButton(new QPushButton(tr("Reset"), this))
    , m_confirmButton(new QPushButton(tr("OK"), this))
    , m_cancelButton(new QPushButton(tr("Cancel"), this))
{
    setObjectName(QStringLiteral("editNameAndIconViewController"));
    m_nameTextField->setObjectName(QStringLiteral("nameTextField"));
    m_nameTextField->setPlaceholderText(tr("Name"));
    // The validator is parented to the field, so it goes when the field does.
    m_nameTextField->setValidator(new NameTextValidator(m_nameTextField));
    m_mainIconImageView->setFixedSize(96, 96);
    m_mainIconImageView->setToolTip(tr("Drop an image here to add it to your own icons."));
    // Both drop targets share one hint.
    m_iconsCollectionView->setToolTip(m_mainIconImageView->toolTip());
    m_dropProblemLabel->setObjectName(QStringLiteral("dropProblemLabel"));
    m_dropProblemLabel->setWordWrap(true);
    // Shown only after a refused drop; a new icon choice or a new object hides it again.
    m_dropProblemLabel->hide();
    m_bonjourNameLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_netBIOSNameLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *names = new QFormLayout(m_alternativeNames);
    names->setContentsMargins(0, 0, 0, 0);
    names->addRow(tr("Bonjour:"), m_bonjourNameLabel);
    names->addRow(tr("NetBIOS:"), m_netBIOSNameLabel);
    auto *nameColumn = new QVBoxLayout;
    nameColumn->addWidget(m_nameTextField);
    nameColumn->addWidget(m_alternativeNames);
    nameColumn->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(m_mainIconImageView);
    top->addLayout(nameColumn, 1);

    m_previousSetButton->setArrowType(Qt::LeftArrow);
    m_previousSetButton->setToolTip(tr("Previous Set"));
    m_nextSetButton->setArrowType(Qt::RightArrow);
    m_nextSetButton->setToolTip(tr("Next Set"));
    QFont setFont = m_iconSetDescriptor->font();
    setFont.setBold(true);
    m_iconSetDescriptor->setFont(setFont);
    auto *setBar = new QHBoxLayout;
    setBar->setSpacing(2);
    setBar->addWidget(m_previousSetButton);
    setBar->addWidget(m_nextSetButton);
    setBar->addSpacing(8);
    setBar->addWidget(m_iconSetDescriptor, 1);
    setBar->addWidget(m_iconCategoryPopUpButton);

    m_iconsCollectionView->setObjectName(QStringLiteral("iconsCollectionView"));
    m_iconsCollectionView->setViewMode(QListView::IconMode);
    m_iconsCollectionView->setMovement(QListView::Static);
    m_iconsCollectionView->setResizeMode(QListView::Adjust);
    m_iconsCollectionView->setUniformItemSizes(true);
    m_iconsCollectionView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_iconsCollectionView->setDragEnabled(false);
    m_iconsCollectionView->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_iconsCollectionView->setItemDelegate(new IconChooserEntryCollectionItem(this));
    m_iconsCollectionView->setModel(m_iconSetItemsArrayController);
    m_iconsCollectionView->setContextMenuPolicy(Qt::CustomContextMenu);
    // Room for at least four cells across and two rows, plus margins.
    m_iconsCollectionView->setMinimumSize(4 * IconChooserEntryCollectionItem::CellWidth + 24,
        2 * IconChooserEntryCollectionItem::CellHeight + 8);

    m_resetButton->setObjectName(QStringLiteral("resetButton"));
    m_confirmButton->setObjectName(QStringLiteral("confirmButton"));
    m_confirmButton->setDefault(true);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_resetButton);
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_confirmButton);

    auto *column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(m_dropProblemLabel);
    column->addLayout(setBar);
    column->addWidget(m_iconsCollectionView, 1);
    column->addLayout(buttons);

    connect(m_iconCategoryPopUpButton, &QComboBox::activated, this,
        &EditNameAndIconViewController::categoryDropDownMenuPressed);
    connect(m_previousSetButton, &QToolButton::clicked, this,
        [this] { iconSetSelectorButtonPressed(0); });
    connect(
        m_nextSetButton, &QToolButton::clicked, this, [this] { iconSetSelectorButtonPressed(1); });
    // setModel above gives the view a new selection model, so this connection must come after it.
    connect(m_iconsCollectionView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &EditNameAndIconViewController::selectionIndexesChanged);
    connect(m_iconsCollectionView, &QWidget::customContextMenuRequested, this,
        &EditNameAndIconViewController::showIconMenu);
    connect(m_confirmButton, &QPushButton::clicked, this,
        &EditNameAndIconViewController::confirmButtonPressed);
    connect(m_cancelButton, &QPushButton::clicked, this,
        &EditNameAndIconViewController::cancelButtonPressed);
    connect(m_resetButton, &QPushButton::clicked, this,
        &EditNameAndIconViewController::resetToRecentIconAndNameButtonPressed);
    connect(m_nameTextField, &QLineEdit::returnPressed, this,
        &EditNameAndIconViewController::confirmButtonPressed);
    connect(m_mainIconImageView, &DragDropImageView::dropRefused, this,
        &EditNameAndIconViewController::showDropProblem);
    connect(m_iconsCollectionView, &DragAndDropCollectionView::dropRefused, this,
        &EditNameAndIconViewController::showDropProblem);
}

void EditNameAndIconViewController::setIconCategorys(
    const QList<ZQIconPickerDataCategoryPtr> &categories)
{
    // Only rebuilds the pop-up; the shown category and the chosen item are left as they were.
    m_categories = categories;
    buildCategorySelectorPopUpButton();
}

void EditNameAndIconViewController::buildCategorySelectorPopUpButton()
{
    // The pop-up is rebuilt in list order, so a pop-up index is also an index into m_categories.
    m_iconCategoryPopUpButton->clear();
    for (const ZQIconPickerDataCategoryPtr &category : m_categories)
        m_iconCategoryPopUpButton->addItem(category->name);
}

void EditNameAndIconViewController::updateUIWithNameAndIcon(
    const QString &name, const QString &iconName)
{
    // The field holds what OK stores: a name from the network loses what a typed one cannot
    // hold (line breaks, direction overrides).
    m_nameTextField->setText(model::cleanedName(name));
    // Kept so that confirming without a chosen icon writes back the icon the object came with.
    m_initialIconName = iconName;
    m_dropProblemLabel->hide();
    // Clearing first stops a choice from a previously edited object from carrying over. The
    // emptied selection is ignored by selectionIndexesChanged.
    clearIconSelection();
    selectCategoryAndIconForIconName(iconName);
    // An icon found in no set leaves a previously shown set in place; only when none was shown
    // does the first one appear.
    if (!m_selectedCategory && !m_categories.isEmpty())
        selectCategoryAndUpdateUI(m_categories.constFirst());
    // Last, so the large icon reflects the final choice, or the initial icon when nothing was
    // chosen.
    showMainIcon();
}

void EditNameAndIconViewController::setAlternativeNames(
    bool visible, const QString &bonjourName, const QString &netBIOSName)
{
    m_alternativeNamesVisible = visible;
    m_alternativeNames->setVisible(visible);
    m_bonjourName = bonjourName;
    m_netBIOSName = netBIOSName;
    // Names from the network: one line that reads as it is.
    m_bonjourNameLabel->setText(model::escapedForDisplay(bonjourName));
    m_netBIOSNameLabel->setText(model::escapedForDisplay(netBIOSName));
}

QString EditNameAndIconViewController::bonjourNameOfNetHost() const
{
    // An empty name is returned as a null QString, so callers can test isNull().
    return m_bonjourName.isEmpty() ? QString() : m_bonjourName;
}

QString EditNameAndIconViewController::netBIOSNameOfNetHost() const
{
    return m_netBIOSName.isEmpty() ? QString() : m_netBIOSName;
}

void EditNameAndIconViewController::viewWillAppear()
{
    m_iconsCollectionView->setFocus();
    // Without a delegate the reset button stays hidden.
    m_resetButton->setVisible(m_delegate && m_delegate->shouldShowResetIconAndNameButton(this));
    m_nameTextField->setFocus();
    // Focus ends on the name field with its text selected, so typing replaces the name.
    m_nameTextField->selectAll();
}

void EditNameAndIconViewController::categoryDropDownMenuPressed(int index)
{
    // Indexes outside the list, such as -1, are ignored.
    if (index >= 0 && index < m_categories.size())
        selectCategoryAndUpdateUI(m_categories.at(index));
}

void EditNameAndIconViewController::iconSetSelectorButtonPressed(int segment)
{
    // When no shown set is in the list, the buttons do nothing.
    const qsizetype index = m_categories.indexOf(m_selectedCategory);
    if (index < 0)
        return;
    // At either end nothing moves: with three sets and index 2, "next" checks 3 < 3 and stops.
    if (segment == 0) {
        if (index > 0)
            selectCategoryAndUpdateUI(m_categories.at(index - 1));
    } else if (index + 1 < m_categories.size()) {
        selectCategoryAndUpdateUI(m_categories.at(index + 1));
    }
}

void EditNameAndIconViewController::selectCategoryAndUpdateUI(
    const ZQIconPickerDataCategoryPtr &category)
{
    // A category not in the list is ignored entirely, and the UI is left unchanged.
    const qsizetype index = m_categories.indexOf(category);
    if (index < 0)
        return;
    // With three sets, index 0 disables only "previous" and index 2 only "next".
    m_previousSetButton->setEnabled(index > 0);
    m_nextSetButton->setEnabled(index + 1 < m_categories.size());
    m_selectedCategory = category;
    m_iconSetDescriptor->setText(category->name);
    m_iconCategoryPopUpButton->setCurrentIndex(int(index));
    // A reset model clears the grid's selection; the chosen icon stays chosen.
    const ZQIconPickerDataItemPtr chosen = m_selectedIconDataItem;
    m_iconSetItemsArrayController->setCategory(category);
    m_selectedIconDataItem = chosen;
    // When the chosen icon lives in another set, the grid shows no selection but the choice is
    // kept, so moving between sets does not lose it.
    if (chosen && category->contains(chosen)) {
        const QModelIndex item = m_iconSetItemsArrayController->indexOfItem(chosen);
        // This selection also runs selectionIndexesChanged, which sets the item again from the
        // model and refreshes the large icon.
        m_iconsCollectionView->selectionModel()->select(item, QItemSelectionModel::ClearAndSelect);
        // NoUpdate moves the keyboard's current item without touching the selection again.
        m_iconsCollectionView->selectionModel()->setCurrentIndex(
            item, QItemSelectionModel::NoUpdate);
        m_iconsCollectionView->scrollTo(item);
    }
}

void EditNameAndIconViewController::selectCategoryAndIconForIconName(const QString &iconName)
{
    // An empty name selects nothing and keeps the shown set.
    if (iconName.isEmpty())
        return;
    // Every set holding the name is shown in turn, so the last of them stays.
    for (const ZQIconPickerDataCategoryPtr &category : std::as_const(m_categories)) {
        // Each match overwrites the choice: an icon in sets 1 and 3 ends with set 3 shown and its
        // item chosen.
        if (ZQIconPickerDataItemPtr item = category->itemWithIconName(iconName)) {
            m_selectedIconDataItem = item;
            selectCategoryAndUpdateUI(category);
        }
    }
}

void EditNameAndIconViewController::rearrangeShownSet()
{
    // When the chosen item has left the shown set, every set is checked. If another set still
    // holds it, the choice stays.
    if (m_selectedIconDataItem && m_selectedCategory
        && !m_selectedCategory->contains(m_selectedIconDataItem)) {
        bool elsewhere = false;
        for (const ZQIconPickerDataCategoryPtr &category : std::as_const(m_categories))
            elsewhere = elsewhere || category->contains(m_selectedIconDataItem);
        // The chosen icon was deleted: nothing is chosen any more.
        if (!elsewhere)
            m_selectedIconDataItem.reset();
    }
    // Showing the same set again refills the grid from the changed category and re-selects the
    // choice.
    if (m_selectedCategory)
        selectCategoryAndUpdateUI(m_selectedCategory);
    // After a deletion this falls back to the initial icon name.
    showMainIcon();
}

void EditNameAndIconViewController::clearIconSelection()
{
    m_selectedIconDataItem.reset();
    m_iconsCollectionView->selectionModel()->clearSelection();
}

void EditNameAndIconViewController::selectionIndexesChanged()
{
    const QModelIndexList selected = m_iconsCollectionView->selectionModel()->selectedIndexes();
    // An emptied selection, such as after a model reset, keeps the current choice.
    if (selected.isEmpty())
        return;
    // With single selection only the first index counts.
    m_selectedIconDataItem = m_iconSetItemsArrayController->itemAt(selected.constFirst().row());
    // A new choice hides any earlier drop message.
    m_dropProblemLabel->hide();
    showMainIcon();
}

QString EditNameAndIconViewController::iconNameToConfirm() const
{
    if (m_selectedIconDataItem)
        return m_selectedIconDataItem->iconName;
    // An empty initial name is returned as null; the delegate reads null as "no icon chosen".
    return m_initialIconName.isEmpty() ? QString() : m_initialIconName;
}

void EditNameAndIconViewController::showMainIcon()
{
    // The large icon always shows what confirming would write.
    m_mainIconImageView->setImage(
        DeviceIconImageForStringValueTransformer::transformedValue(iconNameToConfirm()));
}

void EditNameAndIconViewController::showIconMenu(const QPoint &position)
{
    // An empty spot gives an invalid index with row -1. The menu opens only when itemAt yields an
    // item.
    const QModelIndex index = m_iconsCollectionView->indexAt(position);
    const ZQIconPickerDataItemPtr item = m_iconSetItemsArrayController->itemAt(index.row());
    if (!item)
        return;
    QMenu *menu = EditNameAndIconManager::sharedManager()->iconMenuForItem(item, this);
    // The menu opens at the item's top-left corner rather than at the click, mapped from viewport
    // to global coordinates.
    const QPoint origin = m_iconsCollectionView->visualRect(index).topLeft();
    menu->popup(m_iconsCollectionView->viewport()->mapToGlobal(origin));
}

void EditNameAndIconViewController::confirmButtonPressed()
{
    // However the field was filled, the name stored holds nothing that turns or breaks a line.
    const QString name = model::cleanedName(m_nameTextField->text());
    if (name.isEmpty())
        m_nameTextField->setText(tr("No device name"));
    else if (name != m_nameTextField->text())
        m_nameTextField->setText(name);
    // The sent name is always the field's text after this correction. Without a delegate, only the
    // field changes.
    if (m_delegate)
        m_delegate->editNameIconVCDidSelectNewIconDeviceName(
            this, iconNameToConfirm(), m_nameTextField->text());
}

void EditNameAndIconViewController::cancelButtonPressed()
{
    if (m_delegate)
        m_delegate->userDidCancelEditing(this);
}

void EditNameAndIconViewController::resetToRecentIconAndNameButtonPressed()
{
    if (m_delegate)
        m_delegate->resetIconAndNameToDefaultValues(this);
}

void EditNameAndIconViewController::showDropProblem(const QString &reason)
{
    m_dropProblemLabel->setText(reason);
    m_dropProblemLabel->show();
    // The large icon is redrawn from iconNameToConfirm.
    showMainIcon();
}
