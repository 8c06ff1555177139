/*
 * Declares the General preferences pane: its identity, its toolbar label and icon, and the two
 * checkbox handlers that keep at most one hardware address option on.
 */
#pragma once

#include "ui/prefs/ZQPreferencesViewController.h"

class QCheckBox;

// General: whether the host list shows hardware addresses instead of vendors or of IP
// addresses (never both).
class PreferencesGeneralViewController : public ZQPreferencesViewController
{
    Q_OBJECT
    Q_DISABLE_COPY(PreferencesGeneralViewController)

public:
    explicit PreferencesGeneralViewController(QWidget *parent = nullptr);

    QString identifier() const override { return QStringLiteral("GeneralPreferences"); }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override { return tr("General"); }
    void viewWillAppear() override;

    // Each handler stores its own key as on, clears the other key and reloads both boxes.
    void switchMacOrVendorDisplayInTable(bool on);
    void switchMacOrIPDisplayInTable(bool on);

    QCheckBox *showMacInsteadVendorButton() const { return m_showMacInsteadVendorButton; }
    QCheckBox *showMacInsteadIPButton() const { return m_showMacInsteadIPButton; }

private:
    // Reads both keys into the boxes, at construction and in viewWillAppear.
    void showStoredValues();

    QCheckBox *m_showMacInsteadVendorButton;
    QCheckBox *m_showMacInsteadIPButton;
};
