#pragma once

#include "ui/editor/DragAndDropCollectionView.h"
#include "ui/editor/ZQIconPickerDataCategory.h"

#include <QWidget>

class DragDropImageView;
class EditNameAndIconViewControllerDelegate;
class IconSetItemsModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The content of the name-and-icon editor: the name field, the icon shown large, the host's
// other names, and the icon chooser: one set at a time in a grid, a pop-up and previous/next
// buttons to move between sets. The large icon and the grid both take new icon files dropped
// onto them.
class EditNameAndIconViewController : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(EditNameAndIconViewController)

public:
    explicit EditNameAndIconViewController(QWidget *parent = nullptr);

    void setDelegate(EditNameAndIconViewControllerDelegate *delegate) { m_delegate = delegate; }
    EditNameAndIconViewControllerDelegate *delegate() const { return m_delegate; }

    // The sets to choose from (the last one holds the user's own icons).
    void setIconCategorys(const QList<ZQIconPickerDataCategoryPtr> &categories);
    QList<ZQIconPickerDataCategoryPtr> iconCategorys() const { return m_categories; }
    void buildCategorySelectorPopUpButton();

    // Fills the field and selects the icon in the sets; an icon in no set leaves nothing
    // selected, and confirming then keeps that icon.
    void updateUIWithNameAndIcon(const QString &name, const QString &iconName);
    void setAlternativeNames(bool visible, const QString &bonjourName, const QString &netBIOSName);
    bool alternativeNamesVisible() const { return m_alternativeNamesVisible; }
    // Read back empty as null.
    QString bonjourNameOfNetHost() const;
    QString netBIOSNameOfNetHost() const;

    // Before showing: the reset button only when the delegate wants it; focus on the name.
    void viewWillAppear();

    void categoryDropDownMenuPressed(int index);
    // Segment 0: the previous set; any other: the next.
    void iconSetSelectorButtonPressed(int segment);
    void selectCategoryAndUpdateUI(const ZQIconPickerDataCategoryPtr &category);
    void selectCategoryAndIconForIconName(const QString &iconName);
    // The shown set changed in place (an icon added or deleted).
    void rearrangeShownSet();
    void clearIconSelection();

    void confirmButtonPressed();
    void cancelButtonPressed();
    void resetToRecentIconAndNameButtonPressed();

    // A dropped file could not be taken: say why under the icon.
    void showDropProblem(const QString &reason);

    ZQIconPickerDataCategoryPtr selectedCategory() const { return m_selectedCategory; }
    ZQIconPickerDataItemPtr selectedIconDataItem() const { return m_selectedIconDataItem; }
    // The icon a confirmation writes: the chosen one, else the one the object came with.
    QString iconNameToConfirm() const;

    QLineEdit *nameTextField() const { return m_nameTextField; }
    DragDropImageView *mainIconImageView() const { return m_mainIconImageView; }
    DragAndDropCollectionView *iconsCollectionView() const { return m_iconsCollectionView; }
    IconSetItemsModel *iconSetItemsArrayController() const { return m_iconSetItemsArrayController; }
    QComboBox *iconCategoryPopUpButton() const { return m_iconCategoryPopUpButton; }
    QLabel *iconSetDescriptor() const { return m_iconSetDescriptor; }
    QToolButton *previousSetButton() const { return m_previousSetButton; }
    QToolButton *nextSetButton() const { return m_nextSetButton; }
    QPushButton *resetButton() const { return m_resetButton; }
    QPushButton *confirmButton() const { return m_confirmButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QLabel *dropProblemLabel() const { return m_dropProblemLabel; }

private:
    void selectionIndexesChanged();
    void showMainIcon();
    void showIconMenu(const QPoint &position);

    EditNameAndIconViewControllerDelegate *m_delegate = nullptr;
    QList<ZQIconPickerDataCategoryPtr> m_categories;
    ZQIconPickerDataCategoryPtr m_selectedCategory;
    ZQIconPickerDataItemPtr m_selectedIconDataItem;
    QString m_initialIconName; // the object's own icon when it opened
    bool m_alternativeNamesVisible = false;

    QLineEdit *m_nameTextField;
    DragDropImageView *m_mainIconImageView;
    QLabel *m_dropProblemLabel;
    QWidget *m_alternativeNames;
    QLabel *m_bonjourNameLabel;
    QLabel *m_netBIOSNameLabel;
    QString m_bonjourName; // as the host holds it; the label shows it escaped
    QString m_netBIOSName;
    QComboBox *m_iconCategoryPopUpButton;
    QLabel *m_iconSetDescriptor;
    QToolButton *m_previousSetButton;
    QToolButton *m_nextSetButton;
    DragAndDropCollectionView *m_iconsCollectionView;
    IconSetItemsModel *m_iconSetItemsArrayController;
    QPushButton *m_resetButton;
    QPushButton *m_confirmButton;
    QPushButton *m_cancelButton;
};
