#include "ui/basestation/APWDeviceSettingsViewController.h"

#include "basestation/ZedAdedIzuvuDevice.h"
#include "model/entities/NameText.h"
#include "model/keychain/ZQKeychain.h"
#include "ui/widgets/LongWords.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

APWDeviceSettingsViewController::APWDeviceSettingsViewController(QWidget *parent)
    : QDialog(parent)
    , m_communityStringTF(new QLineEdit)
    , m_confirmButton(new QPushButton(tr("Save")))
    , m_cancelButton(new QPushButton(tr("Cancel")))
    , m_reasonTF(new QLabel)
{
    setObjectName(QStringLiteral("APWDeviceSettingsViewController"));
    setWindowTitle(tr("Base Station Settings"));
    setWindowModality(Qt::WindowModal);
    // A community is a password: it is not shown while typed.
    m_communityStringTF->setEchoMode(QLineEdit::Password);
    m_communityStringTF->setObjectName(QStringLiteral("communityStringTF"));
    // Return is always Save (or Retry): Cancel must not take over as the default button once
    // it was clicked, which a dialog's buttons otherwise do when they take the focus.
    m_confirmButton->setDefault(true);
    m_cancelButton->setAutoDefault(false);
    auto *form = new QFormLayout;
    form->addRow(tr("SNMP Community:"), m_communityStringTF);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_confirmButton);
    // Why the sheet came up by itself; hidden when the user opened it.
    m_reasonTF->setObjectName(QStringLiteral("reasonTF"));
    m_reasonTF->setTextFormat(Qt::PlainText);
    m_reasonTF->setWordWrap(true);
    m_reasonTF->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_reasonTF);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(m_cancelButton, &QPushButton::clicked, this,
        &APWDeviceSettingsViewController::cancelDeviceSettingsPanel);
    connect(m_confirmButton, &QPushButton::clicked, this,
        &APWDeviceSettingsViewController::saveDeviceSettingsPanel);
}

bool APWDeviceSettingsViewController::showSettingsPanelForDevice(
    ZedAdedIzuvuDevice *device, QWidget *window, bool alertMode)
{
    if (!device)
        return true;
    // The sheet open for another station, with the user typing into it, is left alone.
    if (isVisible())
        return false;
    ZQKeychainError error;
    const QString community = device->snmpCommunityString(&error);
    if (community.isNull()) {
        showSettingsPanelForUnreadCommunity(device, window, error);
        return true;
    }
    present(device, window, alertMode, community,
        alertMode ? tr("The base station “%1” did not answer with this SNMP community. "
                       "Enter the community set on the base station and try again.")
                        .arg(model::escapedForDisplay(device->name()))
                  : QString());
    return true;
}

void APWDeviceSettingsViewController::showSettingsPanelForUnreadCommunity(
    ZedAdedIzuvuDevice *device, QWidget *window, const ZQKeychainError &error)
{
    present(device, window, true, QString(),
        tr("The SNMP community of the base station “%1” could not be read from the keychain: "
           "%2\nEnter the community, or try again once the keychain is unlocked.")
            .arg(model::escapedForDisplay(device->name()), error.localizedDescription));
}

void APWDeviceSettingsViewController::present(ZedAdedIzuvuDevice *device, QWidget *window,
    bool alertMode, const QString &community, const QString &reason)
{
    m_apwDevice = device;
    m_stationIdentifier = device->uniqueIdentifier();
    m_stationName = device->name();
    m_errorMode = alertMode;
    m_shownCommunity = community;
    m_communityStringTF->setText(community);
    m_confirmButton->setText(alertMode ? tr("Retry") : tr("Save"));
    m_cancelButton->setText(tr("Cancel"));
    // A long station name wraps inside the sheet instead of widening it.
    ui::setTextWrappingLongWords(m_reasonTF, reason);
    m_reasonTF->setVisible(!reason.isEmpty());
    if (window && parentWidget() != window)
        setParent(window, windowFlags());
    open();
    // Typing goes to the community, whole, also when the button pressed last time had the
    // focus (the sheet comes back by itself after a "Retry" that failed again).
    m_communityStringTF->setFocus(Qt::OtherFocusReason);
    m_communityStringTF->selectAll();
    m_selectWhenActive = !isActiveWindow();
}

