/*
 * Declares the main Bonjour browser view controller. It is a ZQViewController and also the
 * delegate of its own text-field-as-button. It keeps four data objects (domain list, service
 * column, instance column, details) and four sort-filter models, which feed three
 * BonjourBrowserTableView tables. All settings are read from and written to the UserDefaults store
 * it is given. The same store holds the browse and display modes that every window shares. Busy
 * state lives in m_isWorking and is announced through isWorkingChanged; m_settingUp starts true.
 */
#pragma once

#include "ui/shell/ZQViewController.h"
#include "ui/widgets/DesktopLinks.h"
#include "ui/widgets/ZQTextFieldAsButtonView.h"

#include <QPointer>

class BonjourBrowserDomainEditor;
class BonjourBrowserTableView;
class BonjourServicePublisherViewController;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QUrl;
class ZQSpinningProgressIndicator;

namespace bonjour {
class BonjourDomainList;
class BonjourInstanceColumn;
class BonjourServiceColumn;
class BonjourServiceDetails;
class BonjourSortFilterModel;
} // namespace bonjour

namespace platform {
class UserDefaults;
}

// Mode 1, the Bonjour browser: service types (or hosts) of the current browse domain, the
// instances of the selected type (or the services of the selected host), and the details of
// the selected service; the domain label and pop-up, the browse and display modes, the search
// field and the two sheets (domains, services to publish). Everything shown lives in memory.
class BonjourBrowserInteractionController : public ZQViewController,
                                            public ZQTextFieldAsButtonViewDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(BonjourBrowserInteractionController)

public:
    explicit BonjourBrowserInteractionController(QWidget *parent = nullptr);
    // A controller over another settings store (tests).
    BonjourBrowserInteractionController(
        platform::UserDefaults &defaults, QWidget *parent = nullptr);
    ~BonjourBrowserInteractionController() override;

    // Overrides of the ZQViewController appearance and focus hooks; the shell calls these, not
    // other classes.
    void zqViewWillAppear(bool animated) override;
    void zqViewDidAppear(bool animated) override;
    void zqViewWillDisappear(bool animated) override;
    QWidget *zqInitialFirstResponder() override;
    // Keyboard focus moves between the browser's views; the left and right directions are separate
    // overrides.
    void zqSwitchFirstResponderToTheLeft() override;
    void zqSwitchFirstResponderToTheRight() override;

    // The window's Settings item in this mode, and the pop-up's last item: the domain editor.
    virtual void manageUserBrowseDomains();
    void managePublishedServicesButtonPressed();
    void browseModeButtonPressed();
    void changeServiceDisplayModePressed();
    // Delegate callback from ZQTextFieldAsButtonView, the type of m_nameTextField, when a press is
    // released inside the field.
    void textFieldAsButtonMouseUpInside(ZQTextFieldAsButtonView *view) override;
    // Gets the title of the chosen pop-up item, not its index, so items are told apart by their
    // text.
    void availableBonjourDomainsPopUpDidSelect(const QString &title);

    QString bonjourDomain() const;
    void setBonjourDomain(const QString &domain);
    // Reads the flag inline; changing it must go through setShowServicesByHostMode, not the field.
    bool showServicesByHostMode() const { return m_byHost; }
    void setShowServicesByHostMode(bool byHost);
    // Reads m_isWorking; isWorkingChanged carries the new value to listeners.
    bool isWorking() const { return m_isWorking; }

    // Accessors for the views and models (tests, screenshots).
    bonjour::BonjourDomainList *domainList() const { return m_domains; }
    bonjour::BonjourServiceColumn *serviceViewController() const { return m_serviceColumn; }
    bonjour::BonjourInstanceColumn *hostViewController() const { return m_instanceColumn; }
    bonjour::BonjourServiceDetails *serviceDetailsViewController() const { return m_details; }
    BonjourBrowserTableView *firstColumnTable() const { return m_firstTable; }
    BonjourBrowserTableView *secondColumnTable() const { return m_secondTable; }
    BonjourBrowserTableView *detailsTable() const { return m_detailsTable; }
    QComboBox *domainsPopUpButton() const { return m_domainsPopUp; }
    QLabel *domainIconImageView() const { return m_domainIcon; }
    ZQTextFieldAsButtonView *nameTextField() const { return m_nameTextField; }
    QComboBox *browseModeControl() const { return m_browseMode; }
    QCheckBox *displayModeControl() const { return m_displayMode; }
    QPushButton *publishButton() const { return m_publishButton; }
    QLabel *firstCollumHeaderTF() const { return m_firstHeader; }
    QLabel *firstCollumCountLabel() const { return m_firstCount; }
    QLabel *secondCollumCountLabel() const { return m_secondCount; }
    QLabel *secondColumnNoContentView() const { return m_secondNoContent; }
    ZQSpinningProgressIndicator *secondColumnProgressIndicator() const { return m_secondSpinner; }
    ZQSpinningProgressIndicator *detailsProgressIndicator() const { return m_detailsSpinner; }
    QLabel *detailsNoContentView() const { return m_detailsNoContent; }
    QWidget *connectToServiceView() const { return m_connectView; }
    QLineEdit *connectURLTF() const { return m_connectUrl; }
    QPushButton *connectButton() const { return m_connectButton; }
    // Unlike the inline accessors above, these two are non-const and defined elsewhere; the fields
    // they return start as null.
    BonjourBrowserDomainEditor *bonjourBrowserDomainEditor();
    BonjourServicePublisherViewController *servicePublisherViewController();
    // The search field that filters column 1 (the window's, or one given by a test).
    void setSearchField(QLineEdit *field);

