#pragma once

#include <memory>

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class APBSRepresentation;
class QLabel;
class QPushButton;
class QTableWidget;
class ZedAdedIzuvuDevice;

// The raw data of a station, one window for the whole process: the interfaces as the debug
// polling reads them, and the WAN and LAN status, USB flags and port forwardings as the
// port-mapping tool reports them. Its buttons switch the debug polling and run the tool once
// more. It keeps the model of the station it was last given, also past that station's row,
// and follows that model's monitoring: while nothing polls it, it says so and offers no debug
// polling. When the station is polled again through a device made anew for it (the mode shown
// again, the station announced again), the window goes on with that device's model, with the
// debug polling as it was.
class APWDebugWindow : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(APWDebugWindow)

public:
    // Made and shown on the first call; every call brings it to the front.
    static APWDebugWindow *sharedAPWDebuggerWindow();

    ZedAdedIzuvuDevice *apwDevice() const { return m_apwDevice; }
    void setApwDevice(ZedAdedIzuvuDevice *device);
    APBSRepresentation *apbsRepresentation() const { return m_representation.get(); }

    void refreshInfoButtonPressed();
    void refreshNatUtilButtonPressed();

    QTableWidget *debugInfoTable() const { return m_debugInfoTable; }
    QTableWidget *statusTable() const { return m_statusTable; }
    QTableWidget *portMappingsTable() const { return m_portMappingsTable; }
    QPushButton *refreshInfoButton() const { return m_refreshInfo; }
    QPushButton *refreshNatUtilButton() const { return m_refreshNatUtil; }
    // What the port-mapping tool's last run left to tell (running, or why it brought nothing).
    QLabel *toolMessageLabel() const { return m_toolMessage; }
    // Says, when the station shown is not monitored, that nothing is read for it.
    QLabel *monitoringLabel() const { return m_monitoring; }

    // The rows as shown.
    QList<QStringList> debugInfoRows() const;
    QList<QStringList> statusRows() const;

private:
    APWDebugWindow();
    void observe();
    void deviceStartedInfoGathering(ZedAdedIzuvuDevice *device);
    void reloadDebugInfo();
    // The records change on every reading; the table is redrawn once per turn of the loop.
    void scheduleDebugInfoReload();
    void observeDebugRecords();
    void reloadToolResults();
    void updateButtons();

    QPointer<ZedAdedIzuvuDevice> m_apwDevice;
    std::shared_ptr<APBSRepresentation> m_representation;
    QList<QMetaObject::Connection> m_observations;
    QList<QMetaObject::Connection> m_recordObservations;
    bool m_debugInfoReloadPending = false;
    QLabel *m_title;
    QLabel *m_monitoring;
    QTableWidget *m_debugInfoTable;
    QTableWidget *m_statusTable;
    QTableWidget *m_portMappingsTable;
    QPushButton *m_refreshInfo;
    QPushButton *m_refreshNatUtil;
    QLabel *m_toolMessage;
};
