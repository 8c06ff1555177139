#pragma once

#include "basestation/APBSRepresentation.h"

#include <QPointer>
#include <QWidget>

class Popover;
class QPushButton;
#include <QTableWidget>

// What the station's detail popovers share: one popover while shown, made on the first
// opening and forgotten when it closes, so the next opening makes a new one.
class APWDetailPopoverController : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(APWDetailPopoverController)

public:
    APBSRepresentation *apbsRepresentation() const { return m_representation; }
    void setApbsRepresentation(APBSRepresentation *representation);

    Popover *popover() const { return m_popover; }
    void makePopoverIfNeeded();
    // Shows the popover below the view (fills its content anew each time).
    void showDetailsPopoverWithPositioningView(QWidget *view);
    QTableWidget *tableView() const { return m_table; }

protected:
    explicit APWDetailPopoverController(QObject *parent);
    virtual QStringList columnTitles() const = 0;
    // The rows as plain texts, one list per row.
    virtual QList<QStringList> rows() const = 0;
    void fill();

private:
    void popoverDidClose();

    QPointer<APBSRepresentation> m_representation;
    QPointer<Popover> m_popover;
    QPointer<QTableWidget> m_table;
};

// The interfaces of the station by number: name, description, state, speeds, octets.
class APWInterfacesViewController : public APWDetailPopoverController
{
    Q_OBJECT

public:
    explicit APWInterfacesViewController(QObject *parent = nullptr)
        : APWDetailPopoverController(parent)
    { }

protected:
    QStringList columnTitles() const override;
    QList<QStringList> rows() const override;
};

// The station's static port mappings as the port-mapping tool reported them.
class APWPortMappingsViewController : public APWDetailPopoverController
{
    Q_OBJECT

public:
    explicit APWPortMappingsViewController(QObject *parent = nullptr)
        : APWDetailPopoverController(parent)
    { }

protected:
    QStringList columnTitles() const override;
    QList<QStringList> rows() const override;
};

// The raw interface data of a station, one window for the whole process. Its buttons switch
// the station's debug polling and run the port-mapping tool once more.
class APWDebugWindow : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(APWDebugWindow)

public:
    // Made and shown on the first call; every call brings it to the front.
    static APWDebugWindow *sharedAPWDebuggerWindow();

    APBSRepresentation *apbsRepresentation() const { return m_representation; }
    void setApbsRepresentation(APBSRepresentation *representation);

    void refreshInfoButtonPressed();
    void refreshNatUtilButtonPressed();
    QTableWidget *debugInfoTable() const { return m_table; }
    QPushButton *refreshInfoButton() const { return m_refreshInfo; }
    QPushButton *refreshNatUtilButton() const { return m_refreshNatUtil; }

private:
    APWDebugWindow();
    void reload();

    QPointer<APBSRepresentation> m_representation;
    QMetaObject::Connection m_observation;
    QTableWidget *m_table;
    QPushButton *m_refreshInfo;
    QPushButton *m_refreshNatUtil;
};