signals:
    // Emitted with the new busy state, which isWorking() then also returns.
    void isWorkingChanged(bool working);

protected:
    // Overrides QWidget::changeEvent to react to widget state changes such as style or language.
    void changeEvent(QEvent *event) override;

private:
    void shadeConnectBar();
    void buildViews();
    void setUp();
    void sayLinkNotOpened(const QUrl &url, ui::LinkNotOpened why);
    void updateAvailableBonjourDomainsUI();
    void createDomainPopUpMenu();
    void selectCorrectItemInDomainsPopUp(const QString &domain);
    void domainChanged(const QString &domain);
    void bindSearchField();
    void applySearchText();
    void firstColumnSelectionChanged();
    void secondColumnSelectionChanged();
    void selectFirstRowIfNone(BonjourBrowserTableView *table);
    void updateCounts();
    void updateSecondColumn();
    void updateDetailsView();
    void rebindModels();
    void postFocus(const QString &name);
    // The browse and display modes are settings shared by every window's browser.
    void followModeSettings(const QString &key);
    void showDisplayModeSetting();

    // Held by reference, so the store passed to the constructor must outlive the controller.
    platform::UserDefaults &m_defaults;
    // A QPointer becomes null when the field it points to is destroyed elsewhere, for example with
    // its window, so the controller never uses a deleted field.
    QPointer<QLineEdit> m_searchField;
    // The signal connection made to the current search field.
    QMetaObject::Connection m_searchConnection;
    // False shows service types in column 1; true shows hosts.
    bool m_byHost = false;
    bool m_isWorking = false;
    // Starts true and is set once the controller is set up.
    bool m_settingUp = true;

    // Unlike the widget pointers below, these model pointers have no default value, so the
    // constructors must set all eight before any use.
    bonjour::BonjourDomainList *m_domains;
    bonjour::BonjourServiceColumn *m_serviceColumn;
    bonjour::BonjourInstanceColumn *m_instanceColumn;
    bonjour::BonjourServiceDetails *m_details;
    bonjour::BonjourSortFilterModel *m_servicesArrayController;
    bonjour::BonjourSortFilterModel *m_hostsListController; // column 1, by host
    bonjour::BonjourSortFilterModel *m_hostsArrayController; // column 2, by type
    bonjour::BonjourSortFilterModel *m_servicesInstancesByHostArrayController;

    // Widget pointers start null and stay null until the views are built.
    ZQTextFieldAsButtonView *m_nameTextField = nullptr;
    QLabel *m_domainIcon = nullptr;
    QComboBox *m_domainsPopUp = nullptr;
    QComboBox *m_browseMode = nullptr;
    QCheckBox *m_displayMode = nullptr;
    QPushButton *m_publishButton = nullptr;
    QLabel *m_firstHeader = nullptr;
    QLabel *m_secondHeader = nullptr;
    QLabel *m_thirdHeader = nullptr;
    BonjourBrowserTableView *m_firstTable = nullptr;
    BonjourBrowserTableView *m_secondTable = nullptr;
    BonjourBrowserTableView *m_detailsTable = nullptr;
    QLabel *m_firstCount = nullptr;
    QLabel *m_secondCount = nullptr;
    QLabel *m_secondNoContent = nullptr;
    ZQSpinningProgressIndicator *m_secondSpinner = nullptr;
    QLabel *m_detailsNoContent = nullptr;
    ZQSpinningProgressIndicator *m_detailsSpinner = nullptr;
    QWidget *m_connectView = nullptr;
    QLabel *m_connectIcon = nullptr;
    QLineEdit *m_connectUrl = nullptr;
    QPushButton *m_connectButton = nullptr;
    BonjourBrowserDomainEditor *m_domainEditor = nullptr;
    BonjourServicePublisherViewController *m_publisher = nullptr;
};
