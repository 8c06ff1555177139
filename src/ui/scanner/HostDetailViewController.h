#pragma once

#include "scan/details/HostDetailsData.h"
#include "ui/editor/EditNameAndIconWindowControllerDelegate.h"
#include "ui/widgets/HostOnlineStatusCheckerView.h"
#include "ui/widgets/ShadedIconView.h"
#include "ui/widgets/ZQTextFieldAsButtonView.h"

#include <functional>

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QWidget>

class HostNoteViewController_OSX;
class NoSelectionInfoViewController;
class Popover;
class QButtonGroup;
class QLabel;
class QVBoxLayout;
class QMenu;
class QPushButton;
class QStackedLayout;
class QToolButton;
class ScanNetworkServicesAndPortsViewController;
class ZQNetHost;
class ZQNetworkScanIPv6TableViewController_OSX;

// The pane beside the host list: the selected host's icon and name (both open the
// name-and-icon editor), its live online state, its information rows, its note and IPv6
// addresses, the connect menu, and its services and ports below; or a no-selection message.
// Names come from the network and are shown as plain text.
class HostDetailViewController : public QWidget,
                                 public EditNameAndIconWindowControllerDelegate,
                                 public ShadedIconViewDelegate,
                                 public ZQTextFieldAsButtonViewDelegate,
                                 public HostOnlineStatusCheckerViewDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(HostDetailViewController)

public:
    static inline const QString CurrentSelectionKey
        = QStringLiteral("kHostDetailsServicesAndPortsCurrentSelection");

    explicit HostDetailViewController(QWidget *parent = nullptr);
    ~HostDetailViewController() override;

    ZQNetHost *networkHost() const;
    // Every running port scan stops, also when the host is the same one.
    void setNetworkHost(ZQNetHost *host);
    void configureView();
    void createAdditionalInfoElements();
    void startCheckingOnlineStatus();
    void showNoSelectionView();
    void hideNoSelectionView();
    bool isShowingNoSelectionView() const;
    // Names and icons hang on the hardware address: without one the user is told so,
    // otherwise the name-and-icon editor opens below the host's icon.
    void showEditNameIconWindow();
    void showEditingProhibitedWithoutMACAlert();
    void servicesAndPortsSegmentedButtonClicked(int segment);
    void notesButtonPressed();
    void showIPv6ButtonPressed();
    void connectViaButtonPressed();
    void coreDataStoreWillBeDeleted();

    // The mode's connect menu and the way it opens addresses.
    void setConnectViaMenu(QMenu *menu) { m_connectViaMenu = menu; }
    void setUrlOpener(const std::function<void(const QString &)> &opener);

    const QList<HostAdditionalInfoElementData> &additionalInfoElements() const
    {
        return m_additionalInfoElements;
    }
    ZQTextFieldAsButtonView *nameTextField() const { return m_nameTextField; }
    ShadedIconView *shadedIconView() const { return m_shadedIconView; }
    HostOnlineStatusCheckerView *statusCheckerView() const { return m_statusCheckerView; }
    QLabel *onlineStatusTextField() const { return m_onlineStatusTextField; }
    // One row per information element: its icon, main text and sub text.
    QWidget *additionalInfoList() const { return m_infoList; }
    QPushButton *notesButtonInList() const { return m_notesButton; }
    QPushButton *ipv6AddressesButton() const { return m_ipv6Button; }
    QToolButton *connectViaButton() const { return m_connectButton; }
    QButtonGroup *servicesAndPortsSegmentedControl() const { return m_segments; }
    ScanNetworkServicesAndPortsViewController *scanNetworkServicesAndPortsViewController() const
    {
        return m_servicesAndPorts;
    }
    HostNoteViewController_OSX *noteController() const { return m_noteController; }
    Popover *detailsPopover() const { return m_detailsPopover; }
    Popover *ipV6Popover() const { return m_ipV6Popover; }
    ZQNetworkScanIPv6TableViewController_OSX *ipv6Controller() const { return m_ipv6Controller; }

    // EditNameAndIconWindowControllerDelegate
    void confirmedNameIconChangeForObject(const editor::EditedObject &object,
        const QString &newName, const QString &newIconName) override;
    // ShadedIconViewDelegate
    void shadedIconViewMouseUpInside(ShadedIconView *view) override;
    void shadedIconViewDidReceiveNewDropAtURL(ShadedIconView *view, const QUrl &url) override;
    // ZQTextFieldAsButtonViewDelegate
    void textFieldAsButtonMouseUpInside(ZQTextFieldAsButtonView *view) override;
    // HostOnlineStatusCheckerViewDelegate
    void statusOnlineCheckerHostDidChangeState(
        HostOnlineStatusCheckerView *view, qint32 state) override;

signals:
    void noteSaveFailed(const QString &reason);

protected:
    void changeEvent(QEvent *event) override;

private:
    void shadeDetails();
    void greyOut(QLabel *sub) const;
    void refreshNameAndIcon();
    // Listens to the text of the shown host's note, whichever note that is now.
    void followNote();
    void presentSelectedTab();

    QPointer<ZQNetHost> m_networkHost;
    QList<HostAdditionalInfoElementData> m_additionalInfoElements;
    QStackedLayout *m_stack;
    NoSelectionInfoViewController *m_noSelectionView;
    QWidget *m_detailsView;
    ShadedIconView *m_shadedIconView;
    ZQTextFieldAsButtonView *m_nameTextField;
    HostOnlineStatusCheckerView *m_statusCheckerView;
    QLabel *m_onlineStatusTextField;
    QWidget *m_infoList;
    QVBoxLayout *m_infoRows;
    QPushButton *m_notesButton;
    QPushButton *m_ipv6Button;
    QToolButton *m_connectButton;
    QButtonGroup *m_segments;
    ScanNetworkServicesAndPortsViewController *m_servicesAndPorts;
    HostNoteViewController_OSX *m_noteController = nullptr;
    Popover *m_detailsPopover = nullptr;
    ZQNetworkScanIPv6TableViewController_OSX *m_ipv6Controller = nullptr;
    Popover *m_ipV6Popover = nullptr;
    QPointer<QMenu> m_connectViaMenu;
    QList<QMetaObject::Connection> m_rowConnections; // to the shown host's row
    QMetaObject::Connection m_noteConnection; // to the text of the shown host's note
    bool m_demoData = false;
};
