/*
 * Ties two host list checkboxes to two boolean user defaults. A click writes the box's own key and
 * sets the other key to false, syncs, then reads both keys back into the boxes, so at most one box
 * stays checked. The stored values are shown at construction and again each time the pane appears.
 */
#include "ui/prefs/PreferencesGeneralViewController.h"

#include "platform/UserDefaults.h"
#include "ui/prefs/PreferencesPaneHelpers.h"
#include "ui/scanner/ScanEntryCell.h"
#include "ui/widgets/ImageStore.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

PreferencesGeneralViewController::PreferencesGeneralViewController(QWidget *parent)
    : ZQPreferencesViewController(parent)
    , m_showMacInsteadVendorButton(
          new QCheckBox(tr("Show MAC address instead of the vendor in the host list"), this))
    , m_showMacInsteadIPButton(
          new QCheckBox(tr("Show MAC address instead of the IP address in the host list"), this))
{
    setObjectName(QStringLiteral("preferencesGeneral"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    auto *heading = new QLabel(tr("Host list:"), this);
    column->addWidget(heading);
    column->addWidget(m_showMacInsteadVendorButton);
    column->addWidget(m_showMacInsteadIPButton);
    column->addStretch();
    connect(m_showMacInsteadVendorButton, &QCheckBox::clicked, this,
        &PreferencesGeneralViewController::switchMacOrVendorDisplayInTable);
    connect(m_showMacInsteadIPButton, &QCheckBox::clicked, this,
        &PreferencesGeneralViewController::switchMacOrIPDisplayInTable);
    // Shown already here, before the pane first appears.
    showStoredValues();
}

QIcon PreferencesGeneralViewController::toolbarItemImage() const
{
    return ui::ImageStore::icon(QStringLiteral("NSPreferencesGeneral"));
}

void PreferencesGeneralViewController::viewWillAppear()
{
    showStoredValues();
}

void PreferencesGeneralViewController::showStoredValues()
{
    auto &defaults = platform::UserDefaults::standard();
    m_showMacInsteadVendorButton->setChecked(
        defaults.boolValue(ScanEntryCell::ShowMACInOverviewKey));
    m_showMacInsteadIPButton->setChecked(defaults.boolValue(ScanEntryCell::ShowMACInIPFieldKey));
}

void PreferencesGeneralViewController::switchMacOrVendorDisplayInTable(bool on)
{
    auto &defaults = platform::UserDefaults::standard();
    defaults.setValue(ScanEntryCell::ShowMACInOverviewKey, on);
    // Either click on the vendor box clears the IP address option. With the IP box checked,
    // checking the vendor box stores true and false, and the re-read below unchecks the IP box.
    defaults.setValue(ScanEntryCell::ShowMACInIPFieldKey, false);
    defaults.sync();
    // Both boxes are set from what was just written, not left as the clicks left them.
    showStoredValues();
}

void PreferencesGeneralViewController::switchMacOrIPDisplayInTable(bool on)
{
    auto &defaults = platform::UserDefaults::standard();
    defaults.setValue(ScanEntryCell::ShowMACInOverviewKey, false);
    defaults.setValue(ScanEntryCell::ShowMACInIPFieldKey, on);
    defaults.sync();
    showStoredValues();
}
