#pragma once

#include "ui/editor/EditNameAndIconWindowControllerDelegate.h"
#include "ui/widgets/DesktopLinks.h"
#include "ui/widgets/ShadedIconView.h"
#include "ui/widgets/ZQTextFieldAsButtonView.h"

#include <functional>

#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class APWClientsController;
class APWDetailSidebarController;
class APWInterfacesViewController;
class APWPortMappingsViewController;
class APWTypeViewController;
class ZedAdedIzuvuMiscController;
class QLabel;
class QPushButton;
class QTabWidget;
class ZedAdedIzuvuDevice;

// The right-hand pane of the base-station mode: the selected station's name and icon, the
// throughput and clients pages, the capability sidebar, and the way to the station's own
// configuration application. It asks the mode to cover it with a warning when the model
// cannot be monitored.
class ZedAdedIzuvuDetailController : public QWidget,
                                     public ShadedIconViewDelegate,
                                     public ZQTextFieldAsButtonViewDelegate,
                                     public EditNameAndIconWindowControllerDelegate
{
    Q_OBJECT

public:
    // Posted with this controller as the object.
    static const QString kShowUnsupportedNotification;
    static const QString kHideUnsupportedNotification;

    // The title's size, and the smallest it is set at for a long name before it is cut short.
    static constexpr float kTitleFontSize = 24;
    static constexpr float kTitleMinimumFontSize = 16;

    explicit ZedAdedIzuvuDetailController(QWidget *parent = nullptr);

    ZedAdedIzuvuDevice *apwDevice() const { return m_apwDevice; }
    void setApwDevice(ZedAdedIzuvuDevice *device);
    // After a verified connection: the pages, the sidebar and the icon follow the device.
    void updateDisplay();
    // A new throughput view for the device's model in tab 0 (none for a model without charts);
    // the previous one goes, and its charts stop following their interfaces.
    void updateTypeViewForDevice(ZedAdedIzuvuDevice *device);

    void airportUtilityButtonPressed();
    // How the configuration application is opened; tests replace it, and an empty opener gives
    // back the desktop's.
    void setUrlOpener(std::function<bool(const QUrl &)> opener);
    // Shown when no application took the link; null otherwise.
    QMessageBox *openFailedAlert() const { return m_openFailedAlert; }
    void showEditNameIconWindow();

    APWDetailSidebarController *apwDetailSidebarController() const { return m_sidebar; }
    ZQTextFieldAsButtonView *nameTextField() const { return m_nameTextField; }
    ShadedIconView *shadedIconView() const { return m_shadedIconView; }
    QTabWidget *displayModeTabView() const { return m_tabs; }
    // Null before the first display and for models without throughput charts.
    APWTypeViewController *typeViewController() const;
    APWClientsController *clientsTabController() const { return m_clientsTabController; }
    QPushButton *airportUtilityButton() const { return m_airportUtilityButton; }
    // Shown while the polled station does not answer.
    QLabel *notAnsweringTF() const { return m_notAnsweringTF; }
    // Under the name: the station's status as its DNS-SD record reports it ("Normal", or
    // "Errors reported"), after the bubble its list row shows.
    QLabel *systemStatusTF() const { return m_systemStatusTF; }
    QLabel *systemStatusBubble() const { return m_systemStatusBubble; }

    // ShadedIconViewDelegate, ZQTextFieldAsButtonViewDelegate
    void shadedIconViewMouseUpInside(ShadedIconView *) override { showEditNameIconWindow(); }
    void textFieldAsButtonMouseUpInside(ZQTextFieldAsButtonView *) override
    {
        showEditNameIconWindow();
    }
    // EditNameAndIconWindowControllerDelegate
    void confirmedNameIconChangeForObject(const editor::EditedObject &object,
        const QString &newName, const QString &newIconName) override;

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sayLinkNotOpened(const QUrl &url, ui::LinkNotOpened why);
    void shadeNotAnswering();
    void postWarningRequest();
    void fitTitle();
    void showIcon(const QString &iconName);
    void tabViewDidSelectTabViewItem(int index);
    void showWhetherAnswering();
    void showSystemStatus();

    QPointer<ZedAdedIzuvuDevice> m_apwDevice;
    QMetaObject::Connection m_nameBinding;
    QList<QMetaObject::Connection> m_answeringBindings;
    ZQTextFieldAsButtonView *m_nameTextField;
    ShadedIconView *m_shadedIconView;
    QLabel *m_iconImageView;
    QLabel *m_notAnsweringTF;
    QLabel *m_systemStatusBubble;
    QLabel *m_systemStatusTF;
    QTabWidget *m_tabs;
    QWidget *m_typeViewPage;
    QPointer<APWTypeViewController> m_typeViewController;
    APWClientsController *m_clientsTabController;
    APWDetailSidebarController *m_sidebar;
    QPushButton *m_airportUtilityButton;
    std::function<bool(const QUrl &)> m_openUrl;
    QPointer<QMessageBox> m_openFailedAlert;

    // The detail popovers and the debug window, opened by the buttons below the name.
public:
    void showDeviceDetails(QWidget *sender);
    void showInterfaceOverview(QWidget *sender);
    void showPortMappings(QWidget *sender);
    void debugInfoButtonPressed();
    ZedAdedIzuvuMiscController *miscController();
    APWInterfacesViewController *interfacesController();
    APWPortMappingsViewController *portMappingsController();
    QPushButton *deviceDetailsButton() const { return m_deviceDetailsButton; }
    QPushButton *interfaceOverviewButton() const { return m_interfaceOverviewButton; }
    QPushButton *portMappingsButton() const { return m_portMappingsButton; }
    QPushButton *debugInfoButton() const { return m_debugInfoButton; }

private:
    QWidget *makeDetailButtons();

    ZedAdedIzuvuMiscController *m_miscController = nullptr; // child, made on first use
    APWInterfacesViewController *m_interfacesController = nullptr;
    APWPortMappingsViewController *m_portMappingsController = nullptr;
    QPushButton *m_deviceDetailsButton = nullptr;
    QPushButton *m_interfaceOverviewButton = nullptr;
    QPushButton *m_portMappingsButton = nullptr;
    QPushButton *m_debugInfoButton = nullptr;
};