void APWDeviceSettingsViewController::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // A sheet opened again becomes the active window only a moment after it shows, and the
    // field's focus coming back with it leaves the selection made at opening undone: what the
    // user types would be added to the old community instead of replacing it.
    if (event->type() == QEvent::ActivationChange && m_selectWhenActive && isActiveWindow()) {
        m_selectWhenActive = false;
        m_communityStringTF->setFocus(Qt::ActiveWindowFocusReason);
        m_communityStringTF->selectAll();
    }
}

void APWDeviceSettingsViewController::showReason(const QString &reason)
{
    ui::setTextWrappingLongWords(m_reasonTF, reason);
    m_reasonTF->show();
    // Opened by the user, the sheet had no room for a reason: it grows until the whole text
    // can be read, the wrapped lines included.
    layout()->activate();
    const int needed = heightForWidth(width());
    if (needed > height())
        resize(width(), needed);
}

void APWDeviceSettingsViewController::stationAnswered(ZedAdedIzuvuDevice *device)
{
    if (!isVisible() || !device || device != m_apwDevice || !m_errorMode)
        return;
    m_errorMode = false;
    m_confirmButton->setText(tr("Save"));
    m_reasonTF->clear();
    m_reasonTF->hide();
}

void APWDeviceSettingsViewController::cancelDeviceSettingsPanel()
{
    reject();
}

void APWDeviceSettingsViewController::saveDeviceSettingsPanel()
{
    ZedAdedIzuvuDevice *device = m_apwDevice;
    if (!device) {
        saveForGoneStation();
        return;
    }
    const QString text = m_communityStringTF->text();
    QString encoding;
    if (!device->canCarryCommunity(text, &encoding)) {
        // Sent as it is, it would never reach the station, and the station would be blamed.
        showReason(tr("The base station is sent its SNMP community in %1, which cannot carry "
                      "every character of this one. Enter a community of %1 characters.")
                       .arg(encoding));
        return;
    }
    const bool changed = text != m_shownCommunity;
    // After a failed connection "Retry" tries again even with the same community, and so does
    // "Save" for a station that failed while the sheet was open: it would stay given up.
    const bool retry = m_errorMode || device->trouble() != ZedAdedIzuvuDevice::Trouble::None;
    if (changed) {
        // Nothing of the program runs while the keychain stores it (a close of this sheet, or
        // another station's request, comes after): the answer is this station's.
        ZQKeychainError error;
        const bool stored = device->setSnmpCommunityString(text, &error);
        if (!stored) {
            // The sheet stays to say so: closing as if saved would leave the user wondering
            // why the community is asked for again next time. It is used all the same.
            showReason(text.isEmpty()
                    ? tr("The SNMP community could not be removed from the keychain: %1\n"
                         "The default community is used for this base station until the "
                         "program quits.")
                          .arg(error.localizedDescription)
                    : tr("The SNMP community could not be stored in the keychain: %1\n"
                         "It is used for this base station until the program quits.")
                          .arg(error.localizedDescription));
            m_cancelButton->setText(tr("Close"));
        } else {
            accept();
        }
    } else {
        accept();
    }
    if ((changed || retry) && m_delegate)
        m_delegate->deviceSettingsViewControllerDidChangeSettingsAfterFailedConnectionForDevice(
            this, device);
}

void APWDeviceSettingsViewController::saveForGoneStation()
{
    // The station left while the sheet was open (a goodbye, often followed by the same
    // station announcing itself anew). What was typed belongs to the station, not to the
    // object that stood for it: it is kept under the station's identifier, where the station
    // found again reads it.
    const QString text = m_communityStringTF->text();
    if (text == m_shownCommunity && !m_errorMode) {
        accept();
        return;
    }
    if (m_stationIdentifier.isEmpty()) {
        showReason(tr("The base station “%1” has left the network. Its SNMP community was not "
                      "kept: the base station gives no identifier to keep it under.")
                       .arg(model::escapedForDisplay(m_stationName)));
        m_cancelButton->setText(tr("Close"));
        return;
    }
    if (text != m_shownCommunity) {
        ZQKeychainError error;
        const bool stored = ZedAdedIzuvuDevice::setSnmpCommunityStringForStation(
            m_stationIdentifier, text, &error);
        if (!stored) {
            showReason(tr("The SNMP community could not be stored in the keychain: %1\n"
                          "It is used for this base station until the program quits.")
                           .arg(error.localizedDescription));
            m_cancelButton->setText(tr("Close"));
            return;
        }
    }
    accept();
    if (m_delegate)
        m_delegate->deviceSettingsViewControllerDidChangeSettingsAfterFailedConnectionForDevice(
            this, nullptr);
}
