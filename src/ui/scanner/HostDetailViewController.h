#pragma once

#include "ui/editor/EditNameAndIconWindowControllerDelegate.h"

#include <QPointer>
#include <QWidget>

class NoSelectionInfoViewController;
class QLabel;
class QStackedLayout;
class ZQNetHost;

// The pane beside the host list: the selected host's name and addresses, or a no-selection
// message. Names come from the network and are shown as plain text.
class HostDetailViewController : public QWidget, public EditNameAndIconWindowControllerDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(HostDetailViewController)

public:
    explicit HostDetailViewController(QWidget *parent = nullptr);

    ZQNetHost *networkHost() const;
    void setNetworkHost(ZQNetHost *host);
    void showNoSelectionView();
    void hideNoSelectionView();
    bool isShowingNoSelectionView() const;
    // Names and icons hang on the hardware address: without one the user is told so,
    // otherwise the name-and-icon editor opens below the host's name.
    void showEditNameIconWindow();
    void confirmedNameIconChangeForObject(const editor::EditedObject &object,
        const QString &newName, const QString &newIconName) override;
    void showEditingProhibitedWithoutMACAlert();

    QLabel *nameLabel() const { return m_nameLabel; }

private:
    void refresh();

    QPointer<ZQNetHost> m_networkHost;
    QStackedLayout *m_stack;
    NoSelectionInfoViewController *m_noSelectionView;
    QWidget *m_detailsView;
    QLabel *m_nameLabel;
    QLabel *m_addressLabel;
    QLabel *m_macLabel;
    QLabel *m_typeLabel;
};
