#pragma once

#include "iptools/ZQSSHCustomCommandContainer.h"
#include "ui/widgets/Popover.h"

#include <functional>

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The "Custom Command" popover: pick, type, add and remove commands and send one. The list is
// read at the first use within an opening and stored when the popover closes.
class ZQSSHCustomCommandViewController : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQSSHCustomCommandViewController)

public:
    explicit ZQSSHCustomCommandViewController(QWidget *parent = nullptr);
    ~ZQSSHCustomCommandViewController() override;

    // A new controller and popover, shown left of the view; the block receives the command
    // sent. The three texts are not used. The controller goes when its popover closes.
    static ZQSSHCustomCommandViewController *warningWithPositioningView(QWidget *positioningView,
        const QString &title, const QString &subtitle, const QString &buttonTitle,
        std::function<void(const QString &)> buttonPressedBlock);

    void makePopoverIfNeeded();
    QList<ZQSSHCustomCommandContainer> &commandsArray();
    void sendCommandButtonPressed();
    void addNewCommandButtonPressed();
    void removeCommandButtonPressed();
    void tableViewSelectionDidChange();
    void tableViewRowDoubleClicked() { }
    void popoverDidClose();

    Popover *popover() const { return m_popover; }
    QLineEdit *commandTF() const { return m_commandTF; }
    QListWidget *tableView() const { return m_tableView; }
    QPushButton *button() const { return m_button; }
    QPushButton *addButton() const { return m_addButton; }
    QPushButton *removeButton() const { return m_removeButton; }

private:
    void reloadTable();

    QLabel *m_headerLabel;
    QLabel *m_subtitleLabel;
    QLineEdit *m_commandTF;
    QListWidget *m_tableView;
    QPushButton *m_button;
    QPushButton *m_addButton;
    QPushButton *m_removeButton;
    QPointer<Popover> m_popover;
    std::function<void(const QString &)> m_returnBlock;
    QList<ZQSSHCustomCommandContainer> m_commands;
    bool m_loaded = false;
};
