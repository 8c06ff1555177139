#pragma once

#include <QDialog>

class QListView;
class QPushButton;
class ZQTableView;

namespace bonjour {
class BonjourDomainEditorModel;
}
namespace platform {
class UserDefaults;
}

// The sheet of browse domains: the domains the system reports, and the user's own list with
// a switch each. Save stores the user list; Cancel leaves it as it was.
class BonjourBrowserDomainEditor : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(BonjourBrowserDomainEditor)

public:
    BonjourBrowserDomainEditor(platform::UserDefaults &defaults, QWidget *parent = nullptr);
    ~BonjourBrowserDomainEditor() override;

    void showDomainEditorPanelInWindow(QWidget *window);
    void saveManageBonjourDomains();
    void cancelManageBonjourDomainsPanel();
    void userDomainsAddButtonPressed();
    void userDomainsRemoveButtonPressed();

    bonjour::BonjourDomainEditorModel *model() const { return m_model; }
    QListView *systemDomainsView() const { return m_systemView; }
    ZQTableView *userDomainsTableView() const { return m_userTable; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *removeButton() const { return m_remove; }

private:
    bonjour::BonjourDomainEditorModel *m_model;
    QListView *m_systemView;
    ZQTableView *m_userTable;
    QPushButton *m_add;
    QPushButton *m_remove;
    QPushButton *m_save;
    QPushButton *m_cancel;
};
