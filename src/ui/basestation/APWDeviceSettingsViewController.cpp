#include "ui/basestation/APWDeviceSettingsViewController.h"

#include "basestation/ZedAdedIzuvuDevice.h"
#include "model/keychain/ZQKeychain.h"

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

void APWDeviceSettingsViewController::showSettingsPanelForDevice(
    ZedAdedIzuvuDevice *device, QWidget *window, bool alertMode)
{
    m_apwDevice = device;
    m_errorMode = alertMode;
    m_communityStringTF->setText(device ? device->snmpCommunityString() : QString());
    m_confirmButton->setText(alertMode ? tr("Retry") : tr("Save"));
    m_cancelButton->setText(tr("Cancel"));
    m_reasonTF->setText(alertMode && device
            ? tr("The base station “%1” did not answer with this SNMP community. "
                 "Enter the community set on the base station and try again.")
                  .arg(device->name())
            : QString());
    m_reasonTF->setVisible(alertMode);
    if (window && parentWidget() != window)
        setParent(window, windowFlags());
    open();
    // Typing goes to the community, whole, also when the button pressed last time had the
    // focus (the sheet comes back by itself after a "Retry" that failed again).
    m_communityStringTF->setFocus(Qt::OtherFocusReason);
    m_communityStringTF->selectAll();
}

void APWDeviceSettingsViewController::cancelDeviceSettingsPanel()
{
    reject();
}

void APWDeviceSettingsViewController::saveDeviceSettingsPanel()
{
    ZedAdedIzuvuDevice *device = m_apwDevice;
    if (!device) {
        reject();
        return;
    }
    const QString text = m_communityStringTF->text();
    const bool unchanged = text == device->snmpCommunityString();
    ZQKeychainError error;
    const bool stored = device->setSnmpCommunityString(text, &error);
    if (!stored) {
        // The sheet stays to say so: closing as if saved would leave the user wondering why
        // the community is asked for again next time. It is used all the same.
        m_reasonTF->setText(tr("The SNMP community could not be stored in the keychain: %1\n"
                               "It is used for this base station until the program quits.")
                                .arg(error.localizedDescription));
        m_reasonTF->show();
        m_cancelButton->setText(tr("Close"));
    } else {
        accept();
    }
    // After a failed connection "Retry" tries again even with the same community.
    if ((!unchanged || m_errorMode) && m_delegate)
        m_delegate->deviceSettingsViewControllerDidChangeSettingsAfterFailedConnectionForDevice(
            this, device);
}
