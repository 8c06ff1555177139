#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class ZQTableView;

namespace bonjour {
class BonjourPublishListModel;
}
namespace platform {
class UserDefaults;
}

// The sheet of services to publish: name, type, protocol and an active switch per entry,
// kept in the settings. Nothing is announced on the network.
class BonjourServicePublisherViewController : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(BonjourServicePublisherViewController)

public:
    BonjourServicePublisherViewController(
        platform::UserDefaults &defaults, QWidget *parent = nullptr);
    ~BonjourServicePublisherViewController() override;

    void showServicesEditorPanelInWindow(QWidget *window);
    void loadServicesFromUserDefaults();
    void saveServicesToUserDefaults();
    void saveManageBonjourDomains(); // Save: stores the list and closes
    void cancelManageBonjourDomainsPanel();
    void allServicesAddButtonPressed();
    void allServicesRemoveButtonPressed();

    bonjour::BonjourPublishListModel *allServicesArrayController() const { return m_model; }
    ZQTableView *tableView() const { return m_table; }
    QLabel *messageLabel() const { return m_message; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *removeButton() const { return m_remove; }

private:
    platform::UserDefaults &m_defaults;
    bonjour::BonjourPublishListModel *m_model;
    ZQTableView *m_table;
    QLabel *m_message;
    QPushButton *m_add;
    QPushButton *m_remove;
    QPushButton *m_save;
    QPushButton *m_cancel;
};
