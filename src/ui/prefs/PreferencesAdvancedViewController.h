#pragma once

#include "ui/prefs/ZQPreferencesViewController.h"

class QPushButton;

// Advanced: deleting the scan database, after the user confirms.
class PreferencesAdvancedViewController : public ZQPreferencesViewController
{
    Q_OBJECT
    Q_DISABLE_COPY(PreferencesAdvancedViewController)

public:
    explicit PreferencesAdvancedViewController(QWidget *parent = nullptr);

    QString identifier() const override { return QStringLiteral("AdvancedPreferences"); }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override { return tr("Advanced"); }

    void deleteCoreDataStoreButtonPressed();
    // 1000: Delete. The window goes after either answer, unless the deletion failed.
    void alertDidEnd(int returnCode);
    bool deleteCoreDataStore();

    QPushButton *deleteButton() const { return m_deleteButton; }

private:
    QPushButton *m_deleteButton;
};
