#pragma once

#include "ui/prefs/ZQPreferencesViewController.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// Port scan: which port groups a port scan covers, an own port range, the time-out per port
// and looking ports up on the internet. The boxes are read from the settings once and are the
// truth afterwards, each change written back at once.
class PreferencesPortscanViewController : public ZQPreferencesViewController
{
    Q_OBJECT
    Q_DISABLE_COPY(PreferencesPortscanViewController)

public:
    // Time-outs per index of the pop-up, in seconds.
    static constexpr double kTimeouts[] = { 0.001, 0.01, 0.02, 0.1, 0.3 };
    static constexpr int kMediumTimeoutIndex = 2;

    explicit PreferencesPortscanViewController(QWidget *parent = nullptr);
    ~PreferencesPortscanViewController() override;

    QString identifier() const override { return QStringLiteral("PortscanPreferences"); }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override { return tr("Portscan"); }
    void viewWillAppear() override;
    void viewWillDisappear() override;

    void switchCommonPortsToScan();
    void switchFileSharingPortsToScan();
    void switchWellKnownPortsToScan();
    void switchRegisteredPortsToScan();
    void switchPrivatePortsToScan();
    void switchPortRangeMarkButton();
    void switchInternetPortSearch();
    void switchInternetPortSearchForAllPorts();
    void selectedPortscanTimeoutChanged(int index);
    void savePortRange();
    void updatePortscanPresetsViewToUseCommonPorts();
    void controlTextDidChange();
    void controlTextDidEndEditing(QLineEdit *field);
    void removeFocusFromPortFields();
    bool validateStartAndEndport();
    QStringList portscanTimeoutItems() const;

    // Seconds as stored: the 32-bit value widened to double. Other indexes count as medium.
    static double storedTimeoutForIndex(int index);
    // The pop-up index showing a stored time-out, compared at 32-bit precision; none matches:
    // nothing.
    static std::optional<int> indexForStoredTimeout(double seconds);
    // The time-out chosen in this process, if the user chose one (tests reset it).
    static std::optional<double> chosenTimeout();
    static void forgetChosenTimeout();

    QCheckBox *commonPortsMarkButton() const { return m_commonPortsMarkButton; }
    QCheckBox *fileSharingPortsMarkButton() const { return m_fileSharingPortsMarkButton; }
    QCheckBox *wellKnownPortsMarkButton() const { return m_wellKnownPortsMarkButton; }
    QCheckBox *registeredPortsMarkButton() const { return m_registeredPortsMarkButton; }
    QCheckBox *privatePortsMarkButton() const { return m_privatePortsMarkButton; }
    QCheckBox *portscanRangeMarkButton() const { return m_portscanRangeMarkButton; }
    QLineEdit *fromIPTextField() const { return m_fromIPTextField; }
    QLineEdit *toIPTextField() const { return m_toIPTextField; }
    QLabel *portscanErrorTextField() const { return m_portscanErrorTextField; }
    QComboBox *portscanTimeoutButton() const { return m_portscanTimeoutButton; }
    QCheckBox *internetPortSearchButton() const { return m_internetPortSearchButton; }
    QCheckBox *allPortsSearchViaInternetButton() const { return m_allPortsSearchViaInternetButton; }

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Group
    {
        QCheckBox *box;
        QLabel *description;
        const char *key;
    };
    QList<Group> groups() const;
    bool anyPortChoice() const;
    void chooseCommonPortsWhenNothingIsChosen();
    void storeGroup(QCheckBox *box, const char *key);
    void storePorts();
    void showStoredTimeout();
    void setMessage(const QString &text);
    // The quieter port lists and the error, in colours that read on the palette's ground.
    void colourTexts();

    QCheckBox *m_commonPortsMarkButton;
    QCheckBox *m_fileSharingPortsMarkButton;
    QCheckBox *m_wellKnownPortsMarkButton;
    QCheckBox *m_registeredPortsMarkButton;
    QCheckBox *m_privatePortsMarkButton;
    QLabel *m_commonPortsDescription;
    QLabel *m_fileSharingPortsMarkDescription;
    QLabel *m_wellKnownPortsMarkDescription;
    QLabel *m_registeredPortsMarkDescription;
    QLabel *m_privatePortsMarkDescription;
    QCheckBox *m_portscanRangeMarkButton;
    QLineEdit *m_fromIPTextField;
    QLineEdit *m_toIPTextField;
    QLabel *m_portscanErrorTextField;
    QComboBox *m_portscanTimeoutButton;
    QCheckBox *m_internetPortSearchButton;
    QCheckBox *m_allPortsSearchViaInternetButton;
    quint64 m_presetsObserver = 0;
};
