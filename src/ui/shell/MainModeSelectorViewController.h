#pragma once

#include "ui/widgets/ZQLayerBackedButton.h"

#include <QList>
#include <QVariantMap>
#include <QWidget>

class MainModeSelectorViewController;

class MainModeSelectorViewControllerDelegate
{
public:
    virtual ~MainModeSelectorViewControllerDelegate() = default;
    virtual void mainModeSelectorViewControllerDidSelectNewMode(
        MainModeSelectorViewController *, int mode)
        = 0;
    virtual void mainModeSelectorViewControllerModeShouldGetFirstResponder(
        MainModeSelectorViewController *, int mode)
        = 0;
};

// The mode bar at the left of every main window: one image button per mode the user can
// choose (network scanner, Bonjour browser, base-station monitor, IP tools), the active one
// selected. A click switches the window's mode, Control-click opens a new window in that
// mode, the arrow keys move up and down the bar and over into the active mode.
class MainModeSelectorViewController : public QWidget, public ZQLayerBackedButtonDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(MainModeSelectorViewController)

public:
    static constexpr int ButtonEdge = 58;

    explicit MainModeSelectorViewController(QWidget *parent = nullptr);
    ~MainModeSelectorViewController() override;

    MainModeSelectorViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(MainModeSelectorViewControllerDelegate *delegate) { m_delegate = delegate; }

    int mainWindowMode() const { return m_mainWindowMode; }
    // Marks the mode's button and tells the delegate, also when the mode does not change.
    void setMainWindowMode(int mode);

    // One entry per offered mode: "baseIcon", "modeIdentifier", "toolTip", "buttonInstance".
    QMap<int, QVariantMap> modesDescription();
    QList<ZQLayerBackedButton *> buttons() const { return m_buttons; }

    void transferFirstResponderToActiveModeViewController();
    void activateModeButtonAsFirstResponder();

    // ZQLayerBackedButtonDelegate
    void layerBackedButtonWasPressed(ZQLayerBackedButton *button) override;
    void layerBackedButtonDoubleClicked(ZQLayerBackedButton *button) override;
    void upButtonPressed(ZQLayerBackedButton *button) override;
    void downButtonPressed(ZQLayerBackedButton *button) override;
    void leftButtonPressed(ZQLayerBackedButton *button) override;
    void rightButtonPressed(ZQLayerBackedButton *button) override;

    QSize sizeHint() const override;

signals:
    // Control-click on a mode's button: a new window should open in that mode.
    void newWindowRequested(int mode);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setupModesButtons();
    void moveTo(int index);

    MainModeSelectorViewControllerDelegate *m_delegate = nullptr; // non-owning
    int m_mainWindowMode = -1;
    QMap<int, QVariantMap> m_modesDescription;
    QList<ZQLayerBackedButton *> m_buttons;
};
