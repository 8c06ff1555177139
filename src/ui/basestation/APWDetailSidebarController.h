#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class ZedAdedIzuvuDevice;
class ZQMultipleTextFieldsOutlineView;

// One capability of the station (disk sharing, AirTunes, Wi-Fi, guest Wi-Fi): an indicator
// light and its state in words.
class APBSCapabilityView : public QWidget
{
    Q_OBJECT

public:
    explicit APBSCapabilityView(QWidget *parent = nullptr);

    int capabilityStatus() const { return m_capabilityStatus; }
    void setCapabilityStatus(int state);
    QString statusString() const { return m_statusString; }
    // The text shown for a capability state.
    static QString statusStringForState(int state);
    QString stateImageName() const { return m_stateImageName; }

private:
    int m_capabilityStatus = -1;
    QString m_statusString;
    QString m_stateImageName;
    QLabel *m_stateImage;
    QLabel *m_label;
};

// The side of the detail pane: the station's capabilities and its addresses.
class APWDetailSidebarController : public QWidget
{
    Q_OBJECT

public:
    explicit APWDetailSidebarController(QWidget *parent = nullptr);

    ZedAdedIzuvuDevice *apwDevice() const { return m_apwDevice; }
    void setApwDevice(ZedAdedIzuvuDevice *device);
    // Reads the capability states and addresses again.
    void refresh();

    APBSCapabilityView *diskSharingCapabilityView() const { return m_diskSharing; }
    APBSCapabilityView *airTunesCapabilityView() const { return m_airTunes; }
    APBSCapabilityView *guestWiFiCapabilityView() const { return m_guestWiFi; }
    APBSCapabilityView *wifiCapabilityView() const { return m_wifi; }
    QWidget *capabilityBoxDiskSharing() const { return m_boxDiskSharing; }
    QWidget *capabilityBoxGuestWiFi() const { return m_boxGuestWiFi; }
    QWidget *capabilityBoxAirTunes() const { return m_boxAirTunes; }
    ZQMultipleTextFieldsOutlineView *ipV4TextFieldsView() const { return m_v4; }
    ZQMultipleTextFieldsOutlineView *ipV6TextFieldsView() const { return m_v6; }

private:
    QPointer<ZedAdedIzuvuDevice> m_apwDevice;
    QList<QMetaObject::Connection> m_connections;
    APBSCapabilityView *m_diskSharing;
    APBSCapabilityView *m_airTunes;
    APBSCapabilityView *m_guestWiFi;
    APBSCapabilityView *m_wifi;
    QWidget *m_boxDiskSharing;
    QWidget *m_boxGuestWiFi;
    QWidget *m_boxAirTunes;
    QLabel *m_v4TitleTF;
    QLabel *m_v6TitleTF;
    ZQMultipleTextFieldsOutlineView *m_v4;
    ZQMultipleTextFieldsOutlineView *m_v6;
};
