/*
 * Runs the Advanced preferences pane, whose one button deletes the scan database after the user
 * confirms. The button opens a critical sheet with Cancel as the default, and either ending goes
 * to alertDidEnd. On Delete, alertDidEnd asks the app delegate to delete the store. If that fails
 * it shows a warning sheet and leaves the window open; in every other case it hides the
 * preferences window.
 */
#include "ui/prefs/PreferencesAdvancedViewController.h"

#include "ui/prefs/PreferencesPaneHelpers.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/widgets/ImageStore.h"
#include "ui/widgets/ZQAlert.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PreferencesAdvancedViewController::PreferencesAdvancedViewController(QWidget *parent)
    : ZQPreferencesViewController(parent)
    , m_deleteButton(new QPushButton(tr("Delete Scan Database..."), this))
{
    setObjectName(QStringLiteral("preferencesAdvanced"));
    m_deleteButton->setObjectName(QStringLiteral("deleteCoreDataStoreButton"));
    auto *explanation = new QLabel(
        tr("Deletes every saved scan with the names and icons given to devices."), this);
    explanation->setWordWrap(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->addWidget(explanation);
    column->addWidget(m_deleteButton, 0, Qt::AlignLeft);
    column->addStretch();
    connect(m_deleteButton, &QPushButton::clicked, this,
        &PreferencesAdvancedViewController::deleteCoreDataStoreButtonPressed);
}

QIcon PreferencesAdvancedViewController::toolbarItemImage() const
{
    return ui::ImageStore::icon(QStringLiteral("NSAdvanced"));
}

void PreferencesAdvancedViewController::deleteCoreDataStoreButtonPressed()
{
    // The second handler ends the alert with the code after the first button's. alertDidEnd does
    // not take that code for Delete, so this ending hides the window as Cancel does.
    QMessageBox *alert = ZQAlert::showSheetModalForWindow(
        window(), tr("Are you sure you want to delete the Tarvik scan database?"),
        tr("This will delete saved scans, as well as any custom icons or names assigned to "
           "devices. Allready added icons stay in the icon chooser, but are not assigned to "
           "devices any longer."),
        QMessageBox::Critical, tr("Cancel"), { tr("Delete") },
        [this](int returnCode) { alertDidEnd(returnCode); },
        [this] { alertDidEnd(ZQAlert::FirstButtonReturn + 1); }, ZQAlert::DefaultButton::Cancel);
    alert->setObjectName(QStringLiteral("deleteCoreDataStoreAlert"));
}

void PreferencesAdvancedViewController::alertDidEnd(int returnCode)
{
    // Deletion is tried only on Delete. A failure returns early, so the window stays open under
    // the warning sheet.
    if (returnCode == ZQAlert::FirstButtonReturn && !deleteCoreDataStore()) {
        QMessageBox *alert = ZQAlert::showSheetModalForWindow(window(),
            tr("The saved scans could not be deleted."),
            tr("The scan database's folder could not be removed. Your scans are still there."),
            QMessageBox::Warning, QString(), { tr("OK") }, {}, {});
        alert->setObjectName(QStringLiteral("deleteCoreDataStoreFailedAlert"));
        return;
    }
    // Reached after any answer but Delete, and after a deletion that succeeded.
    window()->hide();
}

bool PreferencesAdvancedViewController::deleteCoreDataStore()
{
    return TarvikX_AppDelegate::instance()->deleteCoreDataStore();
}
