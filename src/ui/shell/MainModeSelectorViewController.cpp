#include "ui/shell/MainModeSelectorViewController.h"

#include "platform/NotificationCenter.h"
#include "ui/shell/ShellNotifications.h"
#include "ui/widgets/MainToolBarView.h"

#include <QPainter>

MainModeSelectorViewController::MainModeSelectorViewController(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MainModeSelectorViewController"));
    setMainWindowMode(-1);
    platform::NotificationCenter::defaultCenter().addObserver(
        ui::kNotificationMoveFirstResponderToModeSelector,
        [this](const platform::Notification &) { activateModeButtonAsFirstResponder(); }, this);
    setupModesButtons();
}

MainModeSelectorViewController::~MainModeSelectorViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

QMap<int, QVariantMap> MainModeSelectorViewController::modesDescription()
{
    if (m_modesDescription.isEmpty()) {
        const struct
        {
            int mode;
            const char *icon;
            QString toolTip;
        } modes[] = {
            { 0, "modeBarScanNetwork_58x58",
                tr("Scan Network, Connect to Device, Set Name and Icon, Scan for Open Ports") },
            { 1, "modeBarBonjourBrowser_58x58", tr("Show Bonjour Services, Connect to Device") },
            { 2, "modeBarZedadedIzuvu", tr("Airport Watch - Throughput and Connected Devices") },
            { 3, "modeBarWOL_58x58", tr("Wake on Lan, Sleep, Send Command via SSH") },
        };
        for (const auto &m : modes) {
            m_modesDescription.insert(m.mode,
                QVariantMap { { QStringLiteral("baseIcon"), QString::fromLatin1(m.icon) },
                    { QStringLiteral("modeIdentifier"), m.mode },
                    { QStringLiteral("toolTip"), m.toolTip } });
        }
    }
    return m_modesDescription;
}

void MainModeSelectorViewController::setupModesButtons()
{
    const auto modes = modesDescription();
    for (int i = 0; i < modes.size(); ++i) {
        const QVariantMap entry = modes.value(i);
        // From the top: the first button's upper edge 27 points down, then one every 60.
        const QRect frame(0, 27 + 60 * i, ButtonEdge, ButtonEdge);
        auto *button
            = new ZQLayerBackedButton(frame, this, entry.value("baseIcon").toString(), this);
        button->setObjectName(QStringLiteral("modeButton%1").arg(i));
        button->setButtonIdentifier(entry.value("modeIdentifier"));
        button->setToolTip(entry.value("toolTip").toString());
        button->setProperty("tag", i);
        m_modesDescription[i].insert(
            QStringLiteral("buttonInstance"), QVariant::fromValue(static_cast<QObject *>(button)));
        m_buttons.append(button);
    }
}

void MainModeSelectorViewController::setMainWindowMode(int mode)
{
    if (m_mainWindowMode >= 0 && m_mainWindowMode < m_buttons.size())
        m_buttons.at(m_mainWindowMode)->setButtonState(0);
    m_mainWindowMode = mode;
    if (mode >= 0 && mode < m_buttons.size())
        m_buttons.at(mode)->setButtonState(1);
    // Tab reaches the bar at the active mode's button alone: the arrows move from the mode
    // shown, so a focus resting on another button would start them from the wrong place.
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setFocusPolicy(i == mode ? Qt::StrongFocus : Qt::NoFocus);
    if (m_delegate)
        m_delegate->mainModeSelectorViewControllerDidSelectNewMode(this, mode);
}

void MainModeSelectorViewController::transferFirstResponderToActiveModeViewController()
{
    if (m_delegate)
        m_delegate->mainModeSelectorViewControllerModeShouldGetFirstResponder(
            this, m_mainWindowMode);
}

void MainModeSelectorViewController::activateModeButtonAsFirstResponder()
{
    if (m_mainWindowMode < 0 || m_mainWindowMode >= m_buttons.size())
        return;
    ZQLayerBackedButton *button = m_buttons.at(m_mainWindowMode);
    button->pulse();
    button->setFocus(Qt::OtherFocusReason);
}

void MainModeSelectorViewController::layerBackedButtonWasPressed(ZQLayerBackedButton *button)
{
    setMainWindowMode(button->buttonIdentifier().toInt());
    transferFirstResponderToActiveModeViewController();
}

void MainModeSelectorViewController::layerBackedButtonDoubleClicked(ZQLayerBackedButton *button)
{
    emit newWindowRequested(button->buttonIdentifier().toInt());
}

void MainModeSelectorViewController::moveTo(int index)
{
    ZQLayerBackedButton *button = m_buttons.at(index);
    button->setFocus(Qt::OtherFocusReason);
    button->pulse();
    setMainWindowMode(index);
}

void MainModeSelectorViewController::upButtonPressed(ZQLayerBackedButton *)
{
    if (m_mainWindowMode <= 0)
        return;
    moveTo(m_mainWindowMode - 1);
}

void MainModeSelectorViewController::downButtonPressed(ZQLayerBackedButton *)
{
    if (m_mainWindowMode < 0 || m_mainWindowMode + 1 >= m_buttons.size())
        return;
    moveTo(m_mainWindowMode + 1);
}

void MainModeSelectorViewController::leftButtonPressed(ZQLayerBackedButton *) { }

void MainModeSelectorViewController::rightButtonPressed(ZQLayerBackedButton *)
{
    transferFirstResponderToActiveModeViewController();
}

QSize MainModeSelectorViewController::sizeHint() const
{
    return { ButtonEdge, 27 + 60 * int(m_buttons.size()) };
}

void MainModeSelectorViewController::paintEvent(QPaintEvent *)
{
    // The bar's dark ground, as the toolbar view of the window.
    QPainter(this).fillRect(rect(), MainToolBarView::backgroundColor());
}
